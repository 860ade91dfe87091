// Station scan and identification of the reader's firmware family.
#include "readerlib/reader.h"
#include "readerlib/reader_station.h"

#include "channel/comm_serial.h"
#include "channel/exchange_mode_scope.h"
#include "families/reader_bootloader01.h"
#include "families/reader_cardis10.h"
#include "families/reader_gemel20.h"
#include "families/reader_kelvo10.h"
#include "families/reader_polyvant10.h"
#include "families/reader_unknown.h"
#include "reader/hex_text.h"
#include "readerlib/internal/channel_access.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace readerlib {
namespace {

constexpr int32_t kVersionWaitMs = 100;
constexpr std::string_view kUnknownVersion = "Unknown";
// A hint outside this list skips the "v" query in ReaderIdentify, and the text "Unknown" is
// matched against the prefixes in place of a reply.
constexpr std::array<uint16_t, 6> kHintsThatAskForVersion{0, 4, 15, 16, 19, 20};

using ModelFactory = std::unique_ptr<CReaderClass> (*)(CCommSerial*);

template <typename Model>
std::unique_ptr<CReaderClass> Make(CCommSerial* channel) {
  return std::make_unique<Model>(channel);
}

// The profile is held by reference because ModelOf recognises a family by the address of its
// profile, not by its contents.
struct FamilyModel {
  const FamilyProfile& profile;
  ModelFactory make;
};

// Families in the order their version prefixes are compared.
constexpr std::array<FamilyModel, 5> kFamilyModels{{
    {kBootloaderProfile, &Make<CReaderBootloader01>},
    {kGemelProfile, &Make<CReaderGemel20>},
    {kKelvoProfile, &Make<CReaderKelvo10>},
    {kCardisProfile, &Make<CReaderCardis10>},
    {kPolyvantProfile, &Make<CReaderPolyvant10>},
}};

// Kept out of kFamilyModels so that no reply can match it by prefix; it is the fallback when a
// lookup finds nothing.
constexpr FamilyModel kUnknownFamily{kUnknownProfile, &Make<CReaderUnknown>};

// Whether the reply's characters before its first dot (n of them) begin the prefix.
bool BeginsPrefix(std::string_view version, size_t n, std::string_view prefix) {
  // The reply must be the start of the prefix, not the other way round. With a prefix "ABC10", a
  // reply "ABC.2" (n = 3) matches, while "ABC105.2" (n = 6) is longer than the prefix and does
  // not.
  return !prefix.empty() && n <= prefix.size() && version.substr(0, n) == prefix.substr(0, n);
}

// The family one of whose prefixes the reply's characters before its first dot begin.
const FamilyModel* FamilyOf(std::string_view version) {
  // Without a dot, find returns npos and min brings it down to the whole length. "AB10.2" gives n
  // = 4.
  const size_t n = std::min(version.find('.'), version.size());
  // Zero characters would match any non-empty prefix, so an empty reply or one starting with a dot
  // has to be turned away here.
  if (n == 0) return nullptr;
  // The first match wins: a short reply that begins prefixes of two families goes to the one
  // earlier in the table.
  for (const FamilyModel& family : kFamilyModels) {
    for (std::string_view prefix : family.profile.versionPrefixes) {
      if (BeginsPrefix(version, n, prefix)) return &family;
    }
  }
  return nullptr;
}

const FamilyModel& ModelOf(const FamilyProfile& profile) {
  // Pass the profile object itself; a copy with equal contents has another address and ends up as
  // the unknown family.
  for (const FamilyModel& family : kFamilyModels) {
    if (&family.profile == &profile) return family;
  }
  return kUnknownFamily;
}

void SendWithoutData(CCommSerial& channel, uint8_t station, std::string_view command) {
  channel.SendFrame(station, reinterpret_cast<const uint8_t*>(command.data()), static_cast<int>(command.size()),
                    nullptr, 0);
}

std::string AskVersion(CCommSerial& channel) {
  // Starts zeroed, so if no reply is written into it the returned text is empty and FamilyOf finds
  // no family.
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  SendWithoutData(channel, kBroadcastStation, "v");
  channel.ReceiveReplyTimeout(reply.data(), &length, kVersionWaitMs);
  // An ASCII reply is read up to its zero terminator. A binary one is bounded by its length and
  // also cut at the first zero byte.
  if (channel.Ascii()) return reinterpret_cast<const char*>(reply.data());
  return std::string(reinterpret_cast<const char*>(reply.data()),
                     strnlen(reinterpret_cast<const char*>(reply.data()), static_cast<size_t>(length)));
}

// The caller's buffer must have room for the text and its terminating zero, text.size() + 1 bytes.
char* CopyText(const std::string& text, char* out) {
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

// Builds the model from a family and version already known: it sends no version query, does not
// call Initialise and leaves stationId as the constructor set it.
ReaderModelHandle NewReaderModel(CCommClass* channel, const FamilyProfile& family, const std::string& versionText) {
  ReaderModelHandle reader(ModelOf(family).make(SerialChannel(channel)).release());
  reader->versionText = versionText;
  return reader;
}

}  // namespace readerlib

using readerlib::AskVersion;
using readerlib::CCommSerial;
using readerlib::CopyText;
using readerlib::ExchangeModeScope;
using readerlib::FamilyModel;
using readerlib::FamilyOf;
using readerlib::HexPairToByte;
using readerlib::kHintsThatAskForVersion;
using readerlib::kUnknownFamily;
using readerlib::kUnknownVersion;
using readerlib::kVersionTextMax;
using readerlib::SendWithoutData;
using readerlib::SerialChannel;
using readerlib::StationScanTimeout;

// The list needs room for two bytes: at most one station number, then the ending zero.
uint8_t* ReaderScanStations(CCommClass* handle, uint8_t* list) {
  if (handle == nullptr || list == nullptr) return list;
  CCommSerial& channel = *SerialChannel(handle);
  const ExchangeModeScope exchange(channel);
  const int32_t wait = StationScanTimeout(channel.BaudRate());
  channel.Flush(channel.ReplyTimeout());
  // Cleared before the exchange, so a missing or unusable answer leaves an empty list.
  list[0] = 0;
  list[1] = 0;
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  SendWithoutData(channel, kBroadcastStation, "g");
  channel.ReceiveReplyTimeout(reply.data(), &length, wait);
  if (channel.Ascii()) {
    // ASCII sends the station as two hex characters, so "0A" stands for station 10; a shorter
    // reply is ignored.
    if (length >= 2) list[0] = HexPairToByte(reinterpret_cast<const char*>(reply.data()));
  } else if (length > 0 && reply[0] != 0x00) {
    list[0] = reply[0];
  }
  return list;
}

// The caller owns the result and gives it back through ReaderRelease. Null is returned for a null
// handle; a reader that does not answer the version query still gets a model of the unknown
// family.
CReaderClass* ReaderIdentify(CCommClass* handle, uint8_t station, uint16_t modelHint) {
  if (handle == nullptr) return nullptr;
  CCommSerial& channel = *SerialChannel(handle);
  const ExchangeModeScope exchange(channel);

  const bool askVersion = std::find(kHintsThatAskForVersion.begin(), kHintsThatAskForVersion.end(), modelHint) !=
                          kHintsThatAskForVersion.end();
  std::string version = askVersion ? AskVersion(channel) : std::string(kUnknownVersion);
  const FamilyModel* family = FamilyOf(version);
  if (family == nullptr) {
    family = &kUnknownFamily;
    version = kUnknownVersion;
  }
  // Cut after the family is chosen, so matching works on the full reply.
  if (version.size() > kVersionTextMax) version.resize(kVersionTextMax);

  std::unique_ptr<CReaderClass> reader = family->make(&channel);
  reader->versionText = version;
  // Set before Initialise so that it can already use the station; if the number is zero
  // afterwards, the caller's station is put back.
  reader->stationId = station;
  reader->Initialise();
  if (reader->stationId == 0) reader->stationId = station;

  if (channel.Ascii()) {
    std::array<uint8_t, kReaderReplySize> reply{};
    int32_t length = 0;
    // Addressed to the station passed in, not to reader->stationId. The reply is collected and
    // dropped so that it is not left for the next command to read.
    SendWithoutData(channel, station, "x");
    channel.ReceiveReply(reply.data(), &length);
  }
  return reader.release();
}

void ReaderRelease(CReaderClass* reader) { delete reader; }

// The name belongs to the reader's profile; the caller must not free it.
const char* ReaderModelName(CReaderClass* reader) { return reader != nullptr ? reader->profile.modelName : ""; }

uint8_t ReaderGetStation(CReaderClass* reader) { return reader != nullptr ? reader->stationId : 0; }

char* ReaderGetVersion(CReaderClass* reader, char* text) {
  if (text == nullptr) return text;
  if (reader == nullptr) {
    text[0] = 0;
    return text;
  }
  return CopyText(reader->versionText, text);
}

char* ReaderGetDeviceId(CReaderClass* reader, char* text) {
  if (text == nullptr) return text;
  if (reader == nullptr) {
    text[0] = 0;
    return text;
  }
  return CopyText(reader->deviceIdText, text);
}
