// What one firmware family is, as one record: the version texts that name
// it, its model class, its wire table, where it keeps its communication
// settings and how it takes them over. Each family's record lives in its
// own header under families/; the reader models, identification and the
// register catalogue of the front ends all read it from there.
#pragma once

#include "readerlib/internal/command_catalogue.h"
#include "readerlib/internal/iso_header.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace readerlib {

// Where a family keeps its communication settings.
struct CommRegisters {
  uint8_t station = 0;
  uint8_t baudRate = 0;
  uint8_t protocol = 0;
  uint8_t baudCodeMask = 0;     // bits of the baud register that hold the code
  int32_t highestBaudRate = 0;  // rates above this one give code 0
};

// How a family's reader takes over newly written communication settings.
enum class CommTakeover {
  kNone,        // the family has no communication registers
  kReset,       // "reset" restarts the reader with them
  kActivation,  // "ox" activates them; a reader that does not know it is reset
};

struct FamilyProfile {
  // Compared in this order with the version reply before its first dot;
  // an empty text ends the list.
  std::array<std::string_view, 2> versionPrefixes;
  const char* modelName;  // the class name, for people and logs
  WireTable wire;
  IsoDialect isoDialect;
  bool multiselectReturn;  // "multiselect" goes out with a carriage return after its data
  // Without registers a reader is opened with station 0 and device ID "N/A",
  // without traffic.
  bool hasRegisters;
  CommRegisters comm;
  uint8_t lastDeviceIdRegister;  // device-ID registers are 00h to this one
  CommTakeover takeover;
};

}  // namespace readerlib
