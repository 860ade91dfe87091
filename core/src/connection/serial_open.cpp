#include "core/connection/serial_open.h"

#include "core/register/register_catalogue.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace serialopen {

CCommClass* OpenChannel(const std::string& device, const std::optional<ReaderPortSettings>& manualSettings) {
  const char* name = device.c_str();
  if (manualSettings) return ReaderOpenPort(name, 0, &*manualSettings);
  CCommClass* channel = ReaderOpenPort(name, kOpenDetectWithPortRead, nullptr);
  return channel != nullptr ? channel : ReaderOpenPort(name, kOpenDetectWithScan, nullptr);
}

uint8_t ScanForStation(CCommClass* channel, const StationChooser& chooseStation) {
  if (ReaderGetProtocol(channel) != kProtocolBinary) return kBroadcastStation;
  // Zero-terminated; room for more entries than the scan reports keeps a
  // scan that finds several stations usable.
  std::vector<uint8_t> list(256, 0);
  ReaderScanStations(channel, list.data());
  // Further stations on the line answer the scan too; their answers must
  // not be taken for the reply to the next command.
  ReaderPurge(channel);
  std::vector<uint8_t> stations;
  for (uint8_t id : list) {
    if (id == 0) break;
    stations.push_back(id);
  }
  if (stations.empty()) return kBroadcastStation;
  if (stations.size() == 1 || !chooseStation) return stations.front();
  return chooseStation(stations);
}

void SayGoodbye(CReaderClass* reader, int familyRow) {
  if (familyRow == catalogue::kRowUnknown) {
    ReaderSendCommand(reader, "x", "", 0);
  } else {
    ReaderReset(reader);
  }
}

std::string OpenFailureReason() {
  const int error = ReaderLastOpenError();
  if (error == 0) return "no reader answered at any baud rate and protocol";
  if (error == EINVAL) return "not a port name (use comN or a /dev/ path)";
  if (error == ENOTTY) return "not a serial device";
  return std::strerror(error);
}

std::string VersionText(CReaderClass* reader) {
  char text[kReaderVersionSize] = {};
  return ReaderGetVersion(reader, text);
}

std::string DeviceIdText(CReaderClass* reader) {
  char text[kReaderDeviceIdSize] = {};
  return ReaderGetDeviceId(reader, text);
}

}  // namespace serialopen
