// The control channel's command language: one text command per line, one
// reply line "ok[ <payload>]" or "error <message>".
//
//   card present mifare1k|desfire [uid=HEX] | card remove | card read-block N
//   card write-block N HEX | card set-key SECTOR A|B HEX
//   card desfire-dump | desfire-app ... | desfire-key ... (desfire_control.h)
//   sam insert ... | remove | get-entry NN | set-entry NN HEX (sam_control.h)
//   reader [station=XX] register get AA | register set AA VV
//   reader [station=XX] settings | history | card ... | sam ... | burst N
//   readers
//   burst N
//   fault drop N | corrupt N | split MS [BYTES] | noise N
//   fault stream on|off | mute on|off | clear
//   fault bootloader E|F|X|silent [N]
//   hangup | quit
//
// Card, SAM and burst commands without "reader station=XX" act on the
// first reader. "fault bootloader" acts on every reader.
// Numbers N, SECTOR and MS are decimal; AA, VV and XX are two hexadecimal
// digits; HEX is hexadecimal data.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Bus;
class LineOutput;
class SimulatedReader;

class ControlCommands {
 public:
  struct Result {
    bool ok = true;
    std::string text;
    std::string Line() const;
  };

  // `hangup` closes the line, `quit` ends the simulator.
  ControlCommands(Bus& bus, LineOutput& output, std::function<void()> hangup, std::function<void()> quit);

  Result Execute(std::string_view line);

 private:
  using Words = std::span<const std::string>;
  using Handler = Result (ControlCommands::*)(Words);
  using ReaderHandler = Result (ControlCommands::*)(SimulatedReader&, Words);

  Result Card(Words words);
  Result Sam(Words words);
  Result Reader(Words words);
  Result Readers(Words words);
  Result Fault(Words words);
  Result Burst(Words words);
  Result Hangup(Words words);
  Result Quit(Words words);

  Result CardOf(SimulatedReader& reader, Words words);
  Result RegisterOf(SimulatedReader& reader, Words words);
  Result SettingsOf(SimulatedReader& reader, Words words);
  Result HistoryOf(SimulatedReader& reader, Words words);
  Result SamOf(SimulatedReader& reader, Words words);
  Result BurstOf(SimulatedReader& reader, Words words);
  Result BootloaderFault(Words words);
  Result RateFault(Words words);

  Bus& bus_;
  LineOutput& output_;
  std::function<void()> hangup_;
  std::function<void()> quit_;
};

}  // namespace sim
