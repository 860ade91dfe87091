/*
 * Checks how each reader family turns catalogue names into wire commands and how Send frames or
 * refuses them. A table holds one column of fifty expected wire commands per family, and its
 * factory pointers let the tests build a reader from a family's name. Translate rewrites both the
 * name and the data in place, so the tests work on copies and compare both afterwards. The Send
 * tests go one step further and look at the bytes that reached the scripted line.
 */
#include "readerlib/internal/command_catalogue.h"
#include "families/reader_bootloader01.h"
#include "families/reader_cardis10.h"
#include "families/reader_gemel20.h"
#include "families/reader_kelvo10.h"
#include "families/reader_polyvant10.h"
#include "families/reader_unknown.h"
#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using readerlib::CatalogueName;
using readerlib::CCommSerial;
using readerlib::CReaderBootloader01;
using readerlib::CReaderCardis10;
using readerlib::CReaderGemel20;
using readerlib::CReaderKelvo10;
using readerlib::CReaderPolyvant10;
using readerlib::CReaderUnknown;

namespace {

// Wire commands by catalogue number 1-50: "_" unsupported, "t+" the
// transparent command with an ISO header, "@" the name itself, "m^M" is m
// followed by a carriage return.
struct FamilyColumn {
  const char* family;
  std::unique_ptr<CReaderClass> (*make)(CCommSerial*);
  const char* wire;
};

// Gives the constructors of unrelated models one function signature, so that a plain pointer to it
// fits in the table.
template <typename Model>
std::unique_ptr<CReaderClass> Make(CCommSerial* channel) {
  return std::make_unique<Model>(channel);
}

// Cells are matched by position: the first is catalogue number 1, the last number 50. Adding or
// dropping a cell shifts the meaning of all that follow it, so an unsupported command still needs
// its "_".
const FamilyColumn kColumns[] = {
    {"Polyvant", &Make<CReaderPolyvant10>,
     "x s v pon poff oa ob ot _ ov oe oi os k pr pw rp wp _ m m^M c t l rb wb rv wv + - = dg dr dn h "
     "t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ od"},
    {"Gemel", &Make<CReaderGemel20>,
     "x s v pon poff oa ob ot _ _ _ _ os k pr pw rp wp wm m m^M c t l rb wb rv wv + - = dg dr dn h "
     "t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ t+ @"},
    {"Kelvo", &Make<CReaderKelvo10>,
     "x s v pon poff _ _ _ _ _ _ _ _ _ pr pw rp wp _ _ _ c _ l rb wb _ _ _ _ _ dg dr dn _ "
     "_ _ _ _ _ _ _ _ _ _ _ _ _ _ _"},
    {"Cardis", &Make<CReaderCardis10>,
     "x s v pon poff _ _ _ _ _ _ _ _ _ pr pw re we wm m m^M c t l rb wb rv wv + - = _ _ _ _ "
     "t+ _ t+ _ t+ _ t+ _ t+ _ t+ t+ t+ _ _"},
    {"Bootloader", &Make<CReaderBootloader01>,
     "x _ v _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ "
     "_ _ _ _ _ _ _ _ _ _ _ _ _ _ _"},
    {"Unknown", &Make<CReaderUnknown>,
     "_ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ "
     "_ _ _ _ _ _ _ _ _ _ _ _ _ _ _"},
};

// Splits on any run of whitespace, so the spaces at the joins of the table's string literals add
// no empty cells.
std::vector<std::string> Split(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Turns a cell into the name Translate should leave behind. An unsupported command becomes the
// empty string, and "t+" becomes plain "t", because its header goes into the data and is checked
// by the IsoHeaders test.
std::string Expected(const std::string& cell, std::string_view name) {
  if (cell == "_") return "";
  if (cell == "t+") return "t";
  if (cell == "@") return std::string(name);
  if (cell == "m^M") return "m\r";
  return cell;
}

TEST(Translate, EveryFamilyColumnOfTheCatalogue) {
  for (const FamilyColumn& column : kColumns) {
    ChannelFixture f(1);
    auto reader = column.make(f.channel.get());
    const auto cells = Split(column.wire);
    // ASSERT stops the test here, since the loop below indexes fifty cells and a shorter column
    // would be read past its end.
    ASSERT_EQ(cells.size(), 50u) << column.family;
    for (int number = 1; number <= 50; ++number) {
      std::string name(CatalogueName(number));
      std::vector<uint8_t> data;
      reader->Translate(name, data);
      EXPECT_EQ(name, Expected(cells[static_cast<size_t>(number - 1)], CatalogueName(number)))
          << column.family << " #" << number << " " << CatalogueName(number);
      // Support must agree with the table too: a cell of "_" means both an empty translation and a
      // false answer here.
      EXPECT_EQ(ReaderSupportsCommand(reader.get(), std::string(CatalogueName(number)).c_str()),
                cells[static_cast<size_t>(number - 1)] != "_")
          << column.family << " #" << number;
    }
  }
}

TEST(Translate, NamesMatchWholeAndWithoutRegardToCase) {
  ChannelFixture f(0);
  CReaderCardis10 reader(f.channel.get());
  // Letter case is ignored but spacing is not: "read  block" with two spaces matches nothing and
  // passes through unchanged, as do "ox" and the bare prefix "read". On this family "write
  // register" gives "we", where the Polyvant column has "wp".
  for (const auto& [given, wire] : std::vector<std::pair<std::string, std::string>>{
           {"read block", "rb"}, {"READ BLOCK", "rb"}, {"Read Block", "rb"}, {"read  block", "read  block"},
           {"write register", "we"}, {"ox", "ox"}, {"read", "read"}}) {
    std::string name = given;
    std::vector<uint8_t> data{'0', '1'};
    reader.Translate(name, data);
    EXPECT_EQ(name, wire) << given;
    EXPECT_EQ(data, (std::vector<uint8_t>{'0', '1'})) << "data unchanged for " << given;
  }
  // Passing a name through is not the same as supporting it: Translate leaves "ox" as it is, yet
  // it is reported as unsupported.
  EXPECT_FALSE(ReaderSupportsCommand(&reader, "ox"));
  EXPECT_FALSE(ReaderSupportsCommand(nullptr, "select"));
}

// One translation: data goes in and expected must come out. Under protocol 1 both are raw bytes;
// under protocol 0 both are hex digits as text, so one header byte takes two characters.
struct IsoCase {
  const char* family;
  const char* command;
  uint8_t protocol;
  std::vector<uint8_t> data;
  std::vector<uint8_t> expected;
};

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Translate, IsoHeaders) {
  // In the short headers the first byte counts what follows the second: four APDU bytes give 04
  // 0F, and "iso sel1" with six bytes gives 07 because the 93 put in front counts as well. Select
  // data of 20 has 03 as its second byte instead of 0F. "iso reqa" drops the caller's 99. For "iso
  // pps", 31 gives D1 01, while a second byte changes the 01 to 11; binary 2A then becomes 0A, but
  // the text form keeps 2A.
  const std::vector<IsoCase> cases = {
      {"Polyvant", "iso apdu", 1, Bytes({0x00, 0xA4, 0x04, 0x00}), Bytes({0x04, 0x0F, 0x00, 0xA4, 0x04, 0x00})},
      {"Polyvant", "iso apdu", 0, Text("00A40400"), Text("040F00A40400")},
      {"Polyvant", "iso rats", 1, Bytes({0x25}), Bytes({0x02, 0x0F, 0xE0, 0x85})},
      {"Polyvant", "iso rats", 0, Text("25"), Text("020FE0A5")},
      {"Cardis", "iso rats", 1, Bytes({0x15}), Bytes({0x02, 0x0F, 0xE0, 0x25})},
      {"Polyvant", "iso sel1", 1, Bytes({0x70, 0x11, 0x22, 0x33, 0x44, 0x55}),
       Bytes({0x07, 0x0F, 0x93, 0x70, 0x11, 0x22, 0x33, 0x44, 0x55})},
      {"Polyvant", "iso sel1", 1, Bytes({0x20}), Bytes({0x02, 0x03, 0x93, 0x20})},
      {"Gemel", "iso sel3", 0, Text("70AABB"), Text("040F9770AABB")},
      {"Gemel", "iso sel2", 0, Text("20"), Text("02039520")},
      {"Polyvant", "iso reqa", 1, Bytes({0x99}), Bytes({0x01, 0xE3, 0x26})},
      {"Gemel", "iso wupb", 0, Text(""), Text("030F050008")},
      {"Polyvant", "iso hlta", 1, {}, Bytes({0x00, 0x02, 0x00, 0x0F, 0x00, 0x63, 0x63, 0x50, 0x00})},
      {"Cardis", "iso hlta", 1, {}, Bytes({0x02, 0x0F, 0x50, 0x00})},
      {"Polyvant", "iso attrib", 1, Bytes({0x01, 0x02}), Bytes({0x03, 0x0F, 0x1D, 0x01, 0x02})},
      {"Polyvant", "iso hltb", 1, Bytes({0xAA, 0xBB, 0xCC, 0xDD}), Bytes({0x05, 0x0F, 0x50, 0xAA, 0xBB, 0xCC, 0xDD})},
      {"Polyvant", "iso pps", 1, Bytes({0x31}), Bytes({0x02, 0x0F, 0xD1, 0x01})},
      {"Polyvant", "iso pps", 1, Bytes({0x31, 0x2A}), Bytes({0x03, 0x0F, 0xD1, 0x11, 0x0A})},
      {"Polyvant", "iso pps", 0, Text("312A"), Text("030FD1112A")},
      {"Polyvant", "iso slotmarker", 1, Bytes({0x05}), Bytes({0x01, 0x0F, 0x05})},
  };
  for (const IsoCase& c : cases) {
    ChannelFixture f(c.protocol);
    // The family must name a row of kColumns, since the result is dereferenced at once. The
    // std::string makes the comparison go by characters and not by pointer.
    const auto& column = *std::find_if(std::begin(kColumns), std::end(kColumns),
                                       [&](const FamilyColumn& col) { return std::string(col.family) == c.family; });
    auto reader = column.make(f.channel.get());
    // A copy, because Translate overwrites it; the messages below still need the original command.
    std::string name = c.command;
    std::vector<uint8_t> data = c.data;
    reader->Translate(name, data);
    EXPECT_EQ(name, "t") << c.family << " " << c.command;
    EXPECT_EQ(data, c.expected) << c.family << " " << c.command << " protocol " << int(c.protocol);
  }
}

TEST(Send, MultiselectGetsACarriageReturnOnFamiliesThatNeedIt) {
  {
    ChannelFixture f(1);
    CReaderGemel20 reader(f.channel.get());
    reader.stationId = 0x07;
    const uint8_t data[] = {0x01};
    reader.Send("multiselect", data, 1);
    // The carriage return follows the data, not the letter, so the payload is m, 01, 0D and the
    // length 3. The check byte is the XOR of station, length and payload, here 0x65.
    EXPECT_EQ(f.line->writes[0], Bytes({0x02, 0x07, 0x03, 'm', 0x01, 0x0D, 0x07 ^ 0x03 ^ 'm' ^ 0x01 ^ 0x0D, 0x03}));
  }
  {
    ChannelFixture f(0);
    CReaderCardis10 reader(f.channel.get());
    reader.Send("MultiSelect", "", 0);
    EXPECT_EQ(f.line->writes[0], Text("m\r"));
  }
}

TEST(Send, OversizeNamesAndDataAreRefusedWithoutTraffic) {
  ChannelFixture f(1);
  CReaderPolyvant10 reader(f.channel.get());
  // One byte over the limit, the smallest size that has to be refused.
  const std::vector<uint8_t> big(kReaderMaxDataLength + 1, 0x11);
  EXPECT_EQ(reader.Send("t", big.data(), static_cast<int32_t>(big.size())), 0);
  EXPECT_EQ(reader.Send(std::string(kReaderMaxCommandLength + 1, 'a').c_str(), nullptr, 0), 0);
  // The pointer is good here; the negative length alone must cause the refusal.
  EXPECT_EQ(reader.Send("t", big.data(), -5), 0);
  EXPECT_TRUE(f.line->writes.empty());

  ChannelFixture ascii(0);
  CReaderPolyvant10 asciiReader(ascii.channel.get());
  const std::string text(kReaderMaxDataLength + 1, 'A');
  // The length argument is 0, yet the call must be refused, so in ASCII mode the text itself has
  // to be measured.
  EXPECT_EQ(asciiReader.Send("wb", text.c_str(), 0), 0);
  EXPECT_TRUE(ascii.line->writes.empty());
}

TEST(Send, EmptyHandlesDoNothing) {
  // The reply and length start with nonzero values, so the zeros expected below prove that the
  // calls wrote them.
  uint8_t reply[kReaderReplySize] = {0x55};
  int32_t length = 7;
  EXPECT_EQ(ReaderSendCommand(nullptr, "select", nullptr, 0), 0);
  ReaderExecute(nullptr, "select", nullptr, 0, reply, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(reply[0], 0);
  ReaderExchange(nullptr, "select", nullptr, reply);
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(ReaderGetStatusByte(nullptr), 255);
  EXPECT_EQ(ReaderGetFrameKind(nullptr), 0);
  EXPECT_EQ(ReaderResponseTime(nullptr), 0.0F);
  // This is the shared default, so the check relies on any earlier test in the process having
  // restored it.
  EXPECT_EQ(ReaderGetTimeout(nullptr), 300);
  char text[kReaderTraceSize] = "x";
  EXPECT_STREQ(ReaderGetVersion(nullptr, text), "");
  EXPECT_STREQ(ReaderGetTrace(nullptr, text), "");
  uint8_t list[2] = {9, 9};
  ReaderScanStations(nullptr, list);
  EXPECT_EQ(ReaderIdentify(nullptr, 1, 0), nullptr);
  // These calls have no result to compare; they pass by returning.
  ReaderReset(nullptr);
  ReaderResync(nullptr);
  ReaderPurge(nullptr);
  ReaderClosePort(nullptr);
  ReaderRelease(nullptr);
}

}  // namespace
