// The simulated PC/SC reader's model without pcscd: control codes, the RC632
// escape, the reader's own APDUs and the cards.
#include <gtest/gtest.h>
#include <reader.h>

#include "sim_pcsc_reader.h"

namespace {

using simpcsc::SimPcscReader;
using Bytes = std::vector<uint8_t>;

// Builds a fixed 519-byte request: command, length, payload from offset 5, then zeros. Only the
// lowest length byte is set, so a payload must stay below 256 bytes. Escape(0xE0, {1}) starts with
// E0 01 00 00 00 01.
Bytes Escape(uint8_t command, const Bytes& payload) {
  Bytes request(519, 0);
  request[0] = command;
  request[1] = static_cast<uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), request.begin() + 5);
  return request;
}

TEST(SimPcscReader, ControlAnswerLongerThanTheBufferIsRefused) {
  SimPcscReader reader;
  Bytes out;
  EXPECT_EQ(reader.Control(SCARD_CTL_CODE(2048), {}, 1026, out), SimPcscReader::Result::kOk);
  // The last byte is the terminating zero, which is left out of the comparison.
  EXPECT_EQ(std::string(out.begin(), out.end() - 1), "TWS-PCSC-0001");
  reader.RunControlCommand("device-id-fill 2000");
  EXPECT_EQ(reader.Control(SCARD_CTL_CODE(2048), {}, 1026, out), SimPcscReader::Result::kBufferTooSmall);
  // Code 9 matches none of the reader's control codes, which is a refusal and not a size problem.
  EXPECT_EQ(reader.Control(SCARD_CTL_CODE(9), {}, 1026, out), SimPcscReader::Result::kRefused);
}

TEST(SimPcscReader, Rc632RegistersRoundTripPerAntennaAndTagType) {
  SimPcscReader reader;
  Bytes out;
  ASSERT_EQ(reader.Control(SCARD_CTL_CODE(3105), Escape(0xE2, {}), 1026, out), SimPcscReader::Result::kOk);
  EXPECT_EQ(out, Bytes{2});
  // The payload names antenna 1 and block 82h, then gives the number of data bytes, 4, and the
  // bytes themselves.
  ASSERT_EQ(reader.Control(SCARD_CTL_CODE(3105), Escape(0xE1, {1, 0x82, 4, 0x12, 0x20, 0x45, 0x07}), 256, out),
            SimPcscReader::Result::kOk);
  ASSERT_EQ(reader.Control(SCARD_CTL_CODE(3105), Escape(0xE0, {1}), 256, out), SimPcscReader::Result::kOk);
  // Blocks 80h..83h; the ISO 15693 block of antenna 1 holds the new values.
  size_t at = 0;
  while (at + 2 <= out.size() && out[at] != 0x82) at += 2 + out[at + 1];
  ASSERT_LT(at, out.size());
  // Each block is a tag, a length and that many data bytes, so the loop above steps over a block
  // of 5 data bytes by adding 7. The slice leaves out the two header bytes. The checks then expect
  // the first two written values at offsets 2 and 3 and the other two at the end.
  const Bytes block(out.begin() + static_cast<long>(at) + 2, out.begin() + static_cast<long>(at) + 2 + out[at + 1]);
  EXPECT_EQ(block[2], 0x12);
  EXPECT_EQ(block[3], 0x20);
  EXPECT_EQ(block[block.size() - 2], 0x45);
  EXPECT_EQ(block.back(), 0x07);
  // Antenna FFh is outside the two the chip has.
  EXPECT_EQ(reader.Control(SCARD_CTL_CODE(3105), Escape(0xE0, {0xFF}), 256, out), SimPcscReader::Result::kRefused);
  reader.RunControlCommand("rc632 off");
  // The same request succeeded at the start of the test, so the refusal comes from the switch
  // alone.
  EXPECT_EQ(reader.Control(SCARD_CTL_CODE(3105), Escape(0xE2, {}), 1026, out), SimPcscReader::Result::kRefused);
}

TEST(SimPcscReader, ReaderApdusWorkWithoutACardAndCardApdusNeedOne) {
  SimPcscReader reader;
  Bytes response;
  EXPECT_EQ(reader.Transmit(Bytes{0xFF, 0x92, 0x40, 0x00}, response), SimPcscReader::Result::kOk);
  EXPECT_EQ(response, (Bytes{0x90, 0x00}));
  EXPECT_EQ(reader.Transmit(Bytes{0xFF, 0x9A, 0x04, 0x81}, response), SimPcscReader::Result::kOk);
  // The state line shows that both commands reached the chip: 40h switched the field on, and the
  // low digit of 81h chose antenna 1.
  EXPECT_EQ(reader.RunControlCommand("state"), "ok card=no powered=no field=on antenna=1");
  // Class 00 is meant for a card, and the slot is still empty.
  EXPECT_EQ(reader.Transmit(Bytes{0x00, 0xA4, 0x00, 0x00}, response), SimPcscReader::Result::kNoCard);
}

struct CardCase {
  const char* kind;
  Bytes apdu;
  Bytes response;
};

class SimPcscCardAnswers : public testing::TestWithParam<CardCase> {};

TEST_P(SimPcscCardAnswers, AnswerOneApdu) {
  SimPcscReader reader;
  ASSERT_EQ(reader.RunControlCommand(std::string("insert ") + GetParam().kind), "ok");
  Bytes atr;
  // Needed between insert and Transmit, since an inserted card is unpowered and would give
  // kNoCard.
  ASSERT_EQ(reader.PowerUp(atr), SimPcscReader::Result::kOk);
  Bytes response;
  ASSERT_EQ(reader.Transmit(GetParam().apdu, response), SimPcscReader::Result::kOk);
  EXPECT_EQ(response, GetParam().response);
}

// The t0 card knows no SELECT, which only the storage card handles. On the storage card, 3F00 is
// not one of its two files, READ BINARY comes without a selection, and class 80h is turned away
// before its instruction is looked at. The empty card still counts as a successful transmit, with
// no bytes.
INSTANTIATE_TEST_SUITE_P(
    Cards, SimPcscCardAnswers,
    testing::Values(CardCase{"t1", {0xFF, 0xCA, 0x00, 0x00, 0x00}, {0x04, 0xA1, 0xB2, 0xC3, 0x90, 0x00}},
                    CardCase{"t0", {0x00, 0xA4, 0x00, 0x00, 0x02, 0x2F, 0x00}, {0x6D, 0x00}},
                    CardCase{"files", {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}, {0x6A, 0x82}},
                    CardCase{"files", {0x00, 0xB0, 0x00, 0x00, 0x04}, {0x69, 0x86}},
                    CardCase{"files", {0x80, 0x10, 0x00, 0x00}, {0x6D, 0x00}},
                    CardCase{"empty", {0x00, 0xB0, 0x00, 0x00}, {}}));

TEST(SimPcscReader, FileCardReadsWhatWasSelected) {
  SimPcscReader reader;
  reader.RunControlCommand("insert files");
  Bytes atr, response;
  reader.PowerUp(atr);
  reader.Transmit(Bytes{0x00, 0xA4, 0x00, 0x00, 0x02, 0x10, 0x01}, response);
  // Offset 0Ch is 12 in the 16 characters of file 1001h, and a length byte of 0 asks for
  // everything that is left, so four characters come back.
  ASSERT_EQ(reader.Transmit(Bytes{0x00, 0xB0, 0x00, 0x0C, 0x00}, response), SimPcscReader::Result::kOk);
  EXPECT_EQ(response, (Bytes{'C', 'D', 'E', 'F', 0x90, 0x00}));
}

}  // namespace
