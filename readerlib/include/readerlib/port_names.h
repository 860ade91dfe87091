// Port names of serial readers on this platform.
//
// A port is named either by a Windows-style alias "comN" (any letter case;
// resolved through the per-user port map) or by an absolute device path under
// "/dev/" (case-sensitive, kept as it is).
#pragma once

#include <string>
#include <string_view>

// True for a "comN" alias or a "/dev/" path: the names the library opens.
bool ReaderIsSerialPortName(std::string_view name);

// The device path a port name stands for: "/dev/..." paths unchanged, "comN"
// aliases through the port map; empty when the name cannot be resolved.
std::string ReaderResolvePortName(std::string_view name);
