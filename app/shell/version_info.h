// Name and version of the program, fixed at build time from the CMake
// project (the version resource of the program).
#pragma once

#include <QString>

inline constexpr const char* kProductName = TAGWRIGHT_PRODUCT_NAME;
inline constexpr const char* kProductVersion = TAGWRIGHT_PRODUCT_VERSION;
inline constexpr const char* kLegalCopyright = "Copyright (C) The Tagwright developers";
inline constexpr const char* kCompanyName = "The Tagwright project";

// The main window's title: " Tagwright Version 4.0.0.0".
inline QString MainWindowTitle() { return QString::asprintf(" %s Version %s", kProductName, kProductVersion); }
