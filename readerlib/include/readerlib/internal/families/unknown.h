// Readers of a firmware the library does not know: every catalogue command
// is unsupported, raw commands still pass.
#pragma once

#include "readerlib/internal/family_profile.h"

namespace readerlib {

inline constexpr FamilyProfile kUnknownProfile{
    .versionPrefixes = {},
    .modelName = "CReaderUnknown",
    .wire = MakeWireTable({}),
    .isoDialect = IsoDialect::kPolyvantGemel,
    .multiselectReturn = false,
    .hasRegisters = false,
    .comm = {},
    .lastDeviceIdRegister = 0,
    .takeover = CommTakeover::kNone,
};

}  // namespace readerlib
