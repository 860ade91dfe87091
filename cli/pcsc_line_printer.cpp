/*
 * Turns the result of one APDU exchange into console output and an outcome for the run engine: the
 * error text if the transmission failed, a warning if no data came back, otherwise the response as
 * hex pairs.
 */
#include "pcsc_line_printer.h"

#include <cstdint>
#include <ostream>
#include <span>

#include "core/pcsc/pcsc_channel.h"

run::Outcome CliPcscLinePrinter::ShowExchange(const run::TerminalLine&, const run::Exchange& exchange, bool, bool) {
  if (const char* error = pcsc::TransmitErrorText(static_cast<pcsc::Result>(exchange.transmitResult))) {
    err_ << error << '\n';
    return run::Outcome::kNoReply;
  }
  // Sent without error but answered with nothing: this only warns, and the line still counts as
  // done.
  if (!exchange.Answered()) {
    err_ << pcsc::kNoDataWarning << '\n';
    return run::Outcome::kDone;
  }
  const std::span<const uint8_t> response(reinterpret_cast<const uint8_t*>(exchange.reply.data()),
                                          exchange.reply.size());
  std::string text = pcsc::AtrText(response);
  text.pop_back();  // the blank after the last pair
  out_ << text << '\n';
  return run::Outcome::kDone;
}

run::Outcome CliPcscLinePrinter::Reopen() {
  err_ << "a PC/SC reader is not reopened from the command line\n";
  return run::Outcome::kInputError;
}

