// The ASCII and binary receivers in every receive mode, fed with bytes from
// the line split at any offset, with receive-mode and protocol changes in
// between (the desktop program switches modes around every exchange while
// a background reply may be half assembled). Everything goes through the
// library's function interface, as the program drives it.
#include "fuzz_line.h"
#include "readerlib/internal/families/unknown.h"
#include "readerlib/reader.h"

#include <array>

using readerlib::kUnknownProfile;
using readerlib::NewReaderModel;
using readerlib::ReaderModelHandle;

namespace {

enum class Step : uint8_t {
  kQueue,
  kReadResponse,
  kReadResponseTimeout,
  kChunkLimit,
  kSetMode,
  kSetProtocol,
  kPurge,
  kTakeTrace,
  kLast = kTakeTrace
};

void CheckReply(const ReplyBuffer& reply, int32_t length) {
  if (length < 0 || length > static_cast<int32_t>(reply.size())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t setup = input.ConsumeIntegral<uint8_t>();
  FuzzLine fuzz(setup & 1, (setup >> 1) & 1);
  CCommClass* channel = fuzz.channel.get();
  ReaderModelHandle reader = NewReaderModel(channel, kUnknownProfile, "");
  ReaderSetReceiveMode(channel, (setup >> 2) % 3);
  ReaderSetTrace(reader.get(), (setup >> 4) & 1);

  ReplyBuffer reply = NewReplyBuffer();
  std::array<char, kReaderTraceSize> trace{};
  while (input.remaining_bytes() > 0) {
    int32_t length = 0;
    switch (static_cast<Step>(input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(Step::kLast)))) {
      case Step::kQueue:
        fuzz.QueuePiece(input);
        break;
      case Step::kReadResponse:
        ReaderReadResponse(reader.get(), reply.data(), &length);
        CheckReply(reply, length);
        break;
      case Step::kReadResponseTimeout:
        ReaderReadResponseTimeout(reader.get(), reply.data(), &length, input.ConsumeIntegralInRange<int32_t>(0, 50));
        CheckReply(reply, length);
        break;
      case Step::kChunkLimit:
        fuzz.line->readChunkLimit = input.ConsumeIntegralInRange<int>(1, 300);
        break;
      case Step::kSetMode:
        ReaderSetReceiveMode(channel, input.ConsumeIntegral<uint8_t>() % 3);
        break;
      case Step::kSetProtocol:
        ReaderSetProtocol(channel, input.ConsumeIntegral<uint8_t>() & 1);
        break;
      case Step::kPurge:
        ReaderPurge(channel);
        break;
      case Step::kTakeTrace:
        ReaderGetTrace(reader.get(), trace.data());
        break;
    }
  }
  return 0;
}
