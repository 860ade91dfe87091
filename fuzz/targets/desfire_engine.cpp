// DESFire card replies and SAM replies into the command engine: a Polyvant
// reader on a scripted line runs a sequence of engine commands, and every
// frame the engine sends (transparent "t" to the card, "e" to the SAM) is
// answered with the next piece of the input.
#include "fuzz_line.h"
#include "readerlib/internal/families/polyvant.h"
#include "readerlib/reader.h"

#include <algorithm>
#include <array>

using readerlib::kPolyvantProfile;
using readerlib::NewReaderModel;
using readerlib::ReaderModelHandle;
using readerlib::ResetDesfireEngine;

namespace {

// Input of one command as the caller writes it: text in the ASCII protocol,
// counted bytes in the binary protocol.
std::array<uint8_t, kReaderReplySize> CommandInput(FuzzedDataProvider& input, bool ascii) {
  std::array<uint8_t, kReaderReplySize> buffer{};
  const auto bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 255));
  if (ascii) {
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    std::replace(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(bytes.size()), uint8_t{0}, uint8_t{'0'});
  } else {
    buffer[0] = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + 1);
  }
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t setup = input.ConsumeIntegral<uint8_t>();
  FuzzLine fuzz(setup & 1, (setup >> 1) & 1);
  ReaderModelHandle reader =
      NewReaderModel(fuzz.channel.get(), kPolyvantProfile, (setup & 4) != 0 ? "Polyvant 1.12" : "Gemel 2.10");
  ResetDesfireEngine();
  fuzz.AnswerWritesFrom(input);

  const bool ascii = ReaderGetProtocol(fuzz.channel.get()) == kProtocolAscii;
  while (input.remaining_bytes() > 0) {
    const uint8_t command = input.ConsumeIntegralInRange<uint8_t>(0, 70);
    auto buffer = CommandInput(input, ascii);
    ReaderDesfireCommand(reader.get(), command, buffer.data(), buffer.data());
  }
  return 0;
}
