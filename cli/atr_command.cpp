/*
 * Joins the arguments into one text, refuses it unless it consists of hexadecimal digits and
 * blanks, then has the ATR parser decode it and prints each result line; the exit status depends
 * on whether the result holds an error.
 */
#include "atr_command.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "core/tools/atr_parser.h"
#include "core/tools/known_cards.h"

namespace {


bool IsFieldCharacter(char c) { return c == ' ' || std::isxdigit(static_cast<unsigned char>(c)); }

}  // namespace

ExitStatus RunAtrCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::string field;
  for (const std::string& argument : arguments) {
    if (!field.empty()) field += ' ';
    field += argument;
  }
  // Must come before the upper-casing, whose toupper gets a plain char. An empty field passes and
  // goes on to the parser.
  if (!std::all_of(field.begin(), field.end(), IsFieldCharacter)) {
    err << "tagwright-cli: atr takes hexadecimal digits and blanks only: " << field << '\n';
    return ExitStatus::kUsage;
  }
  // The window's field shows letters in upper case, so the echo does too.
  std::transform(field.begin(), field.end(), field.begin(), [](char c) { return std::toupper(c); });
  const atr::Result result = atr::ParseAtrWithKnownCards(field, atr::SystemKnownCards());
  for (const atr::ResultLine& line : result) out << line.text << '\n';
  return atr::HasError(result) ? ExitStatus::kCardFailure : ExitStatus::kOk;
}
