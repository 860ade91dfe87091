// Opening and closing a serial reader the way every front end does it:
// detection of rate and protocol (first probing with "pr", then with the
// station scan) or manual settings, the station of the binary protocol, and
// the goodbye to the reader before its port is released. Qt-free, shared by
// the desktop program and tagwright-cli.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <readerlib/reader.h>

namespace serialopen {

// Opens the device with detection, or with the given settings. Empty when
// the port cannot be opened or no reader answered (ReaderLastOpenError
// tells which).
CCommClass* OpenChannel(const std::string& device, const std::optional<ReaderPortSettings>& manualSettings);

// Picks one station when a scan reports several readers on the line.
using StationChooser = std::function<uint8_t(std::span<const uint8_t> stations)>;

// The station to address: FFh in the ASCII protocol and when the scan finds
// nobody, the only station found, or the chooser's pick among several.
uint8_t ScanForStation(CCommClass* channel, const StationChooser& chooseStation);

// Readers restart after the goodbye; the port is released only after the
// reader has had time to do so.
inline constexpr int kRestartWaitMs = 350;

// The goodbye before closing: "x" to a reader of unknown family (family row
// 0), the family's "reset" to every other.
void SayGoodbye(CReaderClass* reader, int familyRow);

// A user-readable reason why OpenChannel gave nothing.
std::string OpenFailureReason();

// The identified reader's version and device ID texts.
std::string VersionText(CReaderClass* reader);
std::string DeviceIdText(CReaderClass* reader);

}  // namespace serialopen
