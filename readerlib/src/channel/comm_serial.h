// A channel on a serial port, with the protocol layer: framing and writing a
// command, collecting a reply in exchange, raw or background mode, trace text
// and response timing.
#pragma once

#include "channel/comm_class.h"
#include "channel/read_ahead_buffer.h"
#include "readerlib/internal/serial_transport.h"

#include <chrono>
#include <memory>
#include <optional>
#include <span>

namespace readerlib {

class CCommSerial final : public CCommClass {
 public:
  explicit CCommSerial(std::unique_ptr<SerialTransport> transport);
  ~CCommSerial() override = default;

  bool Open(const std::string& portName) override;
  int Close() override;
  int Write(const uint8_t* bytes, int count) override;
  // Bytes read ahead by an ASCII receive come first.
  void Read(int maxCount, uint8_t* buffer, int* countRead) override;
  void Resync(int32_t budgetMs) override;
  void SetReadTimeout(int32_t waitMs) override;

  // Discards pending input (also what was read ahead) and resets the receive state.
  void Flush(int32_t ms);
  // Applies the channel's rate to the open port. False when the port refuses it.
  bool ApplyBaudRate();
  // errno of the last failure of the port (0 while it works).
  int PortError() const { return transport_->LastError(); }

  // Frames and writes one command; -1 when both lengths are 0, 0 when the
  // binary payload is too long, else the bytes written.
  int SendFrame(uint8_t station, const uint8_t* command, int commandLength, const uint8_t* data, int dataLength);
  // Collects one reply per the protocol and receive mode. ASCII: reply is
  // zero-terminated text; binary: reply holds the data bytes. The reply
  // buffer holds at least 1025 bytes.
  void ReceiveReply(uint8_t* reply, int32_t* length);
  void ReceiveReplyTimeout(uint8_t* reply, int32_t* length, int32_t timeoutMs);
  // Forgets a half-assembled reply and stores the mode.
  void SetReceiveMode(uint8_t mode);
  uint8_t ReceiveMode() const { return receiveMode_; }

  // Appends a written frame, or bytes read during the current receive call,
  // to the trace text while tracing is on.
  void TraceWritten(std::span<const uint8_t> frame);
  void TraceRead(std::span<const uint8_t> bytes);

 private:
  int ReadBytes(uint8_t* buffer, int count);
  // Reads what is waiting on the port (after the current read time-out for
  // the first byte) into the read-ahead buffer; the number of bytes read.
  int ReadAhead();
  // Discards pending input on the port and the bytes read ahead.
  void Purge();

  void ReceiveAsciiExchange(uint8_t* reply, int32_t* length);
  void ReceiveAsciiBackground(uint8_t* reply, int32_t* length);
  // Feeds a byte to the line receiver; true when a whole line (or 1024
  // characters) is complete and copied to the reply.
  bool TakeAsciiByte(uint8_t byte, uint8_t* reply, int32_t* length);
  // Feeds the bytes read ahead to the line receiver until a line is complete
  // and copied to the reply (true); the bytes after its line end stay.
  bool TakeAsciiLine(uint8_t* reply, int32_t* length);
  void ReceiveRaw(uint8_t* reply, int32_t* length, bool countInFirstByte);
  void ReceiveBinaryExchange(uint8_t* reply, int32_t* length);
  void ReceiveBinaryBackground(uint8_t* reply, int32_t* length);
  // Feeds bytes to the frame receiver, going on after a refused byte or a
  // dropped frame; true when a frame completed.
  bool FeedCompletesFrame(std::span<const uint8_t> bytes);
  // Copies the data of the frame just completed to the reply.
  void DeliverFrame(uint8_t* reply, int32_t* length);
  // Starts the trace chunk of one receive call: its bytes share one "<<".
  void BeginTraceChunk();
  // Appends a marker (when not empty) and the bytes; false once the text is
  // full, which drops the rest of the frame or chunk.
  bool AppendTrace(std::string_view marker, std::span<const uint8_t> bytes, bool asText);
  // Bounds one exchange-mode receive call, so a line that never stops
  // sending cannot hold the caller past the reply time-out and the time the
  // longest reply takes on the line.
  void StartReceiveDeadline();
  bool ReceiveDeadlinePassed() const;

  std::unique_ptr<SerialTransport> transport_;
  ReadAheadBuffer readAhead_;
  std::optional<int32_t> appliedReadTimeout_;
  ReadTimeouts readTimeouts_;
  uint8_t receiveMode_ = 0;
  bool traceChunkOpen_ = false;
  bool traceChunkFull_ = false;
  std::chrono::steady_clock::time_point receiveDeadline_;
};

}  // namespace readerlib
