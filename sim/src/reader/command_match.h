// Finding a wire command at the start of what a reader heard.
#pragma once

#include <span>
#include <string_view>

#include "families/family_profile.h"
#include "reader/decoded_command.h"

namespace sim {

struct CommandMatch {
  const WireCommand* longest = nullptr;  // longest command the text starts with
  bool couldGrow = false;                // the text is a proper prefix of a longer command
};

CommandMatch MatchCommand(std::span<const WireCommand> commands, std::string_view heard);

// Marks `command` malformed when its data break the operation's grammar.
void CheckGrammar(DecodedCommand& command);

}  // namespace sim
