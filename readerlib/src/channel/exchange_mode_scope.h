// Switches a channel to exchange mode for the duration of a waiting call and
// restores the mode it had, so that a background poll cannot take the reply.
#pragma once

#include "channel/comm_serial.h"

namespace readerlib {

class ExchangeModeScope {
 public:
  explicit ExchangeModeScope(CCommSerial& channel) : channel_(channel), saved_(channel.ReceiveMode()) {
    if (saved_ != 0) channel_.SetReceiveMode(0);
  }
  ~ExchangeModeScope() {
    if (saved_ != 0) channel_.SetReceiveMode(saved_);
  }
  ExchangeModeScope(const ExchangeModeScope&) = delete;
  ExchangeModeScope& operator=(const ExchangeModeScope&) = delete;

 private:
  CCommSerial& channel_;
  uint8_t saved_;
};

// Channel handles handed out by the library are always serial channels.
inline CCommSerial* SerialChannel(CCommClass* channel) { return static_cast<CCommSerial*>(channel); }

}  // namespace readerlib
