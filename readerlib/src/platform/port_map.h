// Windows-style port aliases ("com3") on a system whose ports are device
// paths. A per-user port map ($XDG_CONFIG_HOME/tagwright/ports, lines such as
// "com3 = /dev/ttyUSB0") names the device of an alias; an alias the map does
// not name stands for the N-th port of the port list (com1 = the first).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace readerlib {

// The alias number of "comN" (any letter case), if the name is an alias.
std::optional<int> PortAliasNumber(std::string_view name);

// Path of the user's port map file.
std::string PortMapPath();

// The device an alias stands for in the map text, if the map names it.
std::optional<std::string> LookUpPortMap(std::string_view mapText, int aliasNumber);

// The ports of the machine: the ports named in TAGWRIGHT_PORTS (colon
// separated) first, then the serial devices the kernel lists in sysfs.
// Empty optional when the system's port list is not available.
std::optional<std::vector<std::string>> ListSerialPorts();

}  // namespace readerlib
