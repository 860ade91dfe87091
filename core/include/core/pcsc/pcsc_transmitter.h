// APDU lines to the card on a PC/SC reader, for the run engine.
#pragma once

#include <vector>

#include "core/pcsc/pcsc_channel.h"
#include "core/run/transmitter.h"

namespace pcsc {

class PcscTransmitter : public run::Transmitter {
 public:
  // The terminal's PC/SC reply buffer.
  static constexpr uint32_t kReplyCapacity = 65600;

  explicit PcscTransmitter(PcscChannel& channel) : m_channel(channel) {}

  // Lines are APDUs: hexadecimal text, no named commands.
  run::LineContext Context(bool hideRemarks) const override;
  // Transmits the APDU; the response (with SW1 SW2) is the reply and the
  // PC/SC result the transmit result.
  run::Exchange Execute(const run::TerminalLine& line, bool timed) override;
  // A PC/SC reader answers every APDU at once: sending waits as well.
  void Send(const run::TerminalLine& line) override;

 private:
  PcscChannel& m_channel;
  std::vector<uint8_t> m_reply = std::vector<uint8_t>(kReplyCapacity);
};

}  // namespace pcsc
