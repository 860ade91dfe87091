// The simulator as a program, through a real pseudo-terminal.
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <string>
#include <thread>

#include <readerlib/unique_fd.h>

#include "raw_port.h"
#include "readerlib/binary_frame.h"
#include "sim_process.h"

namespace sim {
namespace {

std::string Frame(uint8_t station, std::string_view payload) {
  return AsText(EncodeBinaryFrame(station, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}));
}

// Replies carry station 00, whichever reader sends them. A frame adds five bytes to its payload,
// which is where the read counts of 6 and 9 below come from.
std::string ReplyFrame(std::string_view data) { return Frame(0x00, data); }

// The history ends with a single "v", so the bytes sent at the wrong rate were dropped and not
// kept for later.
TEST(SimE2eTest, AnswersAtItsOwnRateOnly) {
  simtest::SimProcess sim({"--reader", "family=gemel-2.3,baud=57600,auto-start=off"});
  RawPort port(sim.port(), B9600);
  port.Write("v");
  EXPECT_EQ(port.Read(1), "") << "bytes at 9600 are not heard by a 57600 reader";
  port.SetSpeed(B57600);
  port.Write("v");
  EXPECT_EQ(port.ReadLine(), "Gemel 2.30\r\n");
  EXPECT_EQ(sim.control("reader history"), "v") << "the misheard command never reached the reader";
}

// The writes are echoed at once, but the reader goes on at 9600 in ASCII, and even the reply to
// "ox" still comes that way. The host must therefore read that reply before it changes its own
// speed.
TEST(SimE2eTest, NewRateAndProtocolOnlyAfterOx) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off"});
  RawPort port(sim.port());
  port.Write("wp0C04");
  EXPECT_EQ(port.ReadLine(), "04\r\n");
  port.Write("wp0B42");
  EXPECT_EQ(port.ReadLine(), "42\r\n");
  port.Write("pr");
  EXPECT_EQ(port.ReadLine(), "00\r\n") << "the old settings hold until the switch";
  EXPECT_EQ(sim.control("reader settings"), "baud=9600 protocol=ascii station=01 status-byte=off");
  port.Write("ox");
  EXPECT_EQ(port.ReadLine(), "X0104\r\n");
  port.SetSpeed(B115200);
  port.Write(Frame(0x01, "pr"));
  EXPECT_EQ(port.Read(6), ReplyFrame(std::string(1, '\0')));
  EXPECT_EQ(sim.control("reader settings"), "baud=115200 protocol=binary station=01 status-byte=off");
}

TEST(SimE2eTest, BinaryFramesWithBadCheckOrEndAreIgnored) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,protocol=binary,auto-start=off"});
  RawPort port(sim.port());
  std::string bad = Frame(0x01, "s");
  // The check byte sits just before the end byte; flipping one bit spoils it and leaves the length
  // and the end intact.
  bad[bad.size() - 2] ^= 0x20;
  port.Write(bad);
  EXPECT_EQ(port.Read(1), "");
  std::string badEnd = Frame(0x01, "s");
  badEnd.back() = 0x00;
  port.Write(badEnd);
  EXPECT_EQ(port.Read(1), "");
  port.Write(Frame(0x01, "s"));
  EXPECT_EQ(port.Read(9), ReplyFrame("\x4A\x3B\x2C\x1D"));
  EXPECT_EQ(sim.control("reader history"), "s");
}

// Station 05 gets a card with its own UID, so the replies to "s" tell the readers apart. Both
// histories list "v" although the first reader alone answered it: the other heard the broadcast
// and kept quiet.
TEST(SimE2eTest, TwoStationsShareTheLine) {
  simtest::SimProcess sim({"--reader", "family=gemel-2,protocol=binary,station=02,auto-start=off", "--reader",
                           "family=polyvant-1,protocol=binary,station=05,auto-start=off"});
  sim.control("reader station=05 card present mifare1k uid=01020304");
  RawPort port(sim.port());
  port.Write(Frame(0xFF, "g"));
  EXPECT_EQ(port.Read(12), ReplyFrame("\x02") + ReplyFrame("\x05")) << "every station answers the scan";
  port.Write(Frame(0xFF, "v"));
  // Asks for far more than one frame, so an answer from the second reader would show up.
  EXPECT_EQ(port.Read(100), ReplyFrame("Gemel 2.40")) << "other broadcasts: the first reader answers";
  port.Write(Frame(0x05, "s"));
  EXPECT_EQ(port.Read(9), ReplyFrame("\x01\x02\x03\x04"));
  port.Write(Frame(0x02, "s"));
  EXPECT_EQ(port.Read(9), ReplyFrame("\x4A\x3B\x2C\x1D"));
  EXPECT_EQ(sim.control("reader station=05 history"), "g v s");
  EXPECT_EQ(sim.control("reader station=02 history"), "g v s");
}

TEST(SimE2eTest, FaultsChangeWhatTheHostReceives) {
  simtest::SimProcess sim({"--reader", "auto-start=off"});
  RawPort port(sim.port());
  struct Case {
    const char* fault;
    std::string expected;
  };
  // Without a fault the reply is 4A3B2C1D, CR, LF. Dropping 3 loses "4A3"; corrupting 1 inverts
  // the first character, 0x34 to 0xCB. That literal is split because the hex escape would
  // otherwise swallow the digits after it.
  const Case cases[] = {
      {"fault drop 3", "B2C1D\r\n"},
      {"fault corrupt 1", "\xCB" "A3B2C1D\r\n"},
      {"fault mute on", ""},
      {"fault split 20 4", "4A3B2C1D\r\n"},
  };
  for (const Case& c : cases) {
    sim.control(c.fault);
    port.Write("s");
    EXPECT_EQ(port.Read(10), c.expected) << c.fault;
    sim.control("fault clear");
  }
  sim.control("fault noise 40");
  EXPECT_EQ(port.Read(40).size(), 40u);
  sim.control("fault stream on");
  EXPECT_GE(port.Read(64).size(), 64u);
  sim.control("fault stream off");
  // Clears what the stream left on the line before the next reply is checked.
  port.Read(1000, 100);
  port.Write("s");
  EXPECT_EQ(port.ReadLine(), "4A3B2C1D\r\n");
}

TEST(SimE2eTest, HangupIsSeenByTheHost) {
  simtest::SimProcess sim({"--reader", "auto-start=off"});
  RawPort port(sim.port());
  sim.control("hangup");
  // poll reports a hangup or an error even though the entry asks for POLLIN alone.
  pollfd entry{port.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 2000), 1);
  EXPECT_NE(entry.revents & (POLLHUP | POLLERR), 0);
  char byte = 0;
  EXPECT_LE(read(port.fd(), &byte, 1), 0);
}

TEST(SimE2eTest, ControlChannelEditsCardsAndRegisters) {
  simtest::SimProcess sim({"--no-card"});
  EXPECT_THROW(sim.control("card read-block 1"), std::runtime_error);
  sim.control("card present mifare1k uid=DEADBEEF");
  sim.control("card write-block 4 00112233445566778899AABBCCDDEEFF");
  sim.control("card set-key 1 A A0A1A2A3A4A5");
  // Block 7 is the trailer of sector 1. Its first six bytes are the new key A, which the control
  // channel shows in clear.
  EXPECT_EQ(sim.control("card read-block 7"), "A0A1A2A3A4A5FF078069FFFFFFFFFFFF");
  sim.control("reader register set 0F 03");
  EXPECT_EQ(sim.control("reader register get 0F"), "03");
  EXPECT_THROW(sim.control("reader register set 00 01"), std::runtime_error);
  EXPECT_THROW(sim.control("frobnicate"), std::runtime_error);

  RawPort port(sim.port());
  // This reader was not started with auto-start=off, so "." and the drain come first to keep
  // unasked output away from the login reply.
  port.Write(".");
  port.Read(1000, 100);
  // The key and the data of block 4 were set over the control channel; logging in and reading
  // through the line shows that both ways reach the same card.
  port.Write("l01AAA0A1A2A3A4A5");
  EXPECT_EQ(port.ReadLine(), "L\r\n");
  port.Write("rb04");
  EXPECT_EQ(port.ReadLine(), "00112233445566778899AABBCCDDEEFF\r\n");
}

}  // namespace
// A client that sends requests but never reads the answers must not stall
// the simulator: it is dropped once its answers stop flowing, and everybody
// else is served.
TEST(SimE2eTest, ClientThatStopsReadingIsDropped) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1"});
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because the copy includes the terminating zero.
  ASSERT_LT(sim.controlPath().size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, sim.controlPath().c_str(), sim.controlPath().size() + 1);
  // Non-blocking, so send returns EAGAIN instead of hanging the test once the simulator stops
  // taking requests.
  const UniqueFd stuck(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  ASSERT_TRUE(stuck.Valid());
  ASSERT_EQ(connect(stuck.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Far more answers than the socket buffers hold.
  std::string requests;
  for (int i = 0; i < 10000; ++i) requests += "reader settings\n";
  size_t sent = 0;
  // At most 1000 tries with waits of 5 ms, about 5 seconds. MSG_NOSIGNAL turns a write to a closed
  // connection into an error, where SIGPIPE would end the test process.
  for (int round = 0; round < 1000 && sent < requests.size(); ++round) {
    const ssize_t count = send(stuck.Get(), requests.data() + sent, requests.size() - sent, MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<size_t>(count);
    } else if (count < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      break;  // dropped
    }
  }
  // Another client's request must still be answered; rfind with position 0 tests for the prefix.
  EXPECT_EQ(sim.control("reader settings").rfind("baud=", 0), 0u);
}

}  // namespace sim
