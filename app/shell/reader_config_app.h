// The application object: the shared connection state (through connection
// management), the macro file path, the main window and the start-up
// sequence. The program's main() and the GUI tests build the same windows
// through InitInstance(); only main() enters the event loop.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection/connection_manager.h"

class CATRParser;
class CDESTool;
class CEditRegister;
class CMainFrame;
class CReaderConfigView;
class QWidget;
class WindowSnapper;

class CReaderConfigApp : public QObject {
  Q_OBJECT

 public:
  CReaderConfigApp();
  ~CReaderConfigApp() override;

  // The one application object of the run.
  static CReaderConfigApp& Instance();

  // Start-up: fixes the macro file path, creates the main window with its
  // view and tool windows, places the windows, sets the title and shows the
  // main window and the terminal.
  bool InitInstance();

  ConnectionManager& Connection() { return m_connection; }
  const std::string& MacroFilePath() const { return m_macroFilePath; }
  CMainFrame& MainFrame() const { return *m_mainFrame; }
  // Set once the main window exists.
  CReaderConfigView* MainView() const { return m_mainView; }
  // The edit register window; exists once the main window does.
  CEditRegister& EditRegister() const { return *m_editRegister; }
  // The encryption tool and the ATR parser; exist once the main window does.
  CDESTool& DesTool() const { return *m_desTool; }
  CATRParser& AtrParser() const { return *m_atrParser; }

  // Which input of the register page has the focus: kind 1 a register
  // value, 0 a flag bit; index -1 none.
  uint8_t FocusedRegisterKind() const { return m_focusedRegisterKind; }
  int FocusedRegisterIndex() const { return m_focusedRegisterIndex; }
  void SetFocusedRegister(uint8_t kind, int index);

 private:
  void PlaceWindows();
  std::vector<std::pair<QWidget*, QString>> RememberedWindows() const;
  void RestoreRememberedWindows();
  void RememberWindows() const;
  void SetUpSnapping();

  ConnectionManager m_connection;
  std::string m_macroFilePath;
  std::unique_ptr<CMainFrame> m_mainFrame;
  CReaderConfigView* m_mainView = nullptr;
  CEditRegister* m_editRegister = nullptr;
  CDESTool* m_desTool = nullptr;
  CATRParser* m_atrParser = nullptr;
  WindowSnapper* m_mainSnapper = nullptr;
  WindowSnapper* m_terminalSnapper = nullptr;
  WindowSnapper* m_serialToolsSnapper = nullptr;
  WindowSnapper* m_pcscStateSnapper = nullptr;
  WindowSnapper* m_editRegisterSnapper = nullptr;
  WindowSnapper* m_desToolSnapper = nullptr;
  WindowSnapper* m_atrParserSnapper = nullptr;
  uint8_t m_focusedRegisterKind = 1;
  int m_focusedRegisterIndex = -1;
};
