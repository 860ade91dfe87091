// The device list: serial ports of the machine and PC/SC readers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Entries of the device list, unsorted: each serial port (with ": in use"
// when it cannot be opened right now) followed by the PC/SC readers.
std::vector<std::string> ScanDevices();

// What the entry is, for the list to show beside it: "simulated reader" for
// a port named in TAGWRIGHT_PORTS, the USB manufacturer and product of a
// USB serial adapter; empty when nothing is known.
std::string DeviceDescription(const std::string& entry);

// The USB manufacturer, product and IDs of the terminal device `ttyName`
// (for example "ttyUSB0") under the sysfs root, "FTDI FT232R USB UART
// (0403:6001)"; empty when it is not a USB device.
std::string UsbDescription(const std::filesystem::path& sysfsRoot, const std::string& ttyName);
