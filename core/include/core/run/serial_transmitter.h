// Reader commands to the serial reader of a session.
#pragma once

#include <optional>

#include "core/run/transmitter.h"
#include "core/session/reader_session.h"

namespace run {

class SerialTransmitter : public Transmitter {
 public:
  // Follows the session's reader across reopens.
  explicit SerialTransmitter(const session::ReaderSession& session) : session_(session) {}

  LineContext Context(bool hideRemarks) const override;
  Exchange Execute(const TerminalLine& line, bool timed) override;
  void Send(const TerminalLine& line) override;

  // A reply the reader sent without being waited for, if one is complete.
  std::optional<Exchange> TakeUnsolicitedReply();
  // The traffic traced since the last call; empty when nothing was traced.
  std::string TakeTrace();
  void SetBroadcast(bool broadcast);

 private:
  const session::ReaderSession& session_;
};

}  // namespace run
