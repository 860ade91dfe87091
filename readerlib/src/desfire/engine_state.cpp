/*
 * Creates the one shared engine state on its first use.
 */
#include "desfire/engine_state.h"

namespace readerlib {

DesfireEngineState& EngineState() {
  static DesfireEngineState state;
  return state;
}

}  // namespace readerlib
