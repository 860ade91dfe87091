#include "connection/connection_manager.h"

#include <QString>
#include <chrono>
#include <thread>

#include <readerlib/port_names.h>

#include "core/register/register_catalogue.h"
#include "shell/message_boxes.h"

CConnectionManager::~CConnectionManager() { CloseAtExit(); }

void CConnectionManager::SelectDevice(std::string name) {
  m_state.pcscMode = !ReaderIsSerialPortName(name);
  m_state.deviceName = std::move(name);
}

std::optional<CConnectionManager::Identification> CConnectionManager::OpenSerial(
    const std::optional<ReaderPortSettings>& manualSettings, const StationChooser& chooseStation) {
  CCommClass* channel = serialopen::OpenChannel(m_state.deviceName, manualSettings);
  if (!channel) {
    Boxes().Error(QStringLiteral("Can not open communication device!"));
    return std::nullopt;
  }
  const uint8_t station = serialopen::ScanForStation(channel, chooseStation);
  CReaderClass* reader = ReaderIdentify(channel, station, 0);
  if (!reader) {
    Boxes().Error(QStringLiteral("Can not initialize reader!"));
    ReaderClosePort(channel);
    return std::nullopt;
  }
  m_state.channel = channel;
  m_state.reader = reader;
  m_state.station = station;
  m_state.asciiProtocol = ReaderGetProtocol(channel) == kProtocolAscii;
  ReaderResync(reader);
  Identification identification{serialopen::VersionText(reader), serialopen::DeviceIdText(reader)};
  m_state.familyIndex = catalogue::FamilyRowForVersion(identification.version);
  m_state.readerOpen = true;
  return identification;
}

void CConnectionManager::ReleaseReader() {
  ReaderRelease(m_state.reader);
  ReaderClosePort(m_state.channel);
  m_state.reader = nullptr;
  m_state.channel = nullptr;
  m_state.readerOpen = false;
}

void CConnectionManager::CloseSerial() {
  serialopen::SayGoodbye(m_state.reader, m_state.familyIndex);
  std::this_thread::sleep_for(std::chrono::milliseconds(serialopen::kRestartWaitMs));
  ReleaseReader();
}

void CConnectionManager::CloseAtExit() {
  if (!m_state.SerialReaderOpen()) return;
  ReaderResync(m_state.reader);
  serialopen::SayGoodbye(m_state.reader, m_state.familyIndex);
  ReleaseReader();
}

void CConnectionManager::ResetCommunication() {
  if (!m_state.SerialReaderOpen()) return;
  ReaderResync(m_state.reader);
  ReaderPurge(m_state.channel);
}

void CConnectionManager::SetReceiveMode(uint8_t mode) { ReaderSetReceiveMode(m_state.channel, mode); }

void CConnectionManager::TakeOverCommSettings(uint8_t protocol, int32_t baudRate) {
  m_state.asciiProtocol = protocol == kProtocolAscii;
  ReaderSetProtocol(m_state.channel, protocol);
  ReaderSetBaudRate(m_state.channel, baudRate);
}

int32_t CConnectionManager::Timeout() const { return ReaderGetTimeout(m_state.channel); }

void CConnectionManager::SetTimeout(int32_t timeoutMs) {
  ReaderSetTimeout(m_state.channel, timeoutMs);
  ReaderSetTimeout(nullptr, timeoutMs);
}
