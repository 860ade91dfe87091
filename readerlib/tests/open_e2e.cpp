// Opening, detection, station scan and identification against the reader
// simulator over a real pseudo-terminal.
#include "readerlib/reader.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using simtest::SimProcess;

// How a simulated reader talks on the line. The status byte makes a difference only in binary,
// where it turns frame kind 1 into 2.
struct LineSetting {
  int32_t baud;
  uint8_t protocol;
  bool statusByte;
};

// Builds the simulator's argument for one reader. Gemel 2.3 at 57600 in binary with "station=3C"
// as extra gives "family=gemel-2.3,baud=57600,protocol=binary,status-byte=off,station=3C". An
// empty extra adds no trailing comma.
std::string ReaderSpec(std::string_view family, const LineSetting& line, std::string_view extra = "") {
  std::string spec = "family=" + std::string(family) + ",baud=" + std::to_string(line.baud) +
                     ",protocol=" + (line.protocol == kProtocolBinary ? "binary" : "ascii") +
                     ",status-byte=" + (line.statusByte ? "on" : "off");
  if (!extra.empty()) spec += "," + std::string(extra);
  return spec;
}

// Opens as the desktop program does: probing with "pr" first, then with the
// station scan.
CCommClass* OpenWithDetection(const std::string& port) {
  // The null settings leave rate and protocol to be found by probing. The scan is tried only if
  // the first attempt returns null, and the caller closes whichever channel comes back.
  CCommClass* channel = ReaderOpenPort(port.c_str(), kOpenDetectWithPortRead, nullptr);
  return channel != nullptr ? channel : ReaderOpenPort(port.c_str(), kOpenDetectWithScan, nullptr);
}

std::string Version(CReaderClass* reader) {
  char text[kReaderVersionSize];
  // The result is copied into the returned string before the local buffer goes away.
  return ReaderGetVersion(reader, text);
}

class Detection : public ::testing::TestWithParam<LineSetting> {};

TEST_P(Detection, FindsTheReadersRateAndProtocol) {
  const LineSetting line = GetParam();
  // The simulator has to run before the port is opened, since detection depends on its answers.
  SimProcess sim({"--reader", ReaderSpec("polyvant-1.1", line)});
  CCommClass* channel = OpenWithDetection(sim.port());
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(ReaderGetBaudRate(channel), line.baud);
  EXPECT_EQ(ReaderGetProtocol(channel), line.protocol);

  // The broadcast station reaches the reader without its own station being known, which works as
  // long as it is alone on the line.
  CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
  EXPECT_EQ(std::string(ReaderModelName(reader)), "CReaderPolyvant10");
  // Frame kinds: 0 for ASCII, 1 for binary, 2 for binary with a status byte. Neither the open call
  // nor the identification was told which one to expect.
  const uint8_t expectedKind = line.protocol == kProtocolAscii ? 0 : (line.statusByte ? 2 : 1);
  EXPECT_EQ(ReaderGetFrameKind(reader), expectedKind);

  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  // One ordinary command shows that the detected settings also carry normal traffic, not just
  // probes.
  ReaderExecute(reader, "version", "", 0, reply.data(), &length);
  EXPECT_GT(length, 0);
  // The reader goes first, because it works through the channel that is closed next.
  ReaderRelease(reader);
  ReaderClosePort(channel);
}

// The first and the last rate of the probing order on a real port, in each
// line form; the probes and replies at every rate are the scripted
// detection table's (detection_test.cpp).
std::vector<LineSetting> FirstAndLastRate() {
  // Two rates in three line forms make six settings. ASCII with a status byte is left out, as the
  // expected frame kind would be 0 either way.
  std::vector<LineSetting> settings;
  for (int32_t baud : {9600, 230400}) {
    settings.push_back({baud, kProtocolAscii, false});
    settings.push_back({baud, kProtocolBinary, false});
    settings.push_back({baud, kProtocolBinary, true});
  }
  return settings;
}

INSTANTIATE_TEST_SUITE_P(FirstAndLastRateOfTheProbingOrder, Detection, ::testing::ValuesIn(FirstAndLastRate()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the setting is spelled out, as in "9600_binary_status".
                           const LineSetting& s = info.param;
                           return std::to_string(s.baud) + (s.protocol == kProtocolAscii ? "_ascii" : "_binary") +
                                  (s.statusByte ? "_status" : "");
                         });

TEST(Detection, FirstFourRatesOnlyWithFlagBit2) {
  SimProcess sim({"--reader", ReaderSpec("polyvant-1.1", {38400, kProtocolAscii, false})});
  // A null channel alone could also mean that the port failed to open, so the error code is
  // checked with it.
  EXPECT_EQ(ReaderOpenPort(sim.port().c_str(), kOpenDetectWithPortRead | kOpenFirstFourRates, nullptr), nullptr)
      << "38400 is the sixth rate of the probing order";
  EXPECT_EQ(ReaderLastOpenError(), 0) << "the port opened; no reader answered";
}

// The station scan on a real port finds a binary reader at the fourth rate
// of the probing order: with the scan bit alone, and with every bit (the
// fourth rate is the last one bit 2 lets through). Every other combination
// is the scripted detection table's.
class DetectionFlags : public ::testing::TestWithParam<uint8_t> {};

TEST_P(DetectionFlags, ScanFindsABinaryReaderAtTheFourthRate) {
  const uint8_t flags = GetParam();
  SimProcess sim({"--reader", ReaderSpec("gemel-2.3", {57600, kProtocolBinary, false}, "station=3C")});
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), flags, nullptr);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(ReaderGetBaudRate(channel), 57600);
  EXPECT_EQ(ReaderGetProtocol(channel), kProtocolBinary);
  // This time the reader is addressed by the station it was given, 3C, instead of by broadcast.
  CReaderClass* reader = ReaderIdentify(channel, 0x3C, 0);
  EXPECT_EQ(ReaderGetFrameKind(reader), 1);
  EXPECT_EQ(std::string(ReaderModelName(reader)), "CReaderGemel20");
  ReaderRelease(reader);
  ReaderClosePort(channel);
}

INSTANTIATE_TEST_SUITE_P(ScanAloneAndEveryBit, DetectionFlags,
                         ::testing::Values(kOpenDetectWithScan,
                                           kOpenDetectWithScan | kOpenDetectWithPortRead | kOpenFirstFourRates),
                         [](const auto& info) { return "flags" + std::to_string(info.param); });

// Every supported rate reaches the port: one reader listens at each rate,
// and each answers with its own station once the channel is at its rate.
TEST(Rates, EverySupportedRateIsSetOnThePort) {
  const std::vector<int32_t> rates{9600, 19200, 38400, 57600, 115200, 230400, 460800};
  std::vector<std::string> arguments;
  // Seven readers share the port, one per rate, with stations 10 to 16. The digit is appended to
  // "1", so this scheme gives two-digit stations for at most ten rates.
  for (size_t i = 0; i < rates.size(); ++i) {
    arguments.insert(arguments.end(), {"--reader", ReaderSpec("polyvant-1.1", {rates[i], kProtocolAscii, false},
                                                              "station=1" + std::to_string(i))});
  }
  SimProcess sim(arguments);
  const ReaderPortSettings settings{9600, kProtocolAscii};
  // With flags 0 nothing is probed; the channel starts at 9600, where the first reader listens.
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  ASSERT_NE(channel, nullptr);
  // One identification serves the whole loop, since the readers are all of the same family and
  // differ only in rate and station.
  CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
  for (size_t i = 0; i < rates.size(); ++i) {
    // The new rate comes before the resync and the read, because only the reader listening at that
    // rate can answer them.
    ReaderSetBaudRate(channel, rates[i]);
    ReaderResync(reader);
    // Zeroed anew for each rate: the text reply is read below as a C string and needs a zero
    // behind it, and no earlier answer may remain.
    std::array<uint8_t, kReaderReplySize> reply{};
    int32_t length = 0;
    // In ASCII the register number travels as the two characters "0A". The answer is the station
    // as text, so rate 38400 at index 2 must give "12".
    ReaderExecute(reader, "read register", "0A", 2, reply.data(), &length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data())), "1" + std::to_string(i)) << rates[i];
  }
  ReaderRelease(reader);
  ReaderClosePort(channel);
}

TEST(ManualOpen, SettingsGiveRateAndProtocol) {
  SimProcess sim({"--reader", ReaderSpec("gemel-2.3", {57600, kProtocolBinary, false})});
  // The settings match the simulated reader exactly. Identification can succeed only if both the
  // rate and the protocol were taken from them.
  const ReaderPortSettings settings{57600, kProtocolBinary};
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  ASSERT_NE(channel, nullptr);
  CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
  EXPECT_EQ(std::string(ReaderModelName(reader)), "CReaderGemel20");
  ReaderRelease(reader);
  ReaderClosePort(channel);
}

// Ties a simulated firmware to the model class it must produce. Only the start of the version text
// is fixed, so the simulator may report more after it.
struct FamilyCase {
  const char* simFamily;
  const char* model;
  const char* versionPrefix;
};

class Identification : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(Identification, VersionTextChoosesTheModel) {
  const FamilyCase& c = GetParam();
  // Each pass starts its own simulator and opens its own channel, so nothing carries over from
  // ASCII to binary.
  for (uint8_t protocol : {kProtocolAscii, kProtocolBinary}) {
    SimProcess sim({"--reader", ReaderSpec(c.simFamily, {9600, protocol, false}, "station=2A")});
    const ReaderPortSettings settings{9600, protocol};
    CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
    ASSERT_NE(channel, nullptr);
    CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
    EXPECT_EQ(std::string(ReaderModelName(reader)), c.model) << c.simFamily;
    // A search limited to position 0 is a test for "starts with"; anything else gives npos.
    EXPECT_EQ(Version(reader).rfind(c.versionPrefix, 0), 0u) << Version(reader);
    char deviceId[kReaderDeviceIdSize];
    ReaderGetDeviceId(reader, deviceId);
    // Bootloader and unknown models read no registers, so their device ID stays the text "N/A".
    // The other models must have filled theirs from the reader.
    const bool hasRegisters = std::strcmp(c.model, "CReaderBootloader01") != 0 && std::strcmp(c.model, "CReaderUnknown") != 0;
    if (hasRegisters) {
      EXPECT_GT(std::strlen(deviceId), 0u);
      EXPECT_STRNE(deviceId, "N/A");
    } else {
      EXPECT_STREQ(deviceId, "N/A");
    }
    ReaderRelease(reader);
    ReaderClosePort(channel);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFirmware, Identification,
                         ::testing::Values(FamilyCase{"kelvo-1.0", "CReaderKelvo10", "Kelvo 1.0"},
                                           FamilyCase{"kelvo-1", "CReaderKelvo10", "Kelvo 1"},
                                           FamilyCase{"cardis-1", "CReaderCardis10", "Cardis 1"},
                                           FamilyCase{"gemel-2.0", "CReaderGemel20", "Gemel 2.0"},
                                           FamilyCase{"gemel-2.1", "CReaderGemel20", "Gemel 2.1"},
                                           FamilyCase{"gemel-2.2", "CReaderGemel20", "Gemel 2.2"},
                                           FamilyCase{"gemel-2.3", "CReaderGemel20", "Gemel 2.3"},
                                           FamilyCase{"gemel-2", "CReaderGemel20", "Gemel 2"},
                                           FamilyCase{"polyvant-1.0", "CReaderPolyvant10", "Polyvant 1.0"},
                                           FamilyCase{"polyvant-1.1", "CReaderPolyvant10", "Polyvant 1.1"},
                                           FamilyCase{"polyvant-1", "CReaderPolyvant10", "Polyvant 1"},
                                           FamilyCase{"bootloader-0", "CReaderBootloader01", "Bootloader 0"},
                                           FamilyCase{"bootloader-1", "CReaderBootloader01", "Bootloader 1"},
                                           FamilyCase{"unknown", "CReaderUnknown", "Unknown"}),
                         [](const auto& info) {
                           // The name is copied because the parameter is const. "gemel-2.3"
                           // becomes "gemel_2_3", which stays distinct from "gemel_2".
                           std::string name = info.param.simFamily;
                           for (char& ch : name) {
                             if (ch == '-' || ch == '.') ch = '_';
                           }
                           return name;
                         });

TEST(StationScan, TwoReadersOnOneLineAreAddressedByStation) {
  SimProcess sim({"--reader", "family=polyvant-1.1,protocol=binary,station=05", "--reader",
                  "family=gemel-2.3,protocol=binary,station=09"});
  const ReaderPortSettings settings{9600, kProtocolBinary};
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  ASSERT_NE(channel, nullptr);
  uint8_t list[2] = {};
  ReaderScanStations(channel, list);
  // Both readers answer the scan and either may be first, so both stations are accepted, but only
  // one is listed.
  EXPECT_TRUE(list[0] == 0x05 || list[0] == 0x09) << int(list[0]);
  EXPECT_EQ(list[1], 0);
  // Left in the input, that answer could be taken for the reply to the next command.
  ReaderPurge(channel);  // the other station's answer to the scan

  for (uint8_t station : {0x05, 0x09}) {
    CReaderClass* reader = ReaderIdentify(channel, station, 0);
    ReaderResync(reader);
    std::array<uint8_t, kReaderReplySize> reply{};
    int32_t length = 0;
    // In binary the register number is one raw byte, unlike the two characters sent in ASCII. The
    // reply is one byte too, and it names the reader that answered.
    const uint8_t stationRegister = 0x0A;
    ReaderExecute(reader, "read register", &stationRegister, 1, reply.data(), &length);
    ASSERT_EQ(length, 1);
    EXPECT_EQ(reply[0], station) << "the reader at station " << int(station) << " answered";
    ReaderRelease(reader);
  }
  ReaderClosePort(channel);
}

TEST(StationScan, AsciiReaderReportsItsStationAsText) {
  SimProcess sim({"--reader", "family=polyvant-1.1,protocol=ascii,station=1F"});
  const ReaderPortSettings settings{9600, kProtocolAscii};
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  uint8_t list[2] = {};
  ReaderScanStations(channel, list);
  // The two characters "1F" arrive as text and are converted to a single byte.
  EXPECT_EQ(list[0], 0x1F);
  ReaderClosePort(channel);
}

}  // namespace
