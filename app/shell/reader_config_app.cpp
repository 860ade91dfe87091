/*
 * Builds the program's windows, joins them and keeps their geometry between runs. The main frame
 * brings the view, the view becomes parent of the tool windows, and the snappers are then attached
 * to the finished set. Default places come first and saved geometry overrides them, before
 * anything is shown. On the way out the geometry is saved while the windows still exist.
 */
#include "shell/reader_config_app.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <cassert>
#include <filesystem>

#include "connection/serial_tools.h"
#include "pcsc/pcsc_status.h"
#include "register/edit_register.h"
#include "shell/main_frame.h"
#include "settings/user_settings.h"
#include "shell/reader_config_view.h"
#include "shell/version_info.h"
#include "shell/window_snapper.h"
#include "terminal/dialog_terminal.h"
#include "tools/atr_parser.h"
#include "tools/des_tool.h"
#include "core/terminal/macro_file.h"

namespace {

CReaderConfigApp* g_instance = nullptr;

// Gap between the terminal and the main window at start-up.
constexpr int kTerminalGap = 3;

}  // namespace

CReaderConfigApp::CReaderConfigApp() {
  // The destructor clears the pointer, so another application object may follow once the first is
  // gone, but not beside it.
  assert(!g_instance);
  g_instance = this;
}

CReaderConfigApp::~CReaderConfigApp() {
  // Without InitInstance() there are no windows to read, and RememberWindows() would dereference
  // null pointers.
  if (m_mainFrame) RememberWindows();
  // The view closes an open reader before the connection state goes.
  m_mainFrame.reset();
  g_instance = nullptr;
}

CReaderConfigApp& CReaderConfigApp::Instance() { return *g_instance; }

bool CReaderConfigApp::InitInstance() {
  // Taken from the working directory once, before the main frame receives this object; a later
  // change of directory does not move the file.
  m_macroFilePath = macros::MacroFilePath(std::filesystem::current_path()).string();
  m_mainFrame = std::make_unique<CMainFrame>(*this);
  m_mainView = &m_mainFrame->View();
  // A tool window of the view, created hidden; the register page shows it.
  m_editRegister = new CEditRegister(m_connection, m_mainView);
  connect(m_mainView, &CReaderConfigView::connectionToggled, m_editRegister, &CEditRegister::UpdateAfterConnection);
  // Tool windows of the view as well, created hidden; the main window's
  // commands show and hide them.
  m_desTool = new CDESTool(m_mainView);
  m_atrParser = new CATRParser(m_mainView);
  // The PC/SC state window is created with the view, before the parser exists, so it reaches the
  // parser through a callback.
  m_mainView->PcscState().SetAtrParser([this](const QString& atr) { m_atrParser->ParseAtr(atr); });
  m_mainFrame->ConnectToolWindows(*m_desTool, *m_atrParser);
  // The order matters: PlaceWindows() moves the windows through the snappers made here, and
  // restoring comes last so that saved places win.
  SetUpSnapping();
  PlaceWindows();
  RestoreRememberedWindows();
  m_mainFrame->setWindowTitle(MainWindowTitle());
  m_mainFrame->show();
  m_mainView->Terminal().show();
  // Raised after the terminal is shown, so that the main window ends up in front and active.
  m_mainFrame->raise();
  m_mainFrame->activateWindow();
  return true;
}

void CReaderConfigApp::SetFocusedRegister(uint8_t kind, int index) {
  m_focusedRegisterKind = kind;
  m_focusedRegisterIndex = index;
  // m_mainFrame is null until the CMainFrame constructor has returned, and again while reset()
  // destroys the frame; a focus change in those phases just records its values.
  if (m_mainFrame) m_mainFrame->UpdateCommandStates();
}

void CReaderConfigApp::SetUpSnapping() {
  CMainFrame* main = m_mainFrame.get();
  CDialogTerminal* terminal = &m_mainView->Terminal();
  CSerialTools* serialTools = &m_mainView->SerialTools();
  CPCSCStatus* pcscState = &m_mainView->PcscState();
  m_mainSnapper = new WindowSnapper(main);
  m_terminalSnapper = new WindowSnapper(terminal);
  m_serialToolsSnapper = new WindowSnapper(serialTools);
  m_pcscStateSnapper = new WindowSnapper(pcscState);
  m_editRegisterSnapper = new WindowSnapper(m_editRegister);
  m_desToolSnapper = new WindowSnapper(m_desTool);
  m_atrParserSnapper = new WindowSnapper(m_atrParser);
  // Each list serves one window, so two windows that are to snap to each other need an entry in
  // both lists.
  m_mainSnapper->SetTargets({{terminal, false}, {m_desTool, false}, {m_editRegister, false}, {pcscState, false}});
  m_terminalSnapper->SetTargets({{main, true},
                                 {m_desTool, false},
                                 {m_editRegister, false},
                                 {serialTools, false},
                                 {m_atrParser, false}});
  // The PC/SC state window takes the serial tools window's place (only one
  // of them is ever shown) and snaps to the same windows.
  const std::vector<WindowSnapper::Target> besideMain{
      {main, true}, {terminal, false}, {m_editRegister, false}, {m_desTool, false}, {m_atrParser, false}};
  m_serialToolsSnapper->SetTargets(besideMain);
  m_pcscStateSnapper->SetTargets(besideMain);
  m_editRegisterSnapper->SetTargets(
      {{main, true}, {terminal, false}, {m_desTool, false}, {serialTools, false}, {m_atrParser, false}});
  m_desToolSnapper->SetTargets(
      {{main, true}, {terminal, false}, {m_editRegister, false}, {serialTools, false}, {m_atrParser, false}});
  m_atrParserSnapper->SetTargets(
      {{main, true}, {terminal, false}, {m_editRegister, false}, {m_desTool, false}, {serialTools, false}});
}

// Saving and restoring both walk this list, so a name written in one run is found in the next.
// Renaming an entry loses the place saved under the old name.
std::vector<std::pair<QWidget*, QString>> CReaderConfigApp::RememberedWindows() const {
  return {{m_mainFrame.get(), QStringLiteral("Main")},
          {&m_mainView->Terminal(), QStringLiteral("Terminal")},
          {&m_mainView->SerialTools(), QStringLiteral("SerialTools")},
          {&m_mainView->PcscState(), QStringLiteral("PcscState")},
          {m_editRegister, QStringLiteral("EditRegister")},
          {m_desTool, QStringLiteral("EncryptionTool")},
          {m_atrParser, QStringLiteral("AtrParser")}};
}

// Windows go where the user left them in the last run; those never saved
// keep the places PlaceWindows gave them.
void CReaderConfigApp::RestoreRememberedWindows() {
  for (const auto& [window, name] : RememberedWindows()) usersettings::RestoreGeometry(*window, name);
  m_mainView->Terminal().RestoreOptions();
}

void CReaderConfigApp::RememberWindows() const {
  for (const auto& [window, name] : RememberedWindows()) usersettings::SaveGeometry(*window, name);
  m_mainView->Terminal().SaveOptions();
}

// The main window is placed first because the other positions are computed from its frame. The ATR
// parser gets no default place here.
void CReaderConfigApp::PlaceWindows() {
  CMainFrame* main = m_mainFrame.get();
  // The platform windows exist before the measuring starts, so that frame
  // geometries include the window frames where the platform knows them.
  for (QWidget* window : std::initializer_list<QWidget*>{main, &m_mainView->Terminal(), &m_mainView->SerialTools(),
                                                         &m_mainView->PcscState(), m_editRegister, m_desTool}) {
    // Hidden windows have not settled their style and layout yet; doing it now makes the sizes
    // read below reliable.
    window->ensurePolished();
    if (window->layout()) window->layout()->activate();
    window->winId();
  }
  // Without a screen the main window stays where it is, and the others still line up with it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred = main->frameGeometry();
    centred.moveCenter(screen->availableGeometry().center());
    m_mainSnapper->Place(centred.topLeft());
  }
  const QRect frame = main->frameGeometry();
  // The view's rectangle in screen coordinates: with the client area at (400, 230) and the view at
  // (0, 60) inside it, the view starts at (400, 290).
  const QRect view(m_mainView->mapTo(main, QPoint(0, 0)) + main->geometry().topLeft(), m_mainView->size());

  CDialogTerminal& terminal = m_mainView->Terminal();
  // resize() takes the size without the frame, so the terminal's own frame is deducted: for a main
  // frame 700 high and 31 pixels of terminal frame, 669 makes both equally tall.
  terminal.resize(terminal.width(), frame.height() - (terminal.frameGeometry().height() - terminal.height()));
  // With the view at x 400 and a terminal 350 wide, x becomes 400 - 350 - 3 = 47.
  m_terminalSnapper->Place(QPoint(view.left() - terminal.frameGeometry().width() - kTerminalGap, frame.top()));

  CSerialTools& serialTools = m_mainView->SerialTools();
  serialTools.adjustSize();
  m_serialToolsSnapper->Place(QPoint(frame.left(), frame.top() - serialTools.frameGeometry().height()));

  CPCSCStatus& pcscState = m_mainView->PcscState();
  pcscState.adjustSize();
  m_pcscStateSnapper->Place(QPoint(frame.left(), frame.top() - pcscState.frameGeometry().height()));

  m_editRegister->adjustSize();
  m_editRegisterSnapper->Place(QPoint(frame.left() + frame.width(), frame.top()));

  m_desTool->adjustSize();
  // Directly below the edit register window, whose height is final only after its adjustSize()
  // above.
  m_desToolSnapper->Place(QPoint(frame.left() + frame.width(), frame.top() + m_editRegister->frameGeometry().height()));
}
