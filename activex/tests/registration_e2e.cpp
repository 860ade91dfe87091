// quillon-regsvr and quillon-host without a reader: registration and
// unregistration, creation by ProgID, script errors and the dispatch
// interface's argument checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/quillon_environment.h"
#include "support/scripts.h"

namespace quillontest {
namespace {

// Runs the registration tool and the script host as separate programs and judges them by exit
// status, output and the registry text. The fixture gives each test its own QuillonEnvironment, so
// one test's registration does not reach the next, and a test that needs the control has to
// register the library first. Scripts then create the control by ProgID and print what they see.
// The last test keeps a host running while the library is unregistered beneath it.
class RegistrationTest : public ::testing::Test {
 protected:
  QuillonEnvironment environment;
};

TEST_F(RegistrationTest, RegistersClassesProgIdsTypeLibraryAndBothCategories) {
  const simtest::ProgramRun run = environment.RegisterLibrary();
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string registry = environment.RegistryText();
  // Several of these texts span lines, so they also fix the order of the entries within a section,
  // not just their presence.
  for (const char* expected : {
           "[CLSID {2B35DFFF-FAF5-459C-A50F-8F46FAFE3CCB}]\nname = Quillon Control\n",
           "progid = QUILLON.QuillonCtrl.1\nthreading = Apartment\nmisc-status = 0x20191\n",
           "[ProgID QUILLON.QuillonCtrl.1]\nclsid = {2B35DFFF-FAF5-459C-A50F-8F46FAFE3CCB}\n",
           "[ProgID QUILLON.QuillonPropPage.1]\n",
           "[CLSID {E13D8C9C-5C52-4247-A578-0A106B79E19C}]\nname = Quillon Property Page\n",
           "[TypeLib {2EBF140D-FC76-463C-9328-7427A81085C8} 1.0]\nname = QuillonLib\nlocale = 0409\n",
           "help-file = Quillon.hlp\nhelp-string = Quillon-ActiveX-Steuerelementmodul\n",
           "implemented-category = {7DD95802-9882-11CF-9FA9-00AA006C42C4}\n",
           "implemented-category = {7DD95801-9882-11CF-9FA9-00AA006C42C4}\n",
           "409 = Controls safely initializable from persistent data!\n",
           "409 = Controls safely  scriptable!\n",
       }) {
    EXPECT_NE(registry.find(expected), std::string::npos) << expected << "\nin\n" << registry;
  }
  // The registry holds the resolved path, so the build's path is made canonical before comparing;
  // a symbolic link in it would otherwise fail the test.
  EXPECT_NE(registry.find("server = " + std::filesystem::canonical(QUILLON_LIBRARY_PATH).string()), std::string::npos);
}

TEST_F(RegistrationTest, UnregisteringRemovesTheClassesAndKeepsTheCategories) {
  ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0);
  // The argument true asks for unregistration instead of registration.
  const simtest::ProgramRun run = environment.RegisterLibrary(true);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string registry = environment.RegistryText();
  // The search is for the start of a header, so a leftover section of any class fails the test,
  // not just the control's.
  EXPECT_EQ(registry.find("[CLSID "), std::string::npos) << registry;
  EXPECT_EQ(registry.find("[ProgID "), std::string::npos);
  EXPECT_EQ(registry.find("[TypeLib "), std::string::npos);
  EXPECT_NE(registry.find("409 = Controls safely  scriptable!"), std::string::npos);

  // Looks at the same result from the user's side: with its section gone, the ProgID can no longer
  // be created, and the error names it.
  const simtest::ProgramRun script = environment.RunScript("var q = new ActiveXObject(\"QUILLON.QuillonCtrl.1\");\n");
  EXPECT_EQ(script.exitStatus, 1);
  EXPECT_NE(script.err.find("QUILLON.QuillonCtrl.1"), std::string::npos) << script.err;
}

TEST_F(RegistrationTest, RegistrationFailureIsReportedWithItsHresult) {
  // The registry's folder cannot exist: its place is taken by a file.
  std::filesystem::remove_all(environment.ConfigHome() + "/tagwright");
  // The temporary stream is closed at the end of this statement, so the file is in place before
  // the tool starts.
  std::ofstream(environment.ConfigHome() + "/tagwright") << "not a folder";
  const simtest::ProgramRun run = environment.RegisterLibrary();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("0x80040200"), std::string::npos) << run.err;
}

TEST_F(RegistrationTest, RegsvrRefusesALibraryThatDoesNotLoad) {
  const simtest::ProgramRun run =
      simtest::RunProgram(QUILLON_REGSVR_PATH, {environment.ConfigHome() + "/missing.so"}, "", environment.Environment());
  EXPECT_EQ(run.exitStatus, 1);
  // The message is checked along with the status, because 1 is also the exit status of a failed
  // registration.
  EXPECT_NE(run.err.find("cannot load"), std::string::npos) << run.err;
}

TEST_F(RegistrationTest, ScriptErrorsNameFileLineAndMessage) {
  const simtest::ProgramRun run = environment.RunScript("var a = 1;\nnoSuchFunction();\n");
  EXPECT_EQ(run.exitStatus, 1);
  // The faulty call stands on the second line of the script, and the message has to say 2: lines
  // are counted from one.
  EXPECT_NE(run.err.find("script1.js:2: ReferenceError: noSuchFunction is not defined"), std::string::npos) << run.err;
}

TEST_F(RegistrationTest, UnknownProgIdIsAScriptErrorNamingIt) {
  const simtest::ProgramRun run = environment.RunScript("\n\nvar x = new ActiveXObject(\"NO.Such.1\");\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("script1.js:3:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("'NO.Such.1'"), std::string::npos) << run.err;
}

TEST_F(RegistrationTest, WScriptArgumentsEchoAndQuit) {
  const simtest::ProgramRun run = environment.RunScript(
      "WScript.Echo(WScript.Arguments.length, WScript.Arguments(0), WScript.Arguments(1));\nWScript.Quit(7);\n"
      "WScript.Echo('not reached');\n",
      {"one", "two words"});
  // Quit ends the script at once with its own exit status, so the third Echo leaves no trace in
  // the output. The argument with a space must arrive as one, which is why the length is 2.
  EXPECT_EQ(run.exitStatus, 7) << run.err;
  EXPECT_EQ(run.out, "2 one two words\n");
}

TEST_F(RegistrationTest, MembersByNameWithArgumentChecks) {
  ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0);
  // The script text never creates q, so that and the printing of events come from kScriptPrelude.
  // Each faulty call is wrapped in attempt, which prints the error and lets the script go on.
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
function attempt(label, action) {
  try { action(); WScript.Echo(label + " ok"); } catch (e) { WScript.Echo(label + " " + e.message); }
}
WScript.Echo("status " + q.getStatus() + " active " + q.isActive() + " port " + q.CommPort);
attempt("no arguments", function () { q.execCommand(); });
attempt("too many", function () { q.setReaderActive(1, 2); });
attempt("text port", function () { q.CommPort = "abc"; });
attempt("port too large", function () { q.CommPort = 70000; });
attempt("unknown member", function () { q.noSuchMember(); });
attempt("numeric text", function () { q.CommPort = "25"; });
WScript.Echo("port " + q.CommPort);
q.execCommand("read", "");
q.setReaderActive(1);
WScript.Echo("status " + q.getStatus() + " active " + q.isActive());
)JS");
  // The refused calls were caught inside the script, so the run as a whole still succeeds.
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The refused assignments leave the port alone, and the text "25" is converted to the number.
  // 70000 is too large for the 16-bit port and overflows, while "abc" is a type mismatch.
  // Switching the reader on at port 25 then fails within the call, so the CrdError event is
  // printed before the status line that follows it.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "status 0 active false port 0",
                                "no arguments execCommand: Wrong number of arguments (0x8002000E)",
                                "too many setReaderActive: Wrong number of arguments (0x8002000E)",
                                "text port CommPort: Type mismatch (0x80020005)",
                                "port too large CommPort: Overflow (0x8002000A)",
                                "unknown member noSuchMember: Object doesn't support this property or method (0x80020006)",
                                "numeric text ok",
                                "port 25",
                                "event CrdError 6",
                                "status 8 active false",
                            }));
}

TEST_F(RegistrationTest, UnregisteringALibraryInUseLeavesItsObjectsWorking) {
  ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0);
  // The script stops at ReadLine, which keeps the host and its control alive while the test
  // changes the registry.
  auto host = environment.StartScript(kScriptPrelude + R"JS(
WScript.Echo("created");
WScript.StdIn.ReadLine();
WScript.Echo("status " + q.getStatus());
try { new ActiveXObject("QUILLON.QuillonCtrl.1"); } catch (e) { WScript.Echo("second: " + e.message); }
)JS");
  // Waiting for this line makes sure the control exists before the library is unregistered;
  // without it the two programs would race.
  ASSERT_EQ(host->LinesThrough("created").back(), "created");
  ASSERT_EQ(environment.RegisterLibrary(true).exitStatus, 0);
  // Any line will do: it only ends the ReadLine, and the script does not look at the text.
  host->WriteLine("go");
  EXPECT_EQ(host->Wait(), 0) << host->Errors();
  // The existing object still answers because its library is already loaded in the host. A second
  // creation has to look up the ProgID again, and that entry is gone.
  EXPECT_EQ(host->RestOfOutput(),
            (std::vector<std::string>{
                "status 0", "second: ActiveXObject: cannot create 'QUILLON.QuillonCtrl.1': Invalid class string (0x800401F3)"}));
}

}  // namespace
}  // namespace quillontest
