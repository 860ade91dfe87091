// The encrypted firmware image (".efw") and its inverse, the image builder.
//
// Layout: an 8-byte header block, then records of 256 bytes (32 cipher
// blocks). Everything is two-key triple DES, one block at a time. The header
// block deciphers under the initial key to kFirmwareCheckValue followed by
// one pad byte. Each record deciphers to one 249-byte bootloader frame and 7
// filler bytes that are never sent. After every record block the key evolves
// with the block's plain text P: for j = 0..7, K1[j] ^= K2[j], then
// K2[j] ^= P[j]. The header block does not evolve the key.
//
// Framing the record for the bootloader (length byte, the 06h/07h write-mode
// marker in place of the first data byte of the first frame) is the sender's
// job; the frames yielded here are the plain record bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace readerlib {

inline constexpr size_t kFirmwareHeaderSize = 8;
inline constexpr size_t kFirmwareRecordSize = 256;
inline constexpr size_t kFirmwareFrameSize = 249;
inline constexpr size_t kFirmwareKeySize = 16;

// The deciphered header block begins with these 7 bytes, ASCII "TW-EFW1".
// Any other header means a wrong password or a file that is not an image.
inline constexpr std::array<uint8_t, 7> kFirmwareCheckValue{'T', 'W', '-', 'E', 'F', 'W', '1'};
// Values the builder writes where the format does not prescribe one: the
// eighth header byte, the 7 filler bytes after each frame, and the bytes
// that fill up the last frame of a plain image (FFh, erased flash).
inline constexpr uint8_t kFirmwareHeaderPad = 0x00;
inline constexpr uint8_t kFirmwareRecordFiller = 0x00;
inline constexpr uint8_t kFirmwareFramePad = 0xFF;

using FirmwareKey = std::array<uint8_t, kFirmwareKeySize>;
using FirmwareFrame = std::array<uint8_t, kFirmwareFrameSize>;

// The initial key: the password's first 16 bytes, filled up with zero bytes.
FirmwareKey FirmwareKeyFromPassword(std::string_view password);

// Number of complete records in an image of `imageSize` bytes; trailing
// bytes beyond the last complete record are never used.
size_t FirmwareRecordCount(size_t imageSize);

// A cursor over an encrypted image that deciphers one record per call.
// The image is not copied and must outlive this object.
class FirmwareImage {
 public:
  FirmwareImage(std::span<const uint8_t> image, const FirmwareKey& initialKey);
  ~FirmwareImage();
  FirmwareImage(const FirmwareImage&) = default;
  FirmwareImage& operator=(const FirmwareImage&) = default;

  // True when the header deciphers to the check value under the initial key.
  bool HeaderMatches() const;
  size_t RecordCount() const;

  // The frame of the next record, evolving the key through its 32 blocks.
  // Empty, with the cursor unchanged, when the image ends before a complete
  // record.
  std::optional<FirmwareFrame> NextFrame();

  // Back to the first record and the initial key.
  void Restart();

 private:
  std::span<const uint8_t> image_;
  FirmwareKey initial_key_;
  FirmwareKey current_key_;
  size_t cursor_ = kFirmwareHeaderSize;
};

// Builds an encrypted image from a plain image: the plain bytes are cut into
// frames of 249 bytes (the last one filled up with kFirmwareFramePad), each
// frame becomes one record. An empty plain image gives the header alone.
std::vector<uint8_t> BuildFirmwareImage(std::span<const uint8_t> plain, const FirmwareKey& initialKey);

}  // namespace readerlib
