/*
 * Runs a simulated reader and the program side by side, so a test can work the program's controls
 * and compare what reached the reader with what the log shows. Open has to succeed before the
 * other calls, which use both objects unchecked. The waits keep events running while they poll.
 */
#include "page_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "shell/main_frame.h"
#include "shell/reader_config_view.h"
#include "terminal/dialog_terminal.h"

namespace guitest {

namespace {

constexpr int kReplyWaitMs = 5000;

// Answers the manual-open dialog as soon as it is shown.
void ChooseOnOpenDialog(const std::string& protocol) {
  // The zero timer fires inside the dialog's own event loop, so this must be queued before the
  // action that opens the dialog, which blocks. The protocol is captured by value because the
  // function has returned by then.
  QTimer::singleShot(0, [protocol] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialog->findChild<QRadioButton*>(QStringLiteral("baud9600"))->click();
    const QString mode = protocol == "binary" ? QStringLiteral("binaryMode") : QStringLiteral("asciiMode");
    dialog->findChild<QRadioButton*>(mode)->click();
    dialog->accept();
  });
}

}  // namespace

bool PageFixture::Open(std::vector<std::string> simArguments, const std::string& protocol) {
  Close();
  // The reader talks in the protocol it is opened with.
  if (protocol != kDetect) {
    // For "ascii", the pair "--reader", "family=x" becomes "--reader", "family=x,protocol=ascii".
    for (size_t i = 0; i + 1 < simArguments.size(); ++i) {
      if (simArguments[i] == "--reader") simArguments[i + 1] += ",protocol=" + protocol;
    }
  }
  m_sim = std::make_unique<simtest::SimProcess>(simArguments);
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
  if (protocol == kDetect) {
    m_program->ToggleConnection();
  } else {
    ChooseOnOpenDialog(protocol);
    m_program->Frame().Action(CMainFrame::Command::OpenManually)->trigger();
  }
  if (!m_program->ReaderOpen()) {
    m_failure = QStringLiteral("the reader did not open: ") + m_program->boxes.errors.join(QStringLiteral("; "));
    return false;
  }
  // Discards the commands of the opening, so that a test counts its own.
  History();
  return true;
}

// m_page points into the program, and the program ends while its reader is still there.
void PageFixture::Close() {
  m_page = nullptr;
  m_program.reset();
  m_sim.reset();
}

void PageFixture::SelectTab(const QString& tab) const {
  auto* tabs = m_program->View().findChild<QTabWidget*>();
  for (int index = 0; index < tabs->count(); ++index) {
    if (tabs->tabText(index) == tab) tabs->setCurrentIndex(index);
  }
}

QStringList PageFixture::History() const {
  return QString::fromStdString(m_sim->control("reader history")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList PageFixture::Received(int count) const {
  QStringList received;
  // Each poll empties the reader's history, so the polls are added up. The macro returns from its
  // function on a time-out, which needs a void lambda; the commands received so far are still
  // given.
  [&] { QTRY_VERIFY_WITH_TIMEOUT((received += History()).size() >= count, kReplyWaitMs); }();
  return received;
}

bool PageFixture::LogHasLine(const QString& text) const {
  return m_program->Terminal().LogText().split(QLatin1Char('\n')).contains(text);
}

bool PageFixture::WaitForLogLine(const QString& text) const {
  return QTest::qWaitFor([&] { return LogHasLine(text); }, kReplyWaitMs);
}

bool PageFixture::WaitForLogText(const QString& text) const {
  return QTest::qWaitFor([&] { return m_program->Terminal().LogText().contains(text); }, kReplyWaitMs);
}

// Sends just the focus-out event; the application's focus widget does not change.
void PageFixture::LeaveField(QWidget* field) const {
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field, &leave);
}

// For a list the text goes into its inner line edit, but the leave event goes to the list itself.
// A missing control gives a readable text instead of a crash.
QString PageFixture::TypeAndLeave(const char* name, const QString& text) const {
  QWidget* control = Find<QWidget>(name);
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (auto* list = qobject_cast<QComboBox*>(control)) edit = list->lineEdit();
  if (edit == nullptr) return QStringLiteral("<no field %1>").arg(QLatin1String(name));
  edit->setText(text);
  LeaveField(control);
  return edit->text();
}

}  // namespace guitest
