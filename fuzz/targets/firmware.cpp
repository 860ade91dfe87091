// Firmware images and the bootloader's answers: an image from the input
// (taken as it is, or built from plain bytes so that the transfer is
// reached) is checked by ReaderFirmwareBegin, then the whole update flow
// runs against a reader whose every reply comes from the input.
#include "core/firmware/firmware_update_flow.h"
#include "readerlib/internal/firmware_image.h"
#include "fuzz_line.h"
#include "readerlib/reader.h"

#include <array>
#include <optional>
#include <string>

using readerlib::BuildFirmwareImage;
using readerlib::FirmwareImage;
using readerlib::FirmwareKey;
using readerlib::FirmwareKeyFromPassword;

namespace {

constexpr size_t kMaxImage = 4096;

std::vector<uint8_t> ImageFrom(FuzzedDataProvider& input, bool build, const FirmwareKey& key) {
  auto bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxImage));
  if (!build) return bytes;
  return BuildFirmwareImage(bytes, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t setup = input.ConsumeIntegral<uint8_t>();
  const FirmwareKey key = FirmwareKeyFromPassword("fuzz");
  const std::vector<uint8_t> image = ImageFrom(input, (setup & 4) != 0, key);

  FirmwareImage cursor(image, key);
  if (cursor.HeaderMatches()) {
    while (cursor.NextFrame()) {
    }
  }

  FuzzLine fuzz(setup & 1, (setup >> 1) & 1);
  fuzz.AnswerWritesFrom(input);
  CCommClass* channel = fuzz.channel.get();
  CReaderClass* reader = ReaderIdentify(channel, 1, 0);
  const int32_t frames = ReaderFirmwareBegin(reader, image.data(), static_cast<int32_t>(image.size()), key.data(),
                                             (setup >> 3) & kFirmwareWriteEeprom);
  if (frames > 0) {
    firmwareupdate::Callbacks callbacks;
    callbacks.askPin = [&]() -> std::optional<std::string> {
      if (input.ConsumeBool()) return std::nullopt;
      return input.ConsumeRandomLengthString(10);
    };
    callbacks.progress = [](int32_t) {};
    callbacks.wait = [](int) {};
    firmwareupdate::Run(channel, reader, callbacks);
  }
  ReaderRelease(reader);
  return 0;
}
