// The terminal's Macro button: the dialog gets the terminal's macros, OK
// replaces them and writes the macro file, Cancel discards; macros edited in
// the dialog run against the simulated reader.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "gui_test_support.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"
#include "terminal/macro_definitions.h"

using guitest::ProgramUnderTest;

// Runs the Macro button from the terminal down to the saved file and, in the last test, on to the
// reader. A test builds a ProgramUnderTest, mostly seeded with kDemoFile, and passes a callback to
// EditMacros, which applies it inside the modal dialog and then accepts or rejects. Results are
// read back from the macro file on disk and from the quoted entries of the command combo box. The
// reader test starts the simulator first, because the program needs its port. Both live in members
// that cleanup() resets after each test.
class MacroHandoverTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void okStoresTheMacrosUnderFolders_data();
  void okStoresTheMacrosUnderFolders();
  void cancelDiscardsEveryChange();
  void unwritableDirectoryKeepsTheOldFile();
  void editedMacroLoopsOnTheReaderUntilOkStopsIt();

 private:
  using Edit = std::function<void(CMacroDefinitions&)>;
  // Clicks Macro and edits the modal dialog, then ends it with OK or Cancel.
  void EditMacros(const Edit& edit, bool ok) const;
  QString MacroFileText() const;
  QStringList MacroEntries() const;
  QComboBox* CommandCombo() const {
    return m_program->Terminal().findChild<QComboBox*>(QStringLiteral("commandCombo"));
  }

  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
};

namespace {

// The macro has no folder in its header and has blank lines between its commands. Once saved
// through the dialog, it becomes [Other:Demo] with the two commands on adjacent lines, so a
// rewritten file can't be mistaken for this one.
constexpr char kDemoFile[] = "[Demo]\r\nselect\r\n\r\n\r\nv\r\n\r\n";
constexpr int kReplyWaitMs = 5000;

template <typename T>
T* Control(const CMacroDefinitions& dialog, const char* name) {
  T* control = dialog.findChild<T*>(QString::fromLatin1(name));
  // Stops the whole run with the control's name, since callers use the result without a null
  // check.
  if (!control) qFatal("no control %s", name);
  return control;
}

void Click(const CMacroDefinitions& dialog, const char* button) { Control<QToolButton>(dialog, button)->click(); }

void Type(const CMacroDefinitions& dialog, const char* field, const QString& text) {
  Control<QLineEdit>(dialog, field)->setText(text);
}

// Runs a block without root's right to ignore permissions, so that a
// read-only directory is read-only for the program too.
class WithoutRootPrivileges {
 public:
  WithoutRootPrivileges() : m_wasRoot(::geteuid() == 0) {
    // The group goes first: once the effective user is no longer root, changing the group would be
    // refused. If that step fails, the user change is skipped and m_dropped stays false.
    if (m_wasRoot) m_dropped = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~WithoutRootPrivileges() {
    // Undone in reverse order, as root's user ID is needed to get the group back. It runs after a
    // half-completed drop too.
    if (m_wasRoot) {
      (void)::seteuid(0);
      (void)::setegid(0);
    }
  }
  // Also true when the tests were not started as root, as there was nothing to drop.
  bool Effective() const { return !m_wasRoot || m_dropped; }

 private:
  bool m_wasRoot;
  bool m_dropped = false;
};

}  // namespace

void MacroHandoverTest::cleanup() {
  // The program goes before the simulator, so that it never outlives the port it may have open.
  m_program.reset();
  m_sim.reset();
}

// The failing checks in here and in the edit callback return only from their own function. QtTest
// still marks the test as failed, but the caller runs on.
void MacroHandoverTest::EditMacros(const Edit& edit, bool ok) const {
  CDialogTerminal& terminal = m_program->Terminal();
  bool edited = false;
  bool modal = false;
  // Queued before the click because click() doesn't return until the modal dialog has ended. The
  // dialog's own event loop fires the timer, so the locals captured by reference are still alive.
  QTimer::singleShot(0, &terminal, [&] {
    auto* dialog = terminal.findChild<CMacroDefinitions*>();
    if (!dialog) qFatal("the Macro button opened no dialog");
    modal = dialog->isModal();
    edit(*dialog);
    edited = true;
    if (ok) {
      dialog->accept();
    } else {
      dialog->reject();
    }
  });
  auto* button = terminal.findChild<QPushButton*>(QStringLiteral("macroButton"));
  QVERIFY(button->isEnabled());
  button->click();
  // Proves that the callback ran during the click and not at some later return to the event loop.
  QVERIFY(edited);
  QVERIFY(modal);
  // The dialog must be gone by now, or a second EditMacros call in the same test could find the
  // old one.
  QVERIFY(!terminal.findChild<CMacroDefinitions*>());
}

QString MacroHandoverTest::MacroFileText() const {
  QFile file(m_program->WorkingDirectory() + QStringLiteral("/Tagwright.mac"));
  // A marker text, so that a missing file and an empty one give different comparison results.
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<no file>");
  return QString::fromLatin1(file.readAll());
}

QStringList MacroHandoverTest::MacroEntries() const {
  QStringList entries;
  for (int i = 0; i < CommandCombo()->count(); ++i) {
    // Macros are told from the other commands in the list by their leading quote.
    if (CommandCombo()->itemText(i).startsWith('"')) entries << CommandCombo()->itemText(i);
  }
  return entries;
}

void MacroHandoverTest::okStoresTheMacrosUnderFolders_data() {
  QTest::addColumn<QString>("newFolder");  // the folder Other is renamed to, unless empty
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("entry");

  QTest::newRow("unchanged") << QString() << "[Other:Demo]\r\nselect\r\nv\r\n\r\n" << "\"Other:Demo\"";
  QTest::newRow("folder renamed") << "Cards" << "[Cards:Demo]\r\nselect\r\nv\r\n\r\n" << "\"Cards:Demo\"";
}

void MacroHandoverTest::okStoresTheMacrosUnderFolders() {
  QFETCH(QString, newFolder);
  QFETCH(QString, file);
  QFETCH(QString, entry);

  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{}, QString::fromLatin1(kDemoFile));
  // Loading alone adds no folder: the entry is still "Demo" and turns into "Other:Demo" only after
  // OK.
  QCOMPARE(MacroEntries(), QStringList{"\"Demo\""});
  EditMacros(
      [&newFolder](CMacroDefinitions& dialog) {
        // With an empty folder name nothing is edited, yet OK must still rewrite the file in the
        // folder form.
        if (newFolder.isEmpty()) return;
        Type(dialog, "nameEdit", newFolder);
        Click(dialog, "renameFolderButton");
      },
      true);
  QCOMPARE(MacroFileText(), file);
  QCOMPARE(MacroEntries(), QStringList{entry});
}

void MacroHandoverTest::cancelDiscardsEveryChange() {
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{}, QString::fromLatin1(kDemoFile));
  m_program->boxes.answer = true;
  EditMacros(
      [](CMacroDefinitions& dialog) {
        Click(dialog, "deleteFolderButton");
        Type(dialog, "nameEdit", QStringLiteral("New"));
        Click(dialog, "addMacroButton");
        // One macro less and one more leaves one. A size of 2 would mean that deleting the folder
        // had left Demo in place.
        QCOMPARE(dialog.Macros().size(), 1u);
      },
      false);
  QCOMPARE(MacroFileText(), QString::fromLatin1(kDemoFile));
  QCOMPARE(MacroEntries(), QStringList{"\"Demo\""});

  // The next dialog starts again from the terminal's macros.
  EditMacros([](CMacroDefinitions& dialog) { QVERIFY(dialog.Macros().contains("Other:Demo")); }, false);
}

void MacroHandoverTest::unwritableDirectoryKeepsTheOldFile() {
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{}, QString::fromLatin1(kDemoFile));
  const QByteArray directory = m_program->WorkingDirectory().toLocal8Bit();
  // Mode 0555 stops files being created, renamed or removed in the directory. It doesn't change
  // the mode of the macro file already there.
  QCOMPARE(::chmod(directory.constData(), 0555), 0);
  {
    // Limited to this block, so that the former rights are back before the directory's mode is
    // restored.
    WithoutRootPrivileges user;
    QVERIFY(user.Effective());
    EditMacros(
        [](CMacroDefinitions& dialog) {
          Type(dialog, "nameEdit", QStringLiteral("Cards"));
          Click(dialog, "renameFolderButton");
        },
        true);
  }
  // Gives the owner write access again, so that the directory's contents can be changed or removed
  // later.
  QCOMPARE(::chmod(directory.constData(), 0700), 0);

  QCOMPARE(MacroFileText(), QString::fromLatin1(kDemoFile));
  const QString path = m_program->WorkingDirectory() + QStringLiteral("/Tagwright.mac");
  // The failed write has to be reported in the log pane, with the file's path in red.
  QCOMPARE(guitest::ColourOf(m_program->LogPane(), path), guitest::kRed);
  // The terminal works with the edited macros all the same.
  QCOMPARE(MacroEntries(), QStringList{"\"Cards:Demo\""});
}

void MacroHandoverTest::editedMacroLoopsOnTheReaderUntilOkStopsIt() {
  m_sim = std::make_unique<simtest::SimProcess>(
      std::vector<std::string>{"--reader", "family=polyvant-1.1", "--card", "mifare1k:uid=04A1B2C3"});
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
  m_program->ToggleConnection();
  QVERIFY2(m_program->ReaderOpen(), qPrintable(m_program->boxes.errors.join("; ")));
  // Each call is expected to return just the commands received since the call before, which lets
  // the test use it both to collect and to discard.
  const auto history = [this] {
    return QString::fromStdString(m_sim->control("reader history")).split(' ', Qt::SkipEmptyParts);
  };
  // Discards what opening the reader sent, so that the later list starts with the macro's own
  // commands.
  history();

  EditMacros(
      [](CMacroDefinitions& dialog) {
        Type(dialog, "nameEdit", QStringLiteral("Twice"));
        Click(dialog, "addMacroButton");
        for (const char* line : {"v", "(UID)select"}) {
          Type(dialog, "commandEdit", QString::fromLatin1(line));
          Click(dialog, "addCommandButton");
        }
      },
      true);
  QCOMPARE(MacroEntries(), QStringList{"\"Other:Twice\""});

  // Set before sending, so that the macro repeats from its first pass.
  m_program->Terminal().findChild<QCheckBox*>(QStringLiteral("loop"))->setChecked(true);
  m_program->SendLine(QStringLiteral("\"Other:Twice\""));
  auto* send = m_program->Terminal().findChild<QPushButton*>(QStringLiteral("sendButton"));
  QCOMPARE(send->text(), QStringLiteral("Stop"));
  QStringList sent;
  // Adds up the pieces over several polls. Five entries are two full passes of two commands and
  // the start of a third, v s, v s, v, which a single pass couldn't produce.
  QTRY_VERIFY2_WITH_TIMEOUT((sent += history()).size() >= 5, qPrintable(sent.join(' ')), kReplyWaitMs);
  QCOMPARE(sent.mid(0, 5), (QStringList{"v", "s", "v", "s", "v"}));

  // OK rebuilds the command list, which stops the running macro.
  EditMacros([](CMacroDefinitions&) {}, true);
  QCOMPARE(send->text(), QStringLiteral("Send Data"));
  // Drops commands sent before the stop; after that, 100 ms of silence shows that the loop has
  // really ended.
  history();
  QTest::qWait(100);
  QCOMPARE(history(), QStringList());
}

QTEST_MAIN(MacroHandoverTest)
#include "tst_macro_handover.moc"
