// `tagwright-cli atr HEX...`: the ATR parser without a window.
#pragma once

#include "exit_status.h"

#include <iosfwd>
#include <string>
#include <vector>

// Parses the ATR written by the arguments (joined with blanks, as the ATR
// field holds it) and prints the result, one result line per output line,
// followed by the known cards of the system's list. Returns the exit status:
// 0, 1 for characters other than hexadecimal digits and blanks, 4 when the
// result holds an error.
ExitStatus RunAtrCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
