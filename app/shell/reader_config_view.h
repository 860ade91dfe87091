// The main view: the logo band while no reader is open, the tab pages of
// the open reader's family afterwards, and the windows that belong to the
// view (terminal, serial tools). It runs the connection toggle: connection
// management does the library work, the view shows the result.
#pragma once

#include <readerlib/reader.h>

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ConnectionManager;
class CDialogTerminal;
class CPCSCStatus;
class CView7x40RC632;
class CSerialTools;
class CViewBase;
class CViewRegister;

namespace Ui {
class CReaderConfigView;
}

class CReaderConfigView : public QWidget {
  Q_OBJECT

 public:
  CReaderConfigView(ConnectionManager& connection, const std::string& macroFilePath, QWidget* parent);
  // Closes an open reader.
  ~CReaderConfigView() override;

  // The page of the selected tab; none while no tab exists.
  CViewBase* CurrentPage() const;
  CViewRegister& RegisterPage() const;
  // The twelve pages in creation order.
  const std::vector<CViewBase*>& Pages() const { return m_pages; }
  CDialogTerminal& Terminal() const { return *m_terminal; }
  CSerialTools& SerialTools() const { return *m_serialTools; }
  CPCSCStatus& PcscState() const { return *m_pcscState; }
  CView7x40RC632& Rc632Page() const;

  // Open / Close Reader (F5).
  void ToggleConnection();
  // Open Reader manually (F7): asks for rate and protocol, then opens.
  void OpenReaderManually();
  // Closes and opens again (or opens and closes) under one wait cursor.
  void Reopen();
  // The open device went away: closes the reader as Close does, names the
  // port in an error box and asks for a fresh device list.
  void CloseLostDevice();
  // Reset Communication (Esc).
  void ResetCommunication();
  // Set Communication Timeout.
  void SetCommunicationTimeout();
  // Empties the firmware and device ID labels (the register page does this
  // when it clears).
  void ClearIdentification();

 signals:
  // After every open or close, successful or not.
  void connectionToggled();
  // A page that sets the Apply button was shown.
  void applyButtonRequested(bool enabled);
  void currentPageChanged();
  // The device list no longer matches the machine's devices.
  void deviceListOutdated();
  // Opening with detection is about to probe this rate and protocol.
  void probing(int32_t baudRate, uint8_t protocol);

 private:
  void CreatePages();
  void OpenSerial();
  void OpenPcsc();
  void ClosePcsc();
  void InsertTab(uint32_t pageBit);
  void ShowIdentification(const std::string& version, const std::string& deviceId);
  void UpdatePages();
  void ShowTabs();
  void ShowLogo();
  void FinishToggle();
  static void ReportProbe(void* view, int32_t baudRate, uint8_t protocol);

  std::unique_ptr<Ui::CReaderConfigView> m_ui;
  ConnectionManager& m_connection;
  std::vector<CViewBase*> m_pages;
  CDialogTerminal* m_terminal;
  CSerialTools* m_serialTools;
  CPCSCStatus* m_pcscState;

  bool m_autoDetect = true;
  ReaderPortSettings m_manualSettings;
};
