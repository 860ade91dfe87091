/*
 * Builds the program in-process for a test and reads its log pane back as coloured runs. The
 * constructor sets the port list, configuration folder, working directory and macro file first and
 * creates the application last, since the application is to start with them in place. Destruction
 * runs the other way round. The accessors reach the windows through the application, and the
 * actions work its own widgets.
 */
#include "gui_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include "connection/serial_tools.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "terminal/dialog_terminal.h"

namespace guitest {

// Gives one entry per text block, so a blank line of the log stays as an empty LogLine. A fragment
// is a stretch of one character format, so a colour change within a line starts a new run.
std::vector<LogLine> LogLines(const QPlainTextEdit& pane) {
  std::vector<LogLine> lines;
  for (QTextBlock block = pane.document()->firstBlock(); block.isValid(); block = block.next()) {
    LogLine line;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) line.push_back({fragment.text(), fragment.charFormat().foreground().color()});
    }
    lines.push_back(line);
  }
  return lines;
}

QString LineText(const LogLine& line) {
  QString text;
  for (const LogRun& run : line) text += run.text;
  return text;
}

// The text must lie within one run: a search spanning a navy status byte and the black reply after
// it finds nothing.
QColor ColourOf(const QPlainTextEdit& pane, const QString& text) {
  for (const LogLine& line : LogLines(pane)) {
    for (const LogRun& run : line) {
      if (run.text.contains(text)) return run.colour;
    }
  }
  return {};
}

ProgramUnderTest::ProgramUnderTest(const std::vector<std::string>& ports, const QString& macroFileText)
    : m_previousDirectory(QDir::currentPath()) {
  std::string portList;
  // Joins the ports with colons: "a" and "b" give "a:b".
  for (const std::string& port : ports) portList += (portList.empty() ? "" : ":") + port;
  // Qt's own environment calls take the lock that Qt Test's watchdog thread
  // reads the environment under; a plain setenv could move the environment
  // while that thread reads it.
  qputenv("TAGWRIGHT_PORTS", QByteArray::fromStdString(portList));
  // The program keeps per-user files (card keys, the settings key); a test
  // must never touch the user's own.
  if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) m_previousConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_directory.filePath(QStringLiteral("config"))));
  QDir::setCurrent(m_directory.path());
  // Without macro text no file is created. The file closes at the end of this block, so its
  // content is written before the application starts.
  if (!macroFileText.isEmpty()) {
    QFile file(m_directory.filePath(QStringLiteral("Tagwright.mac")));
    if (file.open(QIODevice::WriteOnly)) file.write(macroFileText.toLatin1());
  }
  m_app = std::make_unique<CReaderConfigApp>();
  m_app->InitInstance();
}

// The application goes first, while its folders still exist. The working directory is left before
// m_directory removes it, and a variable that was unset before is unset again, not left empty.
ProgramUnderTest::~ProgramUnderTest() {
  m_app.reset();
  QDir::setCurrent(m_previousDirectory);
  if (m_previousConfigHome) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(*m_previousConfigHome));
  } else {
    qunsetenv("XDG_CONFIG_HOME");
  }
}

// Assigning the new application directly would build it while the old one still lived, hence the
// reset first. A reference from App() is dead afterwards.
void ProgramUnderTest::Restart() {
  m_app.reset();
  m_app = std::make_unique<CReaderConfigApp>();
  m_app->InitInstance();
}

CMainFrame& ProgramUnderTest::Frame() const { return m_app->MainFrame(); }
CReaderConfigView& ProgramUnderTest::View() const { return *m_app->MainView(); }
CDialogTerminal& ProgramUnderTest::Terminal() const { return View().Terminal(); }
CSerialTools& ProgramUnderTest::SerialTools() const { return View().SerialTools(); }

QPlainTextEdit& ProgramUnderTest::LogPane() const {
  return *Terminal().findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
}

void ProgramUnderTest::SelectDevice(const QString& name) const {
  QComboBox& list = Frame().DeviceList();
  list.setCurrentIndex(list.findText(name));
}

void ProgramUnderTest::ToggleConnection() const { Frame().Action(CMainFrame::Command::OpenClose)->trigger(); }

bool ProgramUnderTest::ReaderOpen() const { return m_app->Connection().State().readerOpen; }

QStringList ProgramUnderTest::TabTexts() const {
  const auto* tabs = View().findChild<QTabWidget*>(QStringLiteral("tabControl"));
  QStringList texts;
  for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  return texts;
}

// The text is set in one go; just the Return key arrives as a key event.
void ProgramUnderTest::SendLine(const QString& line) const {
  auto* command = Terminal().findChild<QComboBox*>(QStringLiteral("commandCombo"));
  command->setEditText(line);
  QTest::keyClick(command, Qt::Key_Return);
}

}  // namespace guitest
