// The error code of a failed step of the card cycle.
#pragma once

#include <string_view>

namespace quillon {

// The code of the reader's one-letter error reply the reply begins with
// (F 1, N 2, O 3, R 4, X 5); `defaultCode` for any other reply.
int ErrorCodeOf(std::string_view reply, int defaultCode);

}  // namespace quillon
