/*
 * Runs the built tagwright-efw program on files in a temporary directory and checks its exit
 * status, its messages and the images it writes. Each test gets a fresh directory with a plain.bin
 * from the fixture's SetUp, and TearDown removes it. Successful images are read back through the
 * reader library's FirmwareImage and compared with the plain bytes plus padding, so the tool's
 * writing side is checked against the library's reading side.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "readerlib/internal/firmware_image.h"
#include "program_run.h"

using readerlib::FirmwareImage;
using readerlib::FirmwareKeyFromPassword;
using readerlib::kFirmwareFramePad;
using readerlib::kFirmwareFrameSize;
using readerlib::kFirmwareHeaderSize;
using readerlib::kFirmwareRecordSize;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using ToolRun = simtest::ProgramRun;

void WriteFile(const fs::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the content is written out before
  // the tool is run.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class EfwTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "efw-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable,
    // NUL-terminated buffer and holds the real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Two full frames and 17 bytes make a third, partly filled frame, so the tests also cover
    // padding. The byte values run upwards from 3 and wrap from 255 to 0.
    plain_ = Bytes(2 * kFirmwareFrameSize + 17);
    std::iota(plain_.begin(), plain_.end(), uint8_t{3});
    WriteFile(dir_ / "plain.bin", std::string(plain_.begin(), plain_.end()));
  }

  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const char* name) const { return dir_ / name; }

  ToolRun Run(const std::vector<std::string>& arguments, const std::string& input = "") const {
    return simtest::RunProgram(TAGWRIGHT_EFW_PATH, arguments, input);
  }

  // The frames that the reader library deciphers from the image at `path`.
  Bytes DecipheredFrames(const fs::path& path, std::string_view password) const {
    const std::string text = ReadFile(path);
    const Bytes image(text.begin(), text.end());
    FirmwareImage firmware(image, FirmwareKeyFromPassword(password));
    // An ASSERT macro cannot be used in a function that returns a value, so a header mismatch is
    // recorded and the reading goes on.
    EXPECT_TRUE(firmware.HeaderMatches());
    Bytes frames;
    while (const auto frame = firmware.NextFrame()) frames.insert(frames.end(), frame->begin(), frame->end());
    return frames;
  }

  Bytes PaddedPlain() const {
    Bytes padded = plain_;
    padded.resize(3 * kFirmwareFrameSize, kFirmwareFramePad);
    return padded;
  }

  fs::path dir_;
  Bytes plain_;
};

TEST_F(EfwTool, PasswordArgumentAndDefaultOutputName) {
  const ToolRun run = Run({"--password", "s3cret", Path("plain.bin")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("3 frames"), std::string::npos) << run.out;
  EXPECT_EQ(fs::file_size(Path("plain.efw")), kFirmwareHeaderSize + 3 * kFirmwareRecordSize);
  EXPECT_EQ(DecipheredFrames(Path("plain.efw"), "s3cret"), PaddedPlain());
}

TEST_F(EfwTool, PasswordFromFileOrStandardInputWithoutLineEnd) {
  // The password has 16 characters, the longest accepted; were the '\r' kept, it would be 17 and
  // the tool would refuse it.
  WriteFile(Path("password"), "0123456789abcdef\r\nsecond line\n");
  ToolRun run = Run({"--password-file=" + Path("password").string(), "-o", Path("a.efw"), Path("plain.bin")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(DecipheredFrames(Path("a.efw"), "0123456789abcdef"), PaddedPlain());

  run = Run({"--password-stdin", "--output", Path("b.efw"), Path("plain.bin")}, "from stdin\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(DecipheredFrames(Path("b.efw"), "from stdin"), PaddedPlain());
}

TEST_F(EfwTool, FailuresExitWithStatusTwoAndWriteNothing) {
  WriteFile(Path("empty.bin"), "");
  WriteFile(Path("empty-password"), "\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string plain = Path("plain.bin");
  const std::string out = Path("out.efw");
  // Each message is a part of the expected stderr text. The 17-character password is one over the
  // limit, and the last case fails only when the output is opened, because its directory does not
  // exist.
  const std::vector<Case> cases{
      {{"-o", out, plain}, "a password is needed"},
      {{"--password", "a", "--password-stdin", "-o", out, plain}, "only one of"},
      {{"--password", "0123456789abcdefg", "-o", out, plain}, "longer than 16"},
      {{"--password-file", Path("empty-password"), "-o", out, plain}, "password is empty"},
      {{"--password-file", Path("missing"), "-o", out, plain}, "cannot read the password file"},
      {{"--password", "a", "-o", out, Path("missing.bin")}, "cannot read"},
      {{"--password", "a", "-o", out, Path("empty.bin")}, "is empty"},
      {{"--password", "a", "-o", plain, plain}, "would overwrite"},
      {{"--password", "a", "--verbose", "-o", out, plain}, "unknown option --verbose"},
      {{"--password", "a", "-o", out}, "no plain image"},
      {{"--password", "a", "-o", out, plain, plain}, "only one plain image"},
      {{"--password", "a", plain, "-o"}, "needs a value"},
      {{"--password", "a", "-o", Path("no-dir/out.efw"), plain}, "cannot write"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
  // The case that names the plain image as its own output must leave it unchanged.
  EXPECT_EQ(ReadFile(plain), std::string(plain_.begin(), plain_.end()));
}

}  // namespace
