// Trace text of the traffic and response-time measurement.
#include "channel/comm_serial.h"

#include <cstdio>

namespace {

// The trace text holds at most 2047 characters: a marker may take it up to
// 2046, a byte is added only while it is at most 2044 long.
constexpr size_t kTraceMarkerLimit = 2046;
constexpr size_t kTraceByteLimit = 2044;
constexpr size_t kTraceMaxLength = kTraceCapacity - 1;

}  // namespace

bool CCommSerial::AppendTrace(std::string_view marker, std::span<const uint8_t> bytes, bool asText) {
  auto markFull = [this] {
    if (traceText.size() < kTraceMaxLength) traceText += '&';
    return false;
  };
  if (!marker.empty()) {
    if (traceText.size() + marker.size() > kTraceMarkerLimit) return markFull();
    traceText += marker;
  }
  for (uint8_t byte : bytes) {
    if (traceText.size() > kTraceByteLimit) return markFull();
    if (asText) {
      traceText += static_cast<char>(byte);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      traceText += hex;
    }
  }
  return true;
}

void CCommSerial::TraceWritten(std::span<const uint8_t> frame) {
  if (traceOn != 0) AppendTrace(">>", frame, protocol == 0);
}

void CCommSerial::BeginTraceChunk() {
  traceChunkOpen_ = false;
  traceChunkFull_ = false;
}

void CCommSerial::TraceRead(std::span<const uint8_t> bytes) {
  if (traceOn == 0 || traceChunkFull_ || bytes.empty()) return;
  const std::string_view marker = traceChunkOpen_ ? "" : "<<";
  traceChunkOpen_ = true;
  traceChunkFull_ = !AppendTrace(marker, bytes, false);
}

void CCommSerial::StartTiming(int payloadLength) {
  timingPending = 1;
  transmissionTimeMs = (payloadLength + 1) * 10000.0 / SupportedRateOr9600(baudRate);
  stopwatch.Start();
}

void CCommSerial::RecordFirstReplyByte() {
  if (timingPending == 0) return;
  responseTimeMs = stopwatch.ElapsedMs();
  timingPending = 0;
}
