// The control's serial channel: one open port with its protocol, rate,
// reply time-out and status-byte flag, framing commands and collecting
// replies.
//
// Every wait is a deadline: a receive ends when its reply is complete or
// when the time-out, counted from the start of the receive, has run down.
// The port waits with poll(), so a waiting control costs no processor time.
// Bytes that arrive beyond one reply stay in the channel for the next
// receive; Flush discards them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillon/readerlayer/rate_table.h"

namespace readerlib {
class SerialTransport;
}  // namespace readerlib

namespace quillon {

class CommChannel {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CommChannel(std::string portName);
  // On a given port, e.g. a scripted line in tests and fuzz targets.
  CommChannel(std::string portName, std::unique_ptr<readerlib::SerialTransport> port);
  ~CommChannel();
  CommChannel(const CommChannel&) = delete;
  CommChannel& operator=(const CommChannel&) = delete;

  // Opens the port at the channel's rate (raw 8N1, DTR raised after the
  // line configuration). False when the port does not open.
  bool Open();
  void Close();
  bool IsOpen() const;
  // errno of the port's last failure (EIO once the device went away).
  int PortError() const;

  const std::string& PortName() const { return portName_; }
  uint8_t protocol = 0;  // 0 ASCII, 1 binary
  int32_t baudRate = 9600;
  int32_t replyTimeoutMs = kDefaultReplyTimeoutMs;
  bool statusByteFlag = false;
  uint8_t lastStatusByte = 255;
  bool Ascii() const { return protocol == 0; }

  int Write(std::span<const uint8_t> bytes);
  int WriteText(std::string_view text);
  // Frames and writes one command: ASCII command then data; binary a short
  // frame (02h) to `station`. Nothing is written when both are empty or the
  // binary payload exceeds 256 bytes; the result is then 0.
  int SendFrame(uint8_t station, std::span<const uint8_t> command, std::span<const uint8_t> data);

  // One reply within `timeoutMs`: ASCII text without its CR LF (CR and LF
  // before the first other character dropped; at most 512 characters);
  // binary the data bytes of a 02h frame to address 00h. Empty optional
  // when nothing complete came.
  std::optional<std::vector<uint8_t>> Receive(int32_t timeoutMs);
  std::optional<std::vector<uint8_t>> Receive() { return Receive(replyTimeoutMs); }

  // The ASCII bytes gathered so far that form no complete line, as a reply
  // of a reader that ends its lines with LF CR: LF CR is read as CR LF, a
  // leading "?" is a reply of its own, else the text up to the first line
  // end. Empty when the gathered bytes hold no such reply.
  std::optional<std::vector<uint8_t>> TakeLfCrReply();

  // Purges the port and discards what arrives until the line is quiet or
  // `ms` have passed; resets the receive state.
  void Flush(int32_t ms);
  // ASCII only: brings a reader that streams output back to command mode
  // with "." probes, within `timeoutMs`.
  void Resync(int32_t timeoutMs);

 private:
  // Reads what arrives before the deadline into the pending bytes; false
  // when nothing came.
  bool Gather(Clock::time_point deadline);
  std::optional<std::vector<uint8_t>> TakeAsciiLine();
  std::optional<std::vector<uint8_t>> TakeBinaryFrame();

  std::string portName_;
  std::unique_ptr<readerlib::SerialTransport> port_;
  std::vector<uint8_t> pending_;
};

// "0A" -> 0Ah: the first two characters as hexadecimal digits; a character
// that is not one counts as 0.
uint8_t HexPairToByte(std::span<const uint8_t> text);

}  // namespace quillon
