/*
 * Finds the error code for a reader reply by looking up its first character in a small table, and
 * falls back to the caller's default.
 */
#include "card_error_codes.h"

#include <array>

#include "quillon/quillon.h"

namespace quillon {

namespace {

struct ReplyLetter {
  char letter;
  int code;
};

constexpr std::array<ReplyLetter, 5> kReplyLetters{{
    {'F', kErrorReplyF}, {'N', kErrorReplyN}, {'O', kErrorReplyO}, {'R', kErrorReplyR}, {'X', kErrorReplyX},
}};

}  // namespace

int ErrorCodeOf(std::string_view reply, int defaultCode) {
  // A failed step can pass an empty reply, and front() is undefined on an empty view.
  if (reply.empty()) return defaultCode;
  for (const ReplyLetter& entry : kReplyLetters) {
    if (reply.front() == entry.letter) return entry.code;
  }
  return defaultCode;
}

}  // namespace quillon
