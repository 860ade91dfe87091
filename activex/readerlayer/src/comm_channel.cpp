/*
 * Turns the port's byte stream into whole replies and writes commands to it. Receive alternates
 * between a parser working on pending_ and Gather, which appends up to 64 bytes from the port,
 * until a reply is complete or the deadline has passed. The parsers remove only what they consume
 * or reject, so a partial reply outlives a time-out and can be completed by a later Receive or
 * examined by TakeLfCrReply. Flush and Resync read the port directly, bypassing pending_, and
 * leave it empty.
 */
#include "quillon/readerlayer/comm_channel.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "readerlib/binary_frame.h"
#include "readerlib/port_names.h"
#include "readerlib_bridge.h"

namespace quillon {

namespace {

constexpr uint8_t kCarriageReturn = '\r';
constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kHostAddress = 0x00;
constexpr size_t kMaxAsciiReply = 512;
constexpr size_t kMaxShortPayload = 256;
constexpr int kReadChunk = 64;
// A flush ends once the line has been quiet this long: an answer still on
// its way would otherwise become the reply of the next command.
constexpr std::chrono::milliseconds kQuietGap{20};
constexpr int32_t kResyncFlushMs = 100;

int MillisecondsLeft(CommChannel::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CommChannel::Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

readerlib::ReadTimeouts WaitUpTo(int ms) {
  // Keeps negative values away from the unsigned cast below, where -1 would become a wait of
  // 4294967295 ms.
  if (ms <= 0) return readerlib::ReadTimeouts{};
  return readerlib::ReadTimeouts{false, 0, 0, static_cast<uint32_t>(ms)};
}

int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int upper = std::toupper(c);
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return 0;
}

}  // namespace

// The first character gives the high four bits: "1F" is 1 << 4 | 15 = 1Fh. Short text is filled
// with zeros on the right, so "7" gives 70h and empty text 00h.
uint8_t HexPairToByte(std::span<const uint8_t> text) {
  const int high = text.size() > 0 ? HexDigitValue(text[0]) : 0;
  const int low = text.size() > 1 ? HexDigitValue(text[1]) : 0;
  return static_cast<uint8_t>(high << 4 | low);
}

CommChannel::CommChannel(std::string portName) : CommChannel(std::move(portName), MakeSerialPort()) {}

// The port must not be null: even the destructor calls IsOpen through it.
CommChannel::CommChannel(std::string portName, std::unique_ptr<readerlib::SerialTransport> port)
    : portName_(std::move(portName)), port_(std::move(port)) {}

CommChannel::~CommChannel() { Close(); }

// The receive state is reset before the port is tried, so it is lost even when opening fails. A
// rate outside the table opens the port at 9600, while baudRate keeps its old value.
bool CommChannel::Open() {
  const std::string device = ReaderResolvePortName(portName_);
  pending_.clear();
  lastStatusByte = 255;
  return !device.empty() && port_->Open(device, IsSupportedRate(baudRate) ? baudRate : 9600);
}

void CommChannel::Close() {
  if (port_->IsOpen()) port_->Close();
}

bool CommChannel::IsOpen() const { return port_->IsOpen(); }

int CommChannel::PortError() const { return port_->LastError(); }

int CommChannel::Write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  return port_->Write(bytes.data(), static_cast<int>(bytes.size()));
}

int CommChannel::WriteText(std::string_view text) {
  return Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

int CommChannel::SendFrame(uint8_t station, std::span<const uint8_t> command, std::span<const uint8_t> data) {
  if (command.empty() && data.empty()) return 0;
  std::vector<uint8_t> payload(command.begin(), command.end());
  payload.insert(payload.end(), data.begin(), data.end());
  if (Ascii()) return Write(payload);
  // The limit counts command and data together: a one-byte command leaves room for 255 data bytes.
  // ASCII commands have returned above and are not limited.
  if (payload.size() > kMaxShortPayload) return 0;
  return Write(EncodeBinaryFrame(station, payload));
}

bool CommChannel::Gather(Clock::time_point deadline) {
  std::array<uint8_t, kReadChunk> chunk{};
  const int count = port_->Read(chunk.data(), kReadChunk, WaitUpTo(MillisecondsLeft(deadline)));
  // A time-out and a failed read both end here, so Receive gives up on either; a caller that must
  // tell them apart can ask PortError.
  if (count <= 0) return false;
  pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + count);
  return true;
}

// Parsing comes before reading, so a reply already in pending_ is returned without touching the
// port. The deadline is tested only after a successful Gather, so even a time-out of 0 makes one
// attempt to read.
std::optional<std::vector<uint8_t>> CommChannel::Receive(int32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  bool gathered = false;
  for (;;) {
    auto reply = Ascii() ? TakeAsciiLine() : TakeBinaryFrame();
    if (reply) return reply;
    // A line that keeps sending cannot hold the receive past its deadline.
    if (gathered && Clock::now() >= deadline) return std::nullopt;
    if (!Gather(deadline)) return std::nullopt;
    gathered = true;
  }
}

// Leading CR and LF are erased even when no line follows, so a blank line never comes out as an
// empty reply.
std::optional<std::vector<uint8_t>> CommChannel::TakeAsciiLine() {
  const auto text = std::find_if(pending_.begin(), pending_.end(),
                                 [](uint8_t byte) { return byte != kCarriageReturn && byte != kLineFeed; });
  pending_.erase(pending_.begin(), text);
  // The index may reach 512 so that a line of exactly 512 characters, with its CR LF at 512 and
  // 513, is still returned without its line end.
  for (size_t i = 0; i + 1 < pending_.size() && i <= kMaxAsciiReply; ++i) {
    if (pending_[i] == kCarriageReturn && pending_[i + 1] == kLineFeed) {
      std::vector<uint8_t> line(pending_.begin(), pending_.begin() + static_cast<long>(i));
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(i + 2));
      return line;
    }
  }
  // Without a line end, 512 bytes go out as a piece and the rest stays pending. If the CR LF
  // arrives only afterwards, the next call drops it as leading characters.
  if (pending_.size() < kMaxAsciiReply) return std::nullopt;
  std::vector<uint8_t> piece(pending_.begin(), pending_.begin() + kMaxAsciiReply);
  pending_.erase(pending_.begin(), pending_.begin() + kMaxAsciiReply);
  return piece;
}

// Start 02h, address 00h, length (00h = 256), [status], data, check, 03h.
// A frame that fails its checks loses its start byte, and the search for
// the next start byte goes on behind it.
std::optional<std::vector<uint8_t>> CommChannel::TakeBinaryFrame() {
  for (;;) {
    const auto start = std::find(pending_.begin(), pending_.end(), kFrameStart);
    pending_.erase(pending_.begin(), start);
    if (pending_.size() < 3) return std::nullopt;
    if (pending_[1] != kHostAddress) {
      pending_.erase(pending_.begin());
      continue;
    }
    const size_t length = pending_[2] == 0 ? 256 : pending_[2];
    // Three header bytes, the data, the check byte and the end byte: length 02h needs 7 bytes, 00h
    // needs 261. With fewer, everything stays in pending_ until more is gathered.
    if (pending_.size() < 3 + length + 2) return std::nullopt;
    // The check is the XOR of address, length and data, without the start byte: for 02h 00h 02h
    // 41h 42h 01h 03h it is 00h ^ 02h ^ 41h ^ 42h = 01h.
    uint8_t check = pending_[1] ^ pending_[2];
    for (size_t i = 0; i < length; ++i) check ^= pending_[3 + i];
    if (check != pending_[3 + length] || pending_[4 + length] != kFrameEnd || (statusByteFlag && length == 0)) {
      pending_.erase(pending_.begin());
      continue;
    }
    auto first = pending_.begin() + 3;
    // The status byte is counted in the length but kept out of the data. A frame of length 1
    // therefore yields an empty vector, which is still a reply and not a time-out.
    if (statusByteFlag) lastStatusByte = *first++;
    std::vector<uint8_t> data(first, pending_.begin() + 3 + static_cast<long>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(5 + length));
    return data;
  }
}

// Reads nothing from the port, so it can only use what an earlier Receive left behind. The swap
// makes "OK" LF CR into "OK" CR LF for TakeAsciiLine; it changes pending_ in place, even when no
// reply results.
std::optional<std::vector<uint8_t>> CommChannel::TakeLfCrReply() {
  for (size_t i = 0; i + 1 < pending_.size(); ++i) {
    if (pending_[i] == kLineFeed && pending_[i + 1] == kCarriageReturn) std::swap(pending_[i], pending_[i + 1]);
  }
  if (!pending_.empty() && pending_.front() == '?') {
    pending_.erase(pending_.begin());
    return std::vector<uint8_t>{'?'};
  }
  return TakeAsciiLine();
}

void CommChannel::Flush(int32_t ms) {
  port_->Purge();
  pending_.clear();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  std::array<uint8_t, kReadChunk> discard{};
  for (;;) {
    // Each read waits for the shorter of the quiet gap and the time left: with 100 ms, a silent
    // line ends the flush after about 20 ms, a busy one at the deadline.
    const int wait = std::min<int>(MillisecondsLeft(deadline), static_cast<int>(kQuietGap.count()));
    if (port_->Read(discard.data(), kReadChunk, WaitUpTo(wait)) <= 0 || Clock::now() >= deadline) break;
  }
  pending_.clear();
}

// The flush after the first "." discards the output still streaming in, so that a "?" seen after
// the second one is more likely its answer. The wait ends at the first "?", at the deadline or
// when a read brings nothing, and the caller is not told which.
void CommChannel::Resync(int32_t timeoutMs) {
  if (!Ascii()) return;
  WriteText(".");
  Flush(kResyncFlushMs);
  WriteText(".");
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::array<uint8_t, kReadChunk> received{};
  for (;;) {
    const int count = port_->Read(received.data(), kReadChunk, WaitUpTo(MillisecondsLeft(deadline)));
    if (count <= 0 || Clock::now() >= deadline) break;
    if (std::find(received.begin(), received.begin() + count, '?') != received.begin() + count) break;
  }
  Flush(kResyncFlushMs);
}

}  // namespace quillon
