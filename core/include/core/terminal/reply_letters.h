// What the reader's one-letter answers mean, for the terminal's tooltip on
// a reply and for the manual.
#pragma once

#include <string_view>

namespace terminaltext {

// The explanation of a reply that is exactly one of the reader's answer
// letters; empty for any other reply.
std::string_view ReplyLetterMeaning(std::string_view reply);

}  // namespace terminaltext
