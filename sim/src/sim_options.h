// Command-line options of tagwright-sim.
//
//   tagwright-sim [--link PATH] [--control PATH] [--reader SPEC]...
//                 [--card mifare1k|desfire[:uid=HEX] | --no-card]
//                 [--sam on[:speed=HEX][:uid=HEX] | --sam off] [--line-timing]
//   tagwright-sim ctl [--control PATH] COMMAND...
//
// SPEC is a comma-separated list of key=value: family, version, baud,
// protocol (ascii|binary), station (hex), status-byte (on|off), auto-start
// (on|off: the "Auto Start" flag, which makes the reader stream UIDs after
// power-up and reset), pin (8 hex digits, the bootloader PIN),
// bootloader-frames (the frame the bootloader answers "R"). Without
// --reader: one polyvant-1.1 at 9600 baud, ASCII protocol, station 01.
// --sam puts a SAM into the slot of every reader that has one (Gemel,
// Polyvant): speed= fixes its speed (specific mode), uid= its UID.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reader/reader_config.h"
#include "sam/simulated_sam.h"

namespace sim {

struct SimOptions {
  std::string linkPath;
  std::string controlPath;
  std::vector<ReaderConfig> readers;
  std::string cardType = "mifare1k";  // empty: no card
  std::string cardUid;
  std::optional<SamConfig> sam;  // empty: the SAM slots stay empty
  bool lineTiming = false;
  // Simulated card time runs this many times faster than the wall clock
  // (the KSW logger's clock).
  double timeScale = 1.0;
  // Client mode: the command to send.
  bool clientMode = false;
  std::string clientCommand;
};

// ${XDG_RUNTIME_DIR:-/tmp}/tagwright-sim/ttySIM0
std::string DefaultLinkPath();

// Parsed options, or empty with a message in `error`.
std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv, std::string& error);

// SAM settings "speed=HEX" and "uid=HEX", separated by ':'.
std::optional<SamConfig> ParseSamItems(std::string_view items, std::string& error);

// One --reader SPEC.
std::optional<ReaderConfig> ParseReaderSpec(const std::string& spec, std::string& error);

extern const char kSimUsage[];

}  // namespace sim
