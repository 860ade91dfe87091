// The control command "burst N": N numbered replies back to back, none lost
// to a full line, in the form of the reader's protocol.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

#include "raw_port.h"
#include "readerlib/binary_frame.h"
#include "sim_process.h"

namespace sim {
namespace {

// Far more than the pseudo-terminal holds: the line is full long before the
// host has read the burst.
constexpr int kLongBurst = 20'000;

// One protocol form: a reader spec, the function that builds the expected replies for it, and a
// name that ends up in the test's name.
struct BurstCase {
  const char* name;
  const char* reader;
  // The reply with this number as the host receives it.
  std::string (*reply)(int index);
};

// Found by GoogleTest through argument-dependent lookup; without it a failure would print the
// struct as raw bytes.
void PrintTo(const BurstCase& burst, std::ostream* out) { *out << burst.name; }

// Big-endian, four bytes: 20000 is 0x4E20 and gives 00 00 4E 20. The initializer list sets the
// length, so zero bytes stay in the string.
std::string Number(int index) {
  return {static_cast<char>(index >> 24), static_cast<char>(index >> 16), static_cast<char>(index >> 8),
          static_cast<char>(index)};
}

// Eight hex digits, CR and LF make 10 characters, 11 with the terminator; 20000 becomes 00004E20.
std::string AsciiReply(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X\r\n", static_cast<unsigned>(index));
  return text;
}

std::string Frame(const std::string& payload) {
  return AsText(EncodeBinaryFrame(0x00, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}));
}

std::string BinaryReply(int index) { return Frame(Number(index)); }
// The status byte is built with a count because the literal "\0" would convert to an empty string.
std::string StatusByteReply(int index) { return Frame(std::string(1, '\0') + Number(index)); }

class BurstTest : public testing::TestWithParam<BurstCase> {};

TEST_P(BurstTest, EveryReplyArrivesInOrderHoweverLateTheHostReads) {
  simtest::SimProcess sim({"--reader", GetParam().reader, "--no-card"});
  RawPort port(sim.port());
  std::string expected;
  for (int index = 1; index <= kLongBurst; ++index) expected += GetParam().reply(index);
  sim.control("burst " + std::to_string(kLongBurst));
  // Asking for one byte more than expected lets a surplus byte show up in the size check;
  // otherwise the read ends after 2000 ms of silence.
  const std::string received = port.Read(expected.size() + 1, 2000);
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the replies differ from the numbers 1 to N in order";
}

INSTANTIATE_TEST_SUITE_P(Protocols, BurstTest,
                         testing::Values(BurstCase{"Ascii", "family=polyvant-1.1,auto-start=off", AsciiReply},
                                         BurstCase{"Binary", "family=gemel-2.3,protocol=binary,auto-start=off",
                                                   BinaryReply},
                                         BurstCase{"BinaryWithStatusByte",
                                                   "family=gemel-2.3,protocol=binary,status-byte=on,auto-start=off",
                                                   StatusByteReply}),
                         [](const testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

TEST(BurstControlTest, ZeroEndsARunningBurstAndTheReaderAnswersAgain) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off"});
  RawPort port(sim.port());
  const size_t wholeBurst = kLongBurst * AsciiReply(1).size();
  sim.control("burst " + std::to_string(kLongBurst));
  // Waits until the burst is under way, so that "burst 0" stops something that is running. Read
  // may return up to 256 bytes here, so the rest is appended to them.
  std::string received = port.Read(1);
  ASSERT_FALSE(received.empty());
  sim.control("burst 0");
  received += port.Read(wholeBurst, 500);
  EXPECT_LT(received.size(), wholeBurst) << "the burst went on";
  EXPECT_TRUE(received.ends_with("\r\n")) << "the reply on the line when the burst ended went out whole";
  port.Write("v");
  EXPECT_EQ(port.ReadLine(), "Polyvant 1.12\r\n");
}

TEST(BurstControlTest, HostAtAnotherRateHearsNothingAndStationsChooseTheReader) {
  simtest::SimProcess sim({"--reader", "family=gemel-2,protocol=binary,station=02,auto-start=off", "--reader",
                           "family=polyvant-1,baud=19200,station=05,auto-start=off"});
  RawPort port(sim.port(), B19200);
  // Without a station the command goes to the first reader, which sends at 9600 while the host
  // listens at 19200.
  sim.control("burst 3");
  EXPECT_EQ(port.Read(1), "") << "the first reader sends at 9600 baud";
  sim.control("reader station=05 burst 2");
  // Two replies take 20 bytes; a 21st would reveal a third reply.
  EXPECT_EQ(port.Read(21), AsciiReply(1) + AsciiReply(2));
}

TEST(BurstControlTest, WithLineTimingEveryReplyStillArrives) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,baud=115200,auto-start=off", "--line-timing"});
  RawPort port(sim.port(), B115200);
  sim.control("burst 50");
  std::string expected;
  for (int index = 1; index <= 50; ++index) expected += AsciiReply(index);
  // The 1000 ms limit the pause between two arrivals, not the whole transfer.
  EXPECT_EQ(port.Read(expected.size() + 1, 1000), expected);
}

// The refused forms are a missing count, a negative one, a word, one just above the limit and an
// extra argument. One million itself is still accepted.
TEST(BurstControlTest, CountOutsideItsRangeIsRefused) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off"});
  for (const char* command : {"burst", "burst -1", "burst many", "burst 1000001", "burst 1 2"}) {
    EXPECT_THROW(sim.control(command), std::runtime_error) << command;
  }
  EXPECT_NO_THROW(sim.control("burst 1000000"));
}

}  // namespace
}  // namespace sim
