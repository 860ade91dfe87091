// The serial channel: one opened serial connection with the state the
// protocol layer needs (protocol, rate, reply time-out, receive state, trace
// and response timing). The state is the channel's own: the rest of the
// library reads it and changes it through the named operations below.
#pragma once

#include "channel/ascii_line_receiver.h"
#include "channel/binary_frame_receiver.h"
#include "channel/stopwatch.h"
#include "readerlib/baud_rates.h"
#include <array>
#include <cstdint>
#include <string>

namespace readerlib {

// The seven supported baud rates in probing order.
constexpr std::array<ReaderBaudRate, kReaderBaudRates.size()> ProbeOrder() {
  std::array<ReaderBaudRate, kReaderBaudRates.size()> order{};
  for (const ReaderBaudRate& rate : kReaderBaudRates) order[static_cast<size_t>(rate.probeRank)] = rate;
  return order;
}
inline constexpr auto kRateTable = ProbeOrder();

// The rate itself when supported, else 9600.
int32_t SupportedRateOr9600(int32_t baudRate);
// Station-scan time-out of a rate (the 9600 value for an unknown rate).
int32_t StationScanTimeout(int32_t baudRate);

// The library-wide default reply time-out for channels opened later.
int32_t DefaultReplyTimeout();
void SetDefaultReplyTimeout(int32_t timeoutMs);

inline constexpr int kTraceCapacity = 2048;
inline constexpr uint8_t kNoStatusByte = 255;

}  // namespace readerlib

// The channel handle of the function interface; the protocol layer derives
// from it inside the library.
class CCommClass {
 public:
  virtual ~CCommClass() = default;

  virtual bool Open(const std::string& portName) = 0;
  virtual int Close() = 0;
  virtual int Write(const uint8_t* bytes, int count) = 0;
  virtual void Read(int maxCount, uint8_t* buffer, int* countRead) = 0;
  virtual void Resync(int32_t budgetMs) = 0;
  virtual void SetReadTimeout(int32_t waitMs) = 0;

  const std::string& PortName() const { return portName_; }
  void SetPortName(std::string name) { portName_ = std::move(name); }

  // Protocol: 0 ASCII, 1 binary. A change drops a half-assembled reply,
  // which the other protocol could never complete.
  uint8_t Protocol() const { return protocol_; }
  bool Ascii() const { return protocol_ == 0; }
  void SetProtocol(uint8_t protocol);
  int32_t BaudRate() const { return baudRate_; }
  // Any rate outside the supported seven is taken as 9600.
  void SetBaudRate(int32_t baudRate);
  int32_t ReplyTimeout() const { return replyTimeoutMs_; }
  void SetReplyTimeout(int32_t timeoutMs) { replyTimeoutMs_ = timeoutMs; }

  // Whether binary replies carry a status byte in front of their data.
  bool HasStatusByte() const { return statusByte_; }
  void SetStatusByte(bool present);
  uint8_t LastStatusByte() const { return lastStatusByte_; }
  // The last status byte (255 = none), which is then forgotten.
  uint8_t TakeStatusByte();

  // Forgets a half-assembled reply in either protocol.
  void ResetReceiveState();

  bool TraceOn() const { return traceOn_; }
  void SetTrace(bool on) { traceOn_ = on; }
  const std::string& TraceText() const { return traceText_; }
  // The collected trace text, which is then emptied.
  std::string TakeTrace();

  // Measures every following frame's response time; there is no disarm.
  void ArmTiming() { timingArmed_ = true; }
  bool TimingPending() const { return timingPending_; }
  double TransmissionTimeMs() const { return transmissionTimeMs_; }
  // Response time minus transmission time of the last measured frame; 0
  // while a measurement is pending.
  double ResponseTimeMs() const;

 protected:
  // Starts a measurement for a frame of this many payload bytes when timing
  // is armed.
  void StartTiming(int payloadLength);
  // Ends a pending measurement at the first byte of a reply.
  void RecordFirstReplyByte();
  void RecordStatusByte(uint8_t status) { lastStatusByte_ = status; }
  std::string& Trace() { return traceText_; }
  // Clears what a newly opened port must not inherit.
  void ResetForOpen();

  readerlib::AsciiLineReceiver& AsciiLine() { return asciiLine_; }
  readerlib::BinaryFrameReceiver& BinaryFrame() { return binaryFrame_; }

 private:
  readerlib::BinaryFrameReceiver binaryFrame_;
  readerlib::AsciiLineReceiver asciiLine_;

  std::string portName_;
  int32_t replyTimeoutMs_ = readerlib::DefaultReplyTimeout();
  int32_t baudRate_ = 9600;
  uint8_t protocol_ = 0;
  bool statusByte_ = false;
  uint8_t lastStatusByte_ = readerlib::kNoStatusByte;

  bool timingPending_ = false;
  bool timingArmed_ = false;
  readerlib::Stopwatch stopwatch_;
  double responseTimeMs_ = 0;
  double transmissionTimeMs_ = 0;

  std::string traceText_;
  bool traceOn_ = false;
};
