/*
 * Brings a reader into its bootloader and sends it a firmware image frame by frame. Run sets the
 * exchange receive mode around the whole process; inside it the reader's version text decides
 * whether the application firmware must first be switched over, which needs a PIN from the caller.
 * The bootloader is then searched for, and only when it answers is the image sent. The outcome, a
 * message and whether a switch took place are returned together.
 */
#include "core/firmware/firmware_update_flow.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/hex/hex_convert.h"

namespace firmwareupdate {

namespace {

constexpr std::string_view kBootloader = "Bootloader";
constexpr int32_t kSwitchWaitMs = 100;
constexpr int kBootloaderStartMs = 2000;
constexpr int kBootloaderSearches = 11;
constexpr uint8_t kProbeUpdateSupport = 0xFF;
constexpr uint8_t kActivateBootloader = 0x02;

struct ResultText {
  uint8_t result;
  std::string_view message;
};
constexpr std::array<ResultText, 8> kResultMessages{{
    {kFirmwareComplete, "Upload complete!"},
    {kFirmwareEndOfData, "Unexpected end of data!"},
    {kFirmwareUpdateError, "Error during update process!\n\rRetry update process."},
    {kFirmwareFrameError, "Frame error!"},
    {kFirmwareTypeMismatch, "Firmware type does not match with modul type!"},
    {kFirmwareNoResponse, "Reader does not respond!"},
    {kFirmwareNoBootloader, "Currently no bootloader active!"},
    {kFirmwareInvalidReader, "Invalid reader handle!"},
}};

// A reply of ReaderExecute as text, in either protocol.
struct Reply {
  std::array<uint8_t, kReaderReplySize> bytes{};
  int32_t length = 0;
  // ASCII text ends at the first zero byte, binary text at the reported length. The view points
  // into this Reply, which must outlive it.
  std::string_view Text(bool ascii) const {
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    return ascii ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  }
};

bool Ascii(CCommClass* channel) { return ReaderGetProtocol(channel) == kProtocolAscii; }

// "%" with its sub-command and data, as a hex field of the connection's protocol.
Reply SendPercent(CCommClass* channel, CReaderClass* reader, uint8_t subCommand, std::string_view pin = {}) {
  Reply reply;
  // In binary the sub-command and the PIN are packed as hex pairs: 0x02 with PIN "1234" becomes
  // the three bytes 02 12 34.
  const std::string data = EncodeField(ByteToHex(subCommand) + std::string(pin), !Ascii(channel));
  ReaderExecuteTimeout(reader, "%", data.c_str(), static_cast<int32_t>(data.size()), reply.bytes.data(), &reply.length,
                       kSwitchWaitMs);
  return reply;
}

// A text shorter than the prefix is no match, since substr stops at its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "%" FF answered "?" twice: the firmware has no update support.
bool SupportsUpdate(CCommClass* channel, CReaderClass* reader) {
  const Reply first = SendPercent(channel, reader, kProbeUpdateSupport);
  if (first.Text(Ascii(channel)) != "?") return true;
  Reply second;
  ReaderReadResponseTimeout(reader, second.bytes.data(), &second.length, kSwitchWaitMs);
  // Silence also counts as support, because an empty second answer differs from "?".
  return second.Text(Ascii(channel)) != "?";
}

Result Failure(std::string_view message) { return {Outcome::kFailed, std::string(message), false}; }

// Switches the application firmware into its bootloader; empty on success.
std::optional<Result> SwitchToBootloader(CCommClass* channel, CReaderClass* reader, const Callbacks& callbacks) {
  const bool supported = SupportsUpdate(channel, reader);
  // Drops what is left of the probe's answers, so that it is not taken for the reply to the
  // activation below.
  ReaderPurge(channel);
  if (!supported) return Failure("Reader does not support Firmware update!");
  const std::optional<std::string> pin = callbacks.askPin ? callbacks.askPin() : std::nullopt;
  // Nothing has been activated up to here, so cancelling leaves the application firmware running.
  // A missing askPin callback counts as cancelling.
  if (!pin) return Result{Outcome::kCancelled, {}, false};
  const Reply answer = SendPercent(channel, reader, kActivateBootloader, *pin);
  if (!StartsWith(answer.Text(Ascii(channel)), "BL")) {
    return Failure("Error activating Bootloader!\r\nBe sure the PIN Code is correct!");
  }
  // The bootloader needs time to start before the channel is set up for it; without a wait
  // callback only the repeated searches in FindBootloader bridge that time.
  if (callbacks.wait) callbacks.wait(kBootloaderStartMs);
  ReaderSetProtocol(channel, kProtocolBinary);
  ReaderSetBaudRate(channel, ReaderGetBaudRate(channel));
  ReaderSetReceiveMode(channel, kReceiveExchange);
  return std::nullopt;
}

bool FindBootloader(CCommClass* channel, CReaderClass* reader) {
  for (int attempt = 0; attempt < kBootloaderSearches; ++attempt) {
    // A fresh reply for each attempt keeps an earlier answer from being matched again.
    Reply reply;
    ReaderExecute(reader, "v", "", 0, reply.bytes.data(), &reply.length);
    if (StartsWith(reply.Text(Ascii(channel)), kBootloader)) return true;
  }
  return false;
}

Result SendImage(CReaderClass* reader, const Callbacks& callbacks) {
  // Rewinds to the first frame, so a retry sends the image from its beginning.
  ReaderFirmwareRestart();
  int32_t sent = 0;
  for (;;) {
    const uint8_t result = ReaderFirmwareSendBlock(reader);
    // Any result other than a written frame ends the loop, completion included; progress therefore
    // counts written frames only.
    if (result != kFirmwareFrameWritten) {
      return {result == kFirmwareComplete ? Outcome::kComplete : Outcome::kFailed, std::string(ResultMessage(result)),
              false};
    }
    ++sent;
    if (callbacks.progress) callbacks.progress(sent);
  }
}

Result RunInExchangeMode(CCommClass* channel, CReaderClass* reader, const Callbacks& callbacks) {
  Reply version;
  ReaderExecute(reader, "v", "", 0, version.bytes.data(), &version.length);
  const std::string_view text = version.Text(Ascii(channel));
  bool switched = false;
  // An empty version text skips the switch and goes straight to the search, as a reader that gave
  // no answer cannot be asked to change over.
  if (!text.empty() && !StartsWith(text, kBootloader)) {
    if (auto stopped = SwitchToBootloader(channel, reader, callbacks)) return *stopped;
    switched = true;
  }
  if (!FindBootloader(channel, reader)) {
    Result result = Failure("Can not find any valid Bootloader device!");
    // Reported on failure too, so the caller can tell that the reader has already left its
    // application firmware.
    result.switchedToBootloader = switched;
    return result;
  }
  Result result = SendImage(reader, callbacks);
  result.switchedToBootloader = switched;
  return result;
}

}  // namespace

std::string_view ResultMessage(uint8_t result) {
  const auto it = std::find_if(kResultMessages.begin(), kResultMessages.end(),
                               [result](const ResultText& entry) { return entry.result == result; });
  return it != kResultMessages.end() ? it->message : "Unknown Error!";
}

// Turns the frame count of a prepared image into an error text; an empty text means there are
// frames to send. Zero, and negative values other than -1 and -2, are reported as a file that is
// too small.
std::string_view BeginMessage(int32_t frames) {
  if (frames > 0) return {};
  if (frames == -2) return "Password incorrect or invalid firmware file!";
  if (frames == -1) return "Invalid reader handle!";
  return "File too small, nothing to update!";
}

Result Run(CCommClass* channel, CReaderClass* reader, const Callbacks& callbacks) {
  const uint8_t savedMode = ReaderGetReceiveMode(channel);
  ReaderSetReceiveMode(channel, kReceiveExchange);
  Result result = RunInExchangeMode(channel, reader, callbacks);
  ReaderSetReceiveMode(channel, savedMode);
  return result;
}

}  // namespace firmwareupdate
