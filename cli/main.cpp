// tagwright-cli: the terminal language of Tagwright without a window.
//
// Exit status: 0 ok, 1 usage or input error, 2 the device cannot be opened,
// no reader was identified, the device went away or a firmware update
// failed, 3 no reply, 4 a DESFire/SAM command reported a failure.
#include "cli_options.h"
#include "desfire_command.h"
#include "firmware_command.h"
#include "line_runner.h"
#include "reader_session.h"

#include "core/terminal/macro_file.h"

#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitDevice = 2;
constexpr int kExitNoReply = 3;
constexpr int kPortListSize = 64 * 1024;

int ListPorts() {
  std::vector<char> buffer(kPortListSize);
  const int result = ReaderListPorts(buffer.data(), static_cast<int>(buffer.size()));
  if (result == 1) {
    std::cerr << "Can not list serial ports: the system's port list is not available\n";
    return kExitDevice;
  }
  for (const char* name = buffer.data(); *name != 0; name += std::string_view(name).size() + 1) {
    std::cout << name << '\n';
  }
  return kExitOk;
}

const char* ProtocolName(const ReaderSession& session) { return session.Ascii() ? "ascii" : "binary"; }

int PrintInfo(const ReaderSession& session) {
  char station[3];
  std::snprintf(station, sizeof station, "%02X", session.Station());
  std::cout << "version=" << session.Version() << '\n'
            << "device-id=" << session.DeviceId() << '\n'
            << "family=" << ReaderModelName(session.Reader()) << '\n'
            << "protocol=" << ProtocolName(session) << '\n'
            << "baud=" << ReaderGetBaudRate(session.Channel()) << '\n'
            << "station=" << station << '\n';
  return kExitOk;
}

macros::MacroTable LoadMacros(const CliOptions& options) {
  const bool explicitFile = !options.macroFile.empty();
  const std::filesystem::path path =
      explicitFile ? std::filesystem::path(options.macroFile) : macros::MacroFilePath(std::filesystem::current_path());
  auto table = macros::ReadMacroFile(path);
  if (!table.ok()) {
    std::cerr << "macro file " << path.string() << ": " << table.error() << '\n';
    return {};
  }
  return std::move(table).value();
}

int ExecuteLines(ReaderSession& session, const CliOptions& options) {
  LineRunner runner(session, options, LoadMacros(options), std::cout, std::cerr);
  LineRunner::Outcome worst = LineRunner::Outcome::kReplied;
  for (const std::string& line : options.arguments) {
    const LineRunner::Outcome outcome = runner.Run(line);
    worst = std::max(worst, outcome);
    if (outcome == LineRunner::Outcome::kDeviceLost) break;
  }
  switch (worst) {
    case LineRunner::Outcome::kReplied:
      return kExitOk;
    case LineRunner::Outcome::kNoReply:
      return kExitNoReply;
    case LineRunner::Outcome::kInputError:
      return kExitUsage;
    case LineRunner::Outcome::kDeviceLost:
      break;
  }
  return kExitDevice;
}

int RunWithReader(const CliOptions& options) {
  ReaderSession session(options);
  if (!session.Open()) return kExitDevice;
  switch (options.command) {
    case CliCommand::kInfo:
      return PrintInfo(session);
    case CliCommand::kExec:
      return ExecuteLines(session, options);
    case CliCommand::kDesfire:
      return RunDesfireCommand(session, options.arguments[0], options.arguments[1], std::cout, std::cerr);
    case CliCommand::kFirmware:
      return RunFirmwareUpdate(session, options, std::cout, std::cerr);
    default:
      return kExitUsage;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CliParse parse = ParseCliOptions(arguments);
  if (parse.options.help) {
    std::cout << kCliUsage;
    return kExitOk;
  }
  if (!parse.error.empty()) {
    std::cerr << "tagwright-cli: " << parse.error << "\n\n" << kCliUsage;
    return kExitUsage;
  }
  if (parse.options.command == CliCommand::kPorts) return ListPorts();
  return RunWithReader(parse.options);
}
