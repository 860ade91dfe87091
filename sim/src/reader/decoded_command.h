// One command as a reader heard it, before it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "families/family_profile.h"

namespace sim {

struct DecodedCommand {
  const WireCommand* command = nullptr;  // null: the reader does not know it
  std::string raw;                       // the bytes heard (ASCII: unknown commands only; binary: the payload)
  std::vector<uint8_t> data;             // data bytes (CR included where the grammar ends with it)
  bool malformed = false;                // data outside the command's grammar
  // Position of the command's last byte in the line's byte stream: readers
  // that heard the same bytes give the same command the same key.
  uint64_t key = 0;
};

}  // namespace sim
