/*
 * Carries terminal lines to the session's reader and packs what comes back into an Exchange.
 * Execute sends a line and collects its reply in one call, while Send only hands the line over;
 * TakeUnsolicitedReply picks up replies outside such an exchange. Context supplies the protocol
 * and command lookup that parsing a line needs.
 */
#include "core/run/serial_transmitter.h"

#include <array>

namespace run {
namespace {

// Builds the string from the length, so zero bytes inside a binary reply are kept.
std::string ReplyBytes(const std::array<uint8_t, kReaderReplySize>& reply, int32_t length) {
  if (length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(reply.data()), static_cast<size_t>(length));
}

}  // namespace

LineContext SerialTransmitter::Context(bool hideRemarks) const {
  LineContext context;
  context.parse.binaryProtocol = !session_.Ascii();
  context.parse.hideRemarks = hideRemarks;
  // The lambda keeps the reader it was created with, so a context must not be used after the
  // session has changed or released that reader. The name is copied because a string_view need not
  // end in a zero.
  context.parse.supportsCommand = [reader = session_.Reader()](std::string_view name) {
    return ReaderSupportsCommand(reader, std::string(name).c_str());
  };
  return context;
}

Exchange SerialTransmitter::Execute(const TerminalLine& line, bool timed) {
  CReaderClass* reader = session_.Reader();
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  // Timing has to be armed before the command goes out; the response time is read once the reply
  // is in.
  if (timed) ReaderArmTiming(reader);
  ReaderExecute(reader, line.command.c_str(), line.data.c_str(), static_cast<int32_t>(line.data.size()), reply.data(),
                &length);
  Exchange exchange;
  exchange.reply = ReplyBytes(reply, length);
  if (timed) exchange.responseMs = ReaderResponseTime(reader);
  exchange.statusByte = ReaderGetStatusByte(reader);
  // Bit 0 of the status byte signals an error, but only for frame kinds above 1: there 0x03 is an
  // error and 0x02 is not.
  exchange.statusError = ReaderGetFrameKind(reader) > 1 && (exchange.statusByte & 0x01);
  exchange.portError = ReaderPortError(session_.Channel());
  return exchange;
}

void SerialTransmitter::Send(const TerminalLine& line) {
  ReaderSendCommand(session_.Reader(), line.command.c_str(), line.data.c_str(),
                    static_cast<int32_t>(line.data.size()));
}

std::optional<Exchange> SerialTransmitter::TakeUnsolicitedReply() {
  CReaderClass* reader = session_.Reader();
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  ReaderReadResponse(reader, reply.data(), &length);
  if (length <= 0) return std::nullopt;
  Exchange exchange;
  exchange.reply = ReplyBytes(reply, length);
  exchange.statusByte = ReaderGetStatusByte(reader);
  // Here a missing status byte is no error: the reply simply has none.
  exchange.statusError =
      ReaderGetFrameKind(reader) > 1 && (exchange.statusByte & 0x01) && exchange.statusByte != kNoStatusByte;
  return exchange;
}

std::string SerialTransmitter::TakeTrace() {
  std::array<char, kReaderTraceSize> trace{};
  ReaderGetTrace(session_.Reader(), trace.data());
  // The text ends at the first zero byte and is copied into the returned string before the local
  // array goes away.
  return trace.data();
}

void SerialTransmitter::SetBroadcast(bool broadcast) { ReaderSetBroadcast(session_.Reader(), broadcast ? 1 : 0); }

}  // namespace run

