/*
 * Checks which names count as serial ports, how the port map turns an alias number into a device
 * path, why an open is refused, and how port names are packed into the caller's buffer. The open
 * tests read the reason from ReaderLastOpenError right after the null result. The list tests take
 * their ports from the TAGWRIGHT_PORTS environment variable, which their fixture sets before each
 * test and removes after it.
 */
#include "platform/port_map.h"
#include "readerlib/port_names.h"
#include "readerlib/reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using readerlib::LookUpPortMap;

namespace {

TEST(PortNames, AliasesAndDevicePathsArePortNames) {
  struct Case {
    const char* name;
    bool serial;
  };
  // An alias is "com" in any case plus a number from 1 up with nothing after it; a path needs a
  // name behind "/dev/".
  for (const Case& c : {Case{"com3", true}, Case{"COM12", true}, Case{"CoM1", true}, Case{"/dev/ttyUSB0", true},
                        Case{"/dev/pts/7", true}, Case{"LPT1", false}, Case{"\\\\.\\COM3", false}, Case{"com", false},
                        Case{"com0", false}, Case{"com3x", false}, Case{"/dev/", false}, Case{"ttyUSB0", false},
                        Case{"/tmp/ttyUSB0", false}, Case{"", false}}) {
    EXPECT_EQ(ReaderIsSerialPortName(c.name), c.serial) << c.name;
  }
}

TEST(PortNames, PortMapNamesTheDeviceOfAnAlias) {
  const std::string map =
      "# my readers\n"
      "com3 = /dev/ttyUSB0\n"
      "  COM12=/dev/serial/by-id/usb-reader  \n"
      "com4 = relative/path\n"
      "garbage line\n";
  // The lookup takes the number alone, so "com3" and "COM12" are both found, and blanks around
  // alias and path are dropped.
  EXPECT_EQ(LookUpPortMap(map, 3), "/dev/ttyUSB0");
  EXPECT_EQ(LookUpPortMap(map, 12), "/dev/serial/by-id/usb-reader");
  EXPECT_EQ(LookUpPortMap(map, 4), std::nullopt) << "only absolute paths";
  EXPECT_EQ(LookUpPortMap(map, 5), std::nullopt);
}

TEST(OpenPort, NamesThatAreNoPortNamesAreRefusedWithoutTouchingTheSystem) {
  for (const char* name : {"LPT1", "\\\\.\\COM3", "", "/etc/passwd"}) {
    EXPECT_EQ(ReaderOpenPort(name, 0, nullptr), nullptr) << name;
    EXPECT_EQ(ReaderLastOpenError(), EINVAL) << name;
  }
  EXPECT_EQ(ReaderOpenPort(("/dev/" + std::string(200, 'x')).c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(ReaderLastOpenError(), EINVAL) << "a long name is refused, not cut to another device";
}

TEST(OpenPort, DeviceThatIsNoTerminalIsRefused) {
  // The name is a valid device path, so it passes the check that gives EINVAL and fails only for
  // not being a terminal.
  EXPECT_EQ(ReaderOpenPort("/dev/null", 0, nullptr), nullptr);
  EXPECT_EQ(ReaderLastOpenError(), ENOTTY);
}

class ListPorts : public ::testing::Test {
 protected:
  // The list is separated by colons, and "not-a-port" is there to be skipped.
  void SetUp() override { setenv("TAGWRIGHT_PORTS", "/dev/pts/a:/dev/pts/b:not-a-port:/dev/pts/c", 1); }
  void TearDown() override { unsetenv("TAGWRIGHT_PORTS"); }
};

TEST_F(ListPorts, NamedPortsComeFirst) {
  char buffer[4096];
  ASSERT_EQ(ReaderListPorts(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "/dev/pts/a");
  // Each name has 10 characters and a zero, so the next ones start at 11 and 22.
  EXPECT_STREQ(buffer + 11, "/dev/pts/b");
  EXPECT_STREQ(buffer + 22, "/dev/pts/c");
}

// Each name needs room for itself, its zero and the list's final zero.
TEST_F(ListPorts, SmallBufferTakesTheNamesThatFit) {
  // Two names take 22 bytes and the final zero one more, which leaves no room for the third. The
  // result is then 2 instead of 0.
  char buffer[23];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(ReaderListPorts(buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "/dev/pts/a");
  EXPECT_STREQ(buffer + 11, "/dev/pts/b");
  EXPECT_EQ(buffer[22], 0) << "the list ends with an empty name inside the buffer";
}

}  // namespace
