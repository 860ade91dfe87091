/*
 * Checks the encrypted firmware image in both directions: a plain byte pattern is encrypted under
 * a password key, then read back frame by frame and compared. An image is an 8-byte header
 * followed by 256-byte records, each carrying one 249-byte frame and filler. The header tells
 * whether the key fits; after that NextFrame walks the records, changing its key as it goes, until
 * no complete record is left, and Restart takes it back to the first. One test deciphers the
 * records by itself instead of relying on the image class.
 */
#include "readerlib/internal/firmware_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "readerlib/reader.h"

using readerlib::BuildFirmwareImage;
using readerlib::FirmwareImage;
using readerlib::FirmwareKey;
using readerlib::FirmwareKeyFromPassword;
using readerlib::FirmwareRecordCount;
using readerlib::kFirmwareCheckValue;
using readerlib::kFirmwareFramePad;
using readerlib::kFirmwareFrameSize;
using readerlib::kFirmwareHeaderPad;
using readerlib::kFirmwareHeaderSize;
using readerlib::kFirmwareRecordFiller;
using readerlib::kFirmwareRecordSize;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::string_view kPassword = "Tagwright-42";

// Counts up from 5Ah and wraps from FFh to 00h, so byte 166 is 00h. A shorter image is the
// beginning of a longer one, which the truncation test relies on when it compares three frames of
// a four-frame image.
Bytes PlainImage(size_t size) {
  Bytes plain(size);
  std::iota(plain.begin(), plain.end(), uint8_t{0x5A});
  return plain;
}

// Reads from the current position and leaves the image at its end; a caller that wants the frames
// again must call Restart first.
Bytes AllFrames(FirmwareImage& image) {
  Bytes frames;
  while (const auto frame = image.NextFrame()) frames.insert(frames.end(), frame->begin(), frame->end());
  return frames;
}

TEST(FirmwareImage, KeyIsFirstSixteenPasswordBytesZeroFilled) {
  struct Case {
    std::string_view password;
    std::string_view keyText;
  };
  // Empty, shorter than the key, exactly sixteen bytes, and nineteen bytes of which the last three
  // must be dropped.
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"0123456789abcdef", "0123456789abcdef"},
      {"0123456789abcdefXYZ", "0123456789abcdef"},
  };
  for (const Case& c : cases) {
    // Value-initialised to zero, which supplies the thirteen fill bytes expected after "abc".
    FirmwareKey expected{};
    std::copy(c.keyText.begin(), c.keyText.end(), expected.begin());
    EXPECT_EQ(FirmwareKeyFromPassword(c.password), expected) << c.password;
  }
}

TEST(FirmwareImage, RoundTripYieldsPlainFramesAndPadsTheLastOne) {
  const FirmwareKey key = FirmwareKeyFromPassword(kPassword);
  // 757 bytes: three full frames and ten bytes of a fourth. The fourth is filled up with 239 pad
  // bytes, and the image takes 8 + 4 * 256 = 1032 bytes.
  const Bytes plain = PlainImage(3 * kFirmwareFrameSize + 10);
  const Bytes encrypted = BuildFirmwareImage(plain, key);
  ASSERT_EQ(encrypted.size(), kFirmwareHeaderSize + 4 * kFirmwareRecordSize);

  FirmwareImage image(encrypted, key);
  EXPECT_TRUE(image.HeaderMatches());
  EXPECT_EQ(image.RecordCount(), 4u);
  Bytes expected = plain;
  expected.resize(4 * kFirmwareFrameSize, kFirmwareFramePad);
  EXPECT_EQ(AllFrames(image), expected);
  // AllFrames has already met the end once; asking again must still give nothing.
  EXPECT_FALSE(image.NextFrame().has_value());
}

TEST(FirmwareImage, FramesAreThePlainBytesWithoutSenderMarker) {
  const FirmwareKey key = FirmwareKeyFromPassword(kPassword);
  const Bytes plain = PlainImage(kFirmwareFrameSize);
  const Bytes encrypted = BuildFirmwareImage(plain, key);
  FirmwareImage image(encrypted, key);
  const auto frame = image.NextFrame();
  ASSERT_TRUE(frame.has_value());
  // The record holds seven filler bytes beyond the frame; none of them may show up in what
  // NextFrame hands out.
  EXPECT_EQ(Bytes(frame->begin(), frame->end()), plain);
}

// Deciphers the image block by block with the library's DES service and the
// key rule written out here, so that a rule shared by a wrong builder and a
// wrong decryptor cannot pass the round trip unnoticed.
TEST(FirmwareImage, RecordsFollowTheKeyEvolutionRule) {
  const FirmwareKey initialKey = FirmwareKeyFromPassword(kPassword);
  const Bytes plain = PlainImage(2 * kFirmwareFrameSize);
  const Bytes encrypted = BuildFirmwareImage(plain, initialKey);

  // The header is a single DES block: the check value and one pad byte. It is deciphered under the
  // initial key and does not advance it, so the records below start from that same key.
  Bytes header(8);
  ReaderDesDecrypt(kDesTriple | kDesCodebook, initialKey.data(), encrypted.data(), 8, header.data());
  Bytes expectedHeader(kFirmwareCheckValue.begin(), kFirmwareCheckValue.end());
  expectedHeader.push_back(kFirmwareHeaderPad);
  EXPECT_EQ(header, expectedHeader);

  FirmwareKey key = initialKey;
  Bytes records;
  // The key is carried on from block to block and across record borders, so a record can be
  // deciphered only after all those before it.
  for (size_t offset = kFirmwareHeaderSize; offset < encrypted.size(); offset += 8) {
    uint8_t p[8];
    ReaderDesDecrypt(kDesTriple | kDesCodebook, key.data(), encrypted.data() + offset, 8, p);
    for (size_t j = 0; j < 8; ++j) {
      // The first half takes in the old second half before that half takes in the plain byte. For
      // j = 0 in the first block: 54h ^ 74h = 20h, then 74h ^ 5Ah = 2Eh. Swapped, the first would
      // become 54h ^ 2Eh = 7Ah and the next block would decipher to garbage.
      key[j] ^= key[8 + j];
      key[8 + j] ^= p[j];
    }
    records.insert(records.end(), p, p + 8);
  }
  Bytes expected;
  for (size_t frame = 0; frame < 2; ++frame) {
    const auto begin = plain.begin() + static_cast<std::ptrdiff_t>(frame * kFirmwareFrameSize);
    expected.insert(expected.end(), begin, begin + kFirmwareFrameSize);
    // Seven filler bytes close each 256-byte record; they are enciphered with the frame and take
    // part in the key evolution.
    expected.insert(expected.end(), kFirmwareRecordSize - kFirmwareFrameSize, kFirmwareRecordFiller);
  }
  EXPECT_EQ(records, expected);
}

TEST(FirmwareImage, WrongPasswordOrForeignFileFailsTheCheck) {
  const Bytes encrypted = BuildFirmwareImage(PlainImage(600), FirmwareKeyFromPassword(kPassword));
  // Differs in the case of one letter, a bit that DES uses. Passwords that differ just in the
  // lowest bit of a byte would not do here, as DES ignores that bit as parity.
  EXPECT_FALSE(FirmwareImage(encrypted, FirmwareKeyFromPassword("tagwright-42")).HeaderMatches());
  EXPECT_FALSE(FirmwareImage(encrypted, FirmwareKeyFromPassword("")).HeaderMatches());
  EXPECT_FALSE(FirmwareImage(PlainImage(600), FirmwareKeyFromPassword(kPassword)).HeaderMatches());
  // Seven bytes are one short of the header: a header that is not all there counts as a mismatch.
  EXPECT_FALSE(FirmwareImage(Bytes(encrypted.begin(), encrypted.begin() + 7), FirmwareKeyFromPassword(kPassword))
                   .HeaderMatches());
}

TEST(FirmwareImage, PasswordBeyondSixteenBytesDoesNotMatter) {
  // The passwords part after the sixteenth byte, so both give the same key.
  const Bytes encrypted = BuildFirmwareImage(PlainImage(300), FirmwareKeyFromPassword("0123456789abcdef-one"));
  EXPECT_TRUE(FirmwareImage(encrypted, FirmwareKeyFromPassword("0123456789abcdef-two")).HeaderMatches());
}

TEST(FirmwareImage, RecordCountIgnoresTrailingBytes) {
  struct Case {
    size_t size;
    size_t records;
  };
  // Sizes below the header must give 0 and not wrap around in an unsigned subtraction. 263 is one
  // byte short of header plus record, 264 is exact, and 876 holds three records with 100 bytes
  // over.
  const Case cases[] = {{0, 0}, {7, 0}, {8, 0}, {16, 0}, {263, 0}, {264, 1}, {8 + 256 * 3 + 100, 3}};
  for (const Case& c : cases) EXPECT_EQ(FirmwareRecordCount(c.size), c.records) << c.size;
}

TEST(FirmwareImage, ImageEndingInsideARecordYieldsOnlyCompleteRecords) {
  const FirmwareKey key = FirmwareKeyFromPassword(kPassword);
  Bytes encrypted = BuildFirmwareImage(PlainImage(4 * kFirmwareFrameSize), key);
  // Cuts the fourth record after 100 of its 256 bytes.
  encrypted.resize(8 + 256 * 3 + 100);
  FirmwareImage image(encrypted, key);
  EXPECT_EQ(image.RecordCount(), 3u);
  EXPECT_EQ(AllFrames(image), PlainImage(3 * kFirmwareFrameSize));
  EXPECT_FALSE(image.NextFrame().has_value());
}

TEST(FirmwareImage, HeaderWithoutRecordsYieldsNoFrame) {
  const FirmwareKey key = FirmwareKeyFromPassword(kPassword);
  Bytes encrypted = BuildFirmwareImage({}, key);
  ASSERT_EQ(encrypted.size(), kFirmwareHeaderSize);
  // Eight stray bytes after the header are far less than a record: the header must still match and
  // no frame may come out.
  encrypted.resize(16, 0xAB);
  FirmwareImage image(encrypted, key);
  EXPECT_TRUE(image.HeaderMatches());
  EXPECT_EQ(image.RecordCount(), 0u);
  EXPECT_FALSE(image.NextFrame().has_value());
}

TEST(FirmwareImage, RestartRepeatsTheSameFrames) {
  const FirmwareKey key = FirmwareKeyFromPassword(kPassword);
  const Bytes encrypted = BuildFirmwareImage(PlainImage(3 * kFirmwareFrameSize), key);
  FirmwareImage image(encrypted, key);
  const auto first = image.NextFrame();
  ASSERT_TRUE(first.has_value());
  // The second frame moves both position and key on, so Restart has to put back both for the first
  // frame to decipher again.
  ASSERT_TRUE(image.NextFrame().has_value());
  image.Restart();
  EXPECT_EQ(image.NextFrame(), first);
  image.Restart();
  EXPECT_EQ(AllFrames(image), PlainImage(3 * kFirmwareFrameSize));
}

}  // namespace
