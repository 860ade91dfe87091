// The connection's protocol settings, trace, timing and status byte.
#include "readerlib/reader.h"

#include "channel/comm_serial.h"
#include "channel/exchange_mode_scope.h"
#include "reader/reader_class.h"

#include <algorithm>
#include <cstring>

using readerlib::CCommSerial;
using readerlib::DefaultReplyTimeout;
using readerlib::ExchangeModeScope;
using readerlib::kNoStatusByte;
using readerlib::SerialChannel;
using readerlib::SetDefaultReplyTimeout;

// Any value other than 1 selects ASCII, so 2 is stored as 0 and the channel holds one of the two
// known protocols.
void ReaderSetProtocol(CCommClass* channel, uint8_t protocol) {
  if (channel == nullptr) return;
  CCommSerial& serial = *SerialChannel(channel);
  const uint8_t chosen = protocol == kProtocolBinary ? kProtocolBinary : kProtocolAscii;
  serial.SetProtocol(chosen);
}

uint8_t ReaderGetProtocol(CCommClass* channel) { return channel != nullptr ? channel->Protocol() : 0; }

void ReaderSetBaudRate(CCommClass* channel, int32_t baudRate) {
  if (channel == nullptr) return;
  // The rate is stored first because ApplyBaudRate takes no argument and works from the channel's
  // stored value.
  channel->SetBaudRate(baudRate);
  SerialChannel(channel)->ApplyBaudRate();
}

int32_t ReaderGetBaudRate(CCommClass* channel) { return channel != nullptr ? channel->BaudRate() : 0; }

// With a null channel the value goes to the library-wide default, so a caller that passes a null
// handle by mistake changes later channels.
void ReaderSetTimeout(CCommClass* channel, int32_t timeoutMs) {
  if (channel != nullptr) {
    channel->SetReplyTimeout(timeoutMs);
  } else {
    SetDefaultReplyTimeout(timeoutMs);
  }
}

int32_t ReaderGetTimeout(CCommClass* channel) {
  return channel != nullptr ? channel->ReplyTimeout() : DefaultReplyTimeout();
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
  // The scope object must live until Flush has returned, because the flush has to run in exchange
  // mode whatever receive mode the caller chose. ReaderResync relies on the same order.
  const ExchangeModeScope exchange(serial);
  serial.Flush(serial.ReplyTimeout());
}

void ReaderResync(CReaderClass* reader) {
  if (reader == nullptr) return;
  CCommSerial& serial = *reader->channel;
  const ExchangeModeScope exchange(serial);
  serial.Resync(serial.ReplyTimeout());
}

void ReaderSetTrace(CReaderClass* reader, uint8_t on) {
  if (reader != nullptr) reader->channel->SetTrace(on != 0);
}

char* ReaderGetTrace(CReaderClass* reader, char* text) {
  if (text == nullptr) return text;
  // Terminated before the reader check, so a null reader yields an empty text, not stale buffer
  // contents.
  text[0] = 0;
  if (reader == nullptr) return text;
  // Taking the trace empties it in the channel. At most 2047 characters are copied, leaving one
  // byte for the terminator; with a trace of 3000 characters the last 953 are lost.
  const std::string trace = reader->channel->TakeTrace();
  const size_t length = std::min(trace.size(), static_cast<size_t>(kReaderTraceSize - 1));
  std::memcpy(text, trace.data(), length);
  text[length] = 0;
  return text;
}

void ReaderArmTiming(CReaderClass* reader) {
  if (reader != nullptr) reader->channel->ArmTiming();
}

float ReaderResponseTime(CReaderClass* reader) {
  return reader != nullptr ? static_cast<float>(reader->channel->ResponseTimeMs()) : 0.0F;
}

// Reading consumes the value: a second call without a new reply in between returns 255.
uint8_t ReaderGetStatusByte(CReaderClass* reader) {
  return reader != nullptr ? reader->channel->TakeStatusByte() : kNoStatusByte;
}

uint8_t ReaderGetFrameKind(CReaderClass* reader) {
  // The protocol is tested before the status byte, so an ASCII channel reports 0 even when its
  // status-byte setting is on.
  if (reader == nullptr || reader->channel->Ascii()) return 0;
  return reader->channel->HasStatusByte() ? 2 : 1;
}
