/*
 * Routes each operation to the serial session or the PC/SC channel and keeps the shared state in
 * step with the result. Serial opening and closing go through PublishSession, which copies the
 * session into the state; the PC/SC methods set the state fields themselves. SelectDevice comes
 * first, since the open calls take the device name from the state, and its pcscMode later decides
 * which side CloseAtExit and DeviceLost turn to.
 */
#include "connection/connection_manager.h"

#include <QString>

#include <readerlib/port_names.h>

#include "core/cards/ksw_logger_model.h"
#include "shell/message_boxes.h"

ConnectionManager::~ConnectionManager() { CloseAtExit(); }

void ConnectionManager::SelectDevice(std::string name) {
  // The name is examined before the move takes it. Select only while closed: changing pcscMode
  // under an open reader would send CloseAtExit to the wrong side.
  m_state.pcscMode = !ReaderIsSerialPortName(name);
  m_state.deviceName = std::move(name);
}

std::optional<ConnectionManager::Identification> ConnectionManager::OpenSerial(
    const std::optional<ReaderPortSettings>& manualSettings, const StationChooser& chooseStation) {
  session::OpenRequest request;
  request.device = m_state.deviceName;
  request.manualSettings = manualSettings;
  request.chooseStation = chooseStation;
  const session::OpenError error = m_session.Open(request);
  if (error != session::OpenError::kNone) {
    Boxes().Error(QString::fromLatin1(session::OpenErrorMessage(error)));
    return std::nullopt;
  }
  PublishSession();
  return Identification{m_session.Version(), m_session.DeviceId()};
}

void ConnectionManager::PublishSession() {
  m_state.channel = m_session.Channel();
  m_state.reader = m_session.Reader();
  m_state.readerOpen = m_session.IsOpen();
  // The KSW logger works on the open reader, and on none once it closed.
  TheKswLogger().SetHandles(m_state.channel, m_state.reader);
  // After a close, station, protocol and family row keep their last values; only the handles and
  // the open flag are refreshed.
  if (!m_session.IsOpen()) return;
  m_state.station = m_session.Station();
  m_state.asciiProtocol = m_session.Ascii();
  m_state.familyIndex = m_session.FamilyRow();
}

void ConnectionManager::CloseSerial() {
  m_session.Close();
  PublishSession();
}

std::optional<pcsc::PcscIdentity> ConnectionManager::OpenPcsc() {
  switch (m_pcsc.Open(m_state.deviceName)) {
    case pcsc::PcscChannel::OpenResult::kNoService:
      Boxes().Error(QStringLiteral("Can not open communication device!"));
      return std::nullopt;
    case pcsc::PcscChannel::OpenResult::kReaderRefused:
      Boxes().Error(QStringLiteral("Can not open reader!"));
      return std::nullopt;
    case pcsc::PcscChannel::OpenResult::kOk:
      break;
  }
  m_state.readerOpen = true;
  m_state.asciiProtocol = false;
  const pcsc::PcscIdentity identity = m_pcsc.Identify();
  // Counts within the PC/SC kinds: 0 is plain, 1 has the RC632 interface. Relative to
  // kPcscFirstRow (12) these are rows 12 and 13 of the page table.
  m_state.familyIndex = identity.rc632Antennas ? 1 : 0;
  return identity;
}

void ConnectionManager::ClosePcsc() {
  m_pcsc.Close();
  m_state.readerOpen = false;
  m_state.familyIndex = 0;
}

void ConnectionManager::CloseAtExit() {
  if (m_state.readerOpen && m_state.pcscMode) {
    m_pcsc.CloseAtExit();
    // Clearing the flag makes a second call, such as the one from the destructor, do nothing.
    m_state.readerOpen = false;
    return;
  }
  if (!m_state.SerialReaderOpen()) return;
  m_session.CloseAtExit();
  PublishSession();
}

bool ConnectionManager::DeviceLost() const {
  if (m_state.readerOpen && m_state.pcscMode) return m_pcsc.ReaderGone();
  // The port error is asked for only while a serial reader is open, so a leftover channel handle
  // is not used.
  return m_state.SerialReaderOpen() && ReaderPortError(m_state.channel) != 0;
}

// Also works after the close, because closing leaves deviceName unchanged.
QString ConnectionManager::DeviceLostMessage() const {
  return QStringLiteral("The communication device %1 went away. The reader was closed.")
      .arg(QString::fromLocal8Bit(m_state.deviceName.c_str()));
}

void ConnectionManager::ResetCommunication() {
  if (!m_state.SerialReaderOpen()) return;
  m_session.ResetCommunication();
}

void ConnectionManager::SetReceiveMode(uint8_t mode) { ReaderSetReceiveMode(m_state.channel, mode); }

void ConnectionManager::TakeOverCommSettings(uint8_t protocol, int32_t baudRate) {
  // Set here directly, since PublishSession does not run on this path and the pages would go on
  // reading the old protocol.
  m_state.asciiProtocol = protocol == kProtocolAscii;
  m_session.TakeOverCommSettings(protocol, baudRate);
}

int32_t ConnectionManager::Timeout() const { return ReaderGetTimeout(m_state.channel); }

void ConnectionManager::SetTimeout(int32_t timeoutMs) {
  ReaderSetTimeout(m_state.channel, timeoutMs);
  ReaderSetTimeout(nullptr, timeoutMs);
}
