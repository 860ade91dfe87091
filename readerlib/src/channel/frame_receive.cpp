// Collecting one reply in exchange, raw or background mode: the channel
// reads from its port and feeds the bytes to its line or frame receiver.
#include "channel/comm_serial.h"

#include "readerlib/binary_frame.h"
#include "readerlib/reader.h"

#include <algorithm>
#include <cstring>

namespace readerlib {

namespace {

constexpr int kRawReadSize = 255;
// Bytes of the longest reply on the line: a 1024-character text line with
// its CR LF, or the longest binary frame.
constexpr int kLongestReplyBytes = kMaxReplyLineLength + 2;
// Background polls stop after this many bytes so that a flood of line ends
// cannot keep a poll from returning.
constexpr int kBackgroundByteBudget = 2 * (kMaxReplyLineLength + 3);
constexpr int32_t kNextByteWaitMs = 50;

// In exchange mode the address and length, and the check and end byte, are
// read as pairs: a pair that does not arrive whole drops the frame.
int ExchangeChunk(FrameState state, int wanted) {
  return state == FrameState::kAddress || state == FrameState::kCheck ? 2 : wanted;
}

}  // namespace

void CCommSerial::StartReceiveDeadline() {
  const double lineMs = kLongestReplyBytes * 10000.0 / SupportedRateOr9600(BaudRate());
  const auto allowance = std::chrono::milliseconds(ReplyTimeout() + 100 + static_cast<int64_t>(2 * lineMs));
  receiveDeadline_ = std::chrono::steady_clock::now() + allowance;
}

bool CCommSerial::ReceiveDeadlinePassed() const {
  return std::chrono::steady_clock::now() >= receiveDeadline_;
}

// A reply half assembled before the switch can never be completed by the
// bytes that follow it: the whole receive state goes, not only the buffer.
void CCommSerial::SetReceiveMode(uint8_t mode) {
  ResetReceiveState();
  receiveMode_ = mode;
}

void CCommSerial::ReceiveReplyTimeout(uint8_t* reply, int32_t* length, int32_t timeoutMs) {
  const int32_t saved = ReplyTimeout();
  SetReplyTimeout(timeoutMs);
  ReceiveReply(reply, length);
  SetReplyTimeout(saved);
}

void CCommSerial::ReceiveReply(uint8_t* reply, int32_t* length) {
  reply[0] = 0;
  *length = 0;
  BeginTraceChunk();
  switch (receiveMode_) {
    case kReceiveRaw:
      ReceiveRaw(reply, length, Ascii());
      return;
    case kReceiveBackground:
      Ascii() ? ReceiveAsciiBackground(reply, length) : ReceiveBinaryBackground(reply, length);
      return;
    default:
      Ascii() ? ReceiveAsciiExchange(reply, length) : ReceiveBinaryExchange(reply, length);
      return;
  }
}

bool CCommSerial::TakeAsciiByte(uint8_t byte, uint8_t* reply, int32_t* length) {
  if (!AsciiLine().Push(byte)) return false;
  const std::span<const uint8_t> line = AsciiLine().Line();
  std::copy(line.begin(), line.end(), reply);
  reply[line.size()] = 0;
  *length = static_cast<int32_t>(line.size());
  return true;
}

bool CCommSerial::TakeAsciiLine(uint8_t* reply, int32_t* length) {
  while (!readAhead_.Empty()) {
    const uint8_t byte = readAhead_.TakeByte();
    TraceRead({&byte, 1});
    if (TakeAsciiByte(byte, reply, length)) return true;
  }
  return false;
}

// Waits the reply time-out for the first bytes and about 50 ms for each
// later arrival. Each read takes everything waiting, so a reply costs one
// read per arrival rather than one per byte, and it returns the moment its
// line end is in; bytes behind the line end stay read ahead for the next
// reply.
void CCommSerial::ReceiveAsciiExchange(uint8_t* reply, int32_t* length) {
  StartReceiveDeadline();
  int32_t wait = ReplyTimeout();
  while (!ReceiveDeadlinePassed()) {
    if (readAhead_.Empty()) {
      SetReadTimeout(wait);
      if (ReadAhead() == 0) return;
    }
    RecordFirstReplyByte();
    if (TakeAsciiLine(reply, length)) return;
    wait = kNextByteWaitMs;
  }
}

void CCommSerial::ReceiveAsciiBackground(uint8_t* reply, int32_t* length) {
  SetReadTimeout(0);
  for (int budget = kBackgroundByteBudget; budget > 0;) {
    if (readAhead_.Empty()) {
      const int count = ReadAhead();
      if (count == 0) return;
      budget -= count;
    }
    RecordFirstReplyByte();
    if (TakeAsciiLine(reply, length)) return;
  }
}

void CCommSerial::ReceiveRaw(uint8_t* reply, int32_t* length, bool countInFirstByte) {
  SetReadTimeout(0);
  uint8_t* target = countInFirstByte ? reply + 1 : reply;
  const int count = ReadBytes(target, kRawReadSize);
  if (count == 0) return;
  RecordFirstReplyByte();
  TraceRead({target, static_cast<size_t>(count)});
  if (countInFirstByte) reply[0] = static_cast<uint8_t>(count);
  *length = count;
}

void CCommSerial::DeliverFrame(uint8_t* reply, int32_t* length) {
  const std::span<const uint8_t> data = BinaryFrame().Data();
  std::copy(data.begin(), data.end(), reply);
  *length = static_cast<int32_t>(data.size());
}

// Waits the reply time-out for a start byte and about 50 ms for each later
// part. A part that does not arrive whole drops the frame; what comes next
// must start a new one. Bytes that cannot start a frame (noise, the rest of
// a frame whose start was lost or that was dropped) are skipped until a
// start byte or the deadline.
void CCommSerial::ReceiveBinaryExchange(uint8_t* reply, int32_t* length) {
  BinaryFrameReceiver& frame = BinaryFrame();
  StartReceiveDeadline();
  frame.Reset();
  std::array<uint8_t, kFrameMaxPayload> bytes{};
  while (!ReceiveDeadlinePassed()) {
    const FrameState state = frame.State();
    const int wanted = ExchangeChunk(state, frame.Wanted());
    SetReadTimeout(state == FrameState::kStart ? ReplyTimeout() : kNextByteWaitMs);
    const int count = ReadBytes(bytes.data(), wanted);
    if (count > 0 && state == FrameState::kStart) RecordFirstReplyByte();
    TraceRead({bytes.data(), static_cast<size_t>(count)});
    if (count > 0 && state == FrameState::kStatus) RecordStatusByte(bytes[0]);
    if (FeedCompletesFrame({bytes.data(), static_cast<size_t>(count)})) {
      DeliverFrame(reply, length);
      return;
    }
    if (count < wanted) {
      frame.Reset();
      if (count == 0) return;
    }
  }
  frame.Reset();
}

// Feeds every byte read: a byte the receiver refused or that ended a dropped
// frame leaves the rest to be looked at from the start state.
bool CCommSerial::FeedCompletesFrame(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const FeedResult result = BinaryFrame().Feed(bytes);
    if (result.outcome == FeedOutcome::kComplete) return true;
    bytes = bytes.subspan(result.consumed);
  }
  return false;
}

// Never waits: takes what the current part of the frame wants from what is
// waiting, keeping a partial frame for the next poll. Stray bytes are
// skipped, at most a budget of them per poll.
void CCommSerial::ReceiveBinaryBackground(uint8_t* reply, int32_t* length) {
  BinaryFrameReceiver& frame = BinaryFrame();
  SetReadTimeout(0);
  std::array<uint8_t, kFrameMaxPayload> bytes{};
  for (int budget = kBackgroundByteBudget; budget > 0;) {
    const FrameState state = frame.State();
    const int count = ReadBytes(bytes.data(), frame.Wanted());
    if (count == 0) return;
    budget -= count;
    if (state == FrameState::kStart) RecordFirstReplyByte();
    TraceRead({bytes.data(), static_cast<size_t>(count)});
    if (FeedCompletesFrame({bytes.data(), static_cast<size_t>(count)})) {
      if (const auto status = frame.Status()) RecordStatusByte(*status);
      DeliverFrame(reply, length);
      return;
    }
  }
}

}  // namespace readerlib
