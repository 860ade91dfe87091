/*
 * Talks to a smart-card reader through pcsc-lite: it lists readers, opens one, sends vendor
 * control commands, exchanges APDUs and polls for a card. Open connects in direct mode, which
 * works without a card, while card access needs the exclusive connection made by
 * ReconnectExclusive. Most calls on the open handle pass their result through Noted, which
 * remembers that the reader has gone. Status queries, transmitting and polling recover from a
 * removed or unpowered card by reconnecting.
 */
#include "core/pcsc/pcsc_channel.h"

#include <winscard.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "control_codes.h"
#include "core/hex/hex_convert.h"
#include "core/pcsc/rc632_escape.h"

namespace pcsc {

static_assert(std::is_same_v<SCARDCONTEXT, long> && std::is_same_v<SCARDHANDLE, long>);
// These constants stand in for the library's codes in switches and comparisons here, so a mismatch
// must stop the build.
static_assert(kRemovedCard == static_cast<Result>(SCARD_W_REMOVED_CARD));
static_assert(kUnknownError == static_cast<Result>(SCARD_F_UNKNOWN_ERROR));

namespace {

// Buffers of a status query.
constexpr DWORD kStatusNameCapacity = 500;
constexpr DWORD kStatusAtrCapacity = 200;
constexpr DWORD kExclusiveProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;

// Card states in the order of the smart-card service's state numbers
// (0 unknown, 1 absent, 2 present, 3 swallowed, 4 powered, 5 negotiable,
// 6 specific). pcsc-lite reports them as bits of a mask, with an event
// counter in the upper half; the highest bit set names the state.
enum StateNumber : uint32_t { kUnknown, kAbsent, kPresent, kSwallowed, kPowered, kNegotiable, kSpecific };
// Must stay ordered from the highest bit to the lowest, because the first match wins: a mask of
// present, powered and negotiable (0x34) gives kNegotiable.
constexpr std::array<std::pair<DWORD, StateNumber>, 7> kStateBits = {{
    {SCARD_SPECIFIC, kSpecific},
    {SCARD_NEGOTIABLE, kNegotiable},
    {SCARD_POWERED, kPowered},
    {SCARD_SWALLOWED, kSwallowed},
    {SCARD_PRESENT, kPresent},
    {SCARD_ABSENT, kAbsent},
    {SCARD_UNKNOWN, kUnknown},
}};

uint32_t StateNumberOf(DWORD mask) {
  for (const auto& [bit, number] : kStateBits) {
    if (mask & 0xFFFF & bit) return number;
  }
  return kUnknown;
}

bool CardMayBeUnpowered(Result result) {
  return result == static_cast<Result>(SCARD_E_NOT_TRANSACTED) || result == static_cast<Result>(SCARD_E_NO_SMARTCARD);
}

const SCARD_IO_REQUEST* ProtocolControlInformation(uint32_t protocol) {
  if (protocol == SCARD_PROTOCOL_T0) return SCARD_PCI_T0;
  if (protocol == SCARD_PROTOCOL_T1) return SCARD_PCI_T1;
  return SCARD_PCI_RAW;
}

// A reader's text answer: zero-terminated 8-bit text within the bytes it
// returned (a text that fills the buffer has no terminator).
std::string TextOf(const std::vector<uint8_t>& bytes) {
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  return std::string(text, ::strnlen(text, bytes.size()));
}

}  // namespace

ReaderList ListReaders() {
  ReaderList list;
  SCARDCONTEXT context = 0;
  list.result = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
  if (list.result != SCARD_S_SUCCESS) return list;
  DWORD length = 0;
  // The first call only asks for the length, the second fetches the names. They arrive as
  // zero-terminated strings in a row, ended by an empty one.
  list.result = SCardListReaders(context, nullptr, nullptr, &length);
  if (list.result == SCARD_S_SUCCESS && length > 0) {
    std::vector<char> names(length, '\0');
    list.result = SCardListReaders(context, nullptr, names.data(), &length);
    for (const char* name = names.data(); list.result == SCARD_S_SUCCESS && *name != '\0';
         name += std::strlen(name) + 1) {
      list.names.emplace_back(name);
    }
  }
  // No reader at all is an empty list, not a failure.
  if (list.result == static_cast<Result>(SCARD_E_NO_READERS_AVAILABLE)) list.result = kSuccess;
  // The names have been copied by now, and the context was needed only for the listing.
  SCardReleaseContext(context);
  return list;
}

std::string ResultText(Result result) { return pcsc_stringify_error(result); }

bool ReaderWentAway(Result result) {
  constexpr std::array kGone = {SCARD_E_READER_UNAVAILABLE, SCARD_E_UNKNOWN_READER, SCARD_E_NO_SERVICE,
                                SCARD_E_SERVICE_STOPPED, SCARD_E_NO_READERS_AVAILABLE};
  return std::any_of(kGone.begin(), kGone.end(), [result](auto gone) { return result == static_cast<Result>(gone); });
}

// Returns null on success, so the result must be tested before it is used as text.
const char* TransmitErrorText(Result result) {
  switch (result) {
    case kSuccess:
      return nullptr;
    case kUnknownError:
      return "PC/SC Error: Unknown command!";
    case kRemovedCard:
      return "PC/SC Error: No card on reader!";
    default:
      return "PC/SC Error: Unable to send command!";
  }
}

const char* CardStateText(CardState state) {
  switch (state) {
    case CardState::kNoCard:
      return "No card found";
    case CardState::kPresent:
      return "Card present";
    case CardState::kUnknown:
      break;
  }
  return "Unknown State";
}

std::string AtrText(std::span<const uint8_t> atr) {
  std::string text;
  // Each byte is followed by a space, the last one too: "3B 8F ".
  for (uint8_t byte : atr) text += ByteToHex(byte) + " ";
  return text;
}

std::vector<uint8_t> ApduBytes(std::string_view hex) {
  std::vector<uint8_t> bytes;
  // An odd last digit becomes a byte of its own, unlike in HexPairsToBytes: "00A4F" gives 00 A4
  // 0F.
  for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(HexToNumber(hex.substr(i, 2))));
  return bytes;
}

PcscChannel::~PcscChannel() { CloseAtExit(); }

PcscChannel::OpenResult PcscChannel::Open(const std::string& readerName) {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
    return OpenResult::kNoService;
  }
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  const Result result = SCardConnect(context, readerName.c_str(), SCARD_SHARE_DIRECT, 0, &card, &protocol);
  // A removed card is no reason to refuse the reader, since the channel is also used without a
  // card.
  if (result != SCARD_S_SUCCESS && result != kRemovedCard) {
    SCardReleaseContext(context);
    return OpenResult::kReaderRefused;
  }
  m_readerName = readerName;
  m_context = context;
  m_card = card;
  m_readerGone = false;
  return OpenResult::kOk;
}

PcscIdentity PcscChannel::Identify() {
  // Braces evaluate from left to right, so both texts are read over the existing connection before
  // the exclusive reconnect. The antenna probe comes after it.
  PcscIdentity identity{DeviceId(), Firmware(), std::nullopt};
  ReconnectExclusive();
  identity.rc632Antennas = ProbeRc632();
  return identity;
}

// Returns the bytes the reader answered, cut to the returned length, or nothing on failure. The
// optional result pointer receives the code in both cases.
std::optional<std::vector<uint8_t>> PcscChannel::Control(uint32_t functionNumber, std::span<const uint8_t> input,
                                                         size_t capacity, Result* result) {
  std::vector<uint8_t> output(capacity, 0);
  DWORD returned = 0;
  const Result code = Noted(SCardControl(m_card, controlcodes::Code(functionNumber), input.data(),
                                          static_cast<DWORD>(input.size()), output.data(),
                                          static_cast<DWORD>(output.size()), &returned));
  if (result) *result = code;
  if (code != SCARD_S_SUCCESS) return std::nullopt;
  output.resize(std::min<size_t>(returned, capacity));
  return output;
}

std::optional<std::string> PcscChannel::ControlText(uint32_t functionNumber) {
  const auto output = Control(functionNumber, {}, kControlTextCapacity);
  if (!output || output->empty()) return std::nullopt;
  return TextOf(*output);
}

std::string PcscChannel::DeviceId() { return ControlText(controlcodes::kDeviceId).value_or(""); }

std::string PcscChannel::Firmware() {
  if (auto text = ControlText(controlcodes::kFirmwareText)) return *text;
  const auto number = Control(controlcodes::kFirmwareNumber, {}, sizeof(uint32_t));
  if (!number || number->empty()) return "Unknown";
  uint32_t raw = 0;
  // The capacity passed above limits the answer to four bytes, so the copy cannot run past raw;
  // bytes a shorter answer leaves out stay zero.
  std::memcpy(&raw, number->data(), number->size());
  const auto n = static_cast<int32_t>(raw);
  char text[32];
  // The last two decimal digits are the minor part: 123 gives "1.23".
  std::snprintf(text, sizeof text, "%d.%d", n / 100, n % 100);
  return text;
}

Result PcscChannel::ReconnectExclusive() {
  DWORD protocol = 0;
  return Noted(SCardReconnect(m_card, SCARD_SHARE_EXCLUSIVE, kExclusiveProtocols, SCARD_LEAVE_CARD, &protocol));
}

Result PcscChannel::ReconnectDirect() {
  DWORD protocol = 0;
  const Result result = Noted(SCardReconnect(m_card, SCARD_SHARE_DIRECT, 0, SCARD_LEAVE_CARD, &protocol));
  if (result != static_cast<Result>(SCARD_E_NO_SMARTCARD)) return result;
  // Without a card the handle cannot be reconnected, so it is given up and a new direct connection
  // is made in the same context. If that fails too, m_card becomes zero instead of keeping the old
  // handle.
  SCardDisconnect(m_card, SCARD_LEAVE_CARD);
  SCARDHANDLE card = 0;
  const Result connected =
      Noted(SCardConnect(m_context, m_readerName.c_str(), SCARD_SHARE_DIRECT, 0, &card, &protocol));
  m_card = connected == SCARD_S_SUCCESS ? card : 0;
  return connected;
}

std::optional<int> PcscChannel::ProbeRc632() {
  std::vector<uint8_t> answer;
  if (Rc632Escape(rc632::kAntennas, {}, kRc632ProbeCapacity, answer) != kSuccess || answer.empty()) {
    return std::nullopt;
  }
  // The byte is read as signed, so 0xFF gives -1.
  return static_cast<int8_t>(answer[0]);
}

Result PcscChannel::Rc632Escape(uint8_t command, std::span<const uint8_t> payload, size_t capacity,
                                std::vector<uint8_t>& answer) {
  Result result = kSuccess;
  auto output = Control(controlcodes::kRc632Escape, rc632::Request(command, payload), capacity, &result);
  // Cleared on failure, so the caller never sees bytes from an earlier answer.
  answer = output ? std::move(*output) : std::vector<uint8_t>{};
  return result;
}

PcscChannel::Status PcscChannel::QueryStatus() {
  Status status;
  char name[kStatusNameCapacity];
  DWORD nameLength = kStatusNameCapacity;
  BYTE atr[kStatusAtrCapacity];
  DWORD atrLength = kStatusAtrCapacity;
  DWORD state = 0;
  DWORD protocol = 0;
  status.result = Noted(SCardStatus(m_card, name, &nameLength, &state, &protocol, atr, &atrLength));
  // State, protocol and ATR are filled in only when the query succeeded.
  if (status.result != SCARD_S_SUCCESS) return status;
  status.state = StateNumberOf(state);
  status.protocol = static_cast<uint32_t>(protocol);
  status.atr.assign(atr, atr + std::min(atrLength, kStatusAtrCapacity));
  return status;
}

// After a removed card the handle is stale: one reconnect, and the status
// again when it worked.
PcscChannel::Status PcscChannel::QueryStatusReconnecting() {
  Status status = QueryStatus();
  if (status.result == kRemovedCard && ReconnectExclusive() == SCARD_S_SUCCESS) status = QueryStatus();
  return status;
}

// On entry length is the capacity of reply, on return the number of bytes received, or zero on
// failure. Any status failure other than a removed card is reported as kUnknownError, which
// TransmitErrorText has a text for.
Result PcscChannel::Transmit(std::string_view apduHex, uint8_t* reply, uint32_t& length) {
  const Status status = QueryStatusReconnecting();
  if (status.result != SCARD_S_SUCCESS) {
    length = 0;
    return status.result == kRemovedCard ? kRemovedCard : kUnknownError;
  }
  const std::vector<uint8_t> apdu = ApduBytes(apduHex);
  const uint32_t capacity = length;
  Result result = TransmitInTransaction(status.protocol, apdu, reply, length);
  // pcscd powers a card down when no program has used it for a moment and
  // reports it as present all the same; a reconnect that leaves the card as
  // it is does not power it again, and the APDU is not transacted. Such a
  // card has no state to keep: it is reset, which powers it, and the APDU
  // goes once more.
  if (CardMayBeUnpowered(result) && status.state >= kPresent) {
    DWORD protocol = 0;
    if (SCardReconnect(m_card, SCARD_SHARE_EXCLUSIVE, kExclusiveProtocols, SCARD_RESET_CARD, &protocol) ==
        SCARD_S_SUCCESS) {
      // The failed attempt has set length to zero, so the capacity must be restored. The retry
      // uses the protocol agreed in the reconnect, which may differ from the one in the status.
      length = capacity;
      result = TransmitInTransaction(protocol, apdu, reply, length);
    }
  }
  return result;
}

Result PcscChannel::TransmitInTransaction(uint32_t protocol, const std::vector<uint8_t>& apdu, uint8_t* reply,
                                          uint32_t& length) {
  // pcsc-lite refuses a receive buffer larger than its largest message.
  DWORD replyLength = std::min<DWORD>(length, MAX_BUFFER_SIZE_EXTENDED);
  // The transaction keeps other programs from using the card during the exchange; ending it leaves
  // the card as it is, so its state lasts until the next APDU.
  SCardBeginTransaction(m_card);
  const Result result = Noted(SCardTransmit(m_card, ProtocolControlInformation(protocol), apdu.data(),
                                             static_cast<DWORD>(apdu.size()), nullptr, reply, &replyLength));
  SCardEndTransaction(m_card, SCARD_LEAVE_CARD);
  length = result == SCARD_S_SUCCESS ? static_cast<uint32_t>(replyLength) : 0;
  return result;
}

// Reports whether a card is present, with its ATR. A removed card that could not be reconnected
// counts as no card, while other status failures give an unknown state.
CardPoll PcscChannel::PollCard() {
  Status status = QueryStatusReconnecting();
  if (status.result != SCARD_S_SUCCESS) {
    return {status.result == kRemovedCard ? CardState::kNoCard : CardState::kUnknown, {}};
  }
  // A swallowed card gets one reconnect, and the state read afterwards decides the answer.
  if (status.state == kSwallowed) {
    ReconnectExclusive();
    status = QueryStatus();
  }
  switch (status.state) {
    case kAbsent:
      return {CardState::kNoCard, {}};
    case kPresent:
    case kSwallowed:
    case kPowered:
    case kNegotiable:
    case kSpecific:
      break;
    default:
      return {CardState::kUnknown, {}};
  }
  // A card that shows no ATR yet is powered through a reconnect and a
  // transaction.
  if (status.atr.empty() && ReconnectExclusive() == SCARD_S_SUCCESS) {
    SCardBeginTransaction(m_card);
    SCardEndTransaction(m_card, SCARD_LEAVE_CARD);
    status = QueryStatus();
  }
  // If the query after powering fails, the card is still reported as present, but with an empty
  // ATR.
  return {CardState::kPresent, status.result == SCARD_S_SUCCESS ? status.atr : std::vector<uint8_t>{}};
}

// The flag is only ever set here, so a later success does not clear it; a successful Open does.
Result PcscChannel::Noted(Result result) {
  if (ReaderWentAway(result)) m_readerGone = true;
  return result;
}

void PcscChannel::Disconnect(unsigned long disposition) {
  if (!IsOpen()) return;
  // The card handle belongs to the context and is therefore given back first.
  SCardDisconnect(m_card, disposition);
  SCardReleaseContext(m_context);
  m_card = 0;
  m_context = 0;
}

// Resets the card, so the next user finds it in its initial state, whereas CloseAtExit, also
// called by the destructor, leaves it untouched.
void PcscChannel::Close() { Disconnect(SCARD_RESET_CARD); }

void PcscChannel::CloseAtExit() { Disconnect(SCARD_LEAVE_CARD); }

}  // namespace pcsc
