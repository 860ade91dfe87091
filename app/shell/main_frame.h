// The main window: menu, main and connection toolbars with the device list,
// status bar, and the routing of every command.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <QString>
#include <memory>
#include <optional>

class CATRParser;
class CDESTool;
class CReaderConfigApp;
class CReaderConfigDoc;
class CReaderConfigView;
class QAction;
class QComboBox;
class QToolBar;

class CManualViewer;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Every command of the menu and the toolbars.
  enum class Command {
    Open,
    Save,
    SaveAs,
    Exit,
    Scan,
    OpenClose,
    OpenManually,
    SetTimeout,
    ResetCommunication,
    SetDefaults,
    SetRegisterNow,
    Apply,
    Terminal,
    EncryptionTool,
    AtrParser,
    HelpTopics,
    About,
    Help,
    ContextHelp,
  };

  explicit CMainFrame(CReaderConfigApp& app);
  ~CMainFrame() override;

  CReaderConfigView& View() const { return *m_view; }
  // The settings file of the pages.
  CReaderConfigDoc& Document() const { return *m_document; }
  QAction* Action(Command command) const;
  QComboBox& DeviceList() const { return *m_deviceList; }
  // The manual's window; null until help is first asked for.
  CManualViewer* ManualViewer() const { return m_manualViewer; }

  // The Encryption Tool and ATR Parser commands show and hide these windows;
  // their check marks follow the windows' visibility.
  void ConnectToolWindows(CDESTool& desTool, CATRParser& atrParser);

  // Evaluates every enable and check rule against the current state.
  void UpdateCommandStates();

 protected:
  // A file dropped on the window is loaded as a settings file.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateMainToolBar();
  void CreateConnectionToolBar();
  void CreateStatusBar();
  void ConnectCommands();
  void ConnectView();

  void Scan();
  // Scans again and keeps the selected entry's device selected if listed.
  void Rescan();
  void SelectDevice(int index);
  void ShowConnectionState();
  void ShowFileDone(const QString& message, const QString& path);
  void ApplySettings();
  void SetFactoryDefaults();
  void SetRegisterNow();
  void ToggleTerminal();
  void ShowHelp();
  void ShowProbe(int32_t baudRate, uint8_t protocol);

  CReaderConfigApp& m_app;
  QAction* m_actions[static_cast<int>(Command::ContextHelp) + 1] = {};
  QToolBar* m_mainToolBar = nullptr;
  QToolBar* m_connectionToolBar = nullptr;
  QComboBox* m_deviceList = nullptr;
  CReaderConfigView* m_view = nullptr;
  std::unique_ptr<CReaderConfigDoc> m_document;
  CManualViewer* m_manualViewer = nullptr;
  // The device of the reader the status bar shows as open.
  std::optional<QString> m_shownOpenDevice;
};
