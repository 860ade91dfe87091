// QuillonLib: what the control's type library holds.
#pragma once

#include "quillon/com/type_library.h"

namespace quillon {

const TypeLibraryDescription& QuillonTypeLibrary();

}  // namespace quillon
