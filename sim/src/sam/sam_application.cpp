/*
 * Turns one APDU into one response. It is parsed, its class byte checked and its instruction
 * looked up in a table; the first step to fail decides the status, and no handler has run by then.
 * A handler gets the state shared by the whole SAM and the one channel it may change.
 */
#include "sam/sam_application.h"

#include <array>

#include "sam/sam_authentication_commands.h"
#include "sam/sam_crypto_commands.h"
#include "sam/sam_key_commands.h"
#include "sam/sam_status.h"

namespace sim {

namespace {

constexpr uint8_t kSamClass = 0x80;
constexpr uint8_t kChannelBits = 0x03;

using Handler = SamResponse (*)(SamState& sam, SamChannel& channel, const SamApdu& apdu);

struct SamInstruction {
  uint8_t ins;
  Handler handler;
};

// The size is fixed at 16, so a new row needs a larger number too.
constexpr std::array<SamInstruction, 16> kInstructions = {{
    {0xDC, DisableCrypto},
    {0xC1, ChangeKeyEntry},
    {0x64, GetKeyEntry},
    {0xCC, ChangeKucEntry},
    {0x6C, GetKucEntry},
    {0xC4, ChangeKeyPicc},
    {0x60, GetSamVersion},
    {0xA4, AuthenticateHost},
    {0x5A, SelectSamApplication},
    {0xD5, DumpSessionKey},
    {0x71, LoadInitVector},
    {0x0A, AuthenticatePicc},
    {0x5C, VerifyMac},
    {0x7C, GenerateMac},
    {0xDD, DecipherData},
    {0xED, EncipherData},
}};

Handler HandlerOf(uint8_t ins) {
  for (const SamInstruction& instruction : kInstructions) {
    if (instruction.ins == ins) return instruction.handler;
  }
  return nullptr;
}

}  // namespace

SamResponse SamApplication::Process(std::span<const uint8_t> bytes) {
  const auto apdu = SamApdu::Parse(bytes);
  if (!apdu) return SamResponse::Status(kSwWrongLength);
  if ((apdu->cla & ~kChannelBits) != kSamClass) return SamResponse::Status(kSwUnknownClass);
  const Handler handler = HandlerOf(apdu->ins);
  if (!handler) return SamResponse::Status(kSwUnknownInstruction);
  // Class 82h selects channel 2.
  return handler(state_, state_.Channel(apdu->cla & kChannelBits), *apdu);
}

}  // namespace sim
