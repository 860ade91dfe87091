#include "families/command_catalogue.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::array<std::string_view, kCatalogueSize + 1> kCatalogue{
    "",
    "reset", "select", "version", "antenna on", "antenna off",
    "use iso14443a", "use iso14443b", "use all", "use tagit", "use iso15693",
    "use icode epc", "use icode", "use sr176", "lock block", "read userport",
    "write userport", "read register", "write register", "write masterkey", "multiselect",
    "multilist", "continuous read", "transfer data", "login", "read block",
    "write block", "read vblock", "write vblock", "inc vblock", "dec vblock",
    "copy vblock", "led green", "led red", "led off", "highspeed select",
    "iso reqa", "iso reqb", "iso wupa", "iso wupb", "iso apdu",
    "iso attrib", "iso hlta", "iso hltb", "iso rats", "iso pps",
    "iso sel1", "iso sel2", "iso sel3", "iso slotmarker", "use icode uid",
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

int CommandCode(std::string_view name) {
  for (int number = 1; number <= kCatalogueSize; ++number) {
    if (EqualIgnoringCase(name, kCatalogue[static_cast<size_t>(number)])) return number;
  }
  return kCmdNone;
}

std::string_view CatalogueName(int number) {
  if (number < 1 || number > kCatalogueSize) return {};
  return kCatalogue[static_cast<size_t>(number)];
}
