/*
 * Drives one reader through named commands: a name and its data are translated into the family's
 * wire form and handed to the channel, and the reply is fetched by a separate receive call.
 * Register access is built on that pair, and both identification and the change of communication
 * settings are built on register access. Whether the channel is in ASCII or binary mode decides
 * how data and replies are coded along the way.
 */
#include "reader/reader_class.h"

#include "channel/comm_serial.h"
#include "readerlib/internal/channel_access.h"
#include "readerlib/reader.h"
#include "reader/hex_text.h"
#include "readerlib/baud_rates.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace readerlib {
namespace {

constexpr uint8_t kCarriageReturn = '\r';
constexpr uint8_t kProtocolBit = 0x02;

// A rate above the family's limit, or one for which ReaderBaudCode returns a negative value,
// becomes code 0.
uint8_t BaudCode(int32_t baudRate, int32_t highestBaudRate) {
  if (baudRate > highestBaudRate) return 0;
  return static_cast<uint8_t>(std::max(ReaderBaudCode(baudRate), 0));
}

}  // namespace

void TranslateForFamily(const FamilyProfile& family, bool ascii, std::string& name, std::vector<uint8_t>& data) {
  const int number = CommandCode(name);
  if (number == kCmdNone) return;
  const WireCommand& wire = family.wire[static_cast<size_t>(number)];
  switch (wire.kind) {
    case WireKind::kUnsupported:
      // The data stays as it was; Send still passes the emptied name on to SendFrame, with length
      // 0.
      name.clear();
      return;
    case WireKind::kUnchanged:
      return;
    case WireKind::kIsoHeader:
      // The header is applied from the command number, so the data is finished before the name is
      // replaced below.
      ApplyIsoHeader(number, family.isoDialect, ascii, data);
      [[fallthrough]];
    case WireKind::kLiteral:
      name.assign(wire.text);
      return;
  }
}

}  // namespace readerlib

using readerlib::AppendHexByte;
using readerlib::BaudCode;
using readerlib::CommandCode;
using readerlib::CommRegisters;
using readerlib::CommSettings;
using readerlib::CommTakeover;
using readerlib::HexPairToByte;
using readerlib::kCarriageReturn;
using readerlib::kCmdMultiselect;
using readerlib::kDeviceIdMax;
using readerlib::kProtocolBit;
using readerlib::TranslateForFamily;

bool CReaderClass::Ascii() const { return channel->Ascii(); }

void CReaderClass::Receive(uint8_t* reply, int32_t* length) { channel->ReceiveReply(reply, length); }

void CReaderClass::ReceiveTimeout(uint8_t* reply, int32_t* length, int32_t timeoutMs) {
  channel->ReceiveReplyTimeout(reply, length, timeoutMs);
}

void CReaderClass::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateForFamily(profile, Ascii(), name, data);
}

int CReaderClass::Send(const char* command, const void* data, int32_t length) {
  const char* nameText = command != nullptr ? command : "";
  // Looking one character past the limit tells a name of exactly the maximum length from a longer
  // one, without scanning further.
  const size_t nameLength = strnlen(nameText, kReaderMaxCommandLength + 1);
  if (nameLength > kReaderMaxCommandLength) return 0;
  std::string name(nameText, nameLength);

  std::vector<uint8_t> bytes;
  const auto* source = static_cast<const uint8_t*>(data);
  if (Ascii()) {
    // In ASCII mode the data is text up to its terminator and `length` is ignored; null counts as
    // empty text.
    const size_t textLength = source != nullptr ? strnlen(static_cast<const char*>(data), kReaderMaxDataLength + 1) : 0;
    if (textLength > kReaderMaxDataLength) return 0;
    bytes.assign(source, source + textLength);
  } else {
    if (length < 0 || length > kReaderMaxDataLength || (length > 0 && source == nullptr)) return 0;
    bytes.assign(source, source + length);
  }
  // The lookup needs the catalogue name, so this comes before Translate. The carriage return takes
  // one byte, so data already at the limit is refused.
  if (profile.multiselectReturn && CommandCode(name) == kCmdMultiselect) {
    if (bytes.size() >= kReaderMaxDataLength) return 0;
    bytes.push_back(kCarriageReturn);
  }
  Translate(name, bytes);
  return channel->SendFrame(stationId, reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()),
                            bytes.data(), static_cast<int>(bytes.size()));
}

void CReaderClass::RequestRegister(uint8_t address, uint8_t* reply, int32_t* length) {
  if (Ascii()) {
    // The address travels as two digits in ASCII mode: register 10 is requested as "0A".
    std::string text;
    AppendHexByte(text, address);
    Send("read register", text.c_str(), 0);
  } else {
    Send("read register", &address, 1);
  }
  // If the receive stores nothing, the caller then sees empty text in ASCII mode and a length of 0
  // in binary mode.
  reply[0] = 0;
  *length = 0;
  channel->ReceiveReply(reply, length);
}

// A missing reply reads as 0, which the caller cannot tell from a register that holds 0.
uint8_t CReaderClass::ReadRegister(uint8_t address) {
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  RequestRegister(address, reply.data(), &length);
  if (Ascii()) return HexPairToByte(reinterpret_cast<const char*>(reply.data()));
  return length > 0 ? reply[0] : 0;
}

// The reply of a write is collected so that it cannot be taken for the
// reply of the next command.
void CReaderClass::WriteRegister(uint8_t address, uint8_t value) {
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  if (Ascii()) {
    std::string text;
    AppendHexByte(text, address);
    AppendHexByte(text, value);
    Send("write register", text.c_str(), 0);
  } else {
    const uint8_t bytes[] = {address, value};
    Send("write register", bytes, 2);
  }
  channel->ReceiveReply(reply.data(), &length);
}

void CReaderClass::Initialise() {
  if (profile.hasRegisters) {
    InitialiseFromRegisters();
    return;
  }
  stationId = 0;
  deviceIdText = "N/A";
}

void CReaderClass::InitialiseFromRegisters() {
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  RequestRegister(profile.comm.station, reply.data(), &length);
  if (Ascii()) {
    stationId = HexPairToByte(reinterpret_cast<const char*>(reply.data()));
  } else {
    stationId = length == 1 ? reply[0] : 0;
  }

  // The registers are joined in address order: binary replies 0x04 and 0xA1 give "04A1". A
  // register without a reply adds nothing, so the text closes up instead of showing a gap.
  deviceIdText.clear();
  for (uint8_t address = 0; address <= profile.lastDeviceIdRegister; ++address) {
    RequestRegister(address, reply.data(), &length);
    if (Ascii()) {
      deviceIdText += reinterpret_cast<const char*>(reply.data());
    } else if (length > 0) {
      AppendHexByte(deviceIdText, reply[0]);
    }
  }
  if (deviceIdText.size() > kDeviceIdMax) deviceIdText.resize(kDeviceIdMax);
}

void CReaderClass::ApplyCommSettings(const CommSettings& settings) {
  switch (profile.takeover) {
    case CommTakeover::kNone:
      return;
    case CommTakeover::kReset:
      // The settings must be in the registers before the reset, because the restart is what makes
      // the reader take them over.
      WriteCommRegisters(settings);
      Reset();
      return;
    case CommTakeover::kActivation:
      WriteCommRegisters(settings);
      ActivateCommSettings();
      return;
  }
}

void CReaderClass::WriteCommRegisters(const CommSettings& settings) {
  const CommRegisters& registers = profile.comm;
  WriteRegister(registers.station, settings.station);
  const uint8_t code = BaudCode(settings.baudRate, registers.highestBaudRate);
  // The register is read first so that bits outside the mask survive: with a mask of 0x0F, a
  // stored 0xA1 and code 3 give 0xA3.
  const uint8_t baud = ReadRegister(registers.baudRate);
  WriteRegister(registers.baudRate, static_cast<uint8_t>((baud & ~registers.baudCodeMask) | code));
  const uint8_t flags = ReadRegister(registers.protocol);
  WriteRegister(registers.protocol,
                settings.binary != 0 ? (flags | kProtocolBit) : static_cast<uint8_t>(flags & ~kProtocolBit));
}

void CReaderClass::ActivateCommSettings() {
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  Send("ox", nullptr, 0);
  channel->ReceiveReply(reply.data(), &length);
  // The buffer starts zeroed, so only a reply beginning with '?' causes the reset, not silence.
  if (reply[0] == '?') Reset();
}

void CReaderClass::Reset() { Send("reset", nullptr, 0); }
