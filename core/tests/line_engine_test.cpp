// The run engine with a scripted reader and a recording host: what goes to
// the reader, in which step, and what the host is asked to show.
#include "core/run/line_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace run {
namespace {

// Records every line that reaches the reader; answers with its command.
class ScriptedTransmitter : public Transmitter {
 public:
  // Tells the parser about two commands with a name and whether lines are APDUs. It is asked for
  // through the engine, so a test can change apdu between two lines.
  LineContext Context(bool hideRemarks) const override {
    LineContext context;
    context.parse.hideRemarks = hideRemarks;
    context.parse.supportsCommand = [](std::string_view name) { return name == "read block" || name == "reset"; };
    context.apdu = apdu;
    return context;
  }
  Exchange Execute(const TerminalLine& line, bool timed) override {
    executed.push_back(line.command + ":" + line.data);
    Exchange exchange;
    if (!silent) exchange.reply = "re " + line.command;
    // A time is given only when one was asked for and there is a reply to measure.
    exchange.responseMs = timed && !silent ? 1.5F : 0;
    // Set independently of the reply, so a test can combine a port error with silence or with an
    // answer.
    exchange.portError = portError;
    return exchange;
  }
  // Unlike Execute this yields no exchange. Keeping the two in separate lists shows which way a
  // line took.
  void Send(const TerminalLine& line) override { sent.push_back(line.command + ":" + line.data); }

  bool apdu = false;
  bool silent = false;
  int portError = 0;
  std::vector<std::string> executed;
  std::vector<std::string> sent;
};

// Answers the engine's questions from plain fields and writes its calls into one list of events,
// so tests can compare the order of different calls. Sent lines and changes of the run state are
// kept outside that list.
class RecordingHost : public LineHost {
 public:
  bool Loop() const override { return loop; }
  bool HideRemarks() const override { return hideRemarks; }
  bool WaitsForSingleLines() const override { return waits; }
  // Follows the same field as WaitsForSingleLines, which is why waits also makes exchanges appear
  // as "timed".
  bool TimesExchanges() const override { return waits; }
  void Remark(const std::string& remark) override { events.push_back("remark " + remark); }
  void PrepareSend() override { events.push_back("prepare"); }
  void LineSent(const TerminalLine& line) override {
    sentLines.push_back(line.command);
    // The number of events so far is also the index of the next one, so a test can look up what
    // was reported right after this line went out.
    eventsAtSend.push_back(events.size());
  }
  Outcome ShowExchange(const TerminalLine&, const Exchange& exchange, bool timed, bool inRun) override {
    events.push_back("show " + exchange.reply + (timed ? " timed" : "") + (inRun ? " in run" : ""));
    // A port error counts before a missing reply, as a lost device usually does not answer either
    // and must not be reported as mere silence.
    if (exchange.portError != 0) return Outcome::kDeviceLost;
    return exchange.Answered() ? Outcome::kDone : Outcome::kNoReply;
  }
  Outcome Reopen() override {
    events.push_back("reopen");
    // Calls back into the engine while the engine is still in the middle of a line, so the engine
    // has to cope with its run being ended during its own call.
    if (reopenStops && engine != nullptr) engine->Stop();
    return reopenFails ? Outcome::kDeviceLost : Outcome::kDone;
  }
  Outcome MacroMissing(const std::string& key) override {
    events.push_back("missing " + key);
    return Outcome::kInputError;
  }
  void RunChanged(bool runs) override { this->runs = runs; }
  void ClearView() override { events.push_back("clear view"); }
  void ShowMessage(const std::string& text) override { events.push_back("message " + text); }
  Outcome SaveLog(const std::string& path) override {
    events.push_back("log " + path);
    return Outcome::kDone;
  }
  void PrintError(std::string_view text) override { events.push_back("error " + std::string(text)); }

  bool loop = false;
  bool hideRemarks = false;
  bool waits = false;
  bool reopenStops = false;  // as the terminal, whose reopen rebuilds its command list
  bool reopenFails = false;
  bool runs = false;
  LineEngine* engine = nullptr;
  std::vector<std::string> events;
  std::vector<std::string> sentLines;
  std::vector<size_t> eventsAtSend;  // how many events came before each sent line
};

class LineEngineTest : public ::testing::Test {
 protected:
  // The host gets the engine's address so that Reopen can stop it.
  LineEngineTest() { host_.engine = &engine_; }

  // Takes the same two steps as a typed line: parse first, then start the result.
  Outcome Start(std::string_view text) { return engine_.Start(engine_.Parse(text, LineSource::kTyped)); }

  // Demo:None has a name but no list of lines, which is not the same as a name that is not in the
  // table at all.
  macros::MacroTable macros_{
      {"Demo:Read", std::vector<std::string>{"(first)select", "::msg Half way", "read block:04"}},
      {"Demo:Reopen", std::vector<std::string>{"reset", "select", "x"}},
      {"Demo:Reopens", std::vector<std::string>{"x", "reset"}},
      {"Demo:None", std::nullopt},
  };
  ScriptedTransmitter reader_;
  RecordingHost host_;
  // Has to stay the last member, because it is built from references to the host, the reader and
  // the macros above. It sees later changes to the table, which one test uses to add a macro.
  LineEngine engine_{host_, reader_, macros_};
};

TEST_F(LineEngineTest, ParsesEachKindOnce) {
  EXPECT_EQ(engine_.Parse("\"Demo:Read\"", LineSource::kTyped).kind, LineKind::kMacro);
  // The same text is a macro only when typed. Inside a macro it is an ordinary command, so macros
  // cannot call each other or themselves.
  EXPECT_EQ(engine_.Parse("\"Demo:Read\"", LineSource::kMacro).kind, LineKind::kReaderCommand);
  // The name of a system command is recognised in capitals as well.
  const TerminalLine system = engine_.Parse("::SLEEP 20", LineSource::kTyped);
  EXPECT_EQ(system.kind, LineKind::kSystemCommand);
  EXPECT_EQ(system.system.kind, linesyntax::SystemCommandKind::kSleep);
  EXPECT_EQ(system.system.sleepMs, 20);
  const TerminalLine command = engine_.Parse("(Read)read block:0 4", LineSource::kTyped);
  EXPECT_EQ(command.kind, LineKind::kReaderCommand);
  EXPECT_EQ(command.command, "read block");
  // The blank in "0 4" is removed from the data, and the remark in front is passed to the host
  // during parsing, before anything is started.
  EXPECT_EQ(command.data, "04");
  EXPECT_EQ(host_.events, std::vector<std::string>{"remark (Read)"});
  reader_.apdu = true;
  const TerminalLine apdu = engine_.Parse("FF CA 00 00 00", LineSource::kTyped);
  EXPECT_EQ(apdu.kind, LineKind::kApdu);
  // An APDU has no command and data parts: the whole text, without blanks, becomes the command.
  EXPECT_EQ(apdu.command, "FFCA000000");
}

TEST_F(LineEngineTest, SingleLineIsSentOrExchangedAsTheHostWants) {
  EXPECT_EQ(Start("select"), Outcome::kDone);
  // Without waiting the line is only sent, and its reply is not collected here.
  EXPECT_EQ(reader_.sent, std::vector<std::string>{"select:"});
  EXPECT_TRUE(reader_.executed.empty());
  host_.waits = true;
  EXPECT_EQ(Start("select"), Outcome::kDone);
  EXPECT_EQ(reader_.executed, std::vector<std::string>{"select:"});
  EXPECT_EQ(host_.events.back(), "show re select timed");
  EXPECT_FALSE(engine_.Runs());
}

TEST_F(LineEngineTest, EveryLineThatGoesToTheReaderIsReportedBeforeItsReply) {
  Start("select");
  host_.waits = true;
  Start("read block:04");
  EXPECT_EQ(host_.sentLines, (std::vector<std::string>{"select", "read block"}));
  ASSERT_EQ(host_.eventsAtSend.size(), 2U);
  // The second line was sent when eventsAtSend[1] events had been noted, so the event at that
  // index is the first one after it.
  EXPECT_EQ(host_.events.at(host_.eventsAtSend[1]), "show re read block timed") << "the sent line comes first";
  host_.sentLines.clear();
  host_.waits = false;
  Start("reset");
  Start("::msg hello");
  EXPECT_TRUE(host_.sentLines.empty()) << "a reopen or a system command sends nothing";
  // The macro has three lines, but its middle one is a message and must not be reported as sent.
  Start("\"Demo:Read\"");
  while (engine_.Runs() || engine_.InMacro()) engine_.Step();
  EXPECT_EQ(host_.sentLines, (std::vector<std::string>{"select", "read block"}));
}

struct SentTextCase {
  LineKind kind;
  const char* command;
  // A std::string and not a pointer, because one sample starts with a zero byte that would end a
  // plain C text.
  std::string data;
  bool ascii;
  const char* shown;
};

class SentLineTextTest : public ::testing::TestWithParam<SentTextCase> {};

TEST_P(SentLineTextTest, ShowsCommandAndDataAsSent) {
  // The helper builds a reader command; the kind is replaced afterwards so that the APDU case can
  // use the same path.
  TerminalLine line = ReaderCommandLine(GetParam().command, GetParam().data);
  line.kind = GetParam().kind;
  EXPECT_EQ(SentLineText(line, GetParam().ascii), GetParam().shown);
}

// In ASCII mode the data is shown as text with control characters by name, so "\r" becomes <CR>.
// Otherwise each byte becomes two hex digits: 04 0D FF gives 040DFF. Without data there is no
// colon.
INSTANTIATE_TEST_SUITE_P(
    Lines, SentLineTextTest,
    ::testing::Values(SentTextCase{LineKind::kReaderCommand, "select", "", true, "select"},
                      SentTextCase{LineKind::kReaderCommand, "login", "01AA\r", true, "login:01AA<CR>"},
                      SentTextCase{LineKind::kReaderCommand, "read block", std::string("\x04\x0D\xFF", 3), false,
                                   "read block:040DFF"},
                      SentTextCase{LineKind::kReaderCommand, "wr", std::string("\0\x01", 2), false, "wr:0001"},
                      SentTextCase{LineKind::kApdu, "FFCA000000", "", false, "FFCA000000"}));

TEST_F(LineEngineTest, ApdusAreAlwaysExchanged) {
  reader_.apdu = true;
  Start("FFCA000000");
  // The host does not ask to wait here, and still the APDU is exchanged and not merely sent.
  EXPECT_EQ(reader_.executed, std::vector<std::string>{"FFCA000000:"});
  EXPECT_TRUE(reader_.sent.empty());
}

TEST_F(LineEngineTest, LoopRepeatsTheLineOnEveryStep) {
  host_.loop = true;
  Start("select");
  EXPECT_TRUE(engine_.Runs());
  EXPECT_TRUE(host_.runs);
  EXPECT_TRUE(reader_.executed.empty()) << "the first step runs it";
  engine_.Step();
  engine_.Step();
  // The repeated line goes through Execute although the host does not wait for single lines:
  // within a run the next step must not begin before the reply is in.
  EXPECT_EQ(reader_.executed, (std::vector<std::string>{"select:", "select:"}));
  host_.loop = false;
  // Runs() asks the host for its loop setting each time, so clearing it ends the run at once. Stop
  // then makes sure the host is told as well.
  EXPECT_FALSE(engine_.Runs());
  engine_.Stop();
  EXPECT_FALSE(host_.runs);
}

TEST_F(LineEngineTest, MacroRunsOneLinePerStepThenEnds) {
  Start("\"Demo:Read\"");
  EXPECT_TRUE(engine_.Runs());
  engine_.Step();
  EXPECT_EQ(reader_.executed, std::vector<std::string>{"select:"});
  engine_.Step();
  EXPECT_EQ(host_.events.back(), "message Half way");
  // The third step runs the last line and also ends the run; no further step is needed to notice
  // the end.
  engine_.Step();
  EXPECT_EQ(reader_.executed, (std::vector<std::string>{"select:", "read block:04"}));
  EXPECT_FALSE(engine_.Runs());
  EXPECT_FALSE(engine_.InMacro());
  EXPECT_FALSE(host_.runs);
}

TEST_F(LineEngineTest, LoopingMacroStartsOver) {
  host_.loop = true;
  Start("\"Demo:Read\"");
  // The macro has three lines, so the fourth step is its first line again.
  for (int step = 0; step < 4; ++step) engine_.Step();
  EXPECT_EQ(reader_.executed, (std::vector<std::string>{"select:", "read block:04", "select:"}));
  EXPECT_TRUE(engine_.Runs());
}

TEST_F(LineEngineTest, MacroWithoutLinesOrUnknownNameStartsNothing) {
  // Both a macro without lines and an unknown name are passed to the host by name, without the
  // quotes, and the host's outcome is returned.
  EXPECT_EQ(Start("\"Demo:None\""), Outcome::kInputError);
  EXPECT_EQ(Start("\"Demo:Nope\""), Outcome::kInputError);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"missing Demo:None", "missing Demo:Nope"}));
  EXPECT_FALSE(engine_.Runs());
}

TEST_F(LineEngineTest, ResetAloneReopensInsteadOfSending) {
  Start("reset");
  Start("x");
  // With data after the colon, reset is an ordinary command and goes to the reader. Only the bare
  // words reset and x reopen the port.
  Start("reset:01");
  EXPECT_EQ(reader_.sent, std::vector<std::string>{"reset:01"});
  EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(), "reopen"), 2);
}

TEST_F(LineEngineTest, MacroCarriesOnAfterReopenLines) {
  host_.reopenStops = true;
  // The macro begins with a reopen, which runs within Start itself without waiting for a step. The
  // host stops the engine during it, and the engine must not resume the run afterwards.
  Start("\"Demo:Reopen\"");
  EXPECT_FALSE(engine_.Runs()) << "the terminal's reopen ends a run that starts with one";
  host_.reopenStops = false;
  host_.events.clear();
  // With a reopen that leaves the engine alone, the macro goes on to select and ends with the
  // second reopen. The reply is marked "in run" but not "timed", since the host asks for no times.
  EXPECT_EQ(engine_.RunToEnd("\"Demo:Reopen\""), Outcome::kDone);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"prepare", "reopen", "show re select in run", "reopen"}));
}

TEST_F(LineEngineTest, LoopingMacroOfReopensEndsAfterOnePass) {
  host_.loop = true;
  // No Step is called, so the three reopens all happen inside Start. Lines that reopen do not wait
  // for a step, so a loop made of nothing else has to be ended by the engine, or Start would never
  // return.
  Start("\"Demo:Reopens\"");
  EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(), "reopen"), 3);
  EXPECT_FALSE(engine_.Runs());
  EXPECT_FALSE(engine_.InMacro());
}

TEST_F(LineEngineTest, SystemCommandsRunAtOnce) {
  Start("::clearview");
  // Blanks around the message are removed, and the file name of the next command may follow its
  // name without a blank.
  Start("::msg  Done ");
  Start("::logviewlog.txt");
  EXPECT_EQ(Start("::bogus"), Outcome::kInputError);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"clear view", "message Done", "log log.txt",
                                                    "error Unknown system command!"}));
  EXPECT_TRUE(reader_.sent.empty());
}

TEST_F(LineEngineTest, RunToEndReportsTheWorstOutcome) {
  host_.waits = true;
  reader_.silent = true;
  // The message in the middle succeeds, but the unanswered lines decide the result. Silence alone
  // does not end the macro.
  EXPECT_EQ(engine_.RunToEnd("\"Demo:Read\""), Outcome::kNoReply);
  reader_.portError = 5;
  reader_.executed.clear();
  EXPECT_EQ(engine_.RunToEnd("\"Demo:Read\""), Outcome::kDeviceLost);
  // Only select was tried. After a port error the remaining lines would fail as well, so they are
  // left out.
  EXPECT_EQ(reader_.executed.size(), 1u) << "a lost device ends the macro";
  EXPECT_FALSE(engine_.InMacro());
}

TEST_F(LineEngineTest, FailedReopenEndsTheMacro) {
  host_.reopenFails = true;
  EXPECT_EQ(engine_.RunToEnd("\"Demo:Reopen\""), Outcome::kDeviceLost);
  // The first line of the macro is the failing reopen, so the select after it must not reach the
  // reader.
  EXPECT_TRUE(reader_.executed.empty());
  EXPECT_FALSE(engine_.InMacro());
}

// Blank and remark-only lines send nothing, typed or in a macro, and so can
// never count as a line without reply.
TEST_F(LineEngineTest, RunToEndSkipsLinesThatSendNothing) {
  host_.waits = true;
  // A silent reader turns any line that is sent into kNoReply, so kDone below proves that nothing
  // went out.
  reader_.silent = true;
  macros_.emplace("Demo:Gaps", std::vector<std::string>{"", "(only a remark)", "   "});
  // Both ways of reading a line are tried, since text that is empty as a command must not become
  // an empty APDU either.
  for (const bool apdu : {false, true}) {
    reader_.apdu = apdu;
    for (const char* line : {"", "   ", "(only a remark)", "\"Demo:Gaps\""}) {
      EXPECT_EQ(engine_.RunToEnd(line), Outcome::kDone) << line << (apdu ? " as APDU" : "");
    }
  }
  EXPECT_TRUE(reader_.executed.empty());
  EXPECT_TRUE(reader_.sent.empty());
  EXPECT_EQ(engine_.RunToEnd("(remark)select"), Outcome::kNoReply) << "a remark before a command still sends it";
}

TEST_F(LineEngineTest, HiddenRemarksAreReportedEmpty) {
  host_.hideRemarks = true;
  engine_.Parse("(x)select", LineSource::kTyped);
  // The host is still called, with an empty text, so it has to expect remarks without content.
  EXPECT_EQ(host_.events, std::vector<std::string>{"remark "});
}

}  // namespace
}  // namespace run
