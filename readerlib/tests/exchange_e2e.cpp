// Commands, background polling and line faults against the reader
// simulator over a real pseudo-terminal.
#include "readerlib/reader.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

using simtest::SimProcess;

// Keeps one channel and one reader open for the length of a test: the constructor opens the port,
// identifies the reader by broadcast and resyncs it; the destructor undoes this. Declare it after
// the SimProcess, as the tests do: locals are destroyed in reverse order, so the port is closed
// while the simulator object still exists.
struct OpenReader {
  OpenReader(const SimProcess& sim, uint8_t protocol) {
    const ReaderPortSettings settings{9600, protocol};
    channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
    reader = ReaderIdentify(channel, kBroadcastStation, 0);
    ReaderResync(reader);
  }
  ~OpenReader() {
    // The reader was identified on the channel, so it is given back before the channel is closed.
    ReaderRelease(reader);
    ReaderClosePort(channel);
  }
  std::string Execute(const char* command, const std::string& data = "") {
    std::array<uint8_t, kReaderReplySize> reply{};
    // Starting at 0 makes an exchange that delivers nothing come back as an empty string, which
    // the fault tests compare against.
    int32_t length = 0;
    ReaderExecute(reader, command, data.c_str(), static_cast<int32_t>(data.size()), reply.data(), &length);
    // Built from the reported length and not up to a terminator, so binary replies may contain 00h
    // bytes.
    return std::string(reinterpret_cast<const char*>(reply.data()), static_cast<size_t>(length));
  }
  CCommClass* channel = nullptr;
  CReaderClass* reader = nullptr;
};

TEST(Exchange, SelectReadsTheUidOfTheCardInTheField) {
  SimProcess sim({"--reader", "family=polyvant-1.1", "--card", "mifare1k:uid=04A1B2C3"});
  OpenReader open(sim, kProtocolAscii);
  EXPECT_EQ(open.Execute("select"), "04A1B2C3");
  sim.control("card remove");
  // Same connection as before: the answer must change with the field, so a UID kept from the first
  // select would fail here.
  EXPECT_EQ(open.Execute("select"), "N");
}

TEST(Exchange, BinaryRepliesAreBytes) {
  SimProcess sim({"--reader", "family=gemel-2.3,protocol=binary", "--card", "mifare1k:uid=04A1B2C3"});
  OpenReader open(sim, kProtocolBinary);
  // The same UID that fills eight hex digits in ASCII arrives here as four raw bytes.
  EXPECT_EQ(open.Execute("select"), std::string("\x04\xA1\xB2\xC3", 4));
}

TEST(Exchange, UnsupportedCatalogueCommandSendsNothing) {
  SimProcess sim({"--reader", "family=cardis-1"});
  OpenReader open(sim, kProtocolAscii);
  // Reading the history also empties it. This first query throws away what opening the reader
  // sent, so the one below can show nothing but bytes caused by the led command.
  sim.control("reader history");
  EXPECT_EQ(open.Execute("led red"), "");
  EXPECT_EQ(sim.control("reader history"), "");
}

TEST(Exchange, RawCommandsPassUnchanged) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  OpenReader open(sim, kProtocolAscii);
  EXPECT_EQ(open.Execute("rp", "0A"), "01");
  // The simulator's own "?" proves that the unknown command went out; a command held back by the
  // library would give an empty string, as in the test above.
  EXPECT_EQ(open.Execute("zz"), "?");
}

TEST(Background, ReplyOfASentCommandIsPickedUpByPolling) {
  SimProcess sim({"--reader", "family=polyvant-1.1,protocol=binary", "--card", "mifare1k:uid=04A1B2C3"});
  OpenReader open(sim, kProtocolBinary);
  // Switched after the open, so that identification and resync still run as ordinary exchanges.
  // From here on the send does not collect the reply; the polls below have to.
  ReaderSetReceiveMode(open.channel, kReceiveBackground);
  ASSERT_GT(ReaderSendCommand(open.reader, "select", nullptr, 0), 0);
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  // Ends with the first poll that brings data. Without any, 500 polls with 10 ms pauses give up
  // after about 5 s, and the comparison below fails on an empty string.
  for (int poll = 0; poll < 500 && length == 0; ++poll) {
    ReaderReadResponse(open.reader, reply.data(), &length);
    if (length == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()), static_cast<size_t>(length)),
            std::string("\x04\xA1\xB2\xC3", 4));
}

TEST(Timing, ArmedExchangeMeasuresTheResponse) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  OpenReader open(sim, kProtocolAscii);
  // Arming has to come before the exchange that is to be measured.
  ReaderArmTiming(open.reader);
  open.Execute("version");
  EXPECT_NE(ReaderResponseTime(open.reader), 0.0F);
  sim.control("fault mute on");
  open.Execute("version");
  // The first exchange left a non-zero time, so 0 here also shows that an old measurement does not
  // outlive an exchange without reply.
  EXPECT_EQ(ReaderResponseTime(open.reader), 0.0F) << "no reply, no measurement";
}

TEST(LineFaults, CorruptedReplyIsDiscardedAndTheNextOneWorks) {
  SimProcess sim({"--reader", "family=polyvant-1.1,protocol=binary", "--card", "mifare1k:uid=04A1B2C3"});
  OpenReader open(sim, kProtocolBinary);
  // The fault hits one reply: the second select succeeds without the fault being switched off.
  sim.control("fault corrupt 1");
  EXPECT_EQ(open.Execute("select"), "");
  // Clears whatever the damaged reply left on the channel, so that the next exchange starts on an
  // empty line.
  ReaderPurge(open.channel);
  EXPECT_EQ(open.Execute("select"), std::string("\x04\xA1\xB2\xC3", 4));
}

TEST(LineFaults, SplitRepliesAreAssembled) {
  for (uint8_t protocol : {kProtocolAscii, kProtocolBinary}) {
    // The ASCII protocol value is 0, which lets the protocol serve as the condition. Simulator and
    // channel must be set to the same protocol.
    SimProcess sim({"--reader", std::string("family=polyvant-1.1,protocol=") + (protocol ? "binary" : "ascii")});
    OpenReader open(sim, protocol);
    // Three-byte pieces 5 ms apart: the reply arrives in many reads, yet
    // within the documented bound for a later part (50 ms plus 2 ms per
    // byte). One-byte pieces would take 5 ms a byte and overrun it.
    sim.control("fault split 5 3");
    // rfind from position 0 is a prefix test, so text after the version number is left open. The
    // twelve characters compared need at least four of the three-byte pieces.
    EXPECT_EQ(open.Execute("version").rfind("Polyvant 1.1", 0), 0u);
  }
}

TEST(LineFaults, EndlessGarbageCannotHoldAnExchange) {
  SimProcess sim({"--reader", "family=polyvant-1.1,protocol=binary"});
  OpenReader open(sim, kProtocolBinary);
  sim.control("fault stream on");
  open.Execute("version");  // returns: the test's time-out guards against a hang
  // The order matters: the stream has to stop first, since purging while garbage still arrives
  // would leave the line dirty again. Resync and purge then prepare the reader and the channel for
  // a normal exchange.
  sim.control("fault stream off");
  ReaderResync(open.reader);
  ReaderPurge(open.channel);
  EXPECT_EQ(open.Execute("version").rfind("Polyvant 1.1", 0), 0u);
}

TEST(LineFaults, VanishedDeviceGivesEmptyRepliesAndAnError) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  OpenReader open(sim, kProtocolAscii);
  // The hang-up comes after a complete open, so it is the exchange that meets the dead line and
  // not the identification.
  sim.control("hangup");
  EXPECT_EQ(open.Execute("version"), "");
  EXPECT_NE(ReaderPortError(open.channel), 0);
  // A background read on a channel already in error must return with length 0 as well.
  ReaderSetReceiveMode(open.channel, kReceiveBackground);
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  ReaderReadResponse(open.reader, reply.data(), &length);
  EXPECT_EQ(length, 0);
}

// The desktop program's poll tick only reads in background mode: the
// hang-up must show there too. A hung-up terminal reads as end of file and
// polls as readable, hung up and in error at once.
TEST(LineFaults, VanishedDeviceIsNoticedByABackgroundPoll) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  OpenReader open(sim, kProtocolAscii);
  ReaderSetReceiveMode(open.channel, kReceiveBackground);
  sim.control("hangup");
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  constexpr int kPolls = 500;
  // The port error ends the loop, not a reply. If it never shows, the loop stops after about 5 s
  // and the check below fails on 0.
  for (int poll = 0; poll < kPolls && ReaderPortError(open.channel) == 0; ++poll) {
    ReaderReadResponse(open.reader, reply.data(), &length);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stricter than the exchange test above, which accepts any non-zero error: a hang-up found by
  // polling must be reported as EIO.
  EXPECT_EQ(ReaderPortError(open.channel), EIO);
  EXPECT_EQ(length, 0);
}

}  // namespace
