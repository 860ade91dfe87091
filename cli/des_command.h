// `tagwright-cli des [--key HEX] [--iv HEX] [--ecb] [--desfire]
// encrypt|decrypt DATA`: the encryption tool without a window.
#pragma once

#include "exit_status.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs the tool with its defaults (zero key, zero IV, CBC, ISO mode) and its
// padding rules, and prints the result as upper-case hex on one line. Bad
// hexadecimal text, a key of more than 32 digits, an IV of more than 16 or a
// wrong command line is a usage error (exit status 1).
ExitStatus RunDesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
