// Sending an encrypted firmware image to a reader's bootloader, frame by
// frame. One update at a time, library-wide.
#include "readerlib/reader.h"

#include "firmware/firmware_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace {

constexpr int32_t kFrameAnswerWaitMs = 1000;
constexpr int kFrameAttempts = 6;
constexpr uint8_t kMarkerProgramOnly = 0x06;
constexpr uint8_t kMarkerWithEeprom = 0x07;
constexpr std::string_view kBootloaderVersion = "Bootloader";

struct Answer {
  char letter;
  uint8_t result;
};
constexpr std::array<Answer, 5> kAnswers{{
    {'W', kFirmwareFrameWritten},
    {'R', kFirmwareComplete},
    {'E', kFirmwareUpdateError},
    {'F', kFirmwareFrameError},
    {'X', kFirmwareTypeMismatch},
}};

struct FirmwareUpdate {
  std::optional<FirmwareImage> image;
  uint8_t flags = 0;
  bool firstFrame = true;
};

FirmwareUpdate update;

// The reply text of a counted exchange in either protocol.
std::string_view CountedReplyText(CReaderClass* reader, const uint8_t* reply) {
  if (ReaderGetFrameKind(reader) == 0) return reinterpret_cast<const char*>(reply);
  return {reinterpret_cast<const char*>(reply + 1), reply[0]};
}

bool BootloaderAnswersVersion(CReaderClass* reader) {
  std::array<uint8_t, kReaderReplySize> reply{};
  const uint8_t noData[1] = {0};
  ReaderExchange(reader, "v", noData, reply.data());
  const std::string_view version = CountedReplyText(reader, reply.data());
  return version.empty() || version.substr(0, kBootloaderVersion.size()) == kBootloaderVersion;
}

uint8_t ResultOfAnswer(std::string_view answer) {
  if (answer.size() != 1) return kFirmwareUnknownError;
  const auto it = std::find_if(kAnswers.begin(), kAnswers.end(), [&](const Answer& a) { return a.letter == answer[0]; });
  return it == kAnswers.end() ? kFirmwareUnknownError : it->result;
}

}  // namespace

int32_t ReaderFirmwareBegin(CReaderClass* reader, const uint8_t* image, int32_t size, const uint8_t* key,
                            uint8_t flags) {
  if (reader == nullptr) return -1;
  if (image == nullptr || key == nullptr || size < 16) return 0;
  FirmwareKey initialKey;
  std::copy_n(key, initialKey.size(), initialKey.begin());
  FirmwareImage candidate(std::span(image, static_cast<size_t>(size)), initialKey);
  initialKey.fill(0);
  if (!candidate.HeaderMatches()) return -2;
  update.image = candidate;
  update.flags = flags;
  update.firstFrame = true;
  return static_cast<int32_t>(candidate.RecordCount());
}

void ReaderFirmwareKeyFromPassword(const char* password, uint8_t* key) {
  if (key == nullptr) return;
  const FirmwareKey derived = FirmwareKeyFromPassword(password != nullptr ? password : "");
  std::copy(derived.begin(), derived.end(), key);
}

void ReaderFirmwareRestart() {
  if (update.image) update.image->Restart();
  update.firstFrame = true;
}

uint8_t ReaderFirmwareSendBlock(CReaderClass* reader) {
  if (reader == nullptr) return kFirmwareInvalidReader;
  if (!update.image) return kFirmwareEndOfData;
  if (update.firstFrame && !BootloaderAnswersVersion(reader)) return kFirmwareNoBootloader;

  const std::optional<FirmwareFrame> frame = update.image->NextFrame();
  if (!frame) return kFirmwareEndOfData;
  std::array<uint8_t, kFirmwareFrameSize + 1> counted{};
  counted[0] = static_cast<uint8_t>(kFirmwareFrameSize);
  std::copy(frame->begin(), frame->end(), counted.begin() + 1);
  if (update.firstFrame) {
    counted[1] = (update.flags & kFirmwareWriteEeprom) != 0 ? kMarkerWithEeprom : kMarkerProgramOnly;
    update.firstFrame = false;
  }

  std::array<uint8_t, kReaderReplySize> reply{};
  for (int attempt = 0; attempt < kFrameAttempts; ++attempt) {
    reply.fill(0);
    ReaderExchangeTimeout(reader, "", counted.data(), reply.data(), kFrameAnswerWaitMs);
    const std::string_view answer = CountedReplyText(reader, reply.data());
    if (!answer.empty()) return ResultOfAnswer(answer);
  }
  return kFirmwareNoResponse;
}
