// Wire tables of the four older families that only the control knows.
#pragma once

#include "quillon/readerlayer/family_profile.h"

namespace quillon {

extern const ControlWireTable kCardis015Wire;
extern const ControlWireTable kCardis014Wire;
extern const ControlWireTable kNormisWire;
extern const ControlWireTable kPlurion0Wire;

}  // namespace quillon
