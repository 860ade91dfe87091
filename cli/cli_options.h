// Command line of tagwright-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <readerlib/reader.h>

enum class CliCommand { kNone, kPorts, kReaders, kInfo, kExec, kDesfire, kFirmware, kAtr, kDes };

struct CliOptions {
  CliCommand command = CliCommand::kNone;
  bool help = false;
  bool version = false;
  std::string port;
  std::string pcscReader;  // --pcsc: a PC/SC reader instead of a serial port
  std::optional<ReaderPortSettings> manualSettings;  // --baud (and --protocol): no detection
  std::optional<uint8_t> station;                    // --station: no station scan
  std::optional<int32_t> timeoutMs;
  bool trace = false;
  bool timing = false;
  bool keepGoing = false;                // desfire: run the commands after a failing one too
  std::string macroFile;                 // empty: Tagwright.mac in the working directory
  std::vector<std::string> arguments;    // the command's own arguments
  // firmware
  std::optional<std::string> password;
  std::optional<std::string> passwordFile;
  std::optional<std::string> pin;  // bootloader PIN, 8 hexadecimal characters
  bool eeprom = false;
};

struct CliParse {
  CliOptions options;
  std::string error;  // empty when the command line is usable
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=".
CliParse ParseCliOptions(std::span<const std::string_view> arguments);

extern const char* const kCliUsage;
