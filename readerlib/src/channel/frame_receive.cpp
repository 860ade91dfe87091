// Collecting one reply in exchange, raw or background mode.
#include "channel/comm_serial.h"

#include "readerlib/binary_frame.h"
#include "readerlib/reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRawReadSize = 255;
// Bytes of the longest reply on the line: a 1024-character text line with
// its CR LF, or the longest binary frame.
constexpr int kLongestReplyBytes = kMaxReplyLineLength + 2;
// Background polls stop after this many bytes so that a flood of line ends
// cannot keep a poll from returning.
constexpr int kBackgroundByteBudget = 2 * kReceiveBufferSize;

bool IsLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

}  // namespace

void CCommSerial::StartReceiveDeadline() {
  const double lineMs = kLongestReplyBytes * 10000.0 / SupportedRateOr9600(baudRate);
  const auto allowance = std::chrono::milliseconds(replyTimeoutMs + 100 + static_cast<int64_t>(2 * lineMs));
  receiveDeadline_ = std::chrono::steady_clock::now() + allowance;
}

bool CCommSerial::ReceiveDeadlinePassed() const {
  return std::chrono::steady_clock::now() >= receiveDeadline_;
}

// A reply half assembled before the switch can never be completed by the
// bytes that follow it: the whole receive state goes, not only the buffer.
void CCommSerial::SetReceiveMode(uint8_t mode) {
  receiveBuffer.fill(0);
  ResetReceiveState();
  receiveMode_ = mode;
}

void CCommSerial::ReceiveReplyTimeout(uint8_t* reply, int32_t* length, int32_t timeoutMs) {
  const int32_t saved = replyTimeoutMs;
  replyTimeoutMs = timeoutMs;
  ReceiveReply(reply, length);
  replyTimeoutMs = saved;
}

void CCommSerial::ReceiveReply(uint8_t* reply, int32_t* length) {
  reply[0] = 0;
  *length = 0;
  BeginTraceChunk();
  const bool ascii = protocol == 0;
  switch (receiveMode_) {
    case kReceiveRaw:
      ReceiveRaw(reply, length, ascii);
      return;
    case kReceiveBackground:
      ascii ? ReceiveAsciiBackground(reply, length) : ReceiveBinaryBackground(reply, length);
      return;
    default:
      ascii ? ReceiveAsciiExchange(reply, length) : ReceiveBinaryExchange(reply, length);
      return;
  }
}

bool CCommSerial::AssembleAsciiByte(uint8_t byte, uint8_t* reply, int32_t* length) {
  if (receiveLength == 0 && IsLineEnd(byte)) return false;
  receiveBuffer[static_cast<size_t>(receiveLength++)] = byte;
  int lineLength = -1;
  if (receiveLength >= 2 && receiveBuffer[static_cast<size_t>(receiveLength - 2)] == '\r' &&
      receiveBuffer[static_cast<size_t>(receiveLength - 1)] == '\n') {
    lineLength = receiveLength - 2;
  } else if (receiveLength >= kMaxReplyLineLength) {
    lineLength = kMaxReplyLineLength;
  }
  if (lineLength < 0) return false;
  std::memcpy(reply, receiveBuffer.data(), static_cast<size_t>(lineLength));
  reply[lineLength] = 0;
  *length = lineLength;
  receiveLength = 0;
  return true;
}

void CCommSerial::ReceiveAsciiExchange(uint8_t* reply, int32_t* length) {
  StartReceiveDeadline();
  SetReadTimeout(replyTimeoutMs);
  while (!ReceiveDeadlinePassed()) {
    uint8_t byte = 0;
    if (ReadBytes(&byte, 1) == 0) return;
    RecordFirstReplyByte();
    TraceRead({&byte, 1});
    if (AssembleAsciiByte(byte, reply, length)) return;
    SetReadTimeout(50);
  }
}

void CCommSerial::ReceiveAsciiBackground(uint8_t* reply, int32_t* length) {
  SetReadTimeout(0);
  for (int budget = kBackgroundByteBudget; budget > 0; --budget) {
    uint8_t byte = 0;
    if (ReadBytes(&byte, 1) == 0) return;
    RecordFirstReplyByte();
    TraceRead({&byte, 1});
    if (AssembleAsciiByte(byte, reply, length)) return;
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

void CCommSerial::ReceiveBinaryExchange(uint8_t* reply, int32_t* length) {
  StartReceiveDeadline();
  binaryState = 0;
  while (!ReceiveDeadlinePassed()) {
    if (binaryState == 0) {
      SetReadTimeout(replyTimeoutMs);
      uint8_t start = 0;
      if (ReadBytes(&start, 1) == 0) return;
      RecordFirstReplyByte();
      TraceRead({&start, 1});
      if (start != kFrameStart && start != kFrameStartLong) return;
      lastStartByte = start;
      binaryState = 1;
    } else if (binaryState == 1) {
      SetReadTimeout(50);
      uint8_t header[2] = {};
      const int count = ReadBytes(header, 2);
      TraceRead({header, static_cast<size_t>(count)});
      if (count != 2 || header[0] != 0x00) {
        binaryState = 0;
        if (count == 0) return;
        continue;
      }
      remainingLength = static_cast<uint32_t>(FramePayloadLength(lastStartByte, header[1]));
      runningCheck = header[0] ^ header[1];
      binaryState = 2;
    } else if (binaryState == 2) {
      if (statusByteFlag != 0) {
        uint8_t status = 0;
        if (ReadBytes(&status, 1) == 0) {
          binaryState = 0;
          return;
        }
        TraceRead({&status, 1});
        runningCheck ^= status;
        --remainingLength;
        lastStatusByte = status;
      }
      const int wanted = static_cast<int>(remainingLength);
      const int count = wanted > 0 ? ReadBytes(reply, wanted) : 0;
      TraceRead({reply, static_cast<size_t>(count)});
      if (count < wanted) {
        binaryState = 0;
        if (count == 0) return;
        continue;
      }
      for (int i = 0; i < count; ++i) runningCheck ^= reply[i];
      binaryState = 3;
    } else {
      uint8_t trailer[2] = {};
      const int count = ReadBytes(trailer, 2);
      TraceRead({trailer, static_cast<size_t>(count)});
      binaryState = 0;
      if (count == 2 && trailer[0] == runningCheck && trailer[1] == kFrameEnd) {
        *length = static_cast<int32_t>(remainingLength);
        return;
      }
      if (count == 0) return;
    }
  }
  binaryState = 0;
}

void CCommSerial::ReceiveBinaryBackground(uint8_t* reply, int32_t* length) {
  SetReadTimeout(0);
  while (StepBinaryBackground(reply, length)) {
  }
}

bool CCommSerial::StepBinaryBackground(uint8_t* reply, int32_t* length) {
  auto restart = [this] {
    binaryState = 0;
    receiveLength = 0;
  };
  auto store = [this](const uint8_t* bytes, int count) {
    if (receiveLength + count > kReceiveBufferSize) receiveLength = 0;
    std::memcpy(receiveBuffer.data() + receiveLength, bytes, static_cast<size_t>(count));
    receiveLength += count;
  };
  uint8_t byte = 0;
  if (binaryState == 4) {
    uint8_t body[kFrameMaxPayload];
    const int count = remainingLength > 0 ? ReadBytes(body, static_cast<int>(remainingLength)) : 0;
    TraceRead({body, static_cast<size_t>(count)});
    store(body, count);
    for (int i = 0; i < count; ++i) runningCheck ^= body[i];
    remainingLength -= static_cast<uint32_t>(count);
    if (remainingLength == 0) binaryState = 5;
    return count > 0 || binaryState == 5;
  }
  if (binaryState == 3 && statusByteFlag == 0) {
    binaryState = 4;
    return true;
  }
  if (ReadBytes(&byte, 1) == 0) return false;
  TraceRead({&byte, 1});
  switch (binaryState) {
    case 0:
      RecordFirstReplyByte();
      if (byte != kFrameStart && byte != kFrameStartLong) return false;
      receiveLength = 0;
      store(&byte, 1);
      lastStartByte = byte;
      binaryState = 1;
      return true;
    case 1:
      if (byte != 0x00) {
        restart();
        return true;
      }
      store(&byte, 1);
      runningCheck = 0;
      binaryState = 2;
      return true;
    case 2:
      store(&byte, 1);
      remainingLength = static_cast<uint32_t>(FramePayloadLength(lastStartByte, byte));
      runningCheck ^= byte;
      binaryState = 3;
      return true;
    case 3:
      store(&byte, 1);
      --remainingLength;
      runningCheck ^= byte;
      binaryState = 4;
      return true;
    case 5:
      if (byte != runningCheck) {
        restart();
        return true;
      }
      store(&byte, 1);
      binaryState = 6;
      return true;
    default: {
      const bool complete = byte == kFrameEnd;
      if (complete) {
        const int dataOffset = statusByteFlag != 0 ? 4 : 3;
        const int dataLength = receiveLength + 1 - 5 - (statusByteFlag != 0 ? 1 : 0);
        if (statusByteFlag != 0) lastStatusByte = receiveBuffer[3];
        std::memcpy(reply, receiveBuffer.data() + dataOffset, static_cast<size_t>(dataLength));
        *length = dataLength;
      }
      restart();
      return !complete;
    }
  }
}
