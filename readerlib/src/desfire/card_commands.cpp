#include "desfire/card_commands.h"

#include <memory>

#include "desfire/access_rights.h"
#include "desfire/byte_fields.h"
#include "readerlib/internal/crc16a.h"
#include "desfire/local_protector.h"
#include "desfire/sam_commands.h"
#include "desfire/sam_protector.h"

namespace readerlib {

namespace {

constexpr size_t kMaxCardData = 230;
constexpr size_t kOffsetSize = 3;
constexpr size_t kValueSize = 4;
constexpr size_t kKeySize = 16;
constexpr size_t kChangeKeyCryptogramSize = 24;
constexpr uint8_t kMasterKey = 0x00;
constexpr uint8_t kChangeWithSameKey = 0x0E;
const ByteString kSuccess{kCardStatusOk};

ByteString CommandWith(uint8_t code, std::span<const uint8_t> parameters) {
  return Concatenate(std::span(&code, 1), parameters);
}

// Command byte and the stored file number.
ByteString FileCommand(CommandContext& context, uint8_t code) { return {code, context.Channel().file.fileNumber}; }

std::unique_ptr<DataProtector> ProtectorFor(CommandContext& context) {
  if (context.Channel().samMode == SamMode::kFullCrypto) return std::make_unique<SamProtector>(context.sam);
  return std::make_unique<LocalProtector>(DesfireCipher::ForSession(context.Channel().card));
}

// Status 00h with the received data, unprotected by the file's rules.
Outcome ReceivedData(CommandContext& context, const CardReply& reply, size_t plainLength) {
  if (reply.status != kCardStatusOk) return CardOutcome(reply);
  const SamChannelState& channel = context.Channel();
  const Protection protection = ReadProtection(channel.file, channel.card.authenticated);
  auto data = UnprotectReceived(*ProtectorFor(context), protection, reply.data, plainLength);
  if (!data) return data.failure();
  return Outcome::Reply(Concatenate(kSuccess, *data));
}

Outcome ReadFile(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> offsetAndLength,
                 size_t plainLength) {
  if (plainLength > kMaxCardData) return Outcome::Marker(kMarkerOutOfRange);
  ByteString command = FileCommand(context, entry.code);
  command.insert(command.end(), offsetAndLength.begin(), offsetAndLength.end());
  auto reply = context.card.TransceiveContinued(command);
  if (!reply) return reply.failure();
  return ReceivedData(context, *reply, plainLength);
}

// The card counts the data in bytes, so the length field comes from the
// data themselves.
Outcome WriteFile(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> offset,
                  std::span<const uint8_t> data) {
  const SamChannelState& channel = context.Channel();
  ByteString header = FileCommand(context, entry.code);
  header.insert(header.end(), offset.begin(), offset.end());
  AppendThreeBytes(header, data.size());
  const Protection protection = WriteProtection(channel.file, channel.card.authenticated);
  auto sent = ProtectForSending(*ProtectorFor(context), protection, data);
  if (!sent) return sent.failure();
  auto reply = context.card.SendChained(header, *sent);
  if (!reply) return reply.failure();
  return CardOutcome(*reply);
}

Outcome Transceive(CommandContext& context, std::span<const uint8_t> command) {
  auto reply = context.card.Transceive(command);
  if (!reply) return reply.failure();
  return CardOutcome(*reply);
}

// New key and its CRC; for another key than the authenticated one (unless
// its change right is the key itself) the XOR of new and old key, its CRC
// and the CRC of the new key. Zero padding to three blocks.
ByteString ChangeKeyPlain(uint8_t keyNumber, uint8_t keySettings, std::span<const uint8_t> newKey,
                          std::span<const uint8_t> oldKey, const Session& session) {
  const bool otherKey =
      keyNumber != kMasterKey && keyNumber != session.keyNumber && (keySettings >> 4) != kChangeWithSameKey;
  ByteString plain;
  if (otherKey) {
    for (size_t i = 0; i < kKeySize; ++i) plain.push_back(static_cast<uint8_t>(newKey[i] ^ oldKey[i]));
    const ByteString xored = plain;
    AppendCrc16A(plain, xored);
  } else {
    plain.assign(newKey.begin(), newKey.end());
  }
  AppendCrc16A(plain, newKey);
  plain.resize(kChangeKeyCryptogramSize, 0);
  return plain;
}

// KeyNoTag(1) + KeyCompMeth(1) + OldKeyNo(1) + OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ UID(7)].
Result<ByteString> ChangeKeyCryptogramFromSam(CommandContext& context, std::span<const uint8_t> input) {
  auto apdu = ChangeKeyPiccApdu(input.subspan(1));
  if (!apdu) return apdu.failure();
  auto cryptogram = context.sam.TransmitExpecting(*apdu);
  if (!cryptogram) return cryptogram;
  if (cryptogram->size() != kChangeKeyCryptogramSize) return Outcome::Marker(kMarkerSamFailed);
  return cryptogram;
}

// KeyNoTag(1) + KeySettings(1) + NewKey(16) + OldKey(16).
ByteString ChangeKeyCryptogram(CommandContext& context, std::span<const uint8_t> input) {
  const Session& session = context.Channel().card;
  const ByteString plain =
      ChangeKeyPlain(input[0], input[1], input.subspan(2, kKeySize), input.subspan(2 + kKeySize, kKeySize), session);
  return DesfireCipher::ForSession(session).DecipherSendMode(plain);
}

}  // namespace

Outcome RunCardCommand(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  return Transceive(context, CommandWith(entry.code, input));
}

Outcome RunContinuedCommand(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  auto reply = context.card.TransceiveContinued(CommandWith(entry.code, input));
  if (!reply) return reply.failure();
  return CardOutcome(*reply);
}

// Selecting an application ends the card session and the SAM host session
// of the channel.
Outcome RunSelectApplication(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  context.Channel().card.authenticated = false;
  context.Channel().host.authenticated = false;
  return RunCardCommand(context, entry, input);
}

// The stored file number, ComSet and access rights (A2 A1 on the wire), then the input.
Outcome RunCreateFile(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const FileSettings& file = context.Channel().file;
  ByteString command{entry.code, file.fileNumber, file.comSet, file.access2, file.access1};
  command.insert(command.end(), input.begin(), input.end());
  return Transceive(context, command);
}

// Offset(3) + Length(3).
Outcome RunReadData(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  return ReadFile(context, entry, input, ThreeByteValue(input.subspan(kOffsetSize)));
}

// RecSize(3) + Offset(3) + Length(3); the record size tells the expected data length.
Outcome RunReadRecords(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const uint64_t expected =
      static_cast<uint64_t>(ThreeByteValue(input)) * ThreeByteValue(input.subspan(2 * kOffsetSize));
  if (expected > kMaxCardData) return Outcome::Marker(kMarkerOutOfRange);
  return ReadFile(context, entry, input.subspan(kOffsetSize), static_cast<size_t>(expected));
}

// Offset(3) + Data.
Outcome RunWriteData(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  return WriteFile(context, entry, input.first(kOffsetSize), input.subspan(kOffsetSize));
}

// Offset(3) + Records(3) + Data.
Outcome RunWriteRecords(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  return WriteFile(context, entry, input.first(kOffsetSize), input.subspan(2 * kOffsetSize));
}

Outcome RunGetValue(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t>) {
  auto reply = context.card.Transceive(FileCommand(context, entry.code));
  if (!reply) return reply.failure();
  return ReceivedData(context, *reply, kValueSize);
}

// Credit, Debit, Limited Credit: the value, protected unless the file's
// read-write right is free.
Outcome RunChangeValue(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  auto sent = ProtectForSending(*ProtectorFor(context), ValueProtection(context.Channel().file), input);
  if (!sent) return sent.failure();
  ByteString command = FileCommand(context, entry.code);
  command.insert(command.end(), sent->begin(), sent->end());
  return Transceive(context, command);
}

Outcome RunChangeKeySettings(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  auto cryptogram = ProtectorFor(context)->Encipher(input);
  if (!cryptogram) return cryptogram.failure();
  return Transceive(context, CommandWith(entry.code, *cryptogram));
}

// NewComSet(1) + NewAccess(2). Access rights are entered as A1 A2 everywhere
// and travel as A2 A1, as with the create-file commands.
Outcome RunChangeFileSettings(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  ByteString settings{input[0], input[2], input[1]};
  if (ChangeSettingsEnciphered(context.Channel().file)) {
    auto cryptogram = ProtectorFor(context)->Encipher(settings);
    if (!cryptogram) return cryptogram.failure();
    settings = std::move(*cryptogram);
  }
  ByteString command = FileCommand(context, entry.code);
  command.insert(command.end(), settings.begin(), settings.end());
  return Transceive(context, command);
}

Outcome RunChangeKey(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  Result<ByteString> cryptogram =
      context.SamAuthenticates() ? ChangeKeyCryptogramFromSam(context, input) : ChangeKeyCryptogram(context, input);
  if (!cryptogram) return cryptogram.failure();
  ByteString command{entry.code, input[0]};
  command.insert(command.end(), cryptogram->begin(), cryptogram->end());
  return Transceive(context, command);
}

// FileNo(1) + ComSet(1) + Access(2), kept for the file commands of the channel.
Outcome RunSetFileSettings(CommandContext& context, const CommandEntry&, std::span<const uint8_t> input) {
  context.Channel().file = FileSettings{input[0], input[1], input[2], input[3]};
  return Outcome::Reply(kSuccess);
}

Outcome RunInitBlockNumber(CommandContext& context, const CommandEntry&, std::span<const uint8_t>) {
  context.state.blockNumber = 0;
  return Outcome::Reply(kSuccess);
}

}  // namespace readerlib
