/*
 * Moves bytes between the port and the channel, and brings a streaming reader back to answering
 * commands. Input has two sources, the read-ahead buffer and the port behind it, so reading and
 * purging must handle both to keep the bytes in order and leave no old ones behind. Read time-outs
 * are stored here and passed along with each transport read.
 */
#include "channel/comm_serial.h"

#include "readerlib/binary_frame.h"
#include "readerlib/port_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace readerlib {

namespace {

constexpr int kResyncReadSize = 50;
constexpr std::string_view kResyncAsciiProbe = ".";
constexpr std::string_view kStreamingCharacters = "0123456789ABCDEF\r\n";
constexpr std::string_view kAsciiUnknownReply = "?\r\n";
constexpr std::array<uint8_t, 6> kResyncBinaryProbe{0x02, 0xFF, 0x01, 0x2E, 0xD0, 0x03};
constexpr std::array<uint8_t, 6> kBinaryUnknownReply{0x02, 0x00, 0x01, 0x3F, 0x3E, 0x03};
constexpr std::array<uint8_t, 7> kBinaryUnknownReplyWithStatus{0x02, 0x00, 0x02, 0x03, 0x3F, 0x3E, 0x03};

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The reader stopped streaming when it answered with the question mark of an
// unknown command, or when what came back is no longer hex lines.
bool AsciiResyncDone(std::string_view received) {
  // Silence after the probe means that nothing is streaming.
  if (received.empty()) return true;
  if (received.find_first_of(kStreamingCharacters) == std::string_view::npos) return true;
  return received.find(kAsciiUnknownReply) != std::string_view::npos;
}

bool BinaryResyncDone(std::span<const uint8_t> received) {
  // Bytes before the first start byte are skipped. A reply cut short after it matches neither
  // pattern, so Resync probes again.
  const auto start = std::find(received.begin(), received.end(), kFrameStart);
  if (start == received.end()) return true;
  const std::span<const uint8_t> frame(start, received.end());
  return StartsWith(frame, kBinaryUnknownReply) || StartsWith(frame, kBinaryUnknownReplyWithStatus);
}

}  // namespace

CCommSerial::CCommSerial(std::unique_ptr<SerialTransport> transport) : transport_(std::move(transport)) {}

bool CCommSerial::Open(const std::string& name) {
  const std::string device = ReaderResolvePortName(name);
  if (device.empty() || !transport_->Open(device, SupportedRateOr9600(BaudRate()))) return false;
  // Forgetting the last wait makes the next SetReadTimeout build the time-outs afresh.
  appliedReadTimeout_.reset();
  ResetForOpen();
  Flush(10);
  return true;
}

int CCommSerial::Close() {
  return transport_->Close();
}

int CCommSerial::Write(const uint8_t* bytes, int count) {
  return transport_->Write(bytes, count);
}

void CCommSerial::Read(int maxCount, uint8_t* buffer, int* countRead) {
  // The port is read only for what the buffer cannot supply; a full take returns without waiting.
  const int buffered = readAhead_.Take(buffer, maxCount);
  *countRead = buffered == maxCount
                   ? buffered
                   : buffered + transport_->Read(buffer + buffered, maxCount - buffered, readTimeouts_);
}

int CCommSerial::ReadAhead() {
  const std::span<uint8_t> space = readAhead_.FreeSpace();
  // Changed on a copy, so that ordinary reads keep their own time-outs.
  ReadTimeouts timeouts = readTimeouts_;
  timeouts.untilFirstBytes = true;
  const int count = transport_->Read(space.data(), static_cast<int>(space.size()), timeouts);
  readAhead_.Added(count);
  return count;
}

void CCommSerial::Purge() {
  transport_->Purge();
  readAhead_.Clear();
}

int CCommSerial::ReadBytes(uint8_t* buffer, int count) {
  int read = 0;
  Read(count, buffer, &read);
  return read;
}

void CCommSerial::SetReadTimeout(int32_t waitMs) {
  waitMs = std::max(waitMs, 0);
  // Receive loops set the wait before each read, so an unchanged value returns early.
  if (appliedReadTimeout_ == waitMs) return;
  appliedReadTimeout_ = waitMs;
  if (waitMs == 0) {
    readTimeouts_ = ReadTimeouts{};
  } else {
    readTimeouts_ = ReadTimeouts{false, 50, 2, static_cast<uint32_t>(waitMs)};
  }
}

bool CCommSerial::ApplyBaudRate() {
  return transport_->SetBaudRate(SupportedRateOr9600(BaudRate()));
}

void CCommSerial::Flush(int32_t ms) {
  Purge();
  // Open's 10 ms gives 0 here, raised to 1, so at most two short reads follow the first. With 160
  // ms the wait is 10 and the limit 11 reads, which bounds the flush on a line that never falls
  // quiet.
  const int32_t wait = std::max(ms / 16, 1);
  std::array<uint8_t, kResyncReadSize> discard{};
  SetReadTimeout(wait);
  ReadBytes(discard.data(), kResyncReadSize);
  SetReadTimeout(1);
  for (int32_t reads = 0; reads < wait + 1; ++reads) {
    if (ReadBytes(discard.data(), 10) == 0) break;
  }
  ResetReceiveState();
}

void CCommSerial::Resync(int32_t budgetMs) {
  const int32_t slice = budgetMs / 10;
  const double byteTimeMs = 10000.0 / SupportedRateOr9600(BaudRate());
  double elapsedMs = 0;
  SetReadTimeout(slice);
  std::array<uint8_t, kResyncReadSize> received{};
  do {
    // Each round drops what streamed in earlier, so the bytes judged below arrived after this
    // purge.
    Purge();
    if (Ascii()) {
      Write(reinterpret_cast<const uint8_t*>(kResyncAsciiProbe.data()), static_cast<int>(kResyncAsciiProbe.size()));
    } else {
      Write(kResyncBinaryProbe.data(), static_cast<int>(kResyncBinaryProbe.size()));
    }
    const int count = ReadBytes(received.data(), kResyncReadSize);
    const std::span<const uint8_t> bytes(received.data(), static_cast<size_t>(count));
    const bool done = Ascii()
                          ? AsciiResyncDone({reinterpret_cast<const char*>(bytes.data()), bytes.size()})
                          : BinaryResyncDone(bytes);
    if (done) break;
    // Time is estimated, not measured: with a budget of 1000 ms at 9600 baud, a round that reads
    // 48 bytes counts as 100 + 50 ms, so the seventh is the last. A budget below 10 makes the
    // slice 0, yet the loop still ends, because a round without bytes counts as done and any other
    // adds its byte time.
    elapsedMs += slice + count * byteTimeMs;
  } while (budgetMs > elapsedMs);
}

}  // namespace readerlib
