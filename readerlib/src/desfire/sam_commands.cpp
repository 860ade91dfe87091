/*
 * Turns the checked input of SAM commands into APDUs and sends them through one shared exchange
 * step. Plain commands take their APDU layout from their table row, while the key-changing ones
 * build their own. Handlers index and slice the input unchecked, because the dispatcher compares
 * its length with the table row before calling them. The last two handlers send nothing and only
 * change engine state that later commands read.
 */
#include "desfire/sam_commands.h"

#include "desfire/byte_fields.h"
#include "readerlib/internal/crc16a.h"
#include "desfire/desfire_cipher.h"

namespace readerlib {

namespace {

constexpr uint8_t kInsChangeKeyPicc = 0xC4;
constexpr uint8_t kKeyCompMethWithUid = 0x06;
constexpr size_t kKeyPiccBytes = 4;
constexpr uint8_t kDiversificationPrefix = 0x88;
constexpr uint8_t kAuthModeDiversified = 0x01;
constexpr size_t kAuthenticatePicc1Plain = 11;
constexpr size_t kMaxReadLength = 230;
constexpr uint8_t kEntryInClear = 0xFE;
constexpr size_t kKeyEntrySize = 59;
constexpr size_t kKeyEntryBlockSize = 64;
constexpr size_t kKucEntrySize = 6;
constexpr uint8_t kHighestLogicalChannel = 3;

Outcome Exchange(CommandContext& context, const Apdu& apdu, uint16_t expected = kSamSuccess) {
  auto response = context.sam.Transmit(apdu);
  if (!response) return response.failure();
  return SamOutcome(*response, expected);
}

// OldKey(1) + Number(1) + ProMas(1) + Entry: instruction, P1 = number, P2 = ProMas.
Apdu EntryApdu(uint8_t ins, std::span<const uint8_t> input, ByteString entry) {
  // The old-key byte at position 0 stays out of the APDU, and the final false means no Le.
  return {ins, input[1], input[2], std::move(entry), false};
}

}  // namespace

ByteString DiversificationInput(std::span<const uint8_t> uid) {
  // The caller must pass at least 7 bytes, as first() does not check; bytes after the seventh are
  // ignored.
  return Concatenate(std::span(&kDiversificationPrefix, 1), uid.first(kUidSize));
}

Outcome RunSamApdu(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  Apdu apdu;
  apdu.ins = entry.code;
  if ((entry.apduShape & kApduP1FromInput) != 0) {
    apdu.p1 = input[0];
    // P1 is removed here so that it is not sent a second time as data.
    input = input.subspan(1);
  }
  if ((entry.apduShape & kApduData) != 0) apdu.data.assign(input.begin(), input.end());
  apdu.le = (entry.apduShape & kApduLe) != 0;
  return Exchange(context, apdu, entry.samSuccess);
}

// AuthMode(1) + KeyNo(1) + KeyV(1) + EncRndB(8) [+ 8 diversification bytes,
// which AuthMode bit 0 asks for].
Outcome RunSamAuthenticatePicc1(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const bool diversified = (input[0] & kAuthModeDiversified) != 0;
  // Eleven bytes end with EncRndB and leave nothing to diversify with.
  if (diversified && input.size() == kAuthenticatePicc1Plain) return Outcome::Marker(kMarkerInvalid);
  // With bit 0 clear, a 19-byte input is cut to 11, so diversification bytes nobody asked for are
  // not sent.
  return RunSamApdu(context, entry, diversified ? input : input.first(kAuthenticatePicc1Plain));
}

// ReadLength(3) + Data.
Outcome RunSamDecipherData(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  // A length of 230 passes; 231 ends the command before anything is sent.
  if (ThreeByteValue(input) > kMaxReadLength) return Outcome::Marker(kMarkerOutOfRange);
  return RunSamApdu(context, entry, input);
}

// OldKeyCEK(1) + KeyNo(1) + ProMas(1) + NewKeyEntry(59) [+ SamUID(7)]: the
// entry with its CRC, padded to 64 bytes and, after a host authentication,
// enciphered with the host session key unless OldKeyCEK is FEh.
Outcome RunSamChangeKeyEntry(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const auto keyEntry = input.subspan(3, kKeyEntrySize);
  ByteString block(keyEntry.begin(), keyEntry.end());
  AppendCrc16A(block, keyEntry);
  // 59 entry bytes and 2 CRC bytes make 61; three zeros complete eight cipher blocks, as a partial
  // block would be ignored by the cipher.
  block.resize(kKeyEntryBlockSize, 0);
  const Session& host = context.Channel().host;
  if (host.authenticated && input[0] != kEntryInClear) block = DesfireCipher::ForSession(host).Encrypt(block);
  return Exchange(context, EntryApdu(entry.code, input, std::move(block)));
}

// OldKeyNoCLim(1) + RefNoKUC(1) + ProMas(1) + NewKUCEntry(6) [+ SamUID(7)].
Outcome RunSamChangeKucEntry(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const auto kucEntry = input.subspan(3, kKucEntrySize);
  return Exchange(context, EntryApdu(entry.code, input, ByteString(kucEntry.begin(), kucEntry.end())));
}

Result<Apdu> ChangeKeyPiccApdu(std::span<const uint8_t> input) {
  const auto keys = input.subspan(1, kKeyPiccBytes);
  Apdu apdu{kInsChangeKeyPicc, input[0], 0x00, ByteString(keys.begin(), keys.end()), true};
  // Either of bits 1 and 2 asks for the UID: methods 02h, 04h and 06h need it, 01h does not. The
  // data then grow from 4 to 12 bytes.
  if ((input[0] & kKeyCompMethWithUid) != 0) {
    if (input.size() < 1 + kKeyPiccBytes + kUidSize) return Outcome::Marker(kMarkerInvalid);
    const ByteString diversification = DiversificationInput(input.subspan(1 + kKeyPiccBytes));
    apdu.data.insert(apdu.data.end(), diversification.begin(), diversification.end());
  }
  return apdu;
}

Outcome RunSamChangeKeyPicc(CommandContext& context, const CommandEntry&, std::span<const uint8_t> input) {
  auto apdu = ChangeKeyPiccApdu(input);
  if (!apdu) return apdu.failure();
  return Exchange(context, *apdu);
}

// Channels above 3 select channel 0. The output echoes the channel.
Outcome RunSetLogicalChannel(CommandContext& context, const CommandEntry&, std::span<const uint8_t> input) {
  // Current() indexes the four channel states with this value unchecked, so it must stay within 0
  // to 3.
  context.state.logicalChannel = input[0] > kHighestLogicalChannel ? 0 : input[0];
  return Outcome::Reply({context.state.logicalChannel});
}

Outcome RunSetTransmissionFactor(CommandContext& context, const CommandEntry&, std::span<const uint8_t> input) {
  // The speed in use does not change yet: the next SAM activation adopts a nonzero factor, while 0
  // keeps the speed chosen from the reader's version text.
  context.state.transmissionFactor = input[0];
  return Outcome::Reply({input[0]});
}

}  // namespace readerlib
