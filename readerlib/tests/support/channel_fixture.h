// A serial channel over a scripted transport, opened and ready.
#pragma once

#include "channel/comm_serial.h"
#include "support/scripted_transport.h"

#include <memory>
#include <string>
#include <vector>

struct ChannelFixture {
  explicit ChannelFixture(uint8_t protocol = 0, uint8_t statusByteFlag = 0) {
    auto transport = std::make_unique<ScriptedTransport>();
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
    // where it is, so the pointer stays good while the channel keeps the transport.
    line = transport.get();
    channel = std::make_unique<readerlib::CCommSerial>(std::move(transport));
    channel->Open("/dev/scripted");
    channel->SetProtocol(protocol);
    channel->SetStatusByte(statusByteFlag != 0);
    // Removes whatever opening and set-up recorded, so writes[0] is the test's own first write.
    // The rates are kept, hence tests look at rates.back().
    line->writes.clear();
    line->readTimeouts.clear();
  }

  // Collects one reply; binary data or ASCII text as bytes.
  std::vector<uint8_t> Receive() {
    std::vector<uint8_t> reply(1025, 0xEE);
    // If ReceiveReply left this at -1, the cast would give a huge size and resize would throw.
    int32_t length = -1;
    channel->ReceiveReply(reply.data(), &length);
    reply.resize(static_cast<size_t>(length));
    return reply;
  }

  std::string ReceiveText() {
    const auto bytes = Receive();
    return std::string(bytes.begin(), bytes.end());
  }

  ScriptedTransport* line;
  std::unique_ptr<readerlib::CCommSerial> channel;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}
