#include "pcsc_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>
#include <vector>

#include "exit_status.h"
#include "core/pcsc/pcsc_channel.h"
#include "core/terminal/line_syntax.h"
#include "core/terminal/macro_file.h"

namespace {

// The terminal's PC/SC reply buffer.
constexpr uint32_t kReplyCapacity = 65600;

bool OpenReader(pcsc::PcscChannel& channel, const std::string& name, std::ostream& err) {
  switch (channel.Open(name)) {
    case pcsc::PcscChannel::OpenResult::kOk:
      return true;
    case pcsc::PcscChannel::OpenResult::kNoService:
      err << "Can not open communication device!\n";
      return false;
    case pcsc::PcscChannel::OpenResult::kReaderRefused:
      break;
  }
  err << "Can not open reader!\n";
  return false;
}

ExitStatus PrintInfo(pcsc::PcscChannel& channel, const std::string& name, std::ostream& out) {
  const pcsc::PcscIdentity identity = channel.Identify();
  const pcsc::CardPoll poll = channel.PollCard();
  std::string atr = pcsc::AtrText(poll.atr);
  if (!atr.empty()) atr.pop_back();
  out << "reader=" << name << '\n'
      << "device-id=" << identity.deviceId << '\n'
      << "firmware=" << identity.firmware << '\n'
      << "rc632=" << (identity.rc632Antennas ? "yes" : "no") << '\n'
      << "state=" << pcsc::CardStateText(poll.state) << '\n'
      << "atr=" << atr << '\n';
  return ExitStatus::kOk;
}

macros::MacroTable LoadMacros(const CliOptions& options, std::ostream& err) {
  const std::filesystem::path path = options.macroFile.empty()
                                         ? macros::MacroFilePath(std::filesystem::current_path())
                                         : std::filesystem::path(options.macroFile);
  auto table = macros::ReadMacroFile(path);
  if (!table.ok()) {
    err << "macro file " << path.string() << ": " << table.error() << '\n';
    return {};
  }
  return std::move(table).value();
}

// Runs APDU lines in the terminal's PC/SC line syntax.
class PcscLineRunner {
 public:
  PcscLineRunner(pcsc::PcscChannel& channel, macros::MacroTable macros, std::ostream& out, std::ostream& err)
      : m_channel(channel), m_macros(std::move(macros)), m_out(out), m_err(err), m_reply(kReplyCapacity) {}

  // The exit status of the line: a quoted macro name runs all its lines.
  ExitStatus Run(std::string_view line) {
    if (linesyntax::ClassifyLine(line) != linesyntax::LineKind::kMacroName) return RunOne(line);
    const std::string key = linesyntax::MacroKeyOf(line);
    const auto macro = m_macros.find(key);
    if (macro == m_macros.end() || !macro->second) {
      m_err << "no macro with lines named " << key << '\n';
      return ExitStatus::kUsage;
    }
    ExitStatus worst = ExitStatus::kOk;
    for (const std::string& macroLine : *macro->second) worst = std::max(worst, RunOne(macroLine));
    return worst;
  }

 private:
  ExitStatus RunOne(std::string_view line) {
    if (linesyntax::ClassifyLine(line) == linesyntax::LineKind::kSystemCommand) return RunSystemCommand(line);
    const linesyntax::ParsedLine parsed = linesyntax::ParseCommandLine(line, {});
    if (parsed.remark && !parsed.remark->empty()) m_err << *parsed.remark << '\n';
    if (linesyntax::RequestsReopen(parsed)) {
      m_err << "a PC/SC reader is not reopened from the command line\n";
      return ExitStatus::kUsage;
    }
    return Transmit(parsed.command);
  }

  ExitStatus RunSystemCommand(std::string_view line) {
    const linesyntax::SystemCommand command = linesyntax::ParseSystemCommand(line);
    if (command.kind == linesyntax::SystemCommandKind::kSleep) {
      std::this_thread::sleep_for(std::chrono::milliseconds(command.sleepMs));
      return ExitStatus::kOk;
    }
    if (command.kind == linesyntax::SystemCommandKind::kMessage) {
      m_out << command.text << '\n';
      return ExitStatus::kOk;
    }
    if (command.kind == linesyntax::SystemCommandKind::kClearView) return ExitStatus::kOk;
    m_err << (command.kind == linesyntax::SystemCommandKind::kLogView ? "::logview needs the desktop terminal's log\n"
                                                                       : "Unknown system command!\n");
    return ExitStatus::kUsage;
  }

  ExitStatus Transmit(const std::string& apdu) {
    uint32_t length = kReplyCapacity;
    const pcsc::Result result = m_channel.Transmit(apdu, m_reply.data(), length);
    if (const char* error = pcsc::TransmitErrorText(result)) {
      m_err << error << '\n';
      return ExitStatus::kNoReply;
    }
    if (length == 0) {
      m_err << pcsc::kNoDataWarning << '\n';
      return ExitStatus::kOk;
    }
    std::string text = pcsc::AtrText({m_reply.data(), length});
    text.pop_back();
    m_out << text << '\n';
    return ExitStatus::kOk;
  }

  pcsc::PcscChannel& m_channel;
  macros::MacroTable m_macros;
  std::ostream& m_out;
  std::ostream& m_err;
  std::vector<uint8_t> m_reply;
};

}  // namespace

ExitStatus ListPcscReaders(std::ostream& out, std::ostream& err) {
  const pcsc::ReaderList list = pcsc::ListReaders();
  if (list.result != pcsc::kSuccess) {
    err << "Can not open communication device! " << pcsc::ResultText(list.result) << '\n';
    return ExitStatus::kDevice;
  }
  for (const std::string& name : list.names) out << name << '\n';
  return ExitStatus::kOk;
}

ExitStatus RunPcscCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
  pcsc::PcscChannel channel;
  if (!OpenReader(channel, options.pcscReader, err)) return ExitStatus::kDevice;
  if (options.command == CliCommand::kInfo) return PrintInfo(channel, options.pcscReader, out);
  channel.Identify();
  PcscLineRunner runner(channel, LoadMacros(options, err), out, err);
  ExitStatus worst = ExitStatus::kOk;
  for (const std::string& line : options.arguments) worst = std::max(worst, runner.Run(line));
  return worst;
}
