// The reader API on a scripted line: station scan, identification of the
// firmware family from the version reply, then a sequence of exchanges.
// Every write of the host is answered with the next piece of the input, so
// the replies of every step (version, registers, device ID, command
// replies) come from the fuzzer.
#include "fuzz_line.h"
#include "readerlib/reader.h"

#include <array>
#include <string_view>

namespace {

// Catalogue names of every kind (with and without data, family specific)
// and raw wire commands.
constexpr auto kCommands = std::to_array<const char*>({
    "select", "read block", "write block", "login", "read register", "write register", "version", "reset",
    "iso apdu", "multiselect", "continuous read", "read vblock", "inc vblock", "transfer data", "antenna on",
    "use iso14443a", "t", "e", "rb", "pr", "g", "x", "v", "ox", "%",
});

// kLast repeats the final step's value as the upper bound of the draw in the main loop; a step
// added at the end must move it.
enum class Step : uint8_t {
  kExecute,
  kExecuteTimeout,
  kExchange,
  kSend,
  kReadResponse,
  kScan,
  kResync,
  kPurge,
  kSetMode,
  kTakeTrace,
  kTexts,
  kLast = kTexts
};

// The length is signed, so a negative value is caught as well as one beyond the reply buffer. A
// call that leaves the length alone passes, since RunStep starts it at 0.
void CheckLength(int32_t length) {
  if (length < 0 || length > kReaderReplySize) __builtin_trap();
}

// Runs one exchange with a fresh reply buffer and length, so nothing is carried over from the step
// before. Arguments and the reader's answers are drawn from the same input, so what a step sends
// also shifts which bytes the later replies get.
void RunStep(Step step, FuzzedDataProvider& input, CReaderClass* reader, CCommClass* channel) {
  ReplyBuffer reply = NewReplyBuffer();
  int32_t length = 0;
  // Drawn before the switch, so steps that send no command use up input for it too.
  const char* command = kCommands[input.ConsumeIntegralInRange<size_t>(0, kCommands.size() - 1)];
  switch (step) {
    case Step::kExecute: {
      // The terminator keeps the vector from being empty, so size() - 1 cannot wrap and the
      // pointer stays valid with no data. It is not counted in the length: three data bytes make a
      // vector of four and a length of 3.
      const auto data = input.ConsumeBytesWithTerminator<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 40));
      ReaderExecute(reader, command, data.data(), static_cast<int32_t>(data.size() - 1), reply.data(), &length);
      CheckLength(length);
      break;
    }
    case Step::kExecuteTimeout:
      ReaderExecuteTimeout(reader, command, nullptr, 0, reply.data(), &length, input.ConsumeIntegralInRange(0, 30));
      CheckLength(length);
      break;
    case Step::kExchange: {
      std::array<uint8_t, 257> counted{};
      const auto data = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 40));
      // The count comes from the bytes actually obtained, which are fewer than asked for when the
      // input runs out. Three bytes give a 3 at index 0 and the data at indexes 1 to 3.
      counted[0] = static_cast<uint8_t>(data.size());
      std::copy(data.begin(), data.end(), counted.begin() + 1);
      ReaderExchange(reader, command, counted.data(), reply.data());
      break;
    }
    case Step::kSend:
      ReaderSendCommand(reader, command, "00", 2);
      break;
    case Step::kReadResponse:
      ReaderReadResponse(reader, reply.data(), &length);
      CheckLength(length);
      break;
    case Step::kScan: {
      std::array<uint8_t, kReaderStationListSize> stations{};
      ReaderScanStations(channel, stations.data());
      break;
    }
    case Step::kResync:
      ReaderResync(reader);
      break;
    case Step::kPurge:
      ReaderPurge(channel);
      break;
    case Step::kSetMode:
      // The remainder keeps the mode within 0 to 2.
      ReaderSetReceiveMode(channel, input.ConsumeIntegral<uint8_t>() % 3);
      break;
    case Step::kTakeTrace: {
      std::array<char, kReaderTraceSize> trace{};
      ReaderGetTrace(reader, trace.data());
      break;
    }
    case Step::kTexts: {
      std::array<char, kReaderVersionSize> version{};
      std::array<char, kReaderDeviceIdSize> deviceId{};
      ReaderGetVersion(reader, version.data());
      ReaderGetDeviceId(reader, deviceId.data());
      ReaderGetStatusByte(reader);
      ReaderGetFrameKind(reader);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t setup = input.ConsumeIntegral<uint8_t>();
  // One byte sets up the run: bits 0 and 1 configure the line, bit 2 the trace and bit 3 the
  // timing. 13 (binary 1101), for example, passes 1 and 0 to the line, turns the trace on and arms
  // the timing.
  FuzzLine fuzz(setup & 1, (setup >> 1) & 1);
  // Must come before the scan and identification, whose writes already need answers. The input is
  // declared before the line and so outlives it.
  fuzz.AnswerWritesFrom(input);
  CCommClass* channel = fuzz.channel.get();

  std::array<uint8_t, kReaderStationListSize> stations{};
  ReaderScanStations(channel, stations.data());
  CReaderClass* reader = ReaderIdentify(channel, input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint16_t>());
  ReaderSetTrace(reader, (setup >> 2) & 1);
  if ((setup >> 3) & 1) ReaderArmTiming(reader);
  while (input.remaining_bytes() > 0) {
    RunStep(static_cast<Step>(input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(Step::kLast))), input,
            reader, channel);
  }
  // The reader is released while the channel it was identified on still exists; the channel goes
  // with fuzz when the function returns.
  ReaderRelease(reader);
  return 0;
}
