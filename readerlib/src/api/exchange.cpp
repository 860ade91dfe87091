// Sending commands and collecting their replies.
#include "readerlib/reader.h"

#include "channel/comm_serial.h"
#include "channel/exchange_mode_scope.h"
#include "reader/reader_class.h"

#include <cstring>

namespace readerlib {
namespace {

// Sends and collects one reply in exchange mode. Nothing is awaited when
// nothing could be sent.
void SendAndReceive(CReaderClass& reader, const char* command, const void* data, int32_t length, uint8_t* reply,
                    int32_t* replyLength, const int32_t* timeoutMs) {
  // The scope spans both the send and the wait, and its destructor puts the old mode back only
  // once the reply has been copied out.
  const ExchangeModeScope exchange(*reader.channel);
  if (reader.Send(command, data, length) <= 0) return;
  // The time-out comes as a pointer so that an explicit 0 differs from no time-out given, which
  // leaves the reader's own setting in force.
  if (timeoutMs != nullptr) {
    reader.ReceiveTimeout(reply, replyLength, *timeoutMs);
  } else {
    reader.Receive(reply, replyLength);
  }
}

void Execute(CReaderClass* reader, const char* command, const void* data, int32_t length, uint8_t* reply,
             int32_t* replyLength, const int32_t* timeoutMs) {
  // Without both outputs the command is not even sent, since its reply would have nowhere to go.
  if (reply == nullptr || replyLength == nullptr) return;
  // Cleared before the reader is checked, so a null reader also leaves an empty reply.
  reply[0] = 0;
  *replyLength = 0;
  if (reader != nullptr) SendAndReceive(*reader, command, data, length, reply, replyLength, timeoutMs);
}

// The count of a counted reply is one byte.
constexpr int32_t kMaxCountedReply = 255;

// Counted form: binary data and reply carry their length in the first byte.
// A longer binary reply (a long frame) cannot be counted: it is refused
// rather than handed on with its count taken modulo 256.
uint8_t* Exchange(CReaderClass* reader, const char* command, const uint8_t* data, uint8_t* reply,
                  const int32_t* timeoutMs) {
  if (reply == nullptr) return reply;
  reply[0] = 0;
  if (reader == nullptr) return reply;
  int32_t replyLength = 0;
  // ASCII replies are not counted: the text starts at reply[0] and replyLength is dropped.
  if (reader->Ascii()) {
    SendAndReceive(*reader, command, data, 0, reply, &replyLength, timeoutMs);
    return reply;
  }
  // Data of {3, a, b, c} sends the three bytes after the count; null data sends none.
  const int32_t dataLength = data != nullptr ? data[0] : 0;
  const uint8_t* bytes = data != nullptr ? data + 1 : nullptr;
  // The reply lands one byte in, leaving room for its count. A long frame is copied in full before
  // its length is checked, so the buffer must hold the longest reply plus one byte.
  SendAndReceive(*reader, command, bytes, dataLength, reply + 1, &replyLength, timeoutMs);
  // A reply of 300 bytes would be counted as 44. The null result tells this from an empty reply,
  // as reply[0] is 0 in both cases.
  if (replyLength > kMaxCountedReply) return nullptr;
  reply[0] = static_cast<uint8_t>(replyLength);
  return reply;
}

// Sends nothing and opens no exchange scope, so the channel's receive mode stays as the caller set
// it.
uint8_t* ReadResponse(CReaderClass* reader, uint8_t* reply, int32_t* replyLength, const int32_t* timeoutMs) {
  if (reply == nullptr || replyLength == nullptr) return reply;
  reply[0] = 0;
  *replyLength = 0;
  if (reader == nullptr) return reply;
  if (timeoutMs != nullptr) {
    reader->ReceiveTimeout(reply, replyLength, *timeoutMs);
  } else {
    reader->Receive(reply, replyLength);
  }
  return reply;
}

}  // namespace
}  // namespace readerlib

using readerlib::CommandCode;
using readerlib::Exchange;
using readerlib::Execute;
using readerlib::kCmdNone;
using readerlib::ReadResponse;

void ReaderReset(CReaderClass* reader) {
  if (reader != nullptr) reader->Send("reset", nullptr, 0);
}

int ReaderSendCommand(CReaderClass* reader, const char* command, const void* data, int32_t length) {
  return reader != nullptr ? reader->Send(command, data, length) : 0;
}

void ReaderExecute(CReaderClass* reader, const char* command, const void* data, int32_t length, uint8_t* reply,
                   int32_t* replyLength) {
  Execute(reader, command, data, length, reply, replyLength, nullptr);
}

void ReaderExecuteTimeout(CReaderClass* reader, const char* command, const void* data, int32_t length,
                          uint8_t* reply, int32_t* replyLength, int32_t timeoutMs) {
  Execute(reader, command, data, length, reply, replyLength, &timeoutMs);
}

uint8_t* ReaderExchange(CReaderClass* reader, const char* command, const uint8_t* data, uint8_t* reply) {
  return Exchange(reader, command, data, reply, nullptr);
}

uint8_t* ReaderExchangeTimeout(CReaderClass* reader, const char* command, const uint8_t* data, uint8_t* reply,
                               int32_t timeoutMs) {
  return Exchange(reader, command, data, reply, &timeoutMs);
}

uint8_t* ReaderReadResponse(CReaderClass* reader, uint8_t* reply, int32_t* replyLength) {
  return ReadResponse(reader, reply, replyLength, nullptr);
}

uint8_t* ReaderReadResponseTimeout(CReaderClass* reader, uint8_t* reply, int32_t* replyLength, int32_t timeoutMs) {
  return ReadResponse(reader, reply, replyLength, &timeoutMs);
}

void ReaderSetBroadcast(CReaderClass* reader, uint8_t flag) {
  // Only 1 switches broadcast on; a flag of 2 stores 0.
  if (reader != nullptr) reader->broadcast = flag == 1 ? 1 : 0;
}

bool ReaderSupportsCommand(CReaderClass* reader, const char* command) {
  if (reader == nullptr || command == nullptr || CommandCode(command) == kCmdNone) return false;
  // Translate works on this copy, and a name it leaves empty means that this reader does not
  // support the command.
  std::string name(command);
  std::vector<uint8_t> data;
  reader->Translate(name, data);
  return !name.empty();
}
