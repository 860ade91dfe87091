// The IFD handler interface through which pcscd drives the simulated reader.
// pcscd loads this library for every reader of its configuration whose
// LIBPATH names it; DEVICENAME is "tagwright:" followed by the path of the
// reader's control socket.
// The platform header declares the entry points without C linkage; pcscd
// looks them up by their C names.
extern "C" {
#include <ifdhandler.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "control_listener.h"
#include "sim_pcsc_reader.h"

namespace {

using simpcsc::SimPcscReader;

struct Instance {
  std::unique_ptr<SimPcscReader> reader;
  std::unique_ptr<simpcsc::ControlListener> listener;
};

// pcscd keeps one channel per reader number (the upper half of the Lun);
// the map is the driver's table of open channels.
std::mutex g_instancesMutex;
std::map<DWORD, Instance> g_instances;

DWORD ReaderNumber(DWORD lun) { return lun >> 16; }

SimPcscReader* Reader(DWORD lun) {
  const std::lock_guard lock(g_instancesMutex);
  const auto found = g_instances.find(ReaderNumber(lun));
  return found == g_instances.end() ? nullptr : found->second.reader.get();
}

RESPONSECODE ResponseCode(SimPcscReader::Result result) {
  switch (result) {
    case SimPcscReader::Result::kOk:
      return IFD_SUCCESS;
    case SimPcscReader::Result::kNoCard:
      return IFD_ICC_NOT_PRESENT;
    case SimPcscReader::Result::kUnplugged:
      return IFD_NO_SUCH_DEVICE;
    case SimPcscReader::Result::kBufferTooSmall:
      return IFD_ERROR_INSUFFICIENT_BUFFER;
    case SimPcscReader::Result::kRefused:
      break;
  }
  return IFD_COMMUNICATION_ERROR;
}

// Copies `bytes` into a caller buffer of `capacity` bytes. An empty answer
// (a card that answers nothing, a register write) copies nothing: its data
// pointer may be null, which memcpy must not be given even for no bytes.
RESPONSECODE CopyOut(const std::vector<uint8_t>& bytes, PUCHAR buffer, DWORD capacity, DWORD* length) {
  *length = 0;
  if (bytes.size() > capacity) return IFD_ERROR_INSUFFICIENT_BUFFER;
  std::copy(bytes.begin(), bytes.end(), buffer);
  *length = static_cast<DWORD>(bytes.size());
  return IFD_SUCCESS;
}

RESPONSECODE WaitForCardEvent(DWORD lun, int timeoutMs) {
  SimPcscReader* reader = Reader(lun);
  if (!reader) return IFD_NO_SUCH_DEVICE;
  reader->WaitForEvent(timeoutMs);
  return IFD_SUCCESS;
}

RESPONSECODE StopWaitingForCardEvent(DWORD lun) {
  if (SimPcscReader* reader = Reader(lun)) reader->StopWaiting();
  return IFD_SUCCESS;
}

template <typename Value>
RESPONSECODE GiveCapability(const Value& value, PDWORD length, PUCHAR out) {
  if (*length < sizeof value) return IFD_ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out, &value, sizeof value);
  *length = sizeof value;
  return IFD_SUCCESS;
}

}  // namespace

extern "C" {

RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName) {
  const char* separator = std::strchr(DeviceName, ':');
  if (!separator) return IFD_COMMUNICATION_ERROR;
  Instance instance;
  instance.reader = std::make_unique<SimPcscReader>();
  instance.listener = std::make_unique<simpcsc::ControlListener>(*instance.reader, separator + 1);
  if (!instance.listener->Listening()) return IFD_COMMUNICATION_ERROR;
  const std::lock_guard lock(g_instancesMutex);
  g_instances[ReaderNumber(Lun)] = std::move(instance);
  return IFD_SUCCESS;
}

RESPONSECODE IFDHCreateChannel(DWORD /*Lun*/, DWORD /*Channel*/) {
  // The reader is found by its control socket, which only DEVICENAME names.
  return IFD_COMMUNICATION_ERROR;
}

RESPONSECODE IFDHCloseChannel(DWORD Lun) {
  Instance closing;
  {
    const std::lock_guard lock(g_instancesMutex);
    const auto found = g_instances.find(ReaderNumber(Lun));
    if (found == g_instances.end()) return IFD_SUCCESS;
    closing = std::move(found->second);
    g_instances.erase(found);
  }
  closing.reader->StopWaiting();
  return IFD_SUCCESS;
}

RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value) {
  SimPcscReader* reader = Reader(Lun);
  if (!reader) return IFD_NO_SUCH_DEVICE;
  switch (Tag) {
    case TAG_IFD_ATR:
      return CopyOut(reader->Atr(), Value, *Length, Length);
    case TAG_IFD_SIMULTANEOUS_ACCESS:
      return GiveCapability(static_cast<UCHAR>(16), Length, Value);
    case TAG_IFD_SLOTS_NUMBER:
      return GiveCapability(static_cast<UCHAR>(1), Length, Value);
    case TAG_IFD_THREAD_SAFE:
    case TAG_IFD_SLOT_THREAD_SAFE:
    case TAG_IFD_POLLING_THREAD_KILLABLE:
      return GiveCapability(static_cast<UCHAR>(0), Length, Value);
    case TAG_IFD_POLLING_THREAD_WITH_TIMEOUT:
      return GiveCapability(&WaitForCardEvent, Length, Value);
    case TAG_IFD_STOP_POLLING_THREAD:
      return GiveCapability(&StopWaitingForCardEvent, Length, Value);
    default:
      return IFD_ERROR_TAG;
  }
}

RESPONSECODE IFDHSetCapabilities(DWORD /*Lun*/, DWORD /*Tag*/, DWORD /*Length*/, PUCHAR /*Value*/) {
  return IFD_NOT_SUPPORTED;
}

RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD /*Protocol*/, UCHAR /*Flags*/, UCHAR /*PTS1*/,
                                       UCHAR /*PTS2*/, UCHAR /*PTS3*/) {
  SimPcscReader* reader = Reader(Lun);
  if (!reader) return IFD_NO_SUCH_DEVICE;
  return reader->CardPresent() ? IFD_SUCCESS : IFD_ICC_NOT_PRESENT;
}

RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength) {
  SimPcscReader* reader = Reader(Lun);
  const DWORD capacity = *AtrLength;
  *AtrLength = 0;
  if (!reader) return IFD_NO_SUCH_DEVICE;
  if (Action == IFD_POWER_DOWN) {
    reader->PowerDown();
    return IFD_SUCCESS;
  }
  if (Action != IFD_POWER_UP && Action != IFD_RESET) return IFD_NOT_SUPPORTED;
  std::vector<uint8_t> atr;
  const SimPcscReader::Result result = reader->PowerUp(atr);
  if (result != SimPcscReader::Result::kOk) return IFD_ERROR_POWER_ACTION;
  return CopyOut(atr, Atr, capacity, AtrLength);
}

RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER /*SendPci*/, PUCHAR TxBuffer, DWORD TxLength,
                               PUCHAR RxBuffer, PDWORD RxLength, PSCARD_IO_HEADER /*RecvPci*/) {
  SimPcscReader* reader = Reader(Lun);
  const DWORD capacity = *RxLength;
  *RxLength = 0;
  if (!reader) return IFD_NO_SUCH_DEVICE;
  std::vector<uint8_t> response;
  const SimPcscReader::Result result = reader->Transmit({TxBuffer, TxLength}, response);
  if (result != SimPcscReader::Result::kOk) return ResponseCode(result);
  return CopyOut(response, RxBuffer, capacity, RxLength);
}

RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode, PUCHAR TxBuffer, DWORD TxLength, PUCHAR RxBuffer,
                         DWORD RxLength, LPDWORD pdwBytesReturned) {
  SimPcscReader* reader = Reader(Lun);
  *pdwBytesReturned = 0;
  if (!reader) return IFD_NO_SUCH_DEVICE;
  std::vector<uint8_t> output;
  const SimPcscReader::Result result =
      reader->Control(dwControlCode, {TxBuffer, TxLength}, RxLength, output);
  if (result != SimPcscReader::Result::kOk) return ResponseCode(result);
  return CopyOut(output, RxBuffer, RxLength, pdwBytesReturned);
}

RESPONSECODE IFDHICCPresence(DWORD Lun) {
  SimPcscReader* reader = Reader(Lun);
  if (!reader || reader->Unplugged()) return IFD_NO_SUCH_DEVICE;
  return reader->CardPresent() ? IFD_ICC_PRESENT : IFD_ICC_NOT_PRESENT;
}

}  // extern "C"
