// The PC/SC channel: a PC/SC reader opened in direct mode (it works without
// a card), the reader's vendor control codes, the RC632 escape, APDUs to
// the card, and the card state the state window shows. Used by the desktop
// program and by tagwright-cli; built on pcsc-lite.
//
// The channel may be polled (PollCard) from a worker thread while the
// owner's thread transmits; pcsc-lite serialises the calls of one context.
// Open and the closes must not overlap a poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pcsc {

// PC/SC result codes (0 = success).
using Result = long;
inline constexpr Result kSuccess = 0;
inline constexpr Result kUnknownError = 0x80100014;  // SCARD_F_UNKNOWN_ERROR
inline constexpr Result kRemovedCard = 0x80100069;   // SCARD_W_REMOVED_CARD

// Capacity of the control-code text answers (device ID, firmware).
inline constexpr size_t kControlTextCapacity = 1026;
// Capacity of the RC632 probe's answer and of a register read.
inline constexpr size_t kRc632ProbeCapacity = 1026;
inline constexpr size_t kRc632ReadCapacity = 256;

// The readers pcscd offers, or the failure of the PC/SC service.
struct ReaderList {
  Result result = kSuccess;
  std::vector<std::string> names;
};
ReaderList ListReaders();
// pcsc-lite's text for a result code ("Service not available.", ...).
std::string ResultText(Result result);

// Whether a result says that the reader itself is gone (unplugged, or the
// PC/SC service stopped), as opposed to a card or command failure.
bool ReaderWentAway(Result result);

// What the terminal prints for a transmit result: the error text of a
// failure, nothing (nullptr) for success.
const char* TransmitErrorText(Result result);
inline constexpr const char* kNoDataWarning = "PC/SC Warning: No data returned!";

enum class CardState { kNoCard, kPresent, kUnknown };
// "No card found", "Card present", "Unknown State".
const char* CardStateText(CardState state);
// The ATR as the state window shows it: each byte as two upper-case
// hexadecimal digits and a blank ("3B 02 14 50 "), for any first byte.
std::string AtrText(std::span<const uint8_t> atr);

struct CardPoll {
  CardState state = CardState::kUnknown;
  std::vector<uint8_t> atr;  // empty unless a card is present
};

// What opening learns from the reader.
struct PcscIdentity {
  std::string deviceId;             // empty when the reader does not say
  std::string firmware;             // "Unknown" when the reader does not say
  std::optional<int> rc632Antennas; // set when the RC632 probe answered
};

// The APDU text as bytes: two characters at a time from the start, each
// pair read as hexadecimal; an odd last character is read alone
// ("FF92400" gives FF 92 40 00).
std::vector<uint8_t> ApduBytes(std::string_view hex);

class PcscChannel {
 public:
  enum class OpenResult { kOk, kNoService, kReaderRefused };

  PcscChannel() = default;
  // Closes an open reader leaving the card as it is.
  ~PcscChannel();
  PcscChannel(const PcscChannel&) = delete;
  PcscChannel& operator=(const PcscChannel&) = delete;

  // Establishes a context and connects to the reader in direct mode.
  OpenResult Open(const std::string& readerName);
  bool IsOpen() const { return m_context != 0; }
  // Device ID and firmware from the control codes, the exclusive reconnect
  // and the RC632 probe, in the order the program opens a reader.
  PcscIdentity Identify();

  std::string DeviceId();
  std::string Firmware();
  // Exclusive, T=0 or T=1, leaving the card as it is.
  Result ReconnectExclusive();
  // Direct mode, for the reader's own commands. With the slot empty
  // pcsc-lite refuses to reconnect; the reader is then connected anew in
  // direct mode, which works without a card.
  Result ReconnectDirect();
  // The antenna count when the reader answers the RC632 escape.
  std::optional<int> ProbeRc632();
  // One RC632 escape request (command, payload) with at most `capacity`
  // answer bytes.
  Result Rc632Escape(uint8_t command, std::span<const uint8_t> payload, size_t capacity,
                     std::vector<uint8_t>& answer);

  // Sends the APDU given as hexadecimal text to the card. `length` is the
  // reply buffer's capacity on entry and the reply length on return. A
  // card that was removed and put back is reconnected once; a card that is
  // gone gives kRemovedCard, and any other failure to read the card's
  // status kUnknownError.
  Result Transmit(std::string_view apduHex, uint8_t* reply, uint32_t& length);

  // The state window's tick: the card's state and ATR, reconnecting once
  // after a removed card and powering a card that shows no ATR yet.
  CardPoll PollCard();

  // True once a call on the open reader said that the reader is gone; the
  // program then closes it. Cleared by Open.
  bool ReaderGone() const { return m_readerGone; }

  // Disconnects resetting the card and releases the context.
  void Close();
  // Disconnects leaving the card powered (the program ends).
  void CloseAtExit();

 private:
  struct Status {
    Result result = kUnknownError;
    uint32_t state = 0;  // 0 unknown .. 6 specific, see PcscChannel.cpp
    uint32_t protocol = 0;
    std::vector<uint8_t> atr;
  };
  Status QueryStatus();
  Status QueryStatusReconnecting();
  // One APDU between the begin and the end of a transaction; `length` as
  // for Transmit.
  Result TransmitInTransaction(uint32_t protocol, const std::vector<uint8_t>& apdu, uint8_t* reply,
                               uint32_t& length);
  std::optional<std::vector<uint8_t>> Control(uint32_t functionNumber, std::span<const uint8_t> input,
                                              size_t capacity, Result* result = nullptr);
  std::optional<std::string> ControlText(uint32_t functionNumber);
  void Disconnect(unsigned long disposition);
  // Notes a result of a call on the open reader; gives it back.
  Result Noted(Result result);

  std::string m_readerName;
  long m_context = 0;
  // Replaced by ReconnectDirect while a poll may read it.
  std::atomic<long> m_card = 0;
  // Set by a poll on the worker thread as well.
  std::atomic<bool> m_readerGone = false;
};

}  // namespace pcsc
