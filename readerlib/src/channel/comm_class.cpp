/*
 * Keeps the channel state that needs no port: rate lookup, protocol, receive state, trace text and
 * timing. A measurement runs from StartTiming to the first RecordFirstReplyByte after it; later
 * bytes of the reply find nothing pending and leave the result alone.
 */
#include "channel/comm_class.h"

#include <algorithm>

namespace readerlib {
namespace {

// Reply time-out given to channels opened later; library-wide by design.
int32_t defaultReplyTimeoutMs = 300;

const ReaderBaudRate* FindRate(int32_t baudRate) {
  const auto it = std::find_if(kRateTable.begin(), kRateTable.end(),
                               [baudRate](const ReaderBaudRate& entry) { return entry.baudRate == baudRate; });
  return it == kRateTable.end() ? nullptr : &*it;
}

}  // namespace

int32_t SupportedRateOr9600(int32_t baudRate) {
  return FindRate(baudRate) != nullptr ? baudRate : 9600;
}

int32_t StationScanTimeout(int32_t baudRate) {
  const ReaderBaudRate* entry = FindRate(baudRate);
  return entry != nullptr ? entry->stationScanTimeoutMs : kRateTable.front().stationScanTimeoutMs;
}

int32_t DefaultReplyTimeout() { return defaultReplyTimeoutMs; }

void SetDefaultReplyTimeout(int32_t timeoutMs) { defaultReplyTimeoutMs = timeoutMs; }

}  // namespace readerlib

using readerlib::kNoStatusByte;
using readerlib::SupportedRateOr9600;

void CCommClass::SetProtocol(uint8_t protocol) {
  if (protocol != protocol_) ResetReceiveState();
  protocol_ = protocol;
}

void CCommClass::SetBaudRate(int32_t baudRate) { baudRate_ = SupportedRateOr9600(baudRate); }

void CCommClass::SetStatusByte(bool present) {
  statusByte_ = present;
  // The frame receiver holds its own copy of the flag, and both must agree for replies to be split
  // correctly.
  binaryFrame_.SetStatusByte(present);
}

uint8_t CCommClass::TakeStatusByte() {
  const uint8_t status = lastStatusByte_;
  lastStatusByte_ = kNoStatusByte;
  return status;
}

void CCommClass::ResetReceiveState() {
  asciiLine_.Reset();
  binaryFrame_.Reset();
}

std::string CCommClass::TakeTrace() {
  std::string taken = std::move(traceText_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  traceText_.clear();
  return taken;
}

double CCommClass::ResponseTimeMs() const {
  return timingPending_ ? 0.0 : responseTimeMs_ - transmissionTimeMs_;
}

void CCommClass::StartTiming(int payloadLength) {
  if (!timingArmed_) return;
  timingPending_ = true;
  // Ten bits per byte on the line, in milliseconds: 5 payload bytes at 9600 baud count as 6 bytes,
  // or 6.25 ms.
  transmissionTimeMs_ = (payloadLength + 1) * 10000.0 / SupportedRateOr9600(baudRate_);
  stopwatch_.Start();
}

void CCommClass::RecordFirstReplyByte() {
  if (!timingPending_) return;
  responseTimeMs_ = stopwatch_.ElapsedMs();
  timingPending_ = false;
}

// Protocol, rate, reply time-out and armed timing are kept, so they can be set before opening.
void CCommClass::ResetForOpen() {
  ResetReceiveState();
  traceText_.clear();
  traceOn_ = false;
  timingPending_ = false;
  lastStatusByte_ = kNoStatusByte;
}
