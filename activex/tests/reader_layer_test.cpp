// The control's reader layer as data: which family a version reply
// selects, and the wire commands of the names the control sends.
#include <gtest/gtest.h>

#include "quillon/readerlayer/reader_layer.h"

namespace quillon {
namespace {

// Checks the reader layer as plain tables, without a device. One table maps the text of a version
// reply to a family, or to none; the other takes a family, builds a ReaderModel on it and compares
// the wire command that Translate leaves in place of a name. The second table gets most of its
// families from FamilyForVersion, so it depends on the matching checked by the first.
struct VersionCase {
  const char* reply;
  const char* model;  // "" when no family matches
};

class FamilyForVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FamilyForVersionTest, SelectsTheModel) {
  const FamilyProfile* family = FamilyForVersion(GetParam().reply);
  // No match is a null pointer and is turned into "". The string_view makes this a comparison of
  // text, not of addresses.
  EXPECT_EQ(family ? family->modelName : "", std::string_view(GetParam().model));
}

// Versions matter down to the last letter: Cardis 0.15d and 0.15e match but 0.15f does not, and
// Normis 0.9 needs its v. Text after the version, as in "rev 2", does no harm. The same product
// word can lead to different models: PLURION 1.2 gives the Kelvo model, PLURION 0.3 its own.
INSTANTIATE_TEST_SUITE_P(
    Table, FamilyForVersionTest,
    ::testing::Values(VersionCase{"Gemel 2.30", "CReaderGemel20"}, VersionCase{"Gemel", "CReaderGemel20"},
                      VersionCase{"PLURION 1.2", "CReaderKelvo10"}, VersionCase{"Kelvo 1.20", "CReaderKelvo10"},
                      VersionCase{"Polyvant 1.12", "CReaderPolyvant10"}, VersionCase{"Cardis 1.04", "CReaderCardis10"},
                      VersionCase{"Cardis 0.15d", "CReaderCardis015"}, VersionCase{"Cardis 0.15e rev 2", "CReaderCardis015"},
                      VersionCase{"Cardis 0.15f", ""}, VersionCase{"Normis 0.9v", "CReaderNormis09"},
                      VersionCase{"Normis 0.9", ""}, VersionCase{"PLURION 0.3", "CReaderPlurion0"},
                      VersionCase{"Bootloader 1.03", "CReaderBootloader01"}, VersionCase{"Gemel 3.1", ""},
                      VersionCase{"?", ""}, VersionCase{"", ""}));

// family is dereferenced by the test, so a row may only use a version text that FamilyForVersion
// recognizes.
struct TranslationCase {
  const FamilyProfile* family;
  const char* name;
  const char* wire;
};

class ControlTranslationTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(ControlTranslationTest, NamesBecomeTheFamilysWireCommands) {
  CommChannel channel("com1");
  ReaderModel model(*GetParam().family, channel, "", 1);
  std::string name = GetParam().name;
  std::vector<uint8_t> data;
  // Translate rewrites name in place, so the original text is gone after the call.
  model.Translate(name, data);
  EXPECT_EQ(name, GetParam().wire);
}

// Names are matched without regard to case: "Read Block" becomes "r". A command the family lacks
// becomes an empty text. The Gemel row with two spaces is different: that name comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlTranslationTest,
    ::testing::Values(TranslationCase{FamilyForVersion("Normis 0.9v"), "led red", "dr"},
                      TranslationCase{FamilyForVersion("Normis 0.9v"), "write register", "WP"},
                      TranslationCase{FamilyForVersion("Normis 0.9v"), "Read Block", "r"},
                      TranslationCase{FamilyForVersion("Cardis 1.04"), "led red", ""},
                      TranslationCase{FamilyForVersion("Cardis 1.04"), "read block", "rb"},
                      TranslationCase{FamilyForVersion("Cardis 0.15d"), "led green", ""},
                      TranslationCase{FamilyForVersion("Cardis 0.15d"), "write block", "w"},
                      TranslationCase{&Cardis014Family(), "version", ""},
                      TranslationCase{&Cardis014Family(), "select", "s"},
                      TranslationCase{FamilyForVersion("PLURION 0.3"), "select", ""},
                      TranslationCase{FamilyForVersion("PLURION 0.3"), "antenna off", "p"},
                      TranslationCase{FamilyForVersion("Polyvant 1.12"), "write masterkey", "wm"},
                      TranslationCase{FamilyForVersion("Kelvo 1.20"), "inc vblock", ""},
                      TranslationCase{FamilyForVersion("Gemel 2.30"), "read  block", "read  block"},
                      TranslationCase{&UnknownFamily(), "select", ""}));

TEST(ControlTranslationTest, IsoCommandsOfTheOlderCardisUseTheCardisHeader) {
  CommChannel channel("com1");
  ReaderModel model(*FamilyForVersion("Cardis 0.15d"), channel, "", 1);
  std::string name = "iso hlta";
  std::vector<uint8_t> data;
  // Here Translate fills data as well as name: it starts out empty and ends as eight characters of
  // hexadecimal text, not as raw bytes.
  model.Translate(name, data);
  EXPECT_EQ(name, "t");
  EXPECT_EQ(std::string(data.begin(), data.end()), "020F5000");
}

TEST(OpenPortTest, NamesThatAreNotComPortsAreRefusedWithoutTouchingTheSystem) {
  EXPECT_EQ(ReaderOpenPort("LPT1"), nullptr);
  // This path exists and could be opened on Linux, so a null result shows that the name itself was
  // refused.
  EXPECT_EQ(ReaderOpenPort("/dev/null"), nullptr);
}

}  // namespace
}  // namespace quillon
