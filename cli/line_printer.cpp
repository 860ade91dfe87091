/*
 * Prints the outcome of each exchange and turns it into the run::Outcome that the engine receives.
 * Trace and timing come first, so they can appear even when the port failed or no reply came.
 */
#include "line_printer.h"

#include "open_reader.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "core/terminal/response_time.h"

run::Outcome CliLinePrinter::ShowExchange(const run::TerminalLine&, const run::Exchange& exchange, bool timed, bool) {
  PrintTraceAndTiming(exchange, timed);
  // A port error is tested before the missing reply, so a lost device is not reported as mere
  // silence.
  if (exchange.portError != 0) {
    err_ << "Communication device lost: " << std::strerror(exchange.portError) << '\n';
    return run::Outcome::kDeviceLost;
  }
  if (!exchange.Answered()) {
    err_ << "no reply\n";
    return run::Outcome::kNoReply;
  }
  PrintReply(exchange.reply);
  return run::Outcome::kDone;
}

run::Outcome CliLinePrinter::Reopen() {
  session_.Close();
  if (!OpenReader(session_, options_, err_)) return run::Outcome::kDeviceLost;
  err_ << "reader reopened\n";
  return run::Outcome::kDone;
}

void CliLinePrinter::PrintReply(const std::string& reply) {
  if (session_.Ascii()) {
    out_ << reply.c_str() << '\n';
    return;
  }
  for (size_t i = 0; i < reply.size(); ++i) {
    char hex[4];
    // The cast stops a negative char from being widened: byte AB prints as AB, not as the start of
    // FFFFFFAB.
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", static_cast<uint8_t>(reply[i]));
    out_ << hex;
  }
  out_ << '\n';
}

void CliLinePrinter::PrintTraceAndTiming(const run::Exchange& exchange, bool timed) {
  if (options_.trace) {
    if (const std::string trace = transmitter_.TakeTrace(); !trace.empty()) err_ << trace << '\n';
  }
  if (timed && exchange.responseMs != 0.0F) err_ << terminaltext::FormatResponseTime(exchange.responseMs) << '\n';
}
