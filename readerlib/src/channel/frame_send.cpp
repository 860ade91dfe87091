// Framing and writing one command.
#include "channel/comm_serial.h"

#include "readerlib/binary_frame.h"

#include <vector>

namespace readerlib {

// Returns -1 when there is nothing to send and 0 when a binary payload exceeds kFrameMaxPayload;
// otherwise the result is that of Write.
int CCommSerial::SendFrame(uint8_t station, const uint8_t* command, int commandLength, const uint8_t* data,
                           int dataLength) {
  if (commandLength <= 0 && dataLength <= 0) return -1;
  // A negative length counts as empty: lengths -1 and 3 give a payload of 3, not 2, and no
  // reversed range reaches insert.
  commandLength = std::max(commandLength, 0);
  dataLength = std::max(dataLength, 0);
  const int payloadLength = commandLength + dataLength;
  if (!Ascii() && payloadLength > kFrameMaxPayload) return 0;

  std::vector<uint8_t> payload;
  payload.reserve(static_cast<size_t>(payloadLength));
  payload.insert(payload.end(), command, command + commandLength);
  payload.insert(payload.end(), data, data + dataLength);
  const std::vector<uint8_t> frame = Ascii() ? std::move(payload) : EncodeBinaryFrame(station, payload);

  StartTiming(payloadLength);
  TraceWritten(frame);
  return Write(frame.data(), static_cast<int>(frame.size()));
}

}  // namespace readerlib
