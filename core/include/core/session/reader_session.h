// One serial reader from open to close, the same for every front end:
// the channel (detection of rate and protocol, or manual settings), the
// station of the binary protocol, identification and the family row; and
// the goodbye before the handles are released.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <readerlib/reader.h>

#include "core/connection/serial_open.h"
#include "core/session/reader_handles.h"

namespace session {

enum class OpenError {
  kNone,
  kDevice,    // the port cannot be opened, or no reader answered the detection
  kNoReader,  // the port opened but identification gave no reader
};

// The message a front end shows for a failed open.
std::string_view OpenErrorMessage(OpenError error);

struct OpenRequest {
  std::string device;
  std::optional<ReaderPortSettings> manualSettings;  // set: no detection
  std::optional<uint8_t> station;                    // set: no station scan
  serialopen::StationChooser chooseStation;          // picks one of several stations found
};

class ReaderSession {
 public:
  // How the session waits for a reader to restart after its goodbye; tests
  // pass a recorder to see which closes wait.
  using RestartWait = std::function<void(std::chrono::milliseconds)>;
  static void SleepFor(std::chrono::milliseconds duration);

  explicit ReaderSession(RestartWait restartWait = SleepFor) : restartWait_(std::move(restartWait)) {}
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // Opens, scans for the station and identifies the reader. On failure
  // nothing stays open.
  OpenError Open(const OpenRequest& request);
  // Says goodbye, waits for the reader to restart and releases the handles.
  void Close();
  // Closing when the program ends: resynchronised first, and no wait for
  // the restart, so that the program ends at once.
  void CloseAtExit();

  bool IsOpen() const { return static_cast<bool>(handles_); }
  CCommClass* Channel() const { return handles_.Channel(); }
  CReaderClass* Reader() const { return handles_.Reader(); }
  bool Ascii() const { return ReaderGetProtocol(handles_.Channel()) == kProtocolAscii; }
  uint8_t Station() const { return station_; }
  // Row of the reader's family in the register catalogue; 0 unknown.
  int FamilyRow() const { return familyRow_; }
  const std::string& Version() const { return version_; }
  const std::string& DeviceId() const { return deviceId_; }

  // Clears a continuous read and the channel's buffers.
  void ResetCommunication();
  // The reader now talks with these settings: the channel follows it.
  void TakeOverCommSettings(uint8_t protocol, int32_t baudRate);

 private:
  void SayGoodbyeAndRelease(bool waitForRestart);

  RestartWait restartWait_;
  ReaderHandles handles_;
  uint8_t station_ = kBroadcastStation;
  int familyRow_ = 0;
  std::string version_;
  std::string deviceId_;
};

}  // namespace session
