/*
 * Answers what a PC/SC driver asks of a reader, from state that text commands change while it
 * runs. The public methods take m_mutex; ReaderApdu, ControlAnswer, Signal and Describe expect the
 * caller to hold it already, since the mutex is not recursive. PowerUp, Transmit and Control
 * report an unplugged reader before they look at anything else. Commands that change state end in
 * Signal, which wakes a thread in WaitForEvent so that it can look at the slot again.
 */
#include "sim_pcsc_reader.h"

#include <reader.h>

#include <chrono>
#include <sstream>

namespace simpcsc {
namespace {

// The reader's vendor control codes: device ID, firmware text, firmware
// number and the RC632 escape.
constexpr uint32_t kControlDeviceId = SCARD_CTL_CODE(2048);
constexpr uint32_t kControlFirmwareText = SCARD_CTL_CODE(2053);
constexpr uint32_t kControlFirmwareNumber = SCARD_CTL_CODE(3001);
constexpr uint32_t kControlRc632Escape = SCARD_CTL_CODE(3105);

const std::vector<uint8_t> kSuccess = {0x90, 0x00};
const std::vector<uint8_t> kWrongParameters = {0x6A, 0x86};

// The terminating zero is part of the answer and counts against the caller's capacity: "TWPC 2.14"
// gives 10 bytes.
std::vector<uint8_t> TextBytes(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Skips leading blanks and keeps inner ones, so a text argument may hold several words. Gives an
// empty string when nothing is left.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

}  // namespace

bool SimPcscReader::CardPresent() const {
  const std::lock_guard lock(m_mutex);
  // m_card stays set while the reader is unplugged, so "plug" brings the same card back without a
  // new insert.
  return m_card.has_value() && !m_unplugged;
}

bool SimPcscReader::Unplugged() const {
  const std::lock_guard lock(m_mutex);
  return m_unplugged;
}

SimPcscReader::Result SimPcscReader::PowerUp(std::vector<uint8_t>& atr) {
  const std::lock_guard lock(m_mutex);
  if (m_unplugged) return Result::kUnplugged;
  if (!m_card) return Result::kNoCard;
  // A fresh card of the same kind drops what the old one remembered: after a reset the storage
  // card has no selected file and answers READ BINARY with 69 86 until the next SELECT.
  m_card = SimPcscCard(m_card->Kind());
  m_powered = true;
  atr = m_card->Atr();
  return Result::kOk;
}

void SimPcscReader::PowerDown() {
  const std::lock_guard lock(m_mutex);
  m_powered = false;
}

std::vector<uint8_t> SimPcscReader::Atr() const {
  const std::lock_guard lock(m_mutex);
  if (!m_card || !m_powered) return {};
  return m_card->Atr();
}

SimPcscReader::Result SimPcscReader::Transmit(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
  const std::lock_guard lock(m_mutex);
  if (m_unplugged) return Result::kUnplugged;
  // Tested before the card, so these two work with an empty slot. Other FF commands, such as FF CA
  // for the UID, go on to the card.
  if (apdu.size() >= 4 && apdu[0] == 0xFF && (apdu[1] == 0x92 || apdu[1] == 0x9A)) return ReaderApdu(apdu, response);
  if (!m_card || !m_powered) return Result::kNoCard;
  response = m_card->Answer(std::vector<uint8_t>(apdu.begin(), apdu.end()));
  return Result::kOk;
}

// FF 92 40 00 / FF 92 00 00 switch the RF field; FF 9A 04 8n selects
// antenna n.
SimPcscReader::Result SimPcscReader::ReaderApdu(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
  // A refused command still returns kOk, because the refusal travels in the status word.
  // SelectAntenna comes last in its condition, so the chip is asked only once the other bytes fit:
  // 81h passes the mask and selects antenna 1.
  response = kWrongParameters;
  if (apdu[1] == 0x92 && apdu[3] == 0x00 && (apdu[2] == 0x40 || apdu[2] == 0x00)) {
    m_chip.SetField(apdu[2] == 0x40);
    response = kSuccess;
  } else if (apdu[1] == 0x9A && apdu[2] == 0x04 && (apdu[3] & 0xF0) == 0x80 && m_chip.SelectAntenna(apdu[3] & 0x0F)) {
    response = kSuccess;
  }
  return Result::kOk;
}

SimPcscReader::Result SimPcscReader::Control(uint32_t code, std::span<const uint8_t> input, size_t capacity,
                                             std::vector<uint8_t>& output) {
  const std::lock_guard lock(m_mutex);
  if (m_unplugged) return Result::kUnplugged;
  std::optional<std::vector<uint8_t>> answer = ControlAnswer(code, input);
  if (!answer) return Result::kRefused;
  // An answer of exactly `capacity` bytes still fits. On this and the earlier failures `output`
  // keeps its old content.
  if (answer->size() > capacity) return Result::kBufferTooSmall;
  output = std::move(*answer);
  return Result::kOk;
}

// nullopt covers both unknown codes and known ones that are switched off, so Control refuses them
// alike.
std::optional<std::vector<uint8_t>> SimPcscReader::ControlAnswer(uint32_t code, std::span<const uint8_t> input) {
  if (code == kControlDeviceId) return m_deviceId;
  if (code == kControlFirmwareText && m_firmwareText) return TextBytes(*m_firmwareText);
  if (code == kControlFirmwareNumber && m_firmwareNumber) {
    const uint32_t n = *m_firmwareNumber;
    // Least significant byte first: the default 214 is sent as D6 00 00 00.
    return std::vector<uint8_t>{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 24)};
  }
  if (code == kControlRc632Escape && m_rc632) return m_chip.Escape(input);
  return std::nullopt;
}

void SimPcscReader::WaitForEvent(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  // Only events counted after this point end the wait. Comparing with the count also keeps a
  // spurious wakeup from ending it early.
  const uint64_t seen = m_eventCount;
  m_event.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                   [&] { return m_stopWaiting || m_eventCount != seen; });
}

void SimPcscReader::StopWaiting() {
  {
    // Setting the flag under the mutex keeps it from slipping in between a waiter's test and its
    // sleep, where the notification would be lost. The flag is not cleared again, so later waits
    // return at once too.
    const std::lock_guard lock(m_mutex);
    m_stopWaiting = true;
  }
  m_event.notify_all();
}

void SimPcscReader::Signal() {
  // The count must change before the notification, since the woken thread compares it with the
  // value it saw.
  ++m_eventCount;
  m_event.notify_all();
}

std::string SimPcscReader::Describe() const {
  std::ostringstream out;
  out << "ok card=" << (m_card ? "yes" : "no") << " powered=" << (m_powered ? "yes" : "no")
      << " field=" << (m_chip.FieldOn() ? "on" : "off") << " antenna=" << m_chip.Antenna();
  return out.str();
}

// Commands: insert KIND, remove, unplug, plug, rc632 on|off,
// firmware text TEXT | number N | none, device-id TEXT, device-id-fill N,
// state. A malformed number throws std::invalid_argument.
std::string SimPcscReader::RunControlCommand(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string word;
  in >> word;
  const std::lock_guard lock(m_mutex);
  if (word == "insert") {
    std::string kind;
    in >> kind;
    const auto cardKind = CardKindByName(kind);
    // Returns before the slot is touched, so a card already inserted stays there.
    if (!cardKind) return "error unknown card kind";
    m_card = SimPcscCard(*cardKind);
    // A new card starts unpowered, and Transmit answers kNoCard until PowerUp.
    m_powered = false;
  } else if (word == "remove") {
    m_card.reset();
    m_powered = false;
  } else if (word == "unplug" || word == "plug") {
    m_unplugged = word == "unplug";
  } else if (word == "rc632") {
    m_rc632 = Rest(in) == "on";
  } else if (word == "firmware") {
    in >> word;
    // Clearing both first means that setting one leaves the other control code refused, and that
    // "none" needs no branch of its own.
    m_firmwareText.reset();
    m_firmwareNumber.reset();
    if (word == "text") m_firmwareText = Rest(in);
    if (word == "number") m_firmwareNumber = static_cast<uint32_t>(std::stoul(Rest(in)));
  } else if (word == "device-id") {
    m_deviceId = TextBytes(Rest(in));
  } else if (word == "device-id-fill") {
    // N bytes of text without the terminating zero: a reader that fills
    // the caller's buffer to the last byte.
    m_deviceId.assign(std::stoul(Rest(in)), 'D');
  } else if (word == "state") {
    return Describe();
  } else {
    return "error unknown command";
  }
  Signal();
  return "ok";
}

}  // namespace simpcsc
