// The connection's protocol settings, trace, timing and status byte.
#include "readerlib/reader.h"

#include "channel/comm_serial.h"
#include "channel/exchange_mode_scope.h"
#include "reader/reader_class.h"

#include <algorithm>
#include <cstring>

void ReaderSetProtocol(CCommClass* channel, uint8_t protocol) {
  if (channel == nullptr) return;
  CCommSerial& serial = *SerialChannel(channel);
  const uint8_t chosen = protocol == kProtocolBinary ? kProtocolBinary : kProtocolAscii;
  // A reply half assembled in the other protocol can never complete.
  if (chosen != serial.protocol) serial.SetReceiveMode(serial.ReceiveMode());
  serial.protocol = chosen;
}

uint8_t ReaderGetProtocol(CCommClass* channel) { return channel != nullptr ? channel->protocol : 0; }

void ReaderSetBaudRate(CCommClass* channel, int32_t baudRate) {
  if (channel == nullptr) return;
  channel->baudRate = SupportedRateOr9600(baudRate);
  SerialChannel(channel)->ApplyBaudRate();
}

int32_t ReaderGetBaudRate(CCommClass* channel) { return channel != nullptr ? channel->baudRate : 0; }

void ReaderSetTimeout(CCommClass* channel, int32_t timeoutMs) {
  if (channel != nullptr) {
    channel->replyTimeoutMs = timeoutMs;
  } else {
    SetDefaultReplyTimeout(timeoutMs);
  }
}

int32_t ReaderGetTimeout(CCommClass* channel) {
  return channel != nullptr ? channel->replyTimeoutMs : DefaultReplyTimeout();
}

void ReaderSetReceiveMode(CCommClass* channel, uint8_t mode) {
  if (channel != nullptr) SerialChannel(channel)->SetReceiveMode(mode);
}

uint8_t ReaderGetReceiveMode(CCommClass* channel) {
  return channel != nullptr ? SerialChannel(channel)->ReceiveMode() : 0;
}

void ReaderPurge(CCommClass* channel) {
  if (channel == nullptr) return;
  CCommSerial& serial = *SerialChannel(channel);
  const ExchangeModeScope exchange(serial);
  serial.Flush(serial.replyTimeoutMs);
}

void ReaderResync(CReaderClass* reader) {
  if (reader == nullptr) return;
  CCommSerial& serial = *reader->channel;
  const ExchangeModeScope exchange(serial);
  serial.Resync(serial.replyTimeoutMs);
}

void ReaderSetTrace(CReaderClass* reader, uint8_t on) {
  if (reader != nullptr) reader->channel->traceOn = on != 0 ? 1 : 0;
}

char* ReaderGetTrace(CReaderClass* reader, char* text) {
  if (text == nullptr) return text;
  text[0] = 0;
  if (reader == nullptr) return text;
  std::string& trace = reader->channel->traceText;
  const size_t length = std::min(trace.size(), static_cast<size_t>(kReaderTraceSize - 1));
  std::memcpy(text, trace.data(), length);
  text[length] = 0;
  trace.clear();
  return text;
}

void ReaderArmTiming(CReaderClass* reader) {
  if (reader != nullptr) reader->channel->timingArmed = 1;
}

float ReaderResponseTime(CReaderClass* reader) {
  if (reader == nullptr || reader->channel->timingPending != 0) return 0.0F;
  return static_cast<float>(reader->channel->responseTimeMs - reader->channel->transmissionTimeMs);
}

uint8_t ReaderGetStatusByte(CReaderClass* reader) {
  if (reader == nullptr) return kNoStatusByte;
  const uint8_t status = reader->channel->lastStatusByte;
  reader->channel->lastStatusByte = kNoStatusByte;
  return status;
}

uint8_t ReaderGetFrameKind(CReaderClass* reader) {
  if (reader == nullptr || reader->channel->protocol == kProtocolAscii) return 0;
  return reader->channel->statusByteFlag != 0 ? 2 : 1;
}
