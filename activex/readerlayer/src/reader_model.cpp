/*
 * Turns catalogue command names into frames for one reader and brings its replies back, with a
 * FamilyProfile deciding the differences between families. Send translates the name and data and
 * addresses the current station, and Exchange follows it with a receive. The register helpers sit
 * on Exchange and hide that values travel as hex text in ASCII and as raw bytes in binary.
 * Initialise uses them to learn the station and device id, and ApplyCommSettings uses them to
 * reprogram the reader before a reset.
 */
#include "quillon/readerlayer/reader_model.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "readerlib_bridge.h"

namespace quillon {

namespace {

constexpr int kCommandMultiselect = 20;
constexpr int kIsoFirst = 36;
constexpr int kIsoLast = 49;
constexpr uint8_t kCarriageReturn = '\r';
constexpr uint8_t kProtocolBit = 0x02;
constexpr std::array<int32_t, 7> kBaudCodeRates{9600, 19200, 38400, 57600, 115200, 230400, 460800};

// An empty result (kNone) sends Translate to the control's own wire table. kUnknown is different:
// it maps to a desktop profile of its own.
std::optional<DesktopFamily> DesktopFamilyOf(DesktopTranslation translation) {
  switch (translation) {
    case DesktopTranslation::kBootloader01:
      return DesktopFamily::kBootloader01;
    case DesktopTranslation::kGemel20:
      return DesktopFamily::kGemel20;
    case DesktopTranslation::kKelvo10:
      return DesktopFamily::kKelvo10;
    case DesktopTranslation::kPolyvant10:
      return DesktopFamily::kPolyvant10;
    case DesktopTranslation::kCardis10:
      return DesktopFamily::kCardis10;
    case DesktopTranslation::kUnknown:
      return DesktopFamily::kUnknown;
    case DesktopTranslation::kNone:
      break;
  }
  return std::nullopt;
}

// The code is the rate's position in kBaudCodeRates, so 57600 gives 3. A rate that is not listed,
// or is above the family's highest, gives 0, the code of 9600.
uint8_t BaudCode(int32_t baudRate, const CommRegisterLayout& layout) {
  if (baudRate > layout.highestBaudRate) return 0;
  const auto found = std::find(kBaudCodeRates.begin(), kBaudCodeRates.end(), baudRate);
  return found == kBaudCodeRates.end() ? 0 : static_cast<uint8_t>(found - kBaudCodeRates.begin());
}

std::string HexText(uint8_t byte) {
  // Two hex digits and the terminating zero.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

}  // namespace

ReaderModel::ReaderModel(const FamilyProfile& family, CommChannel& channel, std::string versionText, uint8_t station)
    : station(station), family_(family), channel_(channel), versionText_(std::move(versionText)) {}

// Rewrites name and data in place, and the first source that applies wins: the family's overrides,
// then a desktop profile, then the control's wire table. A name outside the catalogue has number 0
// and passes through unchanged, so wire text can be given directly. An override replaces the name
// and leaves the data alone.
void ReaderModel::Translate(std::string& name, std::vector<uint8_t>& data) const {
  const int number = CatalogueNumber(name);
  if (number == 0) return;
  const auto override = std::find_if(family_.overrides.begin(), family_.overrides.end(),
                                     [number](const WireOverride& entry) { return entry.number == number; });
  if (override != family_.overrides.end()) {
    name.assign(override->text);
    return;
  }
  if (const auto desktop = DesktopFamilyOf(family_.desktop)) {
    TranslateAsDesktopFamily(*desktop, channel_.Ascii(), name, data);
    return;
  }
  const ControlWire& wire = (*family_.wireTable)[static_cast<size_t>(number)];
  // The header goes into the data, while the name becomes the entry's text below. Command 36 on
  // Cardis 0.15, for example, is sent as "t" with rewritten data.
  if (wire.kind == ControlWireKind::kIsoHeader && number >= kIsoFirst && number <= kIsoLast) {
    ApplyCardisIsoHeader(number, channel_.Ascii(), data);
  }
  name.assign(wire.text);
}

int ReaderModel::Send(std::string_view command, std::span<const uint8_t> data) {
  std::string name(command);
  std::vector<uint8_t> bytes(data.begin(), data.end());
  // This must come before Translate, which replaces the catalogue name that the test relies on.
  if (family_.multiselectReturn && CatalogueNumber(name) == kCommandMultiselect) bytes.push_back(kCarriageReturn);
  Translate(name, bytes);
  return channel_.SendFrame(station, {reinterpret_cast<const uint8_t*>(name.data()), name.size()}, bytes);
}

// A firmware that ends its lines with LF CR leaves its replies in the
// channel's gathered bytes; they are taken from there.
std::optional<std::vector<uint8_t>> ReaderModel::ReceiveTimeout(int32_t timeoutMs) {
  auto reply = channel_.Receive(timeoutMs);
  if (!reply && family_.lfCrLines && channel_.Ascii()) reply = channel_.TakeLfCrReply();
  return reply;
}

std::optional<std::vector<uint8_t>> ReaderModel::Exchange(std::string_view command, std::span<const uint8_t> data) {
  Send(command, data);
  return Receive();
}

// For ASCII the bytes become upper-case hex text, so 0x0A and 0x01 turn into "0A01". In binary
// they are copied as they are.
std::vector<uint8_t> ReaderModel::RegisterData(std::span<const uint8_t> bytes) const {
  if (!channel_.Ascii()) return {bytes.begin(), bytes.end()};
  std::string text;
  for (uint8_t byte : bytes) text += HexText(byte);
  return {text.begin(), text.end()};
}

// The result 0 can be a real value, a missing reply or, in binary, a reply that is not exactly one
// byte long. A caller that must tell these apart has to look at the reply itself, as Initialise
// does.
uint8_t ReaderModel::RegisterValue(const std::optional<std::vector<uint8_t>>& reply) const {
  if (!reply || reply->empty()) return 0;
  if (channel_.Ascii()) return HexPairToByte(*reply);
  return reply->size() == 1 ? reply->front() : 0;
}

uint8_t ReaderModel::ReadRegister(uint8_t address) {
  const std::array<uint8_t, 1> request{address};
  return RegisterValue(Exchange("read register", RegisterData(request)));
}

void ReaderModel::WriteRegister(uint8_t address, uint8_t value) {
  const std::array<uint8_t, 2> request{address, value};
  // Exchange also takes the reader's reply off the channel, so the next register read does not
  // receive it.
  Exchange("write register", RegisterData(request));
}

void ReaderModel::Initialise() {
  if (!family_.deviceId) {
    // ReaderIdentify replaces this 0 with the address it was called with.
    station = 0;
    deviceIdText_ = "N/A";
    return;
  }
  const std::array<uint8_t, 1> stationRequest{family_.deviceId->stationRegister};
  const auto stationReply = Exchange("read register", RegisterData(stationRequest));
  // With no reply the station stays as constructed. Otherwise it changes before the loop, so the
  // id registers are already read at the new address.
  if (stationReply && !stationReply->empty()) station = RegisterValue(stationReply);
  deviceIdText_.clear();
  for (uint8_t address = 0; address <= family_.deviceId->lastIdRegister; ++address) {
    const std::array<uint8_t, 1> request{address};
    const auto reply = Exchange("read register", RegisterData(request));
    // A register that does not answer is left out, which makes the id text shorter instead of
    // leaving a gap.
    if (!reply || reply->empty()) continue;
    if (channel_.Ascii()) {
      // An ASCII reply is already hex text and is appended as received. The binary branch formats
      // the byte, so 0x0A adds "0A" there.
      deviceIdText_.append(reply->begin(), reply->end());
    } else {
      deviceIdText_ += HexText(reply->front());
    }
  }
}

// Does nothing for a family without a register layout. The frames here still go to the old
// station, because the caller changes the station member afterwards.
void ReaderModel::ApplyCommSettings(const ReaderCommSettings& settings) {
  if (!family_.commRegisters) return;
  const CommRegisterLayout& layout = *family_.commRegisters;
  WriteRegister(layout.station, settings.station);
  const uint8_t rate = ReadRegister(layout.baudRate);
  // Only the rate bits change. With a mask of 0x07, a register value of 0x2A and 57600 baud: 0x2A
  // without the mask is 0x28, and adding code 3 gives 0x2B.
  WriteRegister(layout.baudRate,
                static_cast<uint8_t>((rate & ~layout.baudCodeMask) | BaudCode(settings.baudRate, layout)));
  const uint8_t protocol = ReadRegister(layout.protocol);
  // Binary sets bit 0x02 and ASCII clears it, with the other bits kept: 0x01 becomes 0x03 for
  // binary and goes back to 0x01 for ASCII.
  WriteRegister(layout.protocol, static_cast<uint8_t>(settings.protocol == 1 ? protocol | kProtocolBit
                                                                             : protocol & ~kProtocolBit));
  // No reply is read here. ReaderChangeCommSettings reopens the port with the new settings and
  // discards what comes in.
  Send("reset", {});
}

}  // namespace quillon
