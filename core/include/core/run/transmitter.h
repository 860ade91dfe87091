// The thing that carries a terminal line to a reader: a serial reader
// executes reader commands, a PC/SC reader transmits APDUs. The run engine
// and the front ends talk to readers only through this interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/run/terminal_line.h"

namespace run {

inline constexpr uint8_t kNoStatusByte = 0xFF;

// What came back for one line.
struct Exchange {
  // Reply text (ASCII protocol), reply bytes (binary protocol) or response
  // bytes of an APDU.
  std::string reply;
  // Response time in ms when the exchange was timed; 0 when no reply came.
  float responseMs = 0;
  uint8_t statusByte = kNoStatusByte;
  // The reply's status byte reports an error (a reply format with a status
  // byte whose bit 0 is set; a missing status byte counts as set).
  bool statusError = false;
  // errno of the port when the device went away; 0 while it works.
  int portError = 0;
  // Result code of a PC/SC transmit (0 = success); always 0 for serial.
  uint32_t transmitResult = 0;

  bool Answered() const { return !reply.empty(); }
};

class Transmitter {
 public:
  virtual ~Transmitter() = default;

  // How lines are parsed for this reader: the commands it knows as named
  // commands, whether data travels as bytes, whether lines are APDUs.
  virtual LineContext Context(bool hideRemarks) const = 0;
  // Sends the line and waits for the reply; `timed` measures the response.
  virtual Exchange Execute(const TerminalLine& line, bool timed) = 0;
  // Sends the line without waiting; the reply is collected later.
  virtual void Send(const TerminalLine& line) = 0;
};

}  // namespace run
