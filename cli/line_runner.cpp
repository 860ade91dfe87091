/*
 * Loads the macros and runs the given lines through the engine, reducing their outcomes to one
 * exit status.
 */
#include "line_runner.h"

#include <filesystem>
#include <ostream>

namespace {

ExitStatus ExitStatusOf(run::Outcome outcome) {
  switch (outcome) {
    case run::Outcome::kDone:
      return ExitStatus::kOk;
    case run::Outcome::kNoReply:
      return ExitStatus::kNoReply;
    case run::Outcome::kInputError:
      return ExitStatus::kUsage;
    case run::Outcome::kDeviceLost:
      break;
  }
  // A lost device leaves the switch to share this return with any value that no case names.
  return ExitStatus::kDevice;
}

}  // namespace

macros::MacroTable LoadCliMacros(const CliOptions& options, std::ostream& err) {
  const std::filesystem::path path = options.macroFile.empty() ? macros::MacroFilePath(std::filesystem::current_path())
                                                               : std::filesystem::path(options.macroFile);
  auto table = macros::ReadMacroFile(path);
  if (!table.ok()) {
    err << "macro file " << path.string() << ": " << table.error() << '\n';
    return {};
  }
  return std::move(table).value();
}

ExitStatus RunCliLines(run::LineEngine& engine, std::span<const std::string> lines) {
  run::Outcome worst = run::Outcome::kDone;
  for (const std::string& line : lines) {
    const run::Outcome outcome = engine.RunToEnd(line);
    // A line without a reply does not stop the later ones, and their success does not hide it:
    // kNoReply, then kDone, ends as status 3.
    worst = run::Worse(worst, outcome);
    if (outcome == run::Outcome::kDeviceLost) break;
  }
  return ExitStatusOf(worst);
}
