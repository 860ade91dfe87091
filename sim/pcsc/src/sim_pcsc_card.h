// Cards of the simulated PC/SC reader: their answer to reset and how they
// answer APDUs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace simpcsc {

enum class CardKind {
  kT1,         // direct convention, T=1
  kT0,         // direct convention, T=0 only
  kInverse,    // inverse convention (TS 3F), T=0
  kFiles,      // T=1 storage card with a small file system
  kEmpty,      // answers every APDU with no bytes at all
  kOversized,  // answers every APDU with more than a short response can hold
};

// The control socket's name of each kind ("t1", "t0", "inverse", "files",
// "empty", "oversized").
std::optional<CardKind> CardKindByName(std::string_view name);

class SimPcscCard {
 public:
  explicit SimPcscCard(CardKind kind) : m_kind(kind) {}

  CardKind Kind() const { return m_kind; }
  std::vector<uint8_t> Atr() const;
  // The card's response (data and SW1 SW2) to one command APDU.
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& apdu);

 private:
  std::vector<uint8_t> AnswerFileCommand(const std::vector<uint8_t>& apdu);

  CardKind m_kind;
  int m_selectedFile = -1;
};

}  // namespace simpcsc
