// The simulated contactless PC/SC reader behind the IFD handler: one slot,
// the vendor control codes, the RC632 escape and the reader's own APDUs,
// and cards that the control socket inserts and removes while pcscd runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rc632_chip.h"
#include "sim_pcsc_card.h"

namespace simpcsc {

class SimPcscReader {
 public:
  enum class Result { kOk, kNoCard, kUnplugged, kRefused, kBufferTooSmall };

  // --- the side pcscd sees ----------------------------------------------
  bool CardPresent() const;
  bool Unplugged() const;
  // Powers the card up (or resets it) and gives its ATR.
  Result PowerUp(std::vector<uint8_t>& atr);
  void PowerDown();
  std::vector<uint8_t> Atr() const;
  // An APDU: the reader's own ones (FF 92, FF 9A) are answered with or
  // without a card; everything else goes to the card.
  Result Transmit(std::span<const uint8_t> apdu, std::vector<uint8_t>& response);
  // A control code with at most `capacity` reply bytes.
  Result Control(uint32_t code, std::span<const uint8_t> input, size_t capacity, std::vector<uint8_t>& output);
  // Waits up to `timeoutMs` for a card or reader event (pcscd's polling
  // thread); returns at once when stopped.
  void WaitForEvent(int timeoutMs);
  void StopWaiting();

  // --- the control socket -----------------------------------------------
  // Runs one text command and gives the reply line ("ok ..." or "error ...").
  std::string RunControlCommand(std::string_view line);

 private:
  Result ReaderApdu(std::span<const uint8_t> apdu, std::vector<uint8_t>& response);
  std::optional<std::vector<uint8_t>> ControlAnswer(uint32_t code, std::span<const uint8_t> input);
  void Signal();
  std::string Describe() const;

  mutable std::mutex m_mutex;
  std::condition_variable m_event;
  uint64_t m_eventCount = 0;
  bool m_stopWaiting = false;

  std::optional<SimPcscCard> m_card;
  bool m_powered = false;
  bool m_unplugged = false;
  bool m_rc632 = true;
  // The device ID answer as the reader sends it (zero-terminated text).
  std::vector<uint8_t> m_deviceId = {'T', 'W', 'S', '-', 'P', 'C', 'S', 'C', '-', '0', '0', '0', '1', 0};
  std::optional<std::string> m_firmwareText = std::string("TWPC 2.14");
  std::optional<uint32_t> m_firmwareNumber = 214;
  Rc632Chip m_chip;
};

}  // namespace simpcsc
