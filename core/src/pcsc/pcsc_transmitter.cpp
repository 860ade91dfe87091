/*
 * Sends terminal command lines over a PC/SC channel and packs the outcome as an exchange; Send
 * takes the same path as Execute and drops the result, so its caller gets neither reply nor result
 * code.
 */
#include "core/pcsc/pcsc_transmitter.h"

#include <chrono>

namespace pcsc {

run::LineContext PcscTransmitter::Context(bool hideRemarks) const {
  run::LineContext context;
  context.parse.hideRemarks = hideRemarks;
  context.apdu = true;
  return context;
}

run::Exchange PcscTransmitter::Execute(const run::TerminalLine& line, bool timed) {
  uint32_t length = kReplyCapacity;
  const auto start = std::chrono::steady_clock::now();
  // length goes in as the buffer's capacity and serves afterwards as the reply's byte count.
  const Result result = m_channel.Transmit(line.command, m_reply.data(), length);
  const std::chrono::duration<float, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  run::Exchange exchange;
  exchange.transmitResult = static_cast<uint32_t>(result);
  // A failed transmit reports its code but no reply and no time.
  if (result != kSuccess) return exchange;
  exchange.reply.assign(reinterpret_cast<const char*>(m_reply.data()), length);
  if (timed) exchange.responseMs = elapsed.count();
  return exchange;
}

void PcscTransmitter::Send(const run::TerminalLine& line) { Execute(line, false); }

}  // namespace pcsc
