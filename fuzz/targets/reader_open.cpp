// Opening a reader on a scripted line, with detection of rate and protocol
// (the station scan probe or the port-read probe, all rates or the first
// four) or with manual settings, then the station scan, identification and
// a few commands. Every write of the host, the probes included, is answered
// with the next piece of the input.
#include "fuzz_line.h"
#include "readerlib/reader.h"

#include <array>

using readerlib::ChannelHandle;
using readerlib::OpenPortOver;

namespace {

constexpr std::array<uint8_t, 4> kFlags = {
    kOpenDetectWithScan, kOpenDetectWithPortRead, kOpenDetectWithScan | kOpenDetectWithPortRead | kOpenFirstFourRates,
    0};
constexpr auto kCommands = std::to_array<const char*>({"version", "select", "read block", "pr", "v", "g"});

void CheckLength(int32_t length) {
  if (length < 0 || length > kReaderReplySize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t flags = kFlags[input.ConsumeIntegralInRange<size_t>(0, kFlags.size() - 1)];
  ReaderPortSettings settings;
  settings.protocol = input.ConsumeIntegral<uint8_t>();
  settings.baudRate = input.ConsumeIntegral<int32_t>();

  auto transport = std::make_unique<ScriptedTransport>();
  ScriptedTransport* line = transport.get();
  line->responder = [&input](std::span<const uint8_t>, ScriptedTransport& scripted) {
    size_t length = input.ConsumeIntegral<uint8_t>();
    if (length == kLongLinePiece) length = input.ConsumeIntegralInRange<size_t>(kLongLinePiece, kMaxLinePiece);
    scripted.Queue(input.ConsumeBytes<uint8_t>(length));
  };
  ChannelHandle opened = OpenPortOver(std::move(transport), "/dev/fuzz", flags, &settings);
  if (!opened) return 0;
  CCommClass* channel = opened.get();

  std::array<uint8_t, kReaderStationListSize> stations{};
  ReaderScanStations(channel, stations.data());
  CReaderClass* reader = ReaderIdentify(channel, input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint16_t>());
  std::array<char, kReaderVersionSize> version{};
  std::array<char, kReaderDeviceIdSize> deviceId{};
  ReaderGetVersion(reader, version.data());
  ReaderGetDeviceId(reader, deviceId.data());
  ReaderModelName(reader);
  while (input.remaining_bytes() > 0) {
    ReplyBuffer reply = NewReplyBuffer();
    int32_t length = 0;
    const char* command = kCommands[input.ConsumeIntegralInRange<size_t>(0, kCommands.size() - 1)];
    ReaderExecute(reader, command, nullptr, 0, reply.data(), &length);
    CheckLength(length);
  }
  ReaderRelease(reader);
  return 0;
}
