// Connection management: the one place that changes the shared connection
// state. It selects the device, opens a serial reader (detection, station
// scan, identification, family row), closes it, and offers the small
// operations on the open channel. Windows show the results; the library
// calls happen here.
#pragma once

#include <readerlib/reader.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "connection/connection_state.h"
#include "core/connection/serial_open.h"
#include "core/pcsc/pcsc_channel.h"
#include "core/session/reader_session.h"

class ConnectionManager {
 public:
  struct Identification {
    std::string version;   // firmware version text as the reader reported it
    std::string deviceId;  // device ID text, "N/A" when the reader has none
  };

  using StationChooser = serialopen::StationChooser;

  ConnectionManager() = default;
  ~ConnectionManager();
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  const ConnectionState& State() const { return m_state; }
  // The open serial reader, or an empty session.
  const session::ReaderSession& Session() const { return m_session; }

  // A device-list entry was chosen: serial port or PC/SC reader.
  void SelectDevice(std::string name);

  // Opens the selected serial device: with detection of rate and protocol,
  // or with the given settings. On failure an error box has been shown and
  // the state is still closed.
  std::optional<Identification> OpenSerial(const std::optional<ReaderPortSettings>& manualSettings,
                                           const StationChooser& chooseStation);
  // Says goodbye to the reader ("x" or "reset"), waits for it to restart and
  // releases the model and the channel.
  void CloseSerial();
  // Closing when the program ends: the same without the wait; a PC/SC
  // reader is left with its card powered.
  void CloseAtExit();

  // Opens the selected PC/SC reader in direct mode and identifies it. On
  // failure an error box has been shown and the state is still closed.
  std::optional<pcsc::PcscIdentity> OpenPcsc();
  // Disconnects resetting the card.
  void ClosePcsc();
  // The PC/SC channel of the open PC/SC reader.
  pcsc::PcscChannel& Pcsc() { return m_pcsc; }
  // True when the open serial device went away (hang-up, EIO, node
  // removed): the last read or write of the channel failed; or when a call
  // on the open PC/SC reader said the reader is gone.
  bool DeviceLost() const;
  // The message shown after closing a reader whose device went away.
  QString DeviceLostMessage() const;

  // Clears a continuous read and the channel's buffers.
  void ResetCommunication();
  void SetReceiveMode(uint8_t mode);
  // The reader now talks with these settings (after the register page's
  // Apply Settings): the open channel follows it.
  void TakeOverCommSettings(uint8_t protocol, int32_t baudRate);

  // Reply time-out of the open channel, or the default for later channels.
  int32_t Timeout() const;
  // Sets it for the open channel and as the default for later channels.
  void SetTimeout(int32_t timeoutMs);

 private:
  // Copies the session's handles and facts into the state every page reads.
  void PublishSession();

  session::ReaderSession m_session;
  ConnectionState m_state;
  pcsc::PcscChannel m_pcsc;
};
