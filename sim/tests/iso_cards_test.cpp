// The ISO 14443 type A and B cards and the ISO 15693 tag in-process: each
// test steps a card through a sequence of "t" frames (count, option, air
// bytes) and checks every answer (count and bytes; nothing for silence).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cards/iso14443a_card.h"
#include "cards/iso14443b_card.h"
#include "cards/iso15693_tag.h"
#include "hex_text.h"

namespace sim {
namespace {

// One frame and the answer expected ("-": no answer), both hexadecimal.
struct Step {
  // The count covers the air bytes but not the option: 01E326 is one air byte, 26, sent with
  // option E3.
  const char* frame;
  const char* answer;
};

// The name becomes part of the test's name, so it must be unique in its suite and hold no spaces
// or punctuation.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// The digits are upper case and answers are compared as text, so expected answers must be written
// in upper case too.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// The card keeps its state from step to step, so the order of the steps is part of the test. A
// malformed frame ends the sequence at once, while a wrong answer is reported with its index,
// counted from 0, and the run goes on.
void RunSequence(Card& card, const Sequence& sequence) {
  int index = 0;
  for (const Step& step : sequence.steps) {
    const auto frame = ParseHex(step.frame);
    ASSERT_TRUE(frame) << step.frame;
    const auto answer = card.Transparent(*frame);
    const std::string got = answer ? Hex(*answer) : "-";
    EXPECT_EQ(got, step.answer) << "step " << index << ": " << step.frame;
    ++index;
  }
}

std::string NameOf(const testing::TestParamInfo<Sequence>& info) { return info.param.name; }

// UID 04 11 22 33 44 55 66: two cascade levels, 88 04 11 22 (BCC BF) and
// 33 44 55 66 (BCC 44).
class Iso14443aCardTest : public testing::TestWithParam<Sequence> {};

// Each sequence gets a new card, so none depends on the state another one left.
TEST_P(Iso14443aCardTest, AnswersAsARealCard) {
  Iso14443aCard card({0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  RunSequence(card, GetParam());
}

const Step kReqa{"01E326", "024400"};
const Step kAnticollision1{"0203" "9320", "0588041122BF"};
// The answer 04 says that the UID is not complete yet, so the second level must follow; the 20
// that ends that level says it is complete and that the card speaks ISO 14443-4.
const Step kSelect1{"070F" "937088041122" "BF", "0104"};
const Step kAnticollision2{"0203" "9520", "053344556644"};
const Step kSelect2{"070F" "957033445566" "44", "0120"};
// The first 05 of the answer is the frame's count, the second the ATS's own length byte, which
// includes itself.
const Step kRats{"020FE080", "050578807002"};

// Anticollision with 88 04 already known returns only the rest, 11 22 BF. In the wrong UID, BE is
// the correct check byte for 88 04 11 23, so the select fails on the UID alone. An R-block
// carrying the card's current block number repeats the last answer; another number is acknowledged
// with the card's own: A2 gets A3 before any I-block, and B3 gets A2 after block 0. A CID given in
// the RATS must come with later blocks, so C2 and CA02 are ignored and CA01 is echoed.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Iso14443aCardTest,
    testing::Values(
        Sequence{"ActivationThroughBothCascadeLevels",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, kRats}},
        Sequence{"AnticollisionWithKnownBytes", {kReqa, {"0403" "93408804", "031122BF"}, kSelect1}},
        Sequence{"WrongSelectLevelIsIgnored", {kReqa, {"0203" "9520", "-"}, {"0203" "9320", "-"}}},
        Sequence{"WrongUidIsNotSelected", {kReqa, kAnticollision1, {"070F" "937088041123" "BE", "-"}}},
        Sequence{"HaltThenOnlyWakeUpAnswers",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, {"020F5000", "-"},
                  {"01E326", "-"}, {"01E352", "024400"}}},
        Sequence{"LongHaltFormOfPolyvantAndGemel",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2,
                  {"000200" "0F006363" "5000", "-"}, {"01E352", "024400"}}},
        Sequence{"PpsAnsweredOnceAfterTheAts",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, kRats, {"030FD01100", "01D0"},
                  {"030FD01100", "-"}}},
        Sequence{"IBlocksToggleTheBlockNumber",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, kRats,
                  {"060F0200A40400", "03029000"}, {"060F0300A40400", "03039000"},
                  {"060F0200B00000", "03026D00"}}},
        Sequence{"RBlocksRepeatOrAcknowledge",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, kRats, {"010FA2", "01A3"},
                  {"060F0200A40400", "03029000"}, {"010FB2", "03029000"}, {"010FA2", "03029000"},
                  {"010FB3", "01A2"}}},
        Sequence{"CidOfTheRatsIsRequired",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, {"020FE081", "050578807002"},
                  {"010FC2", "-"}, {"020FCA02", "-"}, {"020FCA01", "02CA01"}}},
        Sequence{"DeselectEndsTheProtocol",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, kRats, {"010FC2", "01C2"},
                  {"060F0200A40400", "-"}, {"01E352", "024400"}}},
        Sequence{"UnaskedWtxGetsNoAnswer",
                 {kReqa, kAnticollision1, kSelect1, kAnticollision2, kSelect2, kRats, {"010FF2", "-"}}},
        Sequence{"RatsBeforeSelectIsIgnored", {kReqa, {"020FE080", "-"}, {"01E326", "024400"}}}),
    NameOf);

// Four bytes fit one level, so the first select already answers 20. The check byte 08 is 12 xor 34
// xor 56 xor 78.
TEST(Iso14443aCard, SingleSizeUidHasOneLevel) {
  Iso14443aCard card({0x12, 0x34, 0x56, 0x78});
  RunSequence(card, {"single", {{"01E326", "020400"}, {"0203" "9320", "051234567808"},
                        {"070F" "937012345678" "08", "0120"}}});
}

// PUPI B1 C2 D3 E4; E4h is even, so with two slots the card answers in
// slot 1, with four slots in slot 1 too (E4h mod 4 = 0), with eight in
// slot 5 (E4h mod 8 = 4).
class Iso14443bCardTest : public testing::TestWithParam<Sequence> {};

TEST_P(Iso14443bCardTest, AnswersAsARealCard) {
  Iso14443bCard card({0xB1, 0xC2, 0xD3, 0xE4});
  RunSequence(card, GetParam());
}

// The last byte of the request holds the slot count, here one slot, so the card answers at once.
// The count 0C covers 50, the PUPI, four zero bytes of application data and the protocol bytes 00
// 81 71.
const Step kReqb{"030F050000", "0C50B1C2D3E40000000000" "8171"};
// The last byte assigns the CID, and the answer returns it: 00 here, 03 in the sequence that
// assigns 3.
const Step kAttrib{"090F1D" "B1C2D3E4" "00080100", "0100"};

// Parameter 03 asks for eight slots, so the card stays silent at the request and at marker 15 for
// slot 2, then answers 45 for slot 5. Parameter 08 is the wake-up that a halted card still
// answers. The wrong AFI or a halt for another PUPI leaves the card ready for the next step.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Iso14443bCardTest,
    testing::Values(
        Sequence{"RequestAndAttrib", {kReqb, kAttrib, {"060F0200A40400", "03029000"}}},
        Sequence{"AttribForAnotherCardIsIgnored", {kReqb, {"090F1D" "B1C2D3E5" "00080100", "-"}}},
        Sequence{"AttribCarriesTheCid",
                 {kReqb, {"090F1D" "B1C2D3E4" "00080103", "0103"}, {"020FCA03", "02CA03"}}},
        Sequence{"SlotMarkers",
                 {{"030F050003", "-"}, {"010F15", "-"}, {"010F45", "0C50B1C2D3E40000000000" "8171"}, kAttrib}},
        Sequence{"HaltThenOnlyWakeUpAnswers",
                 {kReqb, {"050F50" "B1C2D3E4", "0100"}, {"030F050000", "-"},
                  {"030F050008", "0C50B1C2D3E40000000000" "8171"}}},
        Sequence{"HaltForAnotherCardIsIgnored", {kReqb, {"050F50" "B1C2D3E5", "-"}, kAttrib}},
        Sequence{"OtherAfiIsIgnored", {{"030F054200", "-"}, kReqb}}),
    NameOf);

// UID E0 04 01 00 12 34 56 78, on the air 78 56 34 12 00 01 04 E0.
class Iso15693TagTest : public testing::TestWithParam<Sequence> {};

TEST_P(Iso15693TagTest, AnswersTheInventory) {
  Iso15693Tag tag({0xE0, 0x04, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78});
  RunSequence(tag, GetParam());
}

// The count 0A covers the flags, the DSFID and the eight UID bytes, lowest byte first.
const char* const kInventoryAnswer = "0A" "0000" "7856341200" "0104E0";

// The mask is given in bits and compared from the low end of the UID: 08 78 matches the last byte,
// 78, and 08 77 does not. Stay quiet itself gets no answer, so the inventory after it is what
// shows its effect. An unsupported command gets the error flag 01 and error code 01.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Iso15693TagTest,
    testing::Values(Sequence{"InventoryWithoutMask", {{"030A260100", kInventoryAnswer}}},
                    Sequence{"MatchingMask", {{"040A2601" "0878", kInventoryAnswer}}},
                    Sequence{"OtherMask", {{"040A2601" "0877", "-"}}},
                    Sequence{"OtherOptionIsNoVicinityRequest", {{"030F260100", "-"}}},
                    Sequence{"StayQuietSilencesIt",
                             {{"0A0A2202" "7856341200" "0104E0", "-"}, {"030A260100", "-"}}},
                    Sequence{"OtherCommandsAreNotSupported", {{"020A0220", "020101"}}}),
    NameOf);

// Both sequences must use the same tag object, since a new one would answer the inventory anyway.
TEST(Iso15693Tag, FieldResetEndsStayQuiet) {
  Iso15693Tag tag({0xE0, 0x04, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78});
  RunSequence(tag, {"quiet", {{"0A0A2202" "7856341200" "0104E0", "-"}}});
  tag.Deselect();
  RunSequence(tag, {"again", {{"030A260100", kInventoryAnswer}}});
}

}  // namespace
}  // namespace sim
