// Command line of tagwright-efw.
#pragma once

#include <span>
#include <string>
#include <string_view>

enum class PasswordSource { kNone, kArgument, kFile, kStandardInput };

struct EfwOptions {
  bool help = false;
  PasswordSource passwordSource = PasswordSource::kNone;
  std::string password;      // the password itself with kArgument
  std::string passwordFile;  // with kFile
  std::string outputPath;    // empty: the plain image's path with the extension ".efw"
  std::string plainPath;
};

struct EfwOptionsParse {
  EfwOptions options;
  std::string error;  // empty when the command line is usable
};

// Parses the arguments that follow the program name. Options take their
// value as the next argument or after "=".
EfwOptionsParse ParseEfwOptions(std::span<const std::string_view> arguments);

extern const char* const kEfwUsage;
