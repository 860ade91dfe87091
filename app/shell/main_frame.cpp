/*
 * Builds the main window from tables and routes its commands. A command is one QAction, found by
 * its enum value and shared by menus, toolbars and shortcuts, so a changed state shows in all of
 * them. Activating it calls the frame, the view or the document; news comes back as signals,
 * mostly from the view, and UpdateCommandStates then derives the states anew from connection,
 * current page and focus. The constructor's order matters: actions before menus and toolbars, the
 * device list before the first scan, the view before the document and the wiring.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QAbstractItemView>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>
#include <algorithm>
#include <optional>

#include "connection/connection_manager.h"
#include "connection/device_list_delegate.h"
#include "connection/device_scan.h"
#include "register/view_register.h"
#include "settings/reader_config_doc.h"
#include "shell/about_dlg.h"
#include "shell/artwork.h"
#include "shell/manual_viewer.h"
#include "shell/message_boxes.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/version_info.h"
#include "shell/view_base.h"
#include "terminal/dialog_terminal.h"
#include "tools/atr_parser.h"
#include "tools/des_tool.h"

namespace {

using Command = CMainFrame::Command;

// One row of the command table. CreateActions turns it into a QAction; the key after the tab in
// the text is only for display, while the shortcut field is what binds the key, so the two must be
// changed together.
struct CommandSpec {
  Command command;
  const char* objectName;
  const char* text;      // menu text; after "\t" the key as the menu shows it
  const char* shortcut;  // empty: none
  const char* prompt;    // status text, then after "\n" the tooltip
  std::optional<ToolImage> image;
};

// Each Command value needs a row here, or Action() returns null for it and its callers crash. The
// order of the rows is free, since the actions are stored by enum value.
constexpr CommandSpec kCommands[] = {
    {Command::Open, "actionOpen", "&Open...\tCtrl+O", "Ctrl+O", "Open a settings file\nOpen", ToolImage::Open},
    {Command::Save, "actionSave", "&Save\tCtrl+S", "Ctrl+S", "Save the settings of the pages\nSave", ToolImage::Save},
    {Command::SaveAs, "actionSaveAs", "Save &As...", "", "Save the settings of the pages under a new name\nSave As",
     std::nullopt},
    {Command::Exit, "actionExit", "E&xit", "", "Quit the application\nExit", std::nullopt},
    {Command::Scan, "actionScan", "&Scan all available ports\tF8", "F8",
     "Scan all available Ports\nScan available Ports", ToolImage::Scan},
    {Command::OpenClose, "actionOpenClose", "Open / &Close Reader\tF5", "F5",
     "Open or close the reader on the selected device\nOpen / Close Reader", ToolImage::ReaderStart},
    {Command::OpenManually, "actionOpenManually", "Open Reader &manually\tF7", "F7",
     "Open the reader with a chosen baud rate and protocol\nOpen Reader manually", std::nullopt},
    {Command::SetTimeout, "actionSetTimeout", "S&et Communication Timeout", "",
     "Set the time the reader is given to answer\nSet Communication Timeout", ToolImage::Timeout},
    {Command::ResetCommunication, "actionResetCommunication", "&Reset Communication\tEsc", "Esc",
     "Abort continuous read mode and clear the communication buffer.", std::nullopt},
    {Command::SetDefaults, "actionSetDefaults", "Set &Factory Defaults\tCtrl+D", "Ctrl+D",
     "Set the values of the current page to their defaults\nSet Factory Defaults", ToolImage::FactoryDefaults},
    {Command::SetRegisterNow, "actionSetRegisterNow", "Set Register / &Flag immediately", "",
     "Write the focused register or flag to the reader now\nSet Register / Flag immediately", ToolImage::RegisterNow},
    {Command::Apply, "actionApply", "&Apply Settings\tCtrl+W", "Ctrl+W",
     "Write the settings of the current page to the reader\nApply Settings", ToolImage::Apply},
    {Command::Terminal, "actionTerminal", "&Terminal\tCtrl+T", "Ctrl+T", "Show or hide the terminal\nTerminal",
     ToolImage::Terminal},
    {Command::EncryptionTool, "actionEncryptionTool", "&Encryption Tool", "",
     "Show or hide the encryption tool\nEncryption Tool", ToolImage::Encryption},
    {Command::AtrParser, "actionAtrParser", "&ATR Parser", "", "Show or hide the ATR parser\nATR Parser",
     ToolImage::AtrParser},
    {Command::HelpTopics, "actionHelpTopics", "&Help Topics", "", "Open the manual\nHelp Topics", std::nullopt},
    {Command::About, "actionAbout", "&About...", "", "Show program information and version\nAbout", std::nullopt},
    {Command::Help, "actionHelp", "Help", "F1", "Open the manual\nHelp", std::nullopt},
    {Command::ContextHelp, "actionContextHelp", "What's This?", "Shift+F1",
     "Display help for clicked on buttons, menus and windows\nHelp", ToolImage::ContextHelp},
};

// Menus and toolbars as lists of commands; nullopt is a separator.
using Layout = std::vector<std::optional<Command>>;

// A menu title, with & before its mnemonic letter, and the entries in the order they appear.
struct MenuSpec {
  const char* title;
  Layout items;
};

// Help and ContextHelp are in no menu: the first is reached by its key, the second by its key and
// the main toolbar.
const MenuSpec kMenus[] = {
    {"&File", {Command::Open, Command::Save, Command::SaveAs, std::nullopt, Command::Exit}},
    {"&Reader",
     {Command::Scan, Command::OpenClose, Command::OpenManually, std::nullopt, Command::SetTimeout,
      Command::ResetCommunication}},
    {"&Settings", {Command::SetDefaults, Command::SetRegisterNow, Command::Apply}},
    {"&View", {Command::Terminal, Command::EncryptionTool, Command::AtrParser}},
    {"&Help", {Command::HelpTopics, std::nullopt, Command::About}},
};

// These are the same actions as in the menus, so a button follows the enabled and checked state of
// its menu entry without further code.
const Layout kMainToolBar = {
    Command::Open,           Command::Save,      std::nullopt,        Command::SetDefaults, Command::SetRegisterNow,
    Command::Apply,          std::nullopt,       Command::SetTimeout, std::nullopt,         Command::Terminal,
    Command::EncryptionTool, Command::AtrParser, std::nullopt,        Command::ContextHelp};

// How long a confirmation stays in the status bar.
constexpr int kConfirmationMs = 5000;

// "Polyvant 1.12 on /dev/pts/4, 57600 baud, binary, station 01"; the
// station only where the protocol addresses one.
QString OpenReaderSummary(const ConnectionState& state) {
  const QString device = QString::fromLocal8Bit(state.deviceName.c_str());
  // A PC/SC connection is reported by device name alone; version, baud rate and station appear for
  // serial readers only.
  if (state.pcscMode) return QStringLiteral("%1 open").arg(device);
  // The two-string arg fills %1 and %2 in one pass. Each later arg fills the lowest marker left,
  // so the baud rate goes to %3 and the protocol to %4; the calls must keep this order.
  QString summary = QStringLiteral("%1 on %2, %3 baud, %4")
                        .arg(QString::fromLatin1(serialopen::VersionText(state.reader).c_str()), device)
                        .arg(ReaderGetBaudRate(state.channel))
                        .arg(state.asciiProtocol ? QStringLiteral("ASCII") : QStringLiteral("binary"));
  if (!state.asciiProtocol) {
    // Two hex digits, padded with zero: station 10 gives "0A". toUpper applies to the number
    // alone, so the word before it stays in lower case.
    summary += QStringLiteral(", station ") + QStringLiteral("%1").arg(state.station, 2, 16, QLatin1Char('0')).toUpper();
  }
  return summary;
}

// Width of the device list in the connection toolbar.
constexpr int kDeviceListWidth = 232;

// Takes the part before the newline: "Open a settings file\nOpen" gives "Open a settings file". A
// prompt without a newline is returned whole.
QString StatusText(const char* prompt) { return QString::fromLatin1(prompt).section(QLatin1Char('\n'), 0, 0); }

// Takes the part after the newline, "Open" in the same example. A prompt without one, as for
// ResetCommunication, gives an empty string, and QAction then derives the tooltip from its text.
QString ToolTip(const char* prompt) {
  const QString text = QString::fromLatin1(prompt);
  return text.contains(QLatin1Char('\n')) ? text.section(QLatin1Char('\n'), 1) : QString();
}

}  // namespace

CMainFrame::CMainFrame(CReaderConfigApp& app) : m_app(app) {
  setObjectName(QStringLiteral("mainFrame"));
  setWindowIcon(ApplicationIcon());
  CreateActions();
  CreateMenus();
  CreateMainToolBar();
  CreateConnectionToolBar();
  // Fills the device list and hands the first device to the connection before the view is built.
  // The view pointer is still null, so the call to UpdateCommandStates made on the way returns at
  // once.
  Scan();
  // UpdateCommandStates has no rule that enables these four, so they start disabled here. Save As
  // is left out because ConnectCommands copies the state of Save to it.
  for (Command command : {Command::Apply, Command::SetDefaults, Command::Open, Command::Save}) {
    Action(command)->setEnabled(false);
  }
  CreateStatusBar();
  m_view = new CReaderConfigView(app.Connection(), app.MacroFilePath(), this);
  setCentralWidget(m_view);
  // The document works on the view, so the view must exist first. On destruction the members go
  // before the base class deletes the child widgets, so the document is released while the view is
  // still there.
  m_document = std::make_unique<CReaderConfigDoc>(*m_view, app.Connection(), this);
  m_document->SetFileReport([this](const QString& message, const QString& path) { ShowFileDone(message, path); });
  setAcceptDrops(true);
  ConnectCommands();
  ConnectView();
  adjustSize();
  // The first pass of the rules during the scan was skipped for want of a view; this one sets the
  // states the window opens with.
  UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
  // Closing the child windows moves the focus; the rules must not run on a
  // frame that is half gone.
  disconnect(qApp, nullptr, this, nullptr);
  // The view itself is deleted later as a child widget. Clearing the pointer makes
  // UpdateCommandStates return at once should a signal still reach it.
  m_view = nullptr;
}

// The array is sized by ContextHelp, so that must stay the last enumerator. The result is null
// until CreateActions has run.
QAction* CMainFrame::Action(Command command) const { return m_actions[static_cast<int>(command)]; }

// Must run before the menus and toolbars are built, because they take their entries from
// m_actions. The frame is the parent of the actions and deletes them.
void CMainFrame::CreateActions() {
  for (const CommandSpec& spec : kCommands) {
    auto* action = new QAction(QString::fromLatin1(spec.text), this);
    action->setObjectName(QString::fromLatin1(spec.objectName));
    // Tests the first character, so an empty string leaves the action without a key.
    if (*spec.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
    // The accelerators work in every window of the program.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setStatusTip(StatusText(spec.prompt));
    action->setWhatsThis(StatusText(spec.prompt));
    action->setToolTip(ToolTip(spec.prompt));
    if (spec.image) action->setIcon(ToolIcon(*spec.image));
    // A shortcut works only for an action that belongs to a widget. Help is in no menu or toolbar,
    // so without this line F1 would do nothing.
    addAction(action);
    m_actions[static_cast<int>(spec.command)] = action;
  }
  // OpenClose is checkable because its check state carries the request to open or close; for the
  // other three the mark shows whether their window is visible.
  for (Command command : {Command::Terminal, Command::EncryptionTool, Command::AtrParser, Command::OpenClose}) {
    Action(command)->setCheckable(true);
  }
  // A starting value only: UpdateCommandStates replaces it with the terminal's real visibility
  // once the view exists. Nothing is connected yet, so no handler runs.
  Action(Command::Terminal)->setChecked(true);
}

// Adds the shared actions rather than new ones, so no state has to be copied between a menu and a
// toolbar.
void CMainFrame::CreateMenus() {
  for (const MenuSpec& spec : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(spec.title));
    for (const auto& item : spec.items) {
      if (item) {
        menu->addAction(Action(*item));
      } else {
        menu->addSeparator();
      }
    }
  }
}

void CMainFrame::CreateMainToolBar() {
  m_mainToolBar = addToolBar(QStringLiteral("Main"));
  m_mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
  m_mainToolBar->setMovable(false);
  m_mainToolBar->setIconSize(QSize(16, 15));
  for (const auto& item : kMainToolBar) {
    if (item) {
      m_mainToolBar->addAction(Action(*item));
    } else {
      m_mainToolBar->addSeparator();
    }
  }
}

void CMainFrame::CreateConnectionToolBar() {
  // A row of its own: beside the main toolbar the device list would push
  // the Open / Close button out of a window sized to its view.
  addToolBarBreak();
  m_connectionToolBar = addToolBar(QStringLiteral("Connection"));
  m_connectionToolBar->setObjectName(QStringLiteral("connectionToolBar"));
  m_connectionToolBar->setMovable(false);
  m_connectionToolBar->setIconSize(QSize(16, 15));
  m_deviceList = new QComboBox(m_connectionToolBar);
  m_deviceList->setObjectName(QStringLiteral("deviceList"));
  m_deviceList->setMinimumWidth(kDeviceListWidth);
  m_deviceList->setMaxVisibleItems(12);
  // The combo box does not take ownership of a delegate, so the delegate is made its child to be
  // deleted with it.
  m_deviceList->setItemDelegate(new CDeviceListDelegate(m_deviceList));
  // The open list is wider than the box, so that descriptions show.
  m_deviceList->view()->setMinimumWidth(2 * kDeviceListWidth);
  m_deviceList->setStatusTip(QStringLiteral("Set Communication Device"));
  m_deviceList->setToolTip(QStringLiteral("Set Communication Device"));
  m_connectionToolBar->addWidget(m_deviceList);
  m_connectionToolBar->addAction(Action(Command::Scan));
  m_connectionToolBar->addSeparator();
  m_connectionToolBar->addAction(Action(Command::OpenClose));
}

void CMainFrame::CreateStatusBar() {
  // A label added with addWidget is hidden while showMessage text is up and returns when that text
  // is cleared or times out, so it serves as the idle text.
  auto* idle = new QLabel(QStringLiteral("For Help, press F1"), statusBar());
  idle->setObjectName(QStringLiteral("idleText"));
  statusBar()->addWidget(idle, 1);
}

// Needs the view and the document. The tables are split by receiver, since a member pointer fits
// one class. They connect to triggered, which user activation emits but setChecked does not, so
// the rules can update check marks without running a command.
void CMainFrame::ConnectCommands() {
  const std::pair<Command, void (CMainFrame::*)()> frameCommands[] = {
      {Command::Scan, &CMainFrame::Scan},
      {Command::Apply, &CMainFrame::ApplySettings},
      {Command::SetDefaults, &CMainFrame::SetFactoryDefaults},
      {Command::SetRegisterNow, &CMainFrame::SetRegisterNow},
      {Command::Terminal, &CMainFrame::ToggleTerminal},
      {Command::HelpTopics, &CMainFrame::ShowHelp},
      {Command::Help, &CMainFrame::ShowHelp},
  };
  for (const auto& [command, handler] : frameCommands) {
    connect(Action(command), &QAction::triggered, this, handler);
  }
  const std::pair<Command, void (CReaderConfigView::*)()> viewCommands[] = {
      {Command::OpenManually, &CReaderConfigView::OpenReaderManually},
      {Command::SetTimeout, &CReaderConfigView::SetCommunicationTimeout},
      {Command::ResetCommunication, &CReaderConfigView::ResetCommunication},
  };
  for (const auto& [command, handler] : viewCommands) {
    connect(Action(command), &QAction::triggered, m_view, handler);
  }
  const std::pair<Command, void (CReaderConfigDoc::*)()> documentCommands[] = {
      {Command::Open, &CReaderConfigDoc::OnFileOpen},
      {Command::Save, &CReaderConfigDoc::OnFileSave},
      {Command::SaveAs, &CReaderConfigDoc::OnFileSaveAs},
  };
  for (const auto& [command, handler] : documentCommands) {
    // The document is looked up at the time of the call. get() is needed because unique_ptr has no
    // ->* operator.
    connect(Action(command), &QAction::triggered, this, [this, handler] { (m_document.get()->*handler)(); });
  }
  // The check state is the request: the menu, the toolbar button and an
  // accessibility client that toggles the button all change it. Showing the
  // outcome sets it to the reader's state, which asks for nothing.
  connect(Action(Command::OpenClose), &QAction::toggled, this, [this](bool open) {
    // With the reader closed, a click checks the action: true differs from false, and the view is
    // asked to open. When ShowConnectionState later sets the mark to the reader's state, both
    // sides are equal and nothing is called, which prevents a loop.
    if (open != m_app.Connection().State().readerOpen) m_view->ToggleConnection();
  });
  connect(Action(Command::Exit), &QAction::triggered, this, &QWidget::close);
  connect(Action(Command::About), &QAction::triggered, this, [this] {
    CAboutDlg about(this);
    about.exec();
  });
  connect(Action(Command::ContextHelp), &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
  // Save As has no rule of its own and follows Save.
  connect(Action(Command::Save), &QAction::enabledChanged, Action(Command::SaveAs), &QAction::setEnabled);
  // Save was disabled before this connection existed, so its present state has to be copied once
  // by hand.
  Action(Command::SaveAs)->setEnabled(Action(Command::Save)->isEnabled());
  connect(Action(Command::Apply), &QAction::enabledChanged, this, &CMainFrame::UpdateCommandStates);
  // Connected after the constructor's scan; Scan calls SelectDevice itself and does not depend on
  // this signal.
  connect(m_deviceList, &QComboBox::currentIndexChanged, this, &CMainFrame::SelectDevice);
}

void CMainFrame::ConnectView() {
  connect(m_view, &CReaderConfigView::connectionToggled, this, &CMainFrame::ShowConnectionState);
  connect(m_view, &CReaderConfigView::currentPageChanged, this, &CMainFrame::UpdateCommandStates);
  // Turning Apply on emits enabledChanged, which runs UpdateCommandStates and so marks the current
  // page as having settings to apply.
  connect(m_view, &CReaderConfigView::applyButtonRequested, Action(Command::Apply), &QAction::setEnabled);
  connect(m_view, &CReaderConfigView::probing, this, &CMainFrame::ShowProbe);
  connect(m_view, &CReaderConfigView::deviceListOutdated, this, &CMainFrame::Rescan);
  connect(&m_view->Terminal(), &CDialogTerminal::visibilityChanged, this, &CMainFrame::UpdateCommandStates);
  // The rule for SetRegisterNow depends on which field has the focus, so each focus change
  // evaluates the rules again. The sender is the application, which outlives the frame; the
  // destructor cuts this connection first.
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandStates);
}

// --- Device list -----------------------------------------------------------

void CMainFrame::Scan() {
  std::vector<std::string> entries = ScanDevices();
  // The list is sorted as the platform's list boxes sort: without regard to
  // letter case, so com10 comes before com2.
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return QString::fromLocal8Bit(a.c_str()).compare(QString::fromLocal8Bit(b.c_str()), Qt::CaseInsensitive) < 0;
  });
  // Clearing and filling the box changes its current index. Without the blocker each such change
  // would select a device on the connection; instead SelectDevice is called once at the end.
  const QSignalBlocker blocker(m_deviceList);
  m_deviceList->clear();
  for (const std::string& entry : entries) {
    m_deviceList->addItem(QString::fromLocal8Bit(entry.c_str()));
    const QString description = QString::fromLocal8Bit(DeviceDescription(entry).c_str());
    // The item just appended is the last one, so its index is the count less one.
    const int index = m_deviceList->count() - 1;
    m_deviceList->setItemData(index, description, CDeviceListDelegate::kDescriptionRole);
    if (!description.isEmpty()) m_deviceList->setItemData(index, description, Qt::ToolTipRole);
  }
  // With no devices found the index stays at -1, and SelectDevice then passes an empty name to the
  // connection.
  m_deviceList->setCurrentIndex(0);
  SelectDevice(m_deviceList->currentIndex());
}

void CMainFrame::Rescan() {
  // Must be read before Scan, which clears the list and selects the first entry.
  const QString selected = m_deviceList->currentText();
  Scan();
  const int index = m_deviceList->findText(selected);
  // Scan's blocker is gone by now, so a changed index reaches SelectDevice through the signal. If
  // the old device moved to index 0, no signal comes, but Scan has already selected it. If it has
  // vanished, the first entry stays selected.
  if (index >= 0) m_deviceList->setCurrentIndex(index);
}

// Converts back to the local 8-bit encoding from which Scan made the item text. The rules run
// after the connection has been given the device, so they see the state that follows from it.
void CMainFrame::SelectDevice(int index) {
  m_app.Connection().SelectDevice(m_deviceList->itemText(index).toLocal8Bit().toStdString());
  UpdateCommandStates();
}

// Runs when the view reports connectionToggled and shows the state the reader is really in,
// whether or not the attempt succeeded.
void CMainFrame::ShowConnectionState() {
  const ConnectionState& state = m_app.Connection().State();
  const bool open = state.readerOpen;
  QAction* openClose = Action(Command::OpenClose);
  openClose->setIcon(ToolIcon(open ? ToolImage::ReaderOpened : ToolImage::ReaderClosed));
  // This emits toggled when the mark changes, but the handler finds it equal to the reader's state
  // and does nothing.
  openClose->setChecked(open);
  // The device cannot be changed while a reader is open on it.
  m_deviceList->setEnabled(!open);
  Action(Command::Apply)->setEnabled(false);
  if (open) {
    // Without a timeout the summary stays until another message replaces it or it is cleared.
    statusBar()->showMessage(OpenReaderSummary(state));
  } else if (m_shownOpenDevice) {
    // Used only if a reader was shown as open before. If an attempt to open leaves the reader
    // closed, the last branch clears the bar instead, so that a leftover probing message does not
    // stay.
    statusBar()->showMessage(QStringLiteral("Reader on %1 closed").arg(*m_shownOpenDevice), kConfirmationMs);
  } else {
    statusBar()->clearMessage();
  }
  // Reset only now, since the closing message above needs the old name. Opening /dev/pts/4 stores
  // it; closing prints "Reader on /dev/pts/4 closed" and forgets it.
  m_shownOpenDevice.reset();
  if (open) m_shownOpenDevice = QString::fromLocal8Bit(state.deviceName.c_str());
  UpdateCommandStates();
}

void CMainFrame::ShowFileDone(const QString& message, const QString& path) {
  statusBar()->showMessage(message, kConfirmationMs);
  // Built from the base title each time, so a second file replaces the first one's name instead of
  // being added to it.
  setWindowTitle(MainWindowTitle() + QStringLiteral(" - ") + QFileInfo(path).fileName());
}

void CMainFrame::ShowProbe(int32_t baudRate, uint8_t protocol) {
  // Has no timeout: each probe overwrites the last, and ShowConnectionState replaces or clears the
  // text.
  statusBar()->showMessage(QStringLiteral("Probing %1 baud, %2 protocol ...")
                               .arg(baudRate)
                               .arg(protocol == 0 ? QStringLiteral("ASCII") : QStringLiteral("binary")));
}

// --- Dropped files ---------------------------------------------------------

namespace {

// The first local file of a drag, if it carries one.
std::optional<QString> DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  // Web links are skipped, and local files after the first are ignored.
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return std::nullopt;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers no drop to a widget that did not accept the drag, so drags without a local file
  // are turned away here.
  if (DraggedFile(event->mimeData())) event->acceptProposedAction();
}

// Loaded without the File New step of Open, so the document keeps its name.
void CMainFrame::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DraggedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  m_document->OpenDroppedFile(*file);
}

// --- Enable and check rules ------------------------------------------------

void CMainFrame::UpdateCommandStates() {
  // The view is null early in the constructor and again during destruction.
  if (!m_view) return;
  const ConnectionState& state = m_app.Connection().State();
  const bool serialDevice = !state.pcscMode;
  Action(Command::Scan)->setEnabled(!state.readerOpen);
  Action(Command::OpenManually)->setEnabled(!state.readerOpen && serialDevice);
  // Unlike opening manually, this stays available while the reader is open.
  Action(Command::SetTimeout)->setEnabled(serialDevice);
  Action(Command::ResetCommunication)->setEnabled(state.readerOpen);

  CViewBase* page = m_view->CurrentPage();
  // All of these must hold: the register page is the one shown, an element on it is focused (index
  // other than -1), and its kind is 0 or 1, the upper bound tested here.
  const bool registerPageFocused =
      page && page == &m_view->RegisterPage() && m_app.FocusedRegisterIndex() != -1 && m_app.FocusedRegisterKind() <= 1;
  Action(Command::SetRegisterNow)->setEnabled(state.SerialReaderOpen() && registerPageFocused);
  // While Apply is on, the page shown owns settings to apply; showing it
  // again later turns Apply back on.
  if (page && Action(Command::Apply)->isEnabled()) page->SetHasSettingsToApply(true);
  // setChecked does not emit triggered, so this does not run ToggleTerminal and cannot hide or
  // show the terminal.
  Action(Command::Terminal)->setChecked(m_view->Terminal().isVisible());
}

// --- Page commands ---------------------------------------------------------

void CMainFrame::ApplySettings() {
  ConnectionManager& connection = m_app.Connection();
  // Tested from left to right, so the question appears only for a serial connection with a rate
  // above the limit: 115200 passes silently, 230400 asks. Declining restores the chosen rate and
  // returns before the receive mode is touched or anything is applied.
  if (!connection.State().pcscMode && m_view->RegisterPage().ChosenBaudRate() > 115200 &&
      !Boxes().AskYesNo(QStringLiteral("High Baud Rates for USB reader devices"),
                        QStringLiteral("Attention: Only USB reader devices supporting higher baud rates!\n"
                                       "You are not able to communicate with serial reader devices any more!\n\n"
                                       "Do you really want to update the register settings?"))) {
    m_view->RegisterPage().RevertChosenBaudRate();
    return;
  }
  // The exchange mode spans the page's work and the terminal refresh, and background mode is set
  // again at the end. A return added in between would have to restore it too.
  connection.SetReceiveMode(kReceiveExchange);
  // Remembered so that the user can go on in the same field afterwards; null when no widget of the
  // program has the focus.
  QWidget* focus = QApplication::focusWidget();
  if (CViewBase* page = m_view->CurrentPage()) {
    page->ApplySettings();
    statusBar()->showMessage(QStringLiteral("Settings applied"), kConfirmationMs);
    page->SetHasSettingsToApply(false);
  }
  m_view->Terminal().TerminalRefreshCommands();
  if (focus) focus->setFocus();
  connection.SetReceiveMode(kReceiveBackground);
}

void CMainFrame::SetFactoryDefaults() {
  m_app.Connection().SetReceiveMode(kReceiveExchange);
  // Without a current page nothing is set, but the receive mode is still switched back.
  if (CViewBase* page = m_view->CurrentPage()) page->SetDefaults();
  m_app.Connection().SetReceiveMode(kReceiveBackground);
}

void CMainFrame::SetRegisterNow() {
  m_app.Connection().SetReceiveMode(kReceiveExchange);
  // The focused value belongs to the register page, so nothing is written while another page is
  // shown.
  if (m_view->CurrentPage() == &m_view->RegisterPage()) m_view->RegisterPage().WriteFocusedValueNow();
  m_app.Connection().SetReceiveMode(kReceiveBackground);
}

// --- Windows and help ------------------------------------------------------

void CMainFrame::ConnectToolWindows(CDESTool& desTool, CATRParser& atrParser) {
  const std::pair<Command, QWidget*> tools[] = {{Command::EncryptionTool, &desTool}, {Command::AtrParser, &atrParser}};
  for (const auto& [command, window] : tools) {
    QAction* action = Action(command);
    // The handler flips the window's visibility and ignores the check mark that the click has
    // already flipped. With the window as context, the connection ends when the window is
    // destroyed.
    connect(action, &QAction::triggered, window, [window] { window->setVisible(!window->isVisible()); });
    // A window may already be visible at this point, and its signals are connected only below, so
    // the mark is set once by hand.
    action->setChecked(window->isVisible());
  }
  // Also covers a window closed by its own button. Setting the mark emits no triggered signal, so
  // the window is not toggled back.
  connect(&desTool, &CDESTool::visibilityChanged, Action(Command::EncryptionTool), &QAction::setChecked);
  connect(&atrParser, &CATRParser::visibilityChanged, Action(Command::AtrParser), &QAction::setChecked);
}

void CMainFrame::ToggleTerminal() {
  CDialogTerminal& terminal = m_view->Terminal();
  terminal.setVisible(!terminal.isVisible());
  // Asked again rather than assumed, since a child widget does not count as visible while its
  // parent is hidden.
  if (terminal.isVisible()) terminal.ScrollToEnd();
}

void CMainFrame::ShowHelp() {
  // Created on first use and then kept, so later requests reuse the same window. The frame is its
  // parent and deletes it.
  if (!m_manualViewer) m_manualViewer = new CManualViewer(this);
  if (m_manualViewer->ShowManual()) return;
  // Lists the same candidates ShowManual has just tried, one to a line.
  Boxes().Error(QStringLiteral("The manual could not be found. Looked for:\n") +
                ManualCandidates().join(QLatin1Char('\n')));
}
