/*
 * Keeps a table of typed keys and runs the commands that read and change it. Run picks the handler
 * by the command's text. Login works in two steps: the first stores a challenge with a copy of the
 * entry's key and rights, the second checks the answer and turns that copy into a session.
 * Handlers that change the table ask MayChange first, and UpdateKey also deciphers the new key
 * with the session's key. Types count from 1 on the wire, table rows from 0.
 */
#include "reader/key_table.h"

#include <algorithm>
#include <random>

namespace sim {

namespace {

constexpr uint8_t kLogout = 0x00;
constexpr uint8_t kChallengeStep = 0x01;
constexpr uint8_t kAnswerStep = 0x02;
constexpr uint8_t kAddOrUpdate = 0xA0;
constexpr uint8_t kDelete = 0x50;
constexpr uint8_t kMyDs = 1;
constexpr uint16_t kMayChangeTable = 0x0001;
constexpr size_t kBlock = 8;
constexpr size_t kCheckValueSize = 2;

size_t UserDataSize(uint8_t type) { return type == kMyDs ? 6 : 10; }

CipherBlock RandomBlock() {
  static std::random_device device;
  CipherBlock block{};
  for (uint8_t& byte : block) byte = static_cast<uint8_t>(device());
  return block;
}

Reply Done() { return Reply::HexByte(0x00); }
Reply Refused() { return Reply::Error('F'); }

}  // namespace

void KeyTable::Reset() {
  for (auto& type : entries_) type.fill(Entry{});
  for (int type = 0; type < kTypes; ++type) {
    Entry& first = entries_[static_cast<size_t>(type)][0];
    first.present = true;
    // Row 0 is wire type 1, hence the + 1: it gets 6 zero bytes of user data, the other rows 10.
    first.userData.assign(UserDataSize(static_cast<uint8_t>(type + 1)), 0);
    first.myDsType = 0x01;
    first.rights = 0xFFFF;
  }
  // A reset also ends the login that allowed it, so the host has to log in again with a factory
  // key.
  Logout();
}

KeyTable::Entry* KeyTable::Find(uint8_t type, uint8_t index) {
  // Type 0 must be turned away here, as type - 1u would wrap round to a huge row number.
  if (type < 1 || type > kTypes || index >= kEntries) return nullptr;
  Entry& entry = entries_[type - 1u][index];
  return entry.present ? &entry : nullptr;
}

std::optional<DesfireKey> KeyTable::MydsKey(uint8_t index) const {
  if (index >= kEntries) return std::nullopt;
  const Entry& entry = entries_[kMyDs - 1u][index];
  if (!entry.present) return std::nullopt;
  return entry.key;
}

bool KeyTable::MayChange() const { return session_ && (session_->rights & kMayChangeTable) != 0; }

Reply KeyTable::Run(std::string_view command, std::span<const uint8_t> data) {
  struct Handler {
    std::string_view command;
    Reply (KeyTable::*run)(std::span<const uint8_t>);
  };
  static constexpr std::array<Handler, 7> kHandlers = {{
      {"ar", &KeyTable::Login},
      {"it", &KeyTable::Status},
      {"rt", &KeyTable::ResetTable},
      {"uk", &KeyTable::UpdateKey},
      {"uc", &KeyTable::ChangeType},
      {"ia", &KeyTable::ReadRights},
      {"ua", &KeyTable::WriteRights},
  }};
  for (const Handler& handler : kHandlers) {
    if (handler.command == command) return (this->*handler.run)(data);
  }
  return Reply::Unknown();
}

// 01 type index: the reader's challenge RB. 02 RA E(RB): the proof E(RA).
Reply KeyTable::Login(std::span<const uint8_t> data) {
  if (data.size() == 1 && data[0] == kLogout) {
    Logout();
    return Done();
  }
  if (data.size() == 3 && data[0] == kChallengeStep) {
    // The old session ends before the entry is looked up, so even a refused first step leaves the
    // host logged out.
    Logout();
    const Entry* entry = Find(data[1], data[2]);
    if (!entry) return Refused();
    // Key and rights are copied, so later changes to the entry do not affect the session that
    // grows from this.
    challenge_ = Pending{entry->key, RandomBlock(), entry->rights};
    const CipherBlock& challenge = challenge_->challenge;
    return Reply::HexData({challenge.begin(), challenge.end()});
  }
  // 17 bytes: the step, RA in bytes 1 to 8 and E(RB) in bytes 9 to 16.
  if (data.size() == 1 + 2 * kBlock && data[0] == kAnswerStep) {
    if (!challenge_) return Refused();
    const Pending pending = *challenge_;
    // Cleared before the answer is checked, so a challenge can be answered once; after a wrong
    // answer the host must begin again with the first step.
    challenge_.reset();
    const DesCipher cipher = DesCipher::ForKey(pending.key);
    if (cipher.Decrypt(ToBlock(data.subspan(1 + kBlock, kBlock))) != pending.challenge) return Reply::Error('X');
    session_ = Session{pending.key, pending.rights};
    const CipherBlock proof = cipher.Encrypt(ToBlock(data.subspan(1, kBlock)));
    return Reply::HexData({proof.begin(), proof.end()});
  }
  return Reply::Unknown();
}

// Entries present, one bit each, entry 15 first.
Reply KeyTable::Status(std::span<const uint8_t> data) {
  if (data.size() != 1 || data[0] < 1 || data[0] > kTypes) return Reply::Unknown();
  uint16_t present = 0;
  for (int index = 0; index < kEntries; ++index) {
    // Entries 0 and 9 present give 0201h, sent as 02 01.
    if (entries_[data[0] - 1u][static_cast<size_t>(index)].present) present |= static_cast<uint16_t>(1u << index);
  }
  return Reply::HexData({static_cast<uint8_t>(present >> 8), static_cast<uint8_t>(present)});
}

Reply KeyTable::ResetTable(std::span<const uint8_t> data) {
  if (!data.empty()) return Reply::Unknown();
  if (!MayChange()) return Refused();
  Reset();
  return Done();
}

// type, operation, user data, [check value of a my-d S key], [the key
// enciphered under the login key]: answers the entry's index.
Reply KeyTable::UpdateKey(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] < 1 || data[0] > kTypes) return Reply::Unknown();
  const uint8_t type = data[0];
  const uint8_t operation = data[1];
  // The high four bits choose the operation; when a key is stored, the lowest two bits become
  // myDsType. A1h thus adds or updates a key with myDsType 1.
  const bool remove = (operation & 0xF0) == kDelete;
  if (!remove && (operation & 0xF0) != kAddOrUpdate) return Reply::Unknown();
  const bool myDs = type == kMyDs;
  // 2 + 6 + 2 = 10 bytes for my-d S and 2 + 10 = 12 for the others, so 26 bytes of type 1 carry a
  // 16-byte key. A delete must have the full header too, check value included.
  const size_t header = 2 + UserDataSize(type) + (myDs ? kCheckValueSize : 0);
  if (data.size() < header) return Reply::Unknown();
  const size_t keySize = data.size() - header;
  if (remove ? keySize != 0 : keySize != kBlock && keySize != kDesfireKeySize) return Reply::Unknown();
  // From here on session_ is set, which the deciphering below relies on.
  if (!MayChange()) return Refused();
  const auto userData = data.subspan(2, UserDataSize(type));
  auto& table = entries_[type - 1u];
  auto sameUserData = [&](const Entry& entry) {
    return entry.present && std::equal(userData.begin(), userData.end(), entry.userData.begin(), entry.userData.end());
  };
  // User data identify an entry within its type: sending the same data again replaces that key
  // instead of adding a second one.
  auto found = std::find_if(table.begin(), table.end(), sameUserData);
  if (remove) {
    if (found == table.end()) return Refused();
    *found = Entry{};
    return Done();
  }
  // my-d S keys come in codebook mode, the others chained from a zero IV.
  const DesCipher login = DesCipher::ForKey(session_->key);
  const auto cryptogram = data.subspan(header);
  std::vector<uint8_t> plain;
  if (myDs) {
    for (size_t at = 0; at < cryptogram.size(); at += kBlock) {
      const CipherBlock block = login.Decrypt(ToBlock(cryptogram.subspan(at, kBlock)));
      plain.insert(plain.end(), block.begin(), block.end());
    }
  } else {
    plain = login.DecryptCbc(cryptogram);
  }
  // A single DES key is a key with equal halves.
  if (plain.size() == kBlock) plain.insert(plain.end(), plain.begin(), plain.end());
  const DesfireKey key = ToKey(plain);
  if (myDs) {
    // The check value is the first two bytes of a zero block enciphered under the new key, and
    // stands at offset 8, after the user data. A mismatch leaves the table unchanged.
    const CipherBlock check = DesCipher::ForKey(key).Encrypt(CipherBlock{});
    if (!std::equal(check.begin(), check.begin() + kCheckValueSize, data.begin() + 2 + static_cast<long>(userData.size()))) {
      return Refused();
    }
  }
  // An updated entry keeps its rights. A free entry has rights 0, so a newly added key cannot be
  // used to change the table until WriteRights grants it bit 0.
  if (found == table.end()) found = std::find_if(table.begin(), table.end(), [](const Entry& e) { return !e.present; });
  if (found == table.end()) return Refused();
  *found = Entry{true, key, {userData.begin(), userData.end()}, static_cast<uint8_t>(operation & 0x03), found->rights};
  return Reply::HexByte(static_cast<uint8_t>(found - table.begin()));
}

// type, index, new type: the key moves to the first free entry of its new
// type, whose index is the answer.
Reply KeyTable::ChangeType(std::span<const uint8_t> data) {
  if (data.size() != 3 || data[2] < 1 || data[2] > kTypes) return Reply::Unknown();
  if (!MayChange()) return Refused();
  Entry* entry = Find(data[0], data[1]);
  if (!entry) return Refused();
  auto& target = entries_[data[2] - 1u];
  // The old entry is still occupied during this search, so a move within the same type lands in a
  // different entry, and a full target leaves the key where it was.
  const auto free = std::find_if(target.begin(), target.end(), [](const Entry& e) { return !e.present; });
  if (free == target.end()) return Refused();
  Entry moved = *entry;
  *entry = Entry{};
  // From my-d S to another type the 6 bytes gain four zeros; the other way the last four are cut
  // off. Key, myDsType and rights move unchanged.
  moved.userData.resize(UserDataSize(data[2]), 0);
  *free = moved;
  return Reply::HexByte(static_cast<uint8_t>(free - target.begin()));
}

// Reading needs no login; the high byte is sent first.
Reply KeyTable::ReadRights(std::span<const uint8_t> data) {
  if (data.size() != 2) return Reply::Unknown();
  const Entry* entry = Find(data[0], data[1]);
  if (!entry) return Refused();
  return Reply::HexData({static_cast<uint8_t>(entry->rights >> 8), static_cast<uint8_t>(entry->rights)});
}

Reply KeyTable::WriteRights(std::span<const uint8_t> data) {
  if (data.size() != 4) return Reply::Unknown();
  if (!MayChange()) return Refused();
  Entry* entry = Find(data[0], data[1]);
  if (!entry) return Refused();
  // 00 01 gives 0001h, which permits table changes. A running session keeps the rights it copied
  // at login, even if this is its own entry.
  entry->rights = static_cast<uint16_t>(data[2] << 8 | data[3]);
  return Done();
}

}  // namespace sim
