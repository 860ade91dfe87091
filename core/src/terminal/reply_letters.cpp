/*
 * Gives the meaning of a one-letter reader reply by looking it up in a fixed table.
 */
#include "core/terminal/reply_letters.h"

#include <array>
#include <utility>

namespace terminaltext {

namespace {

// The count is part of the type, so an entry added without raising it does not compile.
constexpr std::array<std::pair<char, std::string_view>, 8> kReplyLetters{{
    {'L', "L: login successful."},
    {'N', "N: no card in the field, or the card did not answer."},
    {'F', "F: general failure: the card or the reader could not carry out the command."},
    {'X', "X: authentication failed: wrong key, or not logged in to this sector."},
    {'O',
     "O: operation mode failure: the command is not possible in the reader's current mode or with this "
     "card type."},
    {'R', "R: out of range: a block, sector, register or length outside the allowed range."},
    {'I', "I: value operation failed: the block is not a value block."},
    {'?', "?: unknown command, or data of a wrong length or format."},
}};

}  // namespace

// Longer replies are data and get no meaning, even if they begin with one of the letters. Case
// matters: "n" gives an empty view.
std::string_view ReplyLetterMeaning(std::string_view reply) {
  if (reply.size() != 1) return {};
  for (const auto& [letter, meaning] : kReplyLetters) {
    if (letter == reply.front()) return meaning;
  }
  return {};
}

}  // namespace terminaltext
