// Detection of rate and protocol when a port opens, over a scripted line:
// which probe goes out at which rate for each combination of the detection
// flags, which replies are taken for a reader, and the rate, protocol and
// status-byte framing the channel keeps.
#include "channel/comm_class.h"
#include "readerlib/binary_frame.h"
#include "readerlib/internal/channel_access.h"
#include "readerlib/reader.h"
#include "support/scripted_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using readerlib::ChannelHandle;
using readerlib::OpenPortOver;
using readerlib::ReadTimeouts;
using readerlib::SerialTransport;

namespace {

// The supported rates in the order detection tries them, with the
// station-scan time-out the "g" probe waits at each.
struct RateStep {
  int32_t rate;
  uint32_t scanWaitMs;
};
constexpr std::array<RateStep, 7> kProbingOrder{{
    {9600, 2050},
    {115200, 140},
    {460800, 40},
    {57600, 370},
    {19200, 1050},
    {38400, 510},
    {230400, 70},
}};
constexpr uint32_t kPortReadWaitMs = 100;

// One probe as it went out: the line's rate, what was written (ASCII text
// as it is, a binary frame's payload in brackets) and how long the host
// waited for the reply.
struct Probe {
  int32_t rate;
  std::string written;
  uint32_t waitMs;
  bool operator==(const Probe&) const = default;
};

void PrintTo(const Probe& probe, std::ostream* out) {
  *out << probe.rate << ' ' << probe.written << ' ' << probe.waitMs << " ms";
}

// Every probe detection sends with `flags` when nothing answers, up to and
// including the one at `lastRate` in `lastProtocol`.
std::vector<Probe> ProbesInOrder(uint8_t flags, std::optional<int32_t> lastRate = {},
                                 uint8_t lastProtocol = kProtocolBinary) {
  const size_t rates = (flags & kOpenFirstFourRates) != 0 ? 4 : kProbingOrder.size();
  const bool scan = (flags & kOpenDetectWithScan) != 0;
  std::vector<Probe> probes;
  for (size_t i = 0; i < rates; ++i) {
    const RateStep& step = kProbingOrder[i];
    probes.push_back({step.rate, "pr", kPortReadWaitMs});
    if (step.rate == lastRate && lastProtocol == kProtocolAscii) break;
    probes.push_back(scan ? Probe{step.rate, "[g]", step.scanWaitMs} : Probe{step.rate, "[pr]", kPortReadWaitMs});
    if (step.rate == lastRate) break;
  }
  return probes;
}

std::string WrittenName(std::span<const uint8_t> written) {
  if (written.size() >= 5 && written[0] == kFrameStart) {
    return "[" + std::string(written.begin() + 3, written.end() - 2) + "]";
  }
  return std::string(written.begin(), written.end());
}

bool IsResyncProbe(const std::string& name) { return name == "." || name == "[.]"; }
bool IsBinaryProbe(const std::string& name) { return name.starts_with('['); }

using Bytes = std::vector<uint8_t>;

Bytes Line(std::string_view text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back('\r');
  bytes.push_back('\n');
  return bytes;
}

Bytes Frame(const Bytes& payload) { return EncodeBinaryFrame(0x00, payload); }

Bytes Join(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const Bytes kNoise{0xF0, 0x0F, 0x80, 0xFE, 0x7F};

// A reader on the scripted line: it hears only at its rate, answers only
// the probes of its protocol and stays silent to the resynchronisation
// probes. With `noiseElsewhere` every write at another rate comes back as
// garbage, as on a real line at a wrong rate.
struct LineReader {
  int32_t rate = 0;  // 0: nothing on the line answers
  uint8_t protocol = kProtocolAscii;
  Bytes portReadAnswer;  // to "pr"
  Bytes scanAnswer;      // to "g"
  bool noiseElsewhere = false;
};

// The channel's view of a scripted line the test keeps: what the line saw
// stays readable after a failed open has freed the channel.
class BorrowedLine final : public SerialTransport {
 public:
  explicit BorrowedLine(ScriptedTransport& line) : line_(line) {}
  bool Open(const std::string& devicePath, int32_t baudRate) override { return line_.Open(devicePath, baudRate); }
  bool IsOpen() const override { return line_.IsOpen(); }
  int Close() override { return line_.Close(); }
  bool SetBaudRate(int32_t baudRate) override { return line_.SetBaudRate(baudRate); }
  int Write(const uint8_t* bytes, int count) override { return line_.Write(bytes, count); }
  int Read(uint8_t* buffer, int maxCount, const ReadTimeouts& timeouts) override {
    return line_.Read(buffer, maxCount, timeouts);
  }
  void Purge() override { line_.Purge(); }
  int LastError() const override { return line_.LastError(); }

 private:
  ScriptedTransport& line_;
};

// A scripted line with a reader on it that logs every probe.
class DetectionLine {
 public:
  explicit DetectionLine(LineReader reader = {}) : reader_(std::move(reader)) {
    line.responder = [this](std::span<const uint8_t> written, ScriptedTransport& on) { Answer(written, on); };
  }
  DetectionLine(const DetectionLine&) = delete;
  DetectionLine& operator=(const DetectionLine&) = delete;

  ChannelHandle Open(uint8_t flags, const ReaderPortSettings* settings = nullptr) {
    return OpenPortOver(std::make_unique<BorrowedLine>(line), "/dev/scripted", flags, settings);
  }

  // The probes sent so far, each with the wait of the read that followed it.
  std::vector<Probe> Probes() const {
    std::vector<Probe> probes;
    for (const auto& [rate, written, readIndex] : sent_) {
      const uint32_t wait = readIndex < line.readTimeouts.size() ? line.readTimeouts[readIndex].totalConstantMs : 0;
      probes.push_back({rate, written, wait});
    }
    return probes;
  }

  ScriptedTransport line;

 private:
  struct Sent {
    int32_t rate;
    std::string written;
    size_t readIndex;
  };

  void Answer(std::span<const uint8_t> written, ScriptedTransport& on) {
    const int32_t rate = on.rates.back();
    const std::string name = WrittenName(written);
    if (!IsResyncProbe(name)) sent_.push_back({rate, name, on.readTimeouts.size()});
    if (rate != reader_.rate) {
      if (reader_.noiseElsewhere) on.Queue(kNoise);
      return;
    }
    if (IsBinaryProbe(name) != (reader_.protocol == kProtocolBinary)) return;
    if (name == "pr" || name == "[pr]") on.Queue(reader_.portReadAnswer);
    if (name == "[g]") on.Queue(reader_.scanAnswer);
  }

  LineReader reader_;
  std::vector<Sent> sent_;
};

// --- The order of the probes ---------------------------------------------

class ProbeOrder : public ::testing::TestWithParam<uint8_t> {};

// Every rate is set afresh in ASCII and probed with "pr", then in binary
// with "pr" (port read) or "g" (whenever the scan bit is set) and the
// rate's own scan wait; bit 2 stops after the fourth rate. With nothing on
// the line the port opened but no reader answered, and the port is closed.
TEST_P(ProbeOrder, EveryRateAndProtocolIsProbedInOrderWhenNothingAnswers) {
  const uint8_t flags = GetParam();
  DetectionLine silent;
  EXPECT_EQ(silent.Open(flags), nullptr);
  EXPECT_EQ(ReaderLastOpenError(), 0);
  EXPECT_EQ(silent.Probes(), ProbesInOrder(flags));
  EXPECT_FALSE(silent.line.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(EveryDetectingFlagCombination, ProbeOrder, ::testing::Values(1, 2, 3, 5, 6, 7),
                         [](const auto& info) { return "flags" + std::to_string(info.param); });

TEST(Probing, OpeningWaitsOutOneReplyAtTheInitialRateBeforeTheFirstProbe) {
  DetectionLine silent;
  std::vector<ReadTimeouts> readsBefore;
  std::vector<int32_t> ratesBefore;
  bool written = false;
  silent.line.responder = [&](std::span<const uint8_t>, ScriptedTransport& line) {
    if (std::exchange(written, true)) return;
    readsBefore = line.readTimeouts;
    ratesBefore = line.rates;
  };
  silent.Open(kOpenDetectWithPortRead);
  EXPECT_EQ(std::count(ratesBefore.begin(), ratesBefore.end(), 9600), std::ssize(ratesBefore))
      << "the port opens and the reply is waited for at 9600 baud";
  ASSERT_FALSE(readsBefore.empty());
  EXPECT_EQ(readsBefore.back().totalConstantMs, 300u) << "the reply time-out";
}

TEST(Probing, ARateThePortRefusesIsSkipped) {
  DetectionLine silent;
  silent.line.refusedRates = {115200};
  silent.Open(kOpenDetectWithPortRead);
  std::vector<Probe> expected = ProbesInOrder(kOpenDetectWithPortRead);
  std::erase_if(expected, [](const Probe& probe) { return probe.rate == 115200; });
  EXPECT_EQ(silent.Probes(), expected);
}

TEST(Probing, TheObserverIsToldEveryProbesRateAndProtocol) {
  std::vector<std::pair<int32_t, uint8_t>> told;
  ReaderSetProbeObserver(
      [](void* context, int32_t rate, uint8_t protocol) {
        static_cast<std::vector<std::pair<int32_t, uint8_t>>*>(context)->emplace_back(rate, protocol);
      },
      &told);
  DetectionLine silent;
  silent.Open(kOpenDetectWithScan | kOpenFirstFourRates);
  ReaderSetProbeObserver(nullptr, nullptr);

  std::vector<std::pair<int32_t, uint8_t>> sent;
  for (const Probe& probe : silent.Probes()) {
    sent.emplace_back(probe.rate, IsBinaryProbe(probe.written) ? kProtocolBinary : kProtocolAscii);
  }
  EXPECT_EQ(told, sent);
}

// Both detection bits clear is no detection, whatever bit 2 says: the
// settings give rate and protocol (any protocol but binary is ASCII) and
// nothing but the resynchronisation goes out.
struct ManualCase {
  const char* name;
  uint8_t flags;
  std::optional<ReaderPortSettings> settings;
  int32_t rate;
  uint8_t protocol;
};

void PrintTo(const ManualCase& c, std::ostream* out) { *out << c.name; }

class ManualSettings : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualSettings, GiveRateAndProtocolWithoutProbing) {
  const ManualCase& c = GetParam();
  DetectionLine line;
  ChannelHandle channel = line.Open(c.flags, c.settings ? &*c.settings : nullptr);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(ReaderGetBaudRate(channel.get()), c.rate);
  EXPECT_EQ(ReaderGetProtocol(channel.get()), c.protocol);
  EXPECT_EQ(line.line.rates.front(), c.rate) << "the port opens at the settings' rate";
  EXPECT_TRUE(line.Probes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    BothDetectionBitsClear, ManualSettings,
    ::testing::Values(ManualCase{"binary", 0, ReaderPortSettings{57600, kProtocolBinary}, 57600, kProtocolBinary},
                      ManualCase{"firstFourBitAlone", kOpenFirstFourRates, ReaderPortSettings{230400, kProtocolAscii},
                                 230400, kProtocolAscii},
                      ManualCase{"otherProtocolIsAscii", 0, ReaderPortSettings{19200, 7}, 19200, kProtocolAscii},
                      ManualCase{"noSettings", 0, std::nullopt, 9600, kProtocolAscii}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Which replies make a reader -----------------------------------------

struct ReplyCase {
  const char* name;
  uint8_t flags;
  LineReader reader;
  bool found;
  bool statusByte = false;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name << " flags " << int(c.flags); }

class ProbeReply : public ::testing::TestWithParam<ReplyCase> {};

// A reader that is found keeps the rate and protocol of the probe it
// answered, and no probe follows that one. One that is not found leaves
// the whole probing order run through and no channel.
TEST_P(ProbeReply, DecidesWhetherAReaderAnswered) {
  const ReplyCase& c = GetParam();
  DetectionLine line(c.reader);
  ChannelHandle channel = line.Open(c.flags);
  if (!c.found) {
    EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(ReaderLastOpenError(), 0);
    EXPECT_EQ(line.Probes(), ProbesInOrder(c.flags));
    return;
  }
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(ReaderGetBaudRate(channel.get()), c.reader.rate);
  EXPECT_EQ(ReaderGetProtocol(channel.get()), c.reader.protocol);
  EXPECT_EQ(channel->HasStatusByte(), c.statusByte);
  EXPECT_EQ(line.Probes(), ProbesInOrder(c.flags, c.reader.rate, c.reader.protocol));
}

constexpr uint8_t kPortRead = kOpenDetectWithPortRead;
constexpr uint8_t kScan = kOpenDetectWithScan;
constexpr uint8_t kBoth = kOpenDetectWithPortRead | kOpenDetectWithScan;

LineReader Ascii(int32_t rate, std::string_view answer) { return {rate, kProtocolAscii, Line(answer), {}}; }
LineReader AsciiRaw(int32_t rate, Bytes answer) { return {rate, kProtocolAscii, std::move(answer), {}}; }
LineReader Binary(int32_t rate, Bytes portReadAnswer, Bytes scanAnswer) {
  return {rate, kProtocolBinary, std::move(portReadAnswer), std::move(scanAnswer)};
}
LineReader Noisy(LineReader reader) {
  reader.noiseElsewhere = true;
  return reader;
}

INSTANTIATE_TEST_SUITE_P(
    AsciiReplies, ProbeReply,
    ::testing::Values(ReplyCase{"port00", kPortRead, Ascii(57600, "00"), true},
                      ReplyCase{"port01", kPortRead, Ascii(57600, "01"), true},
                      ReplyCase{"longerReplyBeginningWith01", kPortRead, Ascii(57600, "01A7"), true},
                      ReplyCase{"scanBitStillProbesAsciiWithPr", kScan, Ascii(9600, "00"), true},
                      ReplyCase{"bothBits", kBoth, Ascii(230400, "01"), true},
                      ReplyCase{"firstRate", kPortRead, Ascii(9600, "00"), true},
                      ReplyCase{"lastRate", kPortRead, Ascii(230400, "00"), true},
                      ReplyCase{"fourthRateWithFirstFour", kPortRead | kOpenFirstFourRates, Ascii(57600, "00"), true},
                      ReplyCase{"fifthRateNotWithFirstFour", kPortRead | kOpenFirstFourRates, Ascii(19200, "00"),
                                false},
                      ReplyCase{"fifthRateWithAllSeven", kPortRead, Ascii(19200, "00"), true},
                      ReplyCase{"value02", kPortRead, Ascii(57600, "02"), false},
                      ReplyCase{"value10", kPortRead, Ascii(57600, "10"), false},
                      ReplyCase{"singleZero", kPortRead, Ascii(57600, "0"), false},
                      ReplyCase{"unknownCommand", kPortRead, Ascii(57600, "?"), false},
                      ReplyCase{"emptyLine", kPortRead, Ascii(57600, ""), false},
                      ReplyCase{"noLineEnd", kPortRead, AsciiRaw(57600, {'0', '0'}), false},
                      ReplyCase{"garbage", kPortRead, AsciiRaw(57600, kNoise), false},
                      ReplyCase{"foundThroughNoiseAtOtherRates", kPortRead, Noisy(Ascii(230400, "01")), true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    BinaryReplies, ProbeReply,
    ::testing::Values(
        ReplyCase{"port00", kPortRead, Binary(57600, Frame({0x00}), {}), true},
        ReplyCase{"port01", kPortRead, Binary(57600, Frame({0x01}), {}), true},
        ReplyCase{"port02", kPortRead, Binary(57600, Frame({0x02}), {}), false},
        ReplyCase{"port00WithStatusByte", kPortRead, Binary(57600, Frame({0x00, 0x00}), {}), true, true},
        ReplyCase{"port01WithStatusByte", kPortRead, Binary(57600, Frame({0x00, 0x01}), {}), true, true},
        ReplyCase{"port02WithStatusByte", kPortRead, Binary(57600, Frame({0x00, 0x02}), {}), false},
        ReplyCase{"firstRate", kPortRead, Binary(9600, Frame({0x00}), {}), true},
        ReplyCase{"lastRateWithStatusByte", kPortRead, Binary(230400, Frame({0x00, 0x01}), {}), true, true},
        ReplyCase{"scanStation", kScan, Binary(57600, {}, Frame({0x3C})), true},
        ReplyCase{"scanStationAtLastRate", kScan, Binary(230400, {}, Frame({0x3C})), true},
        ReplyCase{"scanStation01WithBothBits", kBoth, Binary(57600, {}, Frame({0x01})), true},
        ReplyCase{"scanStationWithBothBits", kBoth, Binary(57600, {}, Frame({0x3C})), true},
        ReplyCase{"scanBitIgnoresPortRead", kScan, Binary(57600, Frame({0x00}), {}), false},
        // A scan reply beginning with 00h waits for a second reply with the
        // same wait; it takes the station ID from that one.
        ReplyCase{"scan00ThenStation", kScan, Binary(57600, {}, Join(Frame({0x00}), Frame({0x3C}))), true},
        ReplyCase{"scan00Alone", kScan, Binary(57600, {}, Frame({0x00})), false},
        ReplyCase{"scan00Alone", kBoth, Binary(57600, {}, Frame({0x00})), false},
        // A status byte 00h in front of the station ID makes the scan wait
        // for a second reply that never comes: such a reader is found with
        // "pr" only.
        ReplyCase{"scanStatusByteBeforeStation", kScan, Binary(57600, Frame({0x00, 0x00}), Frame({0x00, 0x3C})), false},
        ReplyCase{"scanStatusByteBeforeStationWithBothBits", kBoth,
                  Binary(57600, Frame({0x00, 0x00}), Frame({0x00, 0x3C})), false},
        ReplyCase{"portReadFindsTheStatusByteReader", kPortRead,
                  Binary(57600, Frame({0x00, 0x00}), Frame({0x00, 0x3C})), true, true},
        ReplyCase{"portReadFirstFour", kPortRead | kOpenFirstFourRates, Binary(57600, Frame({0x01}), {}), true},
        ReplyCase{"scanFourthRateWithFirstFour", kScan | kOpenFirstFourRates, Binary(57600, {}, Frame({0x3C})), true},
        ReplyCase{"scanFifthRateNotWithFirstFour", kScan | kOpenFirstFourRates, Binary(19200, {}, Frame({0x3C})),
                  false},
        ReplyCase{"bothBitsFirstFour", kBoth | kOpenFirstFourRates, Binary(57600, {}, Frame({0x3C})), true},
        ReplyCase{"garbage", kBoth, Binary(57600, kNoise, kNoise), false},
        ReplyCase{"badCheckByte", kPortRead, Binary(57600, Bytes({0x02, 0x00, 0x01, 0x00, 0x55, 0x03}), {}), false},
        ReplyCase{"foundThroughNoiseAtOtherRates", kScan, Noisy(Binary(230400, {}, Frame({0x3C}))), true}),
    [](const auto& info) { return std::string(info.param.name) + "_flags" + std::to_string(info.param.flags); });

// A reader at any of the seven rates, in each line form, is found by the
// port-read probe the desktop program tries first, with the framing it
// uses.
struct LineForm {
  const char* name;
  uint8_t protocol;
  bool statusByte;
};

class EveryRate : public ::testing::TestWithParam<std::tuple<RateStep, LineForm>> {};

TEST_P(EveryRate, PortReadFindsTheReaderInEachLineForm) {
  const auto& [step, form] = GetParam();
  const Bytes status = form.statusByte ? Bytes{0x00} : Bytes{};
  LineReader reader{step.rate, form.protocol, Line("00"), {}};
  if (form.protocol == kProtocolBinary) {
    reader.portReadAnswer = Frame(Join(status, {0x00}));
    reader.scanAnswer = Frame(Join(status, {0x3C}));
  }
  DetectionLine line(reader);
  ChannelHandle channel = line.Open(kPortRead);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(ReaderGetBaudRate(channel.get()), step.rate);
  EXPECT_EQ(ReaderGetProtocol(channel.get()), form.protocol);
  EXPECT_EQ(channel->HasStatusByte(), form.statusByte);
  EXPECT_EQ(line.Probes(), ProbesInOrder(kPortRead, step.rate, form.protocol));
}

INSTANTIATE_TEST_SUITE_P(SevenRatesThreeForms, EveryRate,
                         ::testing::Combine(::testing::ValuesIn(kProbingOrder),
                                            ::testing::Values(LineForm{"ascii", kProtocolAscii, false},
                                                              LineForm{"binary", kProtocolBinary, false},
                                                              LineForm{"binaryStatus", kProtocolBinary, true})),
                         [](const auto& info) {
                           return std::to_string(std::get<0>(info.param).rate) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
