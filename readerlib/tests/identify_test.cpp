/*
 * Runs ReaderIdentify and ReaderScanStations against a scripted reader and checks the model that
 * comes back, its station and ID, and the commands that went over the line. A ScriptedReader maps
 * command bytes to replies and records what it was asked; its ASCII or binary responder has to
 * match the protocol given to the fixture. Identification asks "v" first, and the version text
 * decides whether and which registers are read next. Models are given back with ReaderRelease
 * while the fixture's channel still exists.
 */
#include "families/reader_bootloader01.h"
#include "families/reader_cardis10.h"
#include "families/reader_gemel20.h"
#include "families/reader_kelvo10.h"
#include "families/reader_polyvant10.h"
#include "families/reader_unknown.h"
#include "readerlib/reader.h"
#include "support/channel_fixture.h"
#include "support/scripted_reader.h"

#include <gtest/gtest.h>

#include <typeinfo>

using readerlib::CReaderBootloader01;
using readerlib::CReaderCardis10;
using readerlib::CReaderGemel20;
using readerlib::CReaderKelvo10;
using readerlib::CReaderPolyvant10;
using readerlib::CReaderUnknown;

namespace {

struct Identified {
  std::string family;
  std::string version;
};

// Tells the family from the object's runtime type, independently of its version text. A null
// pointer fails every cast and gives "?", as does a type not listed here.
std::string FamilyName(CReaderClass* reader) {
  if (dynamic_cast<CReaderPolyvant10*>(reader)) return "Polyvant";
  if (dynamic_cast<CReaderGemel20*>(reader)) return "Gemel";
  if (dynamic_cast<CReaderKelvo10*>(reader)) return "Kelvo";
  if (dynamic_cast<CReaderCardis10*>(reader)) return "Cardis";
  if (dynamic_cast<CReaderBootloader01*>(reader)) return "Bootloader";
  if (dynamic_cast<CReaderUnknown*>(reader)) return "Unknown";
  return "?";
}

TEST(Identify, VersionReplyChoosesTheFamilyByPrefixBeforeTheFirstDot) {
  struct Case {
    const char* reply;
    const char* family;
    const char* version;
  };
  // Only the text before the first dot decides, and case counts: "Cardis 1.0x" is judged as
  // "Cardis 1", "Gemel 3.1" as "Gemel 3", which no family claims. A recognised reply is kept whole
  // as the version, while an unrecognised one is replaced by "Unknown".
  for (const Case& c : {Case{"Cardis 1.0x", "Cardis", "Cardis 1.0x"}, Case{"Gemel", "Gemel", "Gemel"},
                        Case{"Gemel 3.1", "Unknown", "Unknown"}, Case{"", "Unknown", "Unknown"},
                        Case{"Kelvo 1.05", "Kelvo", "Kelvo 1.05"}, Case{"Polyvant 1.12", "Polyvant", "Polyvant 1.12"},
                        Case{"Bootloader 1.03", "Bootloader", "Bootloader 1.03"},
                        Case{"Bootloader 0.9", "Bootloader", "Bootloader 0.9"},
                        Case{"gemel 2.0", "Unknown", "Unknown"}}) {
    ChannelFixture f(0);
    ScriptedReader reader;
    reader.replies["v"] = c.reply;
    f.line->responder = reader.AsciiResponder();
    CReaderClass* model = ReaderIdentify(f.channel.get(), 0xFF, 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(FamilyName(model), c.family) << c.reply;
    EXPECT_EQ(model->versionText, c.version) << c.reply;
    ReaderRelease(model);
  }
}

TEST(Identify, AsciiReaderReportsStationAndDeviceIdThenIsReset) {
  ChannelFixture f(0);
  ScriptedReader reader;
  // In ASCII a register is named by two hex digits after "rp" and answers with two hex digits.
  // Register 0A holds the station, and 00 to 04 join in order to form the device ID.
  reader.replies = {{"v", "Gemel 2.30"}, {"rp0A", "07"}, {"rp00", "12"}, {"rp01", "34"},
                    {"rp02", "56"},      {"rp03", "78"}, {"rp04", "9A"}};
  f.line->responder = reader.AsciiResponder();
  CReaderClass* model = ReaderIdentify(f.channel.get(), 0xFF, 0);
  EXPECT_EQ(model->stationId, 0x07);
  char id[kReaderDeviceIdSize];
  EXPECT_STREQ(ReaderGetDeviceId(model, id), "123456789A");
  // The order matters as well as the set: version, station, device ID, and the reset "x" only
  // after the last register has been read.
  EXPECT_EQ(reader.commands, (std::vector<std::string>{"v", "rp0A", "rp00", "rp01", "rp02", "rp03", "rp04", "x"}));
  ReaderRelease(model);
}

TEST(Identify, CardisReadsItsOwnRegisters) {
  ChannelFixture f(1);
  ScriptedReader reader;
  // In binary the register number follows "re" as one raw byte. Register 00 needs the explicit
  // length 3, because a plain literal would end at its zero byte. Cardis keeps its station in 04,
  // not 0A.
  reader.replies = {{"v", "Cardis 1.20"}, {"re\x04", "\x21"}, {std::string("re\0", 3), "\xAB"}};
  f.line->responder = reader.BinaryResponder();
  CReaderClass* model = ReaderIdentify(f.channel.get(), 0x05, 0);
  EXPECT_EQ(model->stationId, 0x21);
  EXPECT_EQ(model->deviceIdText, "AB") << "registers without reply add nothing";
  ASSERT_EQ(reader.commands.size(), 6u) << "version, station, device ID 00-03; no reset in binary";
  EXPECT_EQ(reader.commands.back(), std::string("re\x03"));
  ReaderRelease(model);
}

TEST(Identify, StationRegisterWithoutReplyKeepsTheGivenStation) {
  ChannelFixture f(1);
  ScriptedReader reader;
  // Only the version is scripted, so the station read stays unanswered and the 0x33 passed in has
  // to survive.
  reader.replies = {{"v", "Polyvant 1.12"}};
  f.line->responder = reader.BinaryResponder();
  CReaderClass* model = ReaderIdentify(f.channel.get(), 0x33, 0);
  EXPECT_EQ(model->stationId, 0x33);
  ReaderRelease(model);
}

TEST(Identify, BootloaderAndUnknownNeedNoRegisters) {
  ChannelFixture f(1);
  ScriptedReader reader;
  reader.replies = {{"v", "Bootloader 1.03"}};
  f.line->responder = reader.BinaryResponder();
  CReaderClass* model = ReaderIdentify(f.channel.get(), 0x09, 0);
  EXPECT_EQ(model->stationId, 0x09);
  EXPECT_EQ(model->deviceIdText, "N/A");
  // The single "v" shows that no register was tried, so the station is the caller's and the device
  // ID a fixed text.
  EXPECT_EQ(reader.commands, std::vector<std::string>{"v"});
  ReaderRelease(model);
}

TEST(Identify, OtherModelHintsDoNotAskForTheVersion) {
  ChannelFixture f(1);
  // A last argument of 0 asks the reader for its version; 7 yields the unknown model without a
  // single write.
  CReaderClass* model = ReaderIdentify(f.channel.get(), 0x01, 7);
  EXPECT_EQ(FamilyName(model), "Unknown");
  EXPECT_EQ(model->versionText, "Unknown");
  EXPECT_TRUE(f.line->writes.empty());
  ReaderRelease(model);
}

TEST(Identify, RestoresTheReceiveMode) {
  ChannelFixture f(1);
  f.channel->SetReceiveMode(kReceiveBackground);
  // No responder is set, so the mode has to come back even when the version request gets no
  // answer.
  CReaderClass* model = ReaderIdentify(f.channel.get(), 0x01, 0);
  EXPECT_EQ(f.channel->ReceiveMode(), kReceiveBackground);
  ReaderRelease(model);
}

TEST(ScanStations, FirstReplyGivesTheOnlyEntry) {
  struct Case {
    uint8_t protocol;
    std::string reply;
    uint8_t expected;
  };
  // ASCII replies are read as two hex digits, so "1F" gives 0x1F and the lone digit "1" gives 0. A
  // binary reply is the station byte itself, which makes station 0 look the same as no reply.
  for (const Case& c : {Case{0, "1F", 0x1F}, Case{0, "1", 0}, Case{0, "", 0}, Case{1, "\x05", 0x05},
                        Case{1, std::string(1, '\0'), 0}}) {
    ChannelFixture f(c.protocol);
    ScriptedReader reader;
    // An empty case leaves "g" unscripted instead of scripting an empty reply.
    if (!c.reply.empty()) reader.replies["g"] = c.reply;
    f.line->responder = c.protocol == 0 ? reader.AsciiResponder() : reader.BinaryResponder();
    // The filler 0xEE proves that both zeros checked below were written by the scan.
    uint8_t list[2] = {0xEE, 0xEE};
    ReaderScanStations(f.channel.get(), list);
    EXPECT_EQ(list[0], c.expected) << c.reply;
    EXPECT_EQ(list[1], 0);
  }
}

TEST(ScanStations, WaitsForTheScanTimeOutOfTheRate) {
  ChannelFixture f(1);
  // The rate is set before the scan because the expected 140 ms belongs to 115200 baud; back() is
  // the last time-out handed to the line.
  f.channel->SetBaudRate(115200);
  uint8_t list[2];
  ReaderScanStations(f.channel.get(), list);
  EXPECT_EQ(f.line->readTimeouts.back().totalConstantMs, 140u);
}

}  // namespace
