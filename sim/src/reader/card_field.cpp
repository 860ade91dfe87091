/*
 * Answers card commands from the one card held in the field. HandlerOf turns an operation into a
 * member function; handlers that need the card get it from Reachable, which also counts down to
 * the card's departure, and then translate the card's result into a reply. Handlers index
 * command.data without testing its size, so the data must already fit the operation's grammar when
 * one is called. The antenna flag and the stored login key outlast a change of card.
 */
#include "reader/card_field.h"

#include <algorithm>
#include <array>
#include <utility>

#include "reader/op_grammar.h"

namespace sim {

namespace {

constexpr uint8_t kKeyTypeA = 0xAA;
constexpr uint8_t kKeyTypeB = 0xBB;

struct StatusLetter {
  CardStatus status;
  char letter;
};

// Answers of failed card operations.
constexpr std::array<StatusLetter, 4> kFailureLetters = {{
    {CardStatus::kFailed, 'F'},
    {CardStatus::kLoginFailed, 'X'},
    {CardStatus::kNotValueBlock, 'I'},
    {CardStatus::kNotSupported, 'F'},
}};

Reply NoCard() { return Reply::Error('N'); }

// A status that is not in the table, kOk included, also gives 'F', so callers must test for
// success first.
Reply Failure(CardStatus status) {
  for (const StatusLetter& entry : kFailureLetters) {
    if (entry.status == status) return Reply::Error(entry.letter);
  }
  return Reply::Error('F');
}

// Values travel most significant byte first, so that their hexadecimal
// text reads as the number.
std::vector<uint8_t> ValueBytes(int32_t value) {
  // Shifting the unsigned form keeps the two's complement bits of a negative value: -2 becomes FF
  // FF FF FE.
  const auto bits = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits)};
}

// The inverse of ValueBytes: 00 00 01 2C gives 300. Needs at least four bytes and ignores what
// follows them.
uint32_t ValueOf(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

Reply ValueReply(const CardResult<int32_t>& result) {
  if (result.status != CardStatus::kOk) return Failure(result.status);
  return Reply::HexData(ValueBytes(result.value));
}

struct LoginRequest {
  int sector;
  KeyType type;
  std::optional<MifareKey> key;  // empty: the stored key
};

// Login data: sector, optionally the key type AAh/BBh, then either the
// 6-byte key or a single CR for the key the reader keeps.
std::optional<LoginRequest> ParseLogin(std::span<const uint8_t> data) {
  LoginRequest request{data[0], KeyType::kA, std::nullopt};
  std::span<const uint8_t> rest = data.subspan(1);
  // The size alone tells whether a key type is present: after the sector, 1 byte (CR) or 6 (key)
  // come without one, 2 or 7 with one. The byte's value could not decide this, since a key may
  // itself begin with AAh.
  const bool typed = rest.size() == 2 || rest.size() == 7;
  if (typed) {
    if (rest[0] != kKeyTypeA && rest[0] != kKeyTypeB) return std::nullopt;
    request.type = rest[0] == kKeyTypeA ? KeyType::kA : KeyType::kB;
    rest = rest.subspan(1);
  }
  if (rest.size() == 1 && rest[0] == kCarriageReturn) return request;
  if (rest.size() != 6) return std::nullopt;
  MifareKey key{};
  std::copy(rest.begin(), rest.end(), key.begin());
  request.key = key;
  return request;
}

}  // namespace

CardField::Handler CardField::HandlerOf(Op op) {
  struct Entry {
    Op op;
    Handler handler;
  };
  // The count is written out, so a new operation needs both a row and a higher number; a count
  // that is too high would add empty rows with a null handler.
  static constexpr std::array<Entry, 18> kHandlers = {{
      {Op::kSelect, &CardField::Select},
      {Op::kHighspeedSelect, &CardField::Select},
      {Op::kAntennaOn, &CardField::AntennaOn},
      {Op::kAntennaOff, &CardField::AntennaOff},
      {Op::kLogin, &CardField::Login},
      {Op::kReadBlock, &CardField::ReadBlock},
      {Op::kWriteBlock, &CardField::WriteBlock},
      {Op::kLockBlock, &CardField::LockBlock},
      {Op::kReadValue, &CardField::ReadValue},
      {Op::kWriteValue, &CardField::WriteValue},
      {Op::kIncrementValue, &CardField::IncrementValue},
      {Op::kDecrementValue, &CardField::DecrementValue},
      {Op::kCopyValue, &CardField::CopyValue},
      {Op::kMulti, &CardField::Multi},
      {Op::kTransparent, &CardField::Transparent},
      {Op::kWriteMasterKey, &CardField::WriteMasterKey},
      {Op::kReadData, &CardField::ReadData},
      {Op::kWriteData, &CardField::WriteData},
  }};
  for (const Entry& entry : kHandlers) {
    if (entry.op == op) return entry.handler;
  }
  return nullptr;
}

// Destroys a card that is still inside. A pending departure is cancelled, so LeaveAfter has to be
// called after Insert to apply to the new card; the listener may do so, as it runs last.
void CardField::Insert(std::unique_ptr<Card> card) {
  card_ = std::move(card);
  commandsBeforeLeaving_.reset();
  if (arrival_) arrival_();
}

// Every card command reaches the card through here, so this is where a
// card that is taken away during a cycle leaves.
Card* CardField::Reachable() {
  // The comparison sees the count before the decrement. After LeaveAfter(2) two calls see 2 and 1
  // and still get the card; the third sees 0 and removes it. Calls with the antenna off count as
  // well.
  if (commandsBeforeLeaving_ && (*commandsBeforeLeaving_)-- <= 0) {
    commandsBeforeLeaving_.reset();
    card_.reset();
  }
  // The const overload adds the antenna test; without as_const this call would recurse into
  // itself.
  return std::as_const(*this).Reachable();
}

Reply CardField::ReadData(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  const CardResult<std::vector<uint8_t>> result = card->ReadData(command.data[0]);
  if (result.status != CardStatus::kOk) return Failure(result.status);
  return Reply::HexData(result.value);
}

Reply CardField::WriteData(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  const std::span<const uint8_t> bytes = std::span<const uint8_t>(command.data).subspan(1);
  const CardStatus status = card->WriteData(command.data[0], bytes);
  if (status != CardStatus::kOk) return Failure(status);
  // The answer repeats the bytes received with the command; the card is not read again.
  return Reply::HexData({bytes.begin(), bytes.end()});
}

std::optional<std::vector<uint8_t>> CardField::ReachableUid() const {
  // In a const method this picks the overload that does not count, so asking for the UID brings a
  // departure no nearer.
  if (!Reachable()) return std::nullopt;
  return card_->Uid();
}

// The stored login key and a pending departure are left as they are.
void CardField::Reset() {
  antennaOn_ = true;
  if (card_) card_->Deselect();
}

Reply CardField::Select(const DecodedCommand&) {
  Card* card = Reachable();
  if (!card) return NoCard();
  card->Deselect();
  return Reply::HexData(card->Uid());
}

Reply CardField::AntennaOn(const DecodedCommand& command) {
  antennaOn_ = true;
  return Reply::EchoOf(command.command->text);
}

Reply CardField::AntennaOff(const DecodedCommand& command) {
  antennaOn_ = false;
  // Goes to card_ directly: with the antenna flag already off Reachable would return null and the
  // card would not be deselected, and the call would also count towards a departure.
  if (card_) card_->Deselect();
  return Reply::EchoOf(command.command->text);
}

Reply CardField::Login(const DecodedCommand& command) {
  const auto request = ParseLogin(command.data);
  // Malformed login data is answered before Reachable is called, so it does not count towards a
  // departure.
  if (!request) return Reply::Unknown();
  Card* card = Reachable();
  if (!card) return NoCard();
  const CardStatus status = card->Login(request->sector, request->type, request->key.value_or(storedKey_));
  // Whatever status the card gives for a failed login, the host sees 'X'.
  if (status != CardStatus::kOk) return Failure(CardStatus::kLoginFailed);
  return Reply::Letter('L');
}

Reply CardField::ReadBlock(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  const CardResult<Block> result = card->ReadBlock(command.data[0]);
  if (result.status != CardStatus::kOk) return Failure(result.status);
  return Reply::HexData({result.value.begin(), result.value.end()});
}

Reply CardField::WriteBlock(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  Block data{};
  // Everything after the block number is copied without a test against the size of Block, so the
  // data must not be longer than that; a shorter write would leave zeros at the end.
  std::copy(command.data.begin() + 1, command.data.end(), data.begin());
  const CardStatus status = card->WriteBlock(command.data[0], data);
  if (status != CardStatus::kOk) return Failure(status);
  return Reply::HexData({data.begin(), data.end()});
}

Reply CardField::LockBlock(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  const CardStatus status = card->LockBlock(command.data[0]);
  if (status != CardStatus::kOk) return Failure(status);
  return Reply::HexByte(command.data[0]);
}

Reply CardField::ReadValue(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  return ValueReply(card->ReadValue(command.data[0]));
}

Reply CardField::WriteValue(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  // Bytes 1 to 4 are the value, reinterpreted as signed: FF FF FF FF is written as -1.
  const auto value = static_cast<int32_t>(ValueOf(std::span(command.data).subspan(1)));
  return ValueReply(card->WriteValue(command.data[0], value));
}

Reply CardField::IncrementValue(const DecodedCommand& command) { return ChangeValue(command, true); }

Reply CardField::DecrementValue(const DecodedCommand& command) { return ChangeValue(command, false); }

Reply CardField::ChangeValue(const DecodedCommand& command, bool increment) {
  Card* card = Reachable();
  if (!card) return NoCard();
  // The amount is unsigned on the wire, and 64 bits hold it with either sign: FF FF FF FF becomes
  // 4294967295, or -4294967295 for a decrement.
  const int64_t amount = ValueOf(std::span(command.data).subspan(1));
  return ValueReply(card->AddToValue(command.data[0], increment ? amount : -amount));
}

Reply CardField::CopyValue(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  return ValueReply(card->CopyValue(command.data[0], command.data[1]));
}

// "m" CR lists the serial numbers in the field (one card here); "m" with a
// serial number and CR selects that card.
Reply CardField::Multi(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  std::span<const uint8_t> wanted(command.data);
  // Taking back() needs at least one data byte. A lone CR leaves nothing, which matches whatever
  // card is there.
  if (wanted.back() == kCarriageReturn) wanted = wanted.first(wanted.size() - 1);
  const std::vector<uint8_t> uid = card->Uid();
  // With both end iterators given, std::equal compares the lengths too, so the first bytes of a
  // UID alone do not select the card.
  if (!wanted.empty() && !std::equal(wanted.begin(), wanted.end(), uid.begin(), uid.end())) return NoCard();
  card->Deselect();
  return Reply::HexData(uid);
}

Reply CardField::Transparent(const DecodedCommand& command) {
  Card* card = Reachable();
  if (!card) return NoCard();
  auto answer = card->Transparent(command.data);
  if (!answer) return Reply::Error('F');
  return Reply::HexData(std::move(*answer));
}

Reply CardField::WriteMasterKey(const DecodedCommand& command) {
  // Overwrites the key in place, so the data must be exactly one key long: fewer bytes would leave
  // the old key's tail. No card or antenna is needed.
  std::copy(command.data.begin(), command.data.end(), storedKey_.begin());
  return Reply::Text("OK");
}

}  // namespace sim
