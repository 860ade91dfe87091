/*
 * Matches heard text against a command table and checks the size of a command's data.
 */
#include "reader/command_match.h"

#include "reader/op_grammar.h"

namespace sim {

CommandMatch MatchCommand(std::span<const WireCommand> commands, std::string_view heard) {
  CommandMatch match;
  for (const WireCommand& command : commands) {
    if (heard.starts_with(command.text)) {
      if (!match.longest || command.text.size() > match.longest->text.size()) match.longest = &command;
    } else if (command.text.starts_with(heard)) {
      // With "r" and "rb" in the table, hearing "r" sets both results: "r" is the longest match
      // and "rb" could still follow.
      match.couldGrow = true;
    }
  }
  return match;
}

void CheckGrammar(DecodedCommand& command) {
  if (!command.command) return;
  const OpGrammar& grammar = GrammarOf(command.command->op);
  const int size = static_cast<int>(command.data.size());
  if (size < grammar.minData || size > grammar.maxData) command.malformed = true;
}

}  // namespace sim
