/*
 * Maps command names to catalogue numbers and back by a linear search that skips the unused entry
 * 0.
 */
#include "readerlib/internal/command_catalogue.h"

#include <algorithm>
#include <cctype>

namespace readerlib {

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Passing both end iterators makes names of different length unequal, so a mere prefix does not
  // match. The casts matter because tolower is undefined for negative char values.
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

}  // namespace readerlib
