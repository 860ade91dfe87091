// Exit statuses of tagwright-cli, as the README and the usage text list them.
#pragma once

enum class ExitStatus : int {
  kOk = 0,
  kUsage = 1,         // usage or input error
  kDevice = 2,        // the device cannot be opened, no reader, the device went away, update failed
  kNoReply = 3,       // a line got no reply
  kCardFailure = 4,   // desfire: the card, the SAM or the engine reported a failure; atr: the ATR holds an error
};

constexpr int ToInt(ExitStatus status) { return static_cast<int>(status); }
