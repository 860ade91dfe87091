// tagwright-sim: a serial reader (or several on one line) on a
// pseudo-terminal, for tests and for trying Tagwright without hardware.
#include <iostream>

#include "control/control_client.h"
#include "sim_options.h"
#include "simulator.h"

int main(int argc, char** argv) {
  std::string error;
  const auto options = sim::ParseSimOptions(argc, argv, error);
  if (!options) {
    std::cerr << "tagwright-sim: " << error << "\n" << sim::kSimUsage;
    return 2;
  }
  if (options->clientMode) return sim::RunControlClient(options->controlPath, options->clientCommand);

  sim::Simulator simulator;
  if (!simulator.Start(*options, error)) {
    std::cerr << "tagwright-sim: " << error << "\n";
    return 1;
  }
  std::cout << "ready " << simulator.SlavePath() << std::endl;
  return simulator.Run() ? 0 : 1;
}
