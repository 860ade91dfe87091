// What the control's reader layer takes from the reader library beyond its
// public interface, in one place. Only readerlib_bridge.cpp includes the
// library's internal interface (readerlib/internal/):
//
// - serial_transport.h, channel_access.h: the serial port with poll()-based
//   read time-outs;
// - command_catalogue.h: the catalogue of 50 command names and their
//   numbers;
// - iso_header.h: the ISO 14443 header of the transparent command;
// - families/*.h: the profiles of the desktop families, whose wire tables
//   give the wire commands of the families both layers know.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readerlib/internal/serial_transport.h"

namespace quillon {

// A serial port on this platform (closed).
std::unique_ptr<readerlib::SerialTransport> MakeSerialPort();

// The catalogue number of a command name (any letter case), 0 when the
// name is not in the catalogue.
int CatalogueNumber(const std::string& name);

// Rewrites the data of ISO command 36-49 in the Cardis form of the header.
void ApplyCardisIsoHeader(int number, bool ascii, std::vector<uint8_t>& data);

// Families whose wire tables the desktop library holds.
enum class DesktopFamily { kBootloader01, kGemel20, kKelvo10, kPolyvant10, kCardis10, kUnknown };

// Translates as the desktop library's model of the family does.
void TranslateAsDesktopFamily(DesktopFamily family, bool ascii, std::string& name, std::vector<uint8_t>& data);

}  // namespace quillon
