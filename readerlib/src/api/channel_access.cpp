/*
 * Opens channels over a transport the caller supplies, either directly on a device path or through
 * the full port-opening path with its flags and settings. Both take ownership of the transport.
 */
#include "readerlib/internal/channel_access.h"

#include "channel/comm_serial.h"
#include "desfire/engine_state.h"
#include "open/open_channel.h"
#include "platform/posix_serial_port.h"

namespace readerlib {

std::unique_ptr<SerialTransport> NewPlatformSerialPort() { return std::make_unique<PosixSerialPort>(); }

ChannelHandle OpenChannelOver(std::unique_ptr<SerialTransport> transport, const std::string& devicePath,
                              bool statusByte) {
  auto channel = std::make_unique<CCommSerial>(std::move(transport));
  // On failure the unique_ptr destroys the channel here; only an opened one is released into the
  // handle.
  if (!channel->Open(devicePath)) return nullptr;
  channel->SetStatusByte(statusByte);
  return ChannelHandle(channel.release());
}

ChannelHandle OpenPortOver(std::unique_ptr<SerialTransport> transport, const std::string& name, uint8_t flags,
                           const ReaderPortSettings* settings) {
  return ChannelHandle(OpenChannel(std::move(transport), name, flags, settings));
}

void ResetDesfireEngine() { EngineState() = DesfireEngineState{}; }

}  // namespace readerlib
