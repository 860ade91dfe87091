// Listing ports, opening a port with or without detection of baud rate and
// protocol, closing it.
#include "readerlib/reader.h"
#include "readerlib/port_names.h"

#include "channel/comm_serial.h"
#include "channel/exchange_mode_scope.h"
#include "open/open_channel.h"
#include "platform/port_map.h"
#include "platform/posix_serial_port.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace readerlib {
namespace {

constexpr size_t kMaxPortNameLength = 127;
constexpr int32_t kPortReadProbeWaitMs = 100;
// With kOpenFirstFourRates, detection stops after this many entries of kRateTable, so the order of
// that table matters.
constexpr size_t kFirstFourRates = 4;

// Why the last open failed; library-wide like errno.
int lastOpenError = 0;

ReaderProbeObserver probeObserver = nullptr;
void* probeObserverContext = nullptr;

// The name as the library keeps it: aliases in lower case, device paths as
// they are. Empty when the name is not a port name.
std::string NormalisedPortName(const char* portName) {
  if (portName == nullptr) return {};
  // Looks at no more than 128 characters, so an overlong name is noticed without reading on to its
  // end.
  const size_t length = strnlen(portName, kMaxPortNameLength + 1);
  if (length > kMaxPortNameLength) return {};
  std::string name(portName, length);
  if (!ReaderIsSerialPortName(name)) return {};
  // Device paths are case-sensitive and stay untouched: "COM3" becomes "com3", "/dev/ttyUSB0" is
  // kept.
  if (PortAliasNumber(name)) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  return name;
}

uint8_t ProtocolOrAscii(uint8_t protocol) { return protocol == kProtocolBinary ? kProtocolBinary : kProtocolAscii; }

void DiscardOneReply(CCommSerial& channel) {
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  channel.ReceiveReply(reply.data(), &length);
}

// The zeroed bytes let ProbeAccepted look at two ASCII characters without checking the length,
// since a zero byte is not the character '0'.
struct ProbeReply {
  std::array<uint8_t, kReaderReplySize> bytes{};
  int32_t length = 0;
};

// Sends the probe of the current rate and protocol and collects its reply.
ProbeReply RunProbe(CCommSerial& channel, uint8_t flags) {
  const bool binary = channel.Protocol() == kProtocolBinary;
  // The scan command is used in binary alone; ASCII probes with "pr" whichever detection flag is
  // set. If both flags are set, binary uses "g".
  const bool scanProbe = binary && (flags & kOpenDetectWithScan) != 0;
  const std::string_view probe = scanProbe ? "g" : "pr";
  const int32_t wait = scanProbe ? StationScanTimeout(channel.BaudRate()) : kPortReadProbeWaitMs;

  if (probeObserver != nullptr) probeObserver(probeObserverContext, channel.BaudRate(), channel.Protocol());
  // Leftovers from the previous rate or protocol must be gone before sending, or they could be
  // taken for the answer to this probe.
  channel.Resync(channel.ReplyTimeout());
  channel.ResetReceiveState();
  channel.SendFrame(kBroadcastStation, reinterpret_cast<const uint8_t*>(probe.data()), static_cast<int>(probe.size()),
                    nullptr, 0);
  ProbeReply reply;
  channel.ReceiveReplyTimeout(reply.bytes.data(), &reply.length, wait);
  // A scan reply starting with 0x00 names no station, so one more reply is awaited for the same
  // time into the same buffer.
  if (scanProbe && reply.length > 0 && reply.bytes[0] == 0x00) {
    channel.ReceiveReplyTimeout(reply.bytes.data(), &reply.length, wait);
  }
  // Decided anew by each probe. A binary reply of two bytes is taken as status plus value: for 00
  // 01 the status byte is switched on and 01 moves to the front, where ProbeAccepted looks.
  // Detection ends with the accepted probe, so its setting stays on the channel.
  channel.SetStatusByte(false);
  if (binary && reply.length == 2) {
    channel.SetStatusByte(true);
    reply.bytes[0] = reply.bytes[1];
  }
  return reply;
}

bool ProbeAccepted(const CCommSerial& channel, const ProbeReply& reply, uint8_t flags) {
  // ASCII accepts replies beginning "00" or "01" and does not consult the flags.
  if (channel.Ascii()) {
    return reply.bytes[0] == '0' && (reply.bytes[1] == '0' || reply.bytes[1] == '1');
  }
  // Without this check the zeroed buffer of a silent line would pass as a port-read answer of
  // 0x00.
  if (reply.length == 0) return false;
  const uint8_t first = reply.bytes[0];
  // A first byte of 0x05 passes with the scan flag but not with port read alone; 0x00 is the
  // reverse.
  return ((flags & kOpenDetectWithPortRead) != 0 && first <= 0x01) ||
         ((flags & kOpenDetectWithScan) != 0 && first != 0x00);
}

// On success the channel is left at the rate and protocol that answered. At each rate ASCII is
// tried before binary.
bool DetectRateAndProtocol(CCommSerial& channel, uint8_t flags) {
  DiscardOneReply(channel);
  const size_t rates = (flags & kOpenFirstFourRates) != 0 ? kFirstFourRates : kRateTable.size();
  for (size_t i = 0; i < rates; ++i) {
    channel.SetProtocol(kProtocolAscii);
    channel.SetBaudRate(kRateTable[i].baudRate);
    // A rate that cannot be applied is skipped, and the search goes on with the next.
    if (!channel.ApplyBaudRate()) continue;
    for (uint8_t protocol : {kProtocolAscii, kProtocolBinary}) {
      channel.SetProtocol(protocol);
      if (ProbeAccepted(channel, RunProbe(channel, flags), flags)) return true;
    }
  }
  return false;
}

}  // namespace

CCommSerial* OpenChannel(std::unique_ptr<SerialTransport> transport, const std::string& name, uint8_t flags,
                         const ReaderPortSettings* settings) {
  // Taken before the pointer is moved into the channel, because the transport's error is still
  // needed below. It must not be used once the channel is gone.
  const SerialTransport& port = *transport;
  auto channel = std::make_unique<CCommSerial>(std::move(transport));
  channel->SetPortName(name);

  // Either detection flag makes the manual settings irrelevant. With neither flag and no settings,
  // the channel opens with its own defaults.
  const bool detect = (flags & (kOpenDetectWithScan | kOpenDetectWithPortRead)) != 0;
  if (!detect && settings != nullptr) {
    channel->SetProtocol(ProtocolOrAscii(settings->protocol));
    channel->SetBaudRate(settings->baudRate);
  }
  if (!channel->Open(name)) {
    // A failed open must not report 0, so ENOENT stands in when the transport recorded no error.
    lastOpenError = port.LastError() != 0 ? port.LastError() : ENOENT;
    return nullptr;
  }
  if (!detect) {
    DiscardOneReply(*channel);
    channel->Resync(channel->ReplyTimeout());
    lastOpenError = 0;
    return channel.release();
  }
  if (DetectRateAndProtocol(*channel, flags)) {
    lastOpenError = 0;
    return channel.release();
  }
  // Read before Close so that closing cannot change it. It may be 0: the port worked but no probe
  // was accepted.
  lastOpenError = port.LastError();
  channel->Close();
  return nullptr;
}

}  // namespace readerlib

using readerlib::ListSerialPorts;
using readerlib::NormalisedPortName;
using readerlib::OpenChannel;
using readerlib::PosixSerialPort;
using readerlib::SerialChannel;

int ReaderLastOpenError() { return readerlib::lastOpenError; }

// Observer and context are library-wide and stay set until replaced; null turns the calls off. The
// context must outlive its use by probes.
void ReaderSetProbeObserver(ReaderProbeObserver observer, void* context) {
  readerlib::probeObserver = observer;
  readerlib::probeObserverContext = context;
}

CCommClass* ReaderOpenPort(const char* portName, uint8_t flags, const ReaderPortSettings* settings) {
  const std::string name = NormalisedPortName(portName);
  if (name.empty()) {
    readerlib::lastOpenError = EINVAL;
    return nullptr;
  }
  return OpenChannel(std::make_unique<PosixSerialPort>(), name, flags, settings);
}

void ReaderClosePort(CCommClass* channel) {
  if (channel == nullptr) return;
  channel->Close();
  delete channel;
}

int ReaderPortError(CCommClass* channel) {
  return channel != nullptr ? SerialChannel(channel)->PortError() : 0;
}

// Writes names each ended by a zero, with one more zero after the last. Returns 0 on success, 1
// when the system list is unavailable, and 2 for an unusable or too small buffer; in the latter
// case the names that fitted remain.
int ReaderListPorts(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 2;
  buffer[0] = 0;
  const auto ports = ListSerialPorts();
  if (!ports) return 1;
  int used = 0;
  for (const std::string& port : *ports) {
    const int needed = static_cast<int>(port.size()) + 2;  // the name, its zero and the list's final zero
    // "/dev/ttyS0" has 10 characters and needs 12 bytes but advances used by 11. The spare byte
    // keeps used below size, so the closing zero has a place.
    if (size - used < needed) {
      buffer[used] = 0;
      return 2;
    }
    std::memcpy(buffer + used, port.c_str(), port.size() + 1);
    used += static_cast<int>(port.size()) + 1;
  }
  buffer[used] = 0;
  return 0;
}
