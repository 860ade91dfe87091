// Sending an encrypted firmware image to a reader's bootloader, frame by
// frame. One update at a time, library-wide.
#include "readerlib/reader.h"

#include "channel/comm_serial.h"
#include "readerlib/internal/firmware_image.h"
#include "reader/reader_class.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace readerlib {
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

// Keeps the connection in the binary protocol while it lives and restores
// the protocol it had.
class BinaryProtocolScope {
 public:
  explicit BinaryProtocolScope(CCommClass* channel) : channel_(channel), saved_(ReaderGetProtocol(channel)) {
    ReaderSetProtocol(channel_, kProtocolBinary);
  }
  ~BinaryProtocolScope() { ReaderSetProtocol(channel_, saved_); }
  BinaryProtocolScope(const BinaryProtocolScope&) = delete;
  BinaryProtocolScope& operator=(const BinaryProtocolScope&) = delete;

 private:
  CCommClass* channel_;
  uint8_t saved_;
};

uint8_t ResultOfAnswer(std::string_view answer) {
  if (answer.size() != 1) return kFirmwareUnknownError;
  const auto it = std::find_if(kAnswers.begin(), kAnswers.end(), [&](const Answer& a) { return a.letter == answer[0]; });
  return it == kAnswers.end() ? kFirmwareUnknownError : it->result;
}

// A frame is binary data for the bootloader: it goes out as a binary frame
// (the payload is the frame data alone) whatever protocol the connection
// was set to, and its answer is collected in the same protocol. Taken as
// ASCII text the frame would be cut at its first zero byte and read past.
uint8_t SendFrame(CReaderClass* reader, const FirmwareFrame& frame) {
  const BinaryProtocolScope binary(reader->channel);
  std::array<uint8_t, kReaderReplySize> reply{};
  for (int attempt = 0; attempt < kFrameAttempts; ++attempt) {
    int32_t length = 0;
    ReaderExecuteTimeout(reader, "", frame.data(), static_cast<int32_t>(frame.size()), reply.data(), &length,
                         kFrameAnswerWaitMs);
    if (length > 0) return ResultOfAnswer({reinterpret_cast<const char*>(reply.data()), static_cast<size_t>(length)});
  }
  return kFirmwareNoResponse;
}

}  // namespace
}  // namespace readerlib

using readerlib::BootloaderAnswersVersion;
using readerlib::FirmwareFrame;
using readerlib::FirmwareImage;
using readerlib::FirmwareKey;
using readerlib::FirmwareKeyFromPassword;
using readerlib::kMarkerProgramOnly;
using readerlib::kMarkerWithEeprom;
using readerlib::SendFrame;
using readerlib::update;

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
  FirmwareFrame data = *frame;
  if (update.firstFrame) {
    data[0] = (update.flags & kFirmwareWriteEeprom) != 0 ? kMarkerWithEeprom : kMarkerProgramOnly;
    update.firstFrame = false;
  }
  return SendFrame(reader, data);
}
