// The firmware update as the firmware page and tagwright-cli run it: switch
// a reader running its application firmware into its bootloader (with the
// bootloader PIN), find the bootloader, and send the image frame by frame.
// Qt-free; the front ends supply the PIN, show progress and the messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <readerlib/reader.h>

namespace firmwareupdate {

// The message of a ReaderFirmwareSendBlock result ("Upload complete!", ...).
std::string_view ResultMessage(uint8_t result);

// The message of a ReaderFirmwareBegin result that accepts no image, or
// empty when the image was accepted (a positive frame count).
std::string_view BeginMessage(int32_t frames);

struct Callbacks {
  // Asks for the bootloader PIN (8 hexadecimal characters); nothing: cancel.
  std::function<std::optional<std::string>()> askPin;
  // After every frame written: frames sent so far.
  std::function<void(int32_t sent)> progress;
  // Waits that long (the bootloader starts in about two seconds).
  std::function<void(int milliseconds)> wait;
};

enum class Outcome { kComplete, kFailed, kCancelled };

struct Result {
  Outcome outcome = Outcome::kFailed;
  std::string message;  // the page's message of the outcome; empty when cancelled
  bool switchedToBootloader = false;  // the connection now runs the binary protocol
};

// Runs the whole update on an open serial reader whose image was accepted
// by ReaderFirmwareBegin. Restores the channel's receive mode at the end.
Result Run(CCommClass* channel, CReaderClass* reader, const Callbacks& callbacks);

}  // namespace firmwareupdate
