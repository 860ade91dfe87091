/*
 * Opens a connection to a reader, keeps its handles and identity, and shuts it down again. Open
 * works from the channel to the station to the reader, then reads the version, from which the
 * family row is looked up; the goodbye on closing needs that row. Both ways of closing share one
 * routine and differ in resynchronizing and waiting.
 */
#include "core/session/reader_session.h"

#include <chrono>
#include <thread>

#include "core/register/register_catalogue.h"

namespace session {

std::string_view OpenErrorMessage(OpenError error) {
  switch (error) {
    case OpenError::kDevice:
      return "Can not open communication device!";
    case OpenError::kNoReader:
      return "Can not initialize reader!";
    case OpenError::kNone:
      break;
  }
  return {};
}

OpenError ReaderSession::Open(const OpenRequest& request) {
  CCommClass* channel = serialopen::OpenChannel(request.device, request.manualSettings);
  if (channel == nullptr) return OpenError::kDevice;
  // Scanning happens only when the request names no station.
  station_ = request.station ? *request.station : serialopen::ScanForStation(channel, request.chooseStation);
  CReaderClass* reader = ReaderIdentify(channel, station_, 0);
  if (reader == nullptr) {
    // The handles are not stored yet, so the channel has to be closed by hand here.
    ReaderClosePort(channel);
    return OpenError::kNoReader;
  }
  handles_ = ReaderHandles(channel, reader);
  ReaderResync(reader);
  version_ = serialopen::VersionText(reader);
  deviceId_ = serialopen::DeviceIdText(reader);
  familyRow_ = catalogue::FamilyRowForVersion(version_);
  return OpenError::kNone;
}

void ReaderSession::SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void ReaderSession::SayGoodbyeAndRelease(bool waitForRestart) {
  // The goodbye needs the reader, so it must come before the handles are released.
  serialopen::SayGoodbye(handles_.Reader(), familyRow_);
  if (waitForRestart) restartWait_(std::chrono::milliseconds(serialopen::kRestartWaitMs));
  handles_.Release();
}

void ReaderSession::Close() {
  if (!IsOpen()) return;
  SayGoodbyeAndRelease(true);
}

// Skips the restart wait so that exiting is not held up.
void ReaderSession::CloseAtExit() {
  if (!IsOpen()) return;
  ReaderResync(handles_.Reader());
  SayGoodbyeAndRelease(false);
}

void ReaderSession::ResetCommunication() {
  if (!IsOpen()) return;
  ReaderResync(handles_.Reader());
  ReaderPurge(handles_.Channel());
}

// Requires an open session, since the channel is used without a check.
void ReaderSession::TakeOverCommSettings(uint8_t protocol, int32_t baudRate) {
  ReaderSetProtocol(handles_.Channel(), protocol);
  ReaderSetBaudRate(handles_.Channel(), baudRate);
}

}  // namespace session
