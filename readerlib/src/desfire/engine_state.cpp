#include "desfire/engine_state.h"

DesfireEngineState& EngineState() {
  static DesfireEngineState state;
  return state;
}
