// The device list: serial ports of the machine and PC/SC readers.
#pragma once

#include <string>
#include <vector>

// Entries of the device list, unsorted: each serial port (with ": in use"
// when it cannot be opened right now) followed by the PC/SC readers.
std::vector<std::string> ScanDevices();
