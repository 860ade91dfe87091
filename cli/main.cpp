// tagwright-cli: the terminal language of Tagwright without a window.
//
// Exit statuses: exit_status.h.
#include "atr_command.h"
#include "cli_options.h"
#include "des_command.h"
#include "desfire_command.h"
#include "exit_status.h"
#include "firmware_command.h"
#include "line_printer.h"
#include "line_runner.h"
#include "open_reader.h"
#include "pcsc_command.h"

#include "readerlib/reader_station.h"

#include "core/run/line_engine.h"
#include "core/run/serial_transmitter.h"
#include "core/session/reader_session.h"

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr int kPortListSize = 64 * 1024;

ExitStatus ListPorts() {
  std::vector<char> buffer(kPortListSize);
  const int result = ReaderListPorts(buffer.data(), static_cast<int>(buffer.size()));
  if (result == 1) {
    std::cerr << "Can not list serial ports: the system's port list is not available\n";
    return ExitStatus::kDevice;
  }
  // The buffer holds the names back to back, each ended by a NUL, and an empty name ends the list.
  // A 4-character name moves the pointer on by 5; with no ports the first byte is already 0 and
  // nothing is printed.
  for (const char* name = buffer.data(); *name != 0; name += std::string_view(name).size() + 1) {
    std::cout << name << '\n';
  }
  return ExitStatus::kOk;
}

const char* ProtocolName(const session::ReaderSession& session) { return session.Ascii() ? "ascii" : "binary"; }

ExitStatus PrintInfo(const session::ReaderSession& session) {
  char station[3];
  // Two hex digits and the NUL fill the three chars, so station 1 prints as 01.
  std::snprintf(station, sizeof station, "%02X", ReaderGetStation(session.Reader()));
  std::cout << "version=" << session.Version() << '\n'
            << "device-id=" << session.DeviceId() << '\n'
            << "family=" << ReaderModelName(session.Reader()) << '\n'
            << "protocol=" << ProtocolName(session) << '\n'
            << "baud=" << ReaderGetBaudRate(session.Channel()) << '\n'
            << "station=" << station << '\n';
  return ExitStatus::kOk;
}

ExitStatus ExecuteLines(session::ReaderSession& session, const CliOptions& options) {
  const macros::MacroTable macros = LoadCliMacros(options, std::cerr);
  run::SerialTransmitter transmitter(session);
  CliLinePrinter printer(session, transmitter, options, std::cout, std::cerr);
  // The engine works on the three objects above, so they are declared first and outlive it.
  run::LineEngine engine(printer, transmitter, macros);
  return RunCliLines(engine, options.arguments);
}

ExitStatus RunCommand(session::ReaderSession& session, const CliOptions& options) {
  switch (options.command) {
    case CliCommand::kInfo:
      return PrintInfo(session);
    case CliCommand::kExec:
      return ExecuteLines(session, options);
    case CliCommand::kDesfire:
      return RunDesfireCommands(session, options.arguments, options.keepGoing, std::cout, std::cerr);
    case CliCommand::kFirmware:
      return RunFirmwareUpdate(session, options, std::cout, std::cerr);
    default:
      // Run handles ports, readers, atr and des before a reader is opened, so those commands do
      // not get this far.
      return ExitStatus::kUsage;
  }
}

ExitStatus RunWithReader(const CliOptions& options) {
  session::ReaderSession session;
  // OpenReader has already printed the reason when it fails, so only the status is left to return.
  if (!OpenReader(session, options, std::cerr)) return ExitStatus::kDevice;
  const ExitStatus status = RunCommand(session, options);
  session.Close();
  return status;
}

ExitStatus Run(const CliParse& parse) {
  // Help and version are looked at before the parse error, so the usage text is still printed on
  // stdout with status 0 when the parser reports an error as well.
  if (parse.options.help) {
    std::cout << kCliUsage;
    return ExitStatus::kOk;
  }
  if (parse.options.version) {
    std::cout << "tagwright-cli " << TAGWRIGHT_PRODUCT_VERSION << '\n';
    return ExitStatus::kOk;
  }
  if (!parse.error.empty()) {
    std::cerr << "tagwright-cli: " << parse.error << "\n\n" << kCliUsage;
    return ExitStatus::kUsage;
  }
  if (parse.options.command == CliCommand::kPorts) return ListPorts();
  if (parse.options.command == CliCommand::kReaders) return ListPcscReaders(std::cout, std::cerr);
  // The order matters here: ports and readers ignore a PC/SC reader name, while atr and des given
  // with one go to RunPcscCommand instead of their own functions below.
  if (!parse.options.pcscReader.empty()) return RunPcscCommand(parse.options, std::cout, std::cerr);
  if (parse.options.command == CliCommand::kAtr) return RunAtrCommand(parse.options.arguments, std::cout, std::cerr);
  if (parse.options.command == CliCommand::kDes) return RunDesCommand(parse.options.arguments, std::cout, std::cerr);
  return RunWithReader(parse.options);
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name. The views point into argv, which stays valid for the whole run.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return ToInt(Run(ParseCliOptions(arguments)));
}
