/*
 * Reads and builds enciphered firmware images: one header block, then records of equal size. The
 * header is enciphered under the initial key, and each record block under a key that changes with
 * the plain text before it. Reading and building must therefore pass through the blocks in the
 * same order from the first record on. FirmwareImage keeps the read position and the current key,
 * which advance together in NextFrame and go back together in Restart.
 */
#include "readerlib/internal/firmware_image.h"

#include <string.h>

#include <algorithm>

#include "des/des_cipher.h"

namespace readerlib {

namespace {

constexpr size_t kHalfKeySize = kFirmwareKeySize / 2;

// Records are processed block by block, so a remainder would make the loops run past the record's
// end.
static_assert(kFirmwareRecordSize % kDesBlockSize == 0);
static_assert(kFirmwareHeaderSize == kDesBlockSize);
static_assert(kFirmwareKeySize == kDesTripleKeySize);
static_assert(kFirmwareCheckValue.size() < kFirmwareHeaderSize);

// The first half takes the old second half before the plain text changes that one, so the two
// lines cannot be swapped. With 12 and 34 in the key halves and plain byte 56 (all hex), the
// result is 26 and 62.
void EvolveKey(FirmwareKey& key, const DesBlock& plain) {
  for (size_t j = 0; j < kHalfKeySize; ++j) {
    key[j] ^= key[kHalfKeySize + j];
    key[kHalfKeySize + j] ^= plain[j];
  }
}

DesBlock DecipherBlock(const FirmwareKey& key, const uint8_t* cipherText) {
  DesBlock plain;
  DesCipher(true, key.data()).DecryptBlock(cipherText, plain.data());
  return plain;
}

DesBlock EncipherBlock(const FirmwareKey& key, const DesBlock& plain) {
  DesBlock cipherText;
  DesCipher(true, key.data()).EncryptBlock(plain.data(), cipherText.data());
  return cipherText;
}

DesBlock PlainHeader() {
  DesBlock header;
  header.fill(kFirmwareHeaderPad);
  std::copy(kFirmwareCheckValue.begin(), kFirmwareCheckValue.end(), header.begin());
  return header;
}

// One record of plain text: the frame bytes taken from `plain` at `offset`,
// filled up to a whole frame, then the filler bytes.
std::array<uint8_t, kFirmwareRecordSize> PlainRecord(std::span<const uint8_t> plain, size_t offset) {
  std::array<uint8_t, kFirmwareRecordSize> record;
  record.fill(kFirmwareRecordFiller);
  // The offset must not exceed plain.size(), or the unsigned subtraction wraps. BuildFirmwareImage
  // keeps to this by rounding its record count up.
  const size_t taken = std::min(kFirmwareFrameSize, plain.size() - offset);
  std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(offset), taken, record.begin());
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(taken), record.begin() + kFirmwareFrameSize,
            kFirmwareFramePad);
  return record;
}

// The key is changed in place, so the chain runs on from one record into the next. Each block is
// enciphered before the key moves on, as the reader needs its plain text to do the same.
void AppendEncipheredRecord(const std::array<uint8_t, kFirmwareRecordSize>& record, FirmwareKey& key,
                            std::vector<uint8_t>& image) {
  for (size_t offset = 0; offset < kFirmwareRecordSize; offset += kDesBlockSize) {
    DesBlock plain;
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(offset), kDesBlockSize, plain.begin());
    const DesBlock cipherText = EncipherBlock(key, plain);
    image.insert(image.end(), cipherText.begin(), cipherText.end());
    EvolveKey(key, plain);
  }
}

}  // namespace

// A short password is followed by zero bytes and a long one is cut at the key size.
FirmwareKey FirmwareKeyFromPassword(std::string_view password) {
  FirmwareKey key{};
  std::copy_n(password.begin(), std::min(password.size(), key.size()), key.begin());
  return key;
}

size_t FirmwareRecordCount(size_t imageSize) {
  if (imageSize < kFirmwareHeaderSize) return 0;
  return (imageSize - kFirmwareHeaderSize) / kFirmwareRecordSize;
}

FirmwareImage::FirmwareImage(std::span<const uint8_t> image, const FirmwareKey& initialKey)
    : image_(image), initial_key_(initialKey), current_key_(initialKey) {}

FirmwareImage::~FirmwareImage() {
  // An ordinary memset just before the object ends could be dropped by the compiler, which
  // explicit_bzero prevents.
  explicit_bzero(initial_key_.data(), initial_key_.size());
  explicit_bzero(current_key_.data(), current_key_.size());
}

// Works with the initial key and leaves the position alone, so it can be called between frames.
bool FirmwareImage::HeaderMatches() const {
  if (image_.size() < kFirmwareHeaderSize) return false;
  const DesBlock header = DecipherBlock(initial_key_, image_.data());
  return std::equal(kFirmwareCheckValue.begin(), kFirmwareCheckValue.end(), header.begin());
}

size_t FirmwareImage::RecordCount() const { return FirmwareRecordCount(image_.size()); }

std::optional<FirmwareFrame> FirmwareImage::NextFrame() {
  // The first test keeps the unsigned subtraction from wrapping. An incomplete record at the end
  // yields no frame.
  if (cursor_ > image_.size() || image_.size() - cursor_ < kFirmwareRecordSize) return std::nullopt;
  FirmwareFrame frame;
  size_t filled = 0;
  for (size_t offset = 0; offset < kFirmwareRecordSize; offset += kDesBlockSize) {
    const DesBlock plain = DecipherBlock(current_key_, image_.data() + cursor_ + offset);
    // The key must move on for filler blocks too: once the frame is full, taken is 0, but the next
    // record depends on these steps.
    EvolveKey(current_key_, plain);
    const size_t taken = std::min(kDesBlockSize, frame.size() - filled);
    std::copy_n(plain.begin(), taken, frame.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += taken;
  }
  cursor_ += kFirmwareRecordSize;
  return frame;
}

void FirmwareImage::Restart() {
  cursor_ = kFirmwareHeaderSize;
  current_key_ = initial_key_;
}

std::vector<uint8_t> BuildFirmwareImage(std::span<const uint8_t> plain, const FirmwareKey& initialKey) {
  // Rounds up, so one byte beyond a full frame costs another record and empty input gives an image
  // of just the header.
  const size_t records = (plain.size() + kFirmwareFrameSize - 1) / kFirmwareFrameSize;
  std::vector<uint8_t> image;
  image.reserve(kFirmwareHeaderSize + records * kFirmwareRecordSize);
  const DesBlock header = EncipherBlock(initialKey, PlainHeader());
  image.insert(image.end(), header.begin(), header.end());
  FirmwareKey key = initialKey;
  for (size_t record = 0; record < records; ++record) {
    AppendEncipheredRecord(PlainRecord(plain, record * kFirmwareFrameSize), key, image);
  }
  explicit_bzero(key.data(), key.size());
  return image;
}

}  // namespace readerlib
