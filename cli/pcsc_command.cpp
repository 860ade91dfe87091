/*
 * Runs the commands for PC/SC readers: listing the reader names, printing the identity and card
 * state of one reader, or feeding command lines to the run engine. RunPcscCommand makes a single
 * channel and passes it to the opening, the info output and the transmitter, so a failed open ends
 * the command before anything else touches it. Results go to out, messages about failures to err,
 * and each outcome becomes an ExitStatus.
 */
#include "pcsc_command.h"

#include <ostream>

#include "exit_status.h"
#include "line_runner.h"
#include "pcsc_line_printer.h"
#include "core/pcsc/pcsc_channel.h"
#include "core/pcsc/pcsc_transmitter.h"
#include "core/run/line_engine.h"

namespace {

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
  // With no card the text is empty, and pop_back on an empty string is undefined; otherwise it
  // drops the blank behind the last pair.
  if (!atr.empty()) atr.pop_back();
  out << "reader=" << name << '\n'
      << "device-id=" << identity.deviceId << '\n'
      << "firmware=" << identity.firmware << '\n'
      << "rc632=" << (identity.rc632Antennas ? "yes" : "no") << '\n'
      << "state=" << pcsc::CardStateText(poll.state) << '\n'
      << "atr=" << atr << '\n';
  return ExitStatus::kOk;
}

}  // namespace

ExitStatus ListPcscReaders(std::ostream& out, std::ostream& err) {
  const pcsc::ReaderList list = pcsc::ListReaders();
  // On failure no name is printed. A successful call with an empty list prints nothing and still
  // returns kOk.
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
  const macros::MacroTable macros = LoadCliMacros(options, err);
  pcsc::PcscTransmitter transmitter(channel);
  CliPcscLinePrinter printer(out, err);
  run::LineEngine engine(printer, transmitter, macros);
  return RunCliLines(engine, options.arguments);
}
