/*
 * Reads the image and the password, derives the key and hands both to the reader library, then
 * lets firmwareupdate::Run carry out the transfer through three callbacks for the PIN, the
 * progress and the waiting. Input that cannot be read ends with kUsage before the update begins; a
 * refused or unsuccessful update ends with kDevice.
 */
#include "firmware_command.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/firmware/firmware_update_flow.h"

namespace {

// Far beyond any reader's flash; keeps a wrong file from filling memory.
constexpr std::streamsize kMaxImageSize = 16 * 1024 * 1024;

std::optional<std::vector<uint8_t>> ReadImage(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  // Opened at its end, the file gives its size as the position, so the limit is checked before the
  // buffer is allocated. Exactly 16777216 bytes still pass.
  const std::streamsize size = file.tellg();
  if (size < 0 || size > kMaxImageSize) return std::nullopt;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(image.data()), size)) return std::nullopt;
  return image;
}

std::optional<std::string> Password(const CliOptions& options) {
  if (options.password) return options.password;
  // Needs options.passwordFile to be set whenever options.password is not.
  std::ifstream file(*options.passwordFile, std::ios::binary);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The --pin option wins over the environment variable.
std::optional<std::string> BootloaderPin(const CliOptions& options) {
  if (options.pin) return options.pin;
  if (const char* pin = std::getenv("TAGWRIGHT_BOOTLOADER_PIN")) return std::string(pin);
  return std::nullopt;
}

}  // namespace

ExitStatus RunFirmwareUpdate(session::ReaderSession& session, const CliOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& path = options.arguments.front();
  const auto image = ReadImage(path);
  if (!image) {
    err << "Unable to open specified file!\n" << path << '\n';
    return ExitStatus::kUsage;
  }
  const auto password = Password(options);
  if (!password) {
    err << "cannot read the password file " << *options.passwordFile << '\n';
    return ExitStatus::kUsage;
  }
  std::array<uint8_t, 16> key{};
  ReaderFirmwareKeyFromPassword(password->c_str(), key.data());
  const uint8_t flags = kFirmwareWriteProgram | (options.eeprom ? kFirmwareWriteEeprom : 0);
  // The result is either the frame count or a refusal, and BeginMessage tells them apart: its text
  // is empty when the update may go on.
  const int32_t frames =
      ReaderFirmwareBegin(session.Reader(), image->data(), static_cast<int32_t>(image->size()), key.data(), flags);
  // The key is cleared before the transfer starts, so nothing below may use this array.
  key.fill(0);
  if (const std::string_view refusal = firmwareupdate::BeginMessage(frames); !refusal.empty()) {
    out << refusal << '\n';
    return ExitStatus::kDevice;
  }

  firmwareupdate::Callbacks callbacks;
  callbacks.askPin = [&options, &err]() -> std::optional<std::string> {
    auto pin = BootloaderPin(options);
    if (!pin) err << "the reader runs its application firmware: give the bootloader PIN with --pin\n";
    return pin;
  };
  // The carriage return rewrites one line in place, and without a line end the text needs the
  // flush to appear; the line is ended after Run returns.
  callbacks.progress = [&err, frames](int32_t sent) { err << "\rframe " << sent << " of " << frames << std::flush; };
  callbacks.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const firmwareupdate::Result result = firmwareupdate::Run(session.Channel(), session.Reader(), callbacks);
  err << '\n';
  if (result.outcome == firmwareupdate::Outcome::kCancelled) return ExitStatus::kDevice;
  out << result.message << '\n';
  return result.outcome == firmwareupdate::Outcome::kComplete ? ExitStatus::kOk : ExitStatus::kDevice;
}
