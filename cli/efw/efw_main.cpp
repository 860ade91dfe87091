// tagwright-efw: builds an encrypted firmware image (.efw) from a plain image.
// Exit status 0 on success, 2 on any failure (with a message on stderr).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "efw_options.h"
#include "readerlib/internal/firmware_image.h"

using readerlib::BuildFirmwareImage;
using readerlib::FirmwareKeyFromPassword;
using readerlib::kFirmwareFrameSize;
using readerlib::kFirmwareHeaderSize;
using readerlib::kFirmwareKeySize;
using readerlib::kFirmwareRecordSize;

namespace {

constexpr int kExitFailure = 2;

struct EfwError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Yields an empty string for an empty stream or an empty first line, which CheckPassword then
// refuses. In a file saved with CRLF line ends, the '\r' would otherwise count as one more
// password character.
std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// PasswordSource::kNone does not get here: ParseEfwOptions reports it as an error unless help was
// asked for, and main returns before Run in both cases.
std::string ReadPassword(const EfwOptions& options) {
  if (options.passwordSource == PasswordSource::kArgument) return options.password;
  if (options.passwordSource == PasswordSource::kStandardInput) return FirstLine(std::cin);
  std::ifstream file(options.passwordFile, std::ios::binary);
  if (!file) throw EfwError("cannot read the password file " + options.passwordFile);
  return FirstLine(file);
}

// The reader's password dialog takes at most 16 characters and the key uses
// no more; a longer password would silently lose its tail.
void CheckPassword(std::string_view password) {
  if (password.empty()) throw EfwError("the password is empty");
  if (password.size() > kFirmwareKeySize) {
    throw EfwError("the password is longer than " + std::to_string(kFirmwareKeySize) + " characters");
  }
}

std::vector<uint8_t> ReadPlainImage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EfwError("cannot read " + path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> plain((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw EfwError("cannot read " + path);
  if (plain.empty()) throw EfwError(path + " is empty");
  return plain;
}

// Rounds up, so a partly filled last frame takes a whole record: two full frames plus 17 bytes
// give 3, exactly two full frames give 2.
size_t RecordsFor(size_t plainSize) { return (plainSize + kFirmwareFrameSize - 1) / kFirmwareFrameSize; }

// The reader library takes the image size as a 32-bit signed count.
void CheckImageFits(const std::string& path, size_t plainSize) {
  // Dividing the limit, rather than multiplying the record count, keeps the check free of
  // overflow. The header comes off first because it counts towards the 2147483647 bytes too.
  const size_t maxRecords =
      (static_cast<size_t>(std::numeric_limits<int32_t>::max()) - kFirmwareHeaderSize) / kFirmwareRecordSize;
  if (RecordsFor(plainSize) > maxRecords) throw EfwError(path + " is too large for a firmware image");
}

// Turns plain.bin into plain.efw. A plain image that already ends in .efw maps to itself, and
// CheckOutputIsNotInput then stops the run.
std::string OutputPath(const EfwOptions& options) {
  if (!options.outputPath.empty()) return options.outputPath;
  return std::filesystem::path(options.plainPath).replace_extension(".efw").string();
}

void CheckOutputIsNotInput(const std::string& output, const std::string& input) {
  std::error_code error;
  // The text comparison also catches equal paths when no such file exists; equivalent finds the
  // same file under another spelling or link. With the error code passed, a missing output counts
  // as not equivalent instead of throwing.
  if (output == input || std::filesystem::equivalent(output, input, error)) {
    throw EfwError("the output " + output + " would overwrite the plain image");
  }
}

// A failed write leaves no partial image behind.
void WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Buffered bytes may be written only at close, so closing here lets a full disk show up in the
  // test below; the destructor would swallow the error.
  if (file) file.close();
  if (!file) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw EfwError("cannot write " + path);
  }
}

void Run(const EfwOptions& options) {
  const std::string password = ReadPassword(options);
  CheckPassword(password);
  const std::string output = OutputPath(options);
  CheckOutputIsNotInput(output, options.plainPath);
  const std::vector<uint8_t> plain = ReadPlainImage(options.plainPath);
  CheckImageFits(options.plainPath, plain.size());
  // The whole image is built in memory before WriteImage truncates the output, so a failure in any
  // earlier step leaves an existing output file as it was.
  WriteImage(output, BuildFirmwareImage(plain, FirmwareKeyFromPassword(password)));

  const size_t records = RecordsFor(plain.size());
  std::cout << output << ": " << records << (records == 1 ? " frame" : " frames");
  if (const size_t padding = records * kFirmwareFrameSize - plain.size(); padding > 0) {
    std::cout << ", last frame filled up with " << padding << " pad bytes";
  }
  std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const EfwOptionsParse parse = ParseEfwOptions(arguments);
  if (!parse.error.empty()) {
    std::cerr << "tagwright-efw: " << parse.error << "\n\n" << kEfwUsage;
    return kExitFailure;
  }
  if (parse.options.help) {
    std::cout << kEfwUsage;
    return 0;
  }
  try {
    Run(parse.options);
  } catch (const std::exception& error) {
    std::cerr << "tagwright-efw: " << error.what() << '\n';
    return kExitFailure;
  }
  return 0;
}
