/*
 * Answers the frames a host sends to a simulated DESFire card. Transparent checks and strips the
 * frame header, Run picks the handler by command code, and the handler works on picc_, which
 * carries the card's state from one command to the next. When an answer announces more frames, its
 * next step is kept in continuation_ until the following frame arrives.
 */
#include "cards/desfire_card.h"

#include <array>

#include "cards/desfire_application_commands.h"
#include "cards/desfire_data_commands.h"
#include "cards/desfire_file_commands.h"
#include "cards/desfire_key_commands.h"

namespace sim {

namespace {

constexpr uint8_t kOptionByte = 0x0F;
constexpr uint8_t kIBlockPcb = 0x02;
constexpr uint8_t kBlockNumberBit = 0x01;
// Count, option, PCB.
constexpr size_t kFrameHeader = 3;
// Counts the command code as well as its parameters.
constexpr size_t kMaxInformation = 60;
constexpr uint8_t kContinue = 0xAF;

using Handler = DesfireAnswer (*)(DesfirePicc& picc, std::span<const uint8_t> parameters);

struct DesfireCommand {
  uint8_t code;
  Handler handler;
};

// AFh has no entry because Run deals with it before looking here.
constexpr std::array<DesfireCommand, 31> kCommands = {{
    {0x0A, Authenticate},
    {0x54, ChangeKeySettings},
    {0x45, GetKeySettings},
    {0xC4, ChangeKey},
    {0x64, GetKeyVersion},
    {0xCA, CreateApplication},
    {0xDA, DeleteApplication},
    {0x6A, GetApplicationIds},
    {0x5A, SelectApplication},
    {0xFC, FormatPicc},
    {0x60, GetVersion},
    {0x6F, GetFileIds},
    {0xF5, GetFileSettings},
    {0x5F, ChangeFileSettings},
    {0xCD, CreateStandardDataFile},
    {0xCB, CreateBackupDataFile},
    {0xCC, CreateValueFile},
    {0xC1, CreateLinearRecordFile},
    {0xC0, CreateCyclicRecordFile},
    {0xDF, DeleteFile},
    {0xBD, ReadData},
    {0x3D, WriteData},
    {0xBB, ReadRecords},
    {0x3B, WriteRecord},
    {0x6C, GetValue},
    {0x0C, Credit},
    {0xDC, Debit},
    {0x1C, LimitedCredit},
    {0xEB, ClearRecordFile},
    {0xC7, CommitTransaction},
    {0xA7, AbortTransaction},
}};

Handler HandlerOf(uint8_t code) {
  for (const DesfireCommand& command : kCommands) {
    if (command.code == code) return command.handler;
  }
  return nullptr;
}

// The count byte covers what follows the option byte, so Get Version arrives as 02 0F 02 60: four
// bytes, count 2. Either block number is accepted, PCB 02h or 03h. Requiring more than the header
// guarantees that Run finds a command code.
bool IsCardFrame(std::span<const uint8_t> data) {
  return data.size() > kFrameHeader && data[0] == data.size() - 2 && data[1] == kOptionByte &&
         (data[2] & ~kBlockNumberBit) == kIBlockPcb;
}

}  // namespace

// Drops the half-finished command together with the card state, so an AFh frame after a new
// selection cannot resume it.
void DesfireCard::Deselect() {
  continuation_ = nullptr;
  picc_.Reset();
}

std::optional<std::vector<uint8_t>> DesfireCard::Transparent(std::span<const uint8_t> data) {
  // A frame that fails this test gets no answer and leaves a command in progress as it was.
  if (!IsCardFrame(data)) return std::nullopt;
  const auto information = data.subspan(kFrameHeader);
  DesfireAnswer answer;
  if (information.size() > kMaxInformation) {
    continuation_ = nullptr;
    answer = DesfireAnswer::Status(DesfireStatus::kLengthError);
  } else {
    answer = Run(information);
  }
  // The count covers PCB and status besides the data, and the PCB is echoed so that the block
  // number matches the request. Seven data bytes with more to come start with 09 02 AF. The count
  // is one byte, so data must not exceed 253 bytes.
  std::vector<uint8_t> reply{static_cast<uint8_t>(answer.data.size() + 2), data[2],
                             static_cast<uint8_t>(answer.status)};
  reply.insert(reply.end(), answer.data.begin(), answer.data.end());
  return reply;
}

// An AFh frame continues the command in progress; any other command ends it.
DesfireAnswer DesfireCard::Run(std::span<const uint8_t> information) {
  const uint8_t code = information[0];
  const auto parameters = information.subspan(1);
  DesfireAnswer::Continuation step = std::move(continuation_);
  // A moved-from std::function has an unspecified value, so the member is cleared explicitly;
  // otherwise a stale step might still look set on the next AFh.
  continuation_ = nullptr;
  DesfireAnswer answer;
  if (code == kContinue) {
    answer = step ? step(parameters) : DesfireAnswer::Status(DesfireStatus::kCommandAborted);
  } else if (const Handler handler = HandlerOf(code)) {
    answer = handler(picc_, parameters);
  } else {
    answer = DesfireAnswer::Status(DesfireStatus::kIllegalCommand);
  }
  // Only an AFh answer stores a new step, so after a final answer or an error another AFh frame
  // gets kCommandAborted.
  if (answer.status == DesfireStatus::kAdditionalFrame) continuation_ = std::move(answer.next);
  return answer;
}

}  // namespace sim
