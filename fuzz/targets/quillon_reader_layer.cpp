// Quillon's reader layer on a scripted line: the station scan,
// identification of the family from the version reply, named commands,
// replies the reader sends by itself (LF CR line ends included),
// resynchronising and flushing, in both protocols with and without the
// status byte. Every write of the control is answered with the next piece
// of the input.
#include "fuzz_line.h"
#include "quillon/readerlayer/reader_layer.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr auto kCommands = std::to_array<const char*>(
    {"version", "select", "read block", "write block", "read register", "iso hlta", "led red", "pr", "v", "x"});

// The station scan collects replies until its time-out, which a scripted
// line (it never waits) spends spinning: the scan runs in one input of
// sixty-four, at the rate with the shortest scan time-out.
constexpr int32_t kFastestScanRate =
    std::ranges::min(quillon::kControlRates, {}, &quillon::RateEntry::stationScanTimeoutMs).baudRate;

enum class Step : uint8_t { kExecute, kReadResponse, kLfCr, kResync, kPurge, kSettings, kLast = kSettings };

void RunStep(Step step, quillon::ReaderModel& reader, quillon::CommChannel& channel, FuzzedDataProvider& input) {
  switch (step) {
    case Step::kExecute: {
      const char* command = kCommands[input.ConsumeIntegralInRange<size_t>(0, kCommands.size() - 1)];
      quillon::ReaderExecute(reader, command, input.ConsumeRandomLengthString(40));
      break;
    }
    case Step::kReadResponse:
      quillon::ReaderReadResponse(reader);
      break;
    case Step::kLfCr:
      channel.TakeLfCrReply();
      break;
    case Step::kResync:
      quillon::ReaderResync(reader);
      break;
    case Step::kPurge:
      quillon::ReaderPurge(channel);
      break;
    case Step::kSettings:
      quillon::ReaderGetCommSettings(reader);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  auto transport = std::make_unique<ScriptedTransport>();
  transport->responder = [&input](std::span<const uint8_t>, ScriptedTransport& line) {
    size_t length = input.ConsumeIntegral<uint8_t>();
    if (length == kLongLinePiece) length = input.ConsumeIntegralInRange<size_t>(kLongLinePiece, kMaxLinePiece);
    line.Queue(input.ConsumeBytes<uint8_t>(length));
  };
  quillon::CommChannel channel("/dev/fuzz", std::move(transport));
  const uint8_t setup = input.ConsumeIntegral<uint8_t>();
  channel.protocol = setup & 1;
  channel.statusByteFlag = (setup >> 1) & 1;
  channel.baudRate = kFastestScanRate;
  if (!channel.Open()) return 0;

  if ((setup >> 2) == 0) quillon::ReaderScanStations(channel);
  std::unique_ptr<quillon::ReaderModel> reader = quillon::ReaderIdentify(channel, input.ConsumeIntegral<uint8_t>());
  if (reader == nullptr) return 0;
  while (input.remaining_bytes() > 0) {
    RunStep(static_cast<Step>(input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(Step::kLast))), *reader,
            channel, input);
  }
  return 0;
}
