// Trace text of the traffic.
#include "channel/comm_serial.h"

#include <cstdio>

namespace readerlib {

namespace {

// The trace text holds at most 2047 characters: a marker may take it up to
// 2046, a byte is added only while it is at most 2044 long.
constexpr size_t kTraceMarkerLimit = 2046;
constexpr size_t kTraceByteLimit = 2044;
constexpr size_t kTraceMaxLength = kTraceCapacity - 1;

}  // namespace

bool CCommSerial::AppendTrace(std::string_view marker, std::span<const uint8_t> bytes, bool asText) {
  auto markFull = [this] {
    if (Trace().size() < kTraceMaxLength) Trace() += '&';
    return false;
  };
  if (!marker.empty()) {
    if (Trace().size() + marker.size() > kTraceMarkerLimit) return markFull();
    Trace() += marker;
  }
  for (uint8_t byte : bytes) {
    if (Trace().size() > kTraceByteLimit) return markFull();
    if (asText) {
      Trace() += static_cast<char>(byte);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      Trace() += hex;
    }
  }
  return true;
}

void CCommSerial::TraceWritten(std::span<const uint8_t> frame) {
  if (TraceOn()) AppendTrace(">>", frame, Ascii());
}

void CCommSerial::BeginTraceChunk() {
  traceChunkOpen_ = false;
  traceChunkFull_ = false;
}

void CCommSerial::TraceRead(std::span<const uint8_t> bytes) {
  if (!TraceOn() || traceChunkFull_ || bytes.empty()) return;
  const std::string_view marker = traceChunkOpen_ ? "" : "<<";
  traceChunkOpen_ = true;
  traceChunkFull_ = !AppendTrace(marker, bytes, false);
}

}  // namespace readerlib
