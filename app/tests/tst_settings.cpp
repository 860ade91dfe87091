// The settings file against a simulated reader: the sections every page
// writes and reads back, the tolerant loading rules, protected keys, the
// document name after Open, Save and a dropped file, and files that are
// missing, unwritable, truncated, binary or far too large.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <unistd.h>

#include "connection/page_table.h"
#include "controls/latin1_text.h"
#include "gui_test_support.h"
#include "pages/view_desfire.h"
#include "pages/view_jewel_tag.h"
#include "pages/view_key_management.h"
#include "pages/view_ksw.h"
#include "pages/view_my_ds.h"
#include "pages/view_operations.h"
#include "pages/view_ticketing.h"
#include "pages/view_wiegand.h"
#include "register/view_register.h"
#include "core/settings/key_protection.h"
#include "settings/reader_config_doc.h"
#include "settings/settings_file_dialogs.h"
#include "core/settings/settings_text.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/view_base.h"
#include "sim_process.h"

using guitest::ProgramUnderTest;
using Command = CMainFrame::Command;

namespace {

// Answers the file dialogs with prepared names and counts them.
class PreparedFileDialogs final : public SettingsFileDialogs {
 public:
  // Registering in the constructor and withdrawing in the destructor ties the replacement to the
  // object's lifetime. Create one before a test triggers Open or Save As, and keep it alive until
  // the program under test is gone.
  PreparedFileDialogs() { ReplaceFileDialogs(this); }
  ~PreparedFileDialogs() override { ReplaceFileDialogs(nullptr); }

  std::optional<QString> AskFileToOpen(QWidget*) override {
    ++opens;
    return openPath;
  }
  std::optional<QString> AskFileToSave(QWidget*, const QString& proposed) override {
    proposals << proposed;
    return savePath;
  }

  // An empty optional stands for a cancelled dialog. The answers are not used up: a path set here
  // is returned again by later dialogs until the test changes or resets it.
  std::optional<QString> openPath;
  std::optional<QString> savePath;
  int opens = 0;
  // The file names offered by the save dialog, in order. An empty list after a Save proves that no
  // name was asked for, so tests clear it before such a check.
  QStringList proposals;
};

// Upper limit for waiting on the simulated reader. The waiting macros stop as soon as their
// condition holds, so a generous value costs time only when a test fails.
constexpr int kReplyWaitMs = 5000;

// The sections of a fresh program, after the register page's own, with the
// keys shown unprotected.
const QString kDefaultSections = QStringLiteral(
    "[StandardOperations]\r\nSector = 01\r\nKeyType = AA\r\nKey = 3C5E7D19B2F4\r\nBlock = 00\r\nBlockData = \r\n"
    "Register = 00\r\nRegisterData = 00\r\nUserPort = 0\r\n\r\nUserPortValue = 00\r\n\r\n"
    "[ISOCommands]\r\n\r\n"
    "[KSW]\r\nLowTemp = 20.0\r\nHighTemp = 30.0\r\nPeriode = 1\r\nLogMode = 1\r\nStandby = 0\r\n"
    "[Ticketing]\r\nSector = 01\r\nKeyType = AA\r\nKey = 3C5E7D19B2F4\r\nBlock = 00\r\nValueBlockData = 00000000\r\n"
    "Value = 00000001\r\nDestination = 00\r\n\r\n"
    "[DESFire]\r\nAuthKeyNo = 00\r\nAuthData = 00000000000000000000000000000000\r\nAppID = 000000\r\nFileID = 00\r\n"
    "ComSet = 00\r\nAccess = EEEE\r\nCommand = 0\r\nData = \r\n\r\n"
    "[MyD-S]\r\nUID = \r\nAdressedMode = 0\r\nuseMAC = 0\r\nAuthData = 040003000000000000000000\r\nCommand = 1\r\n"
    "Page = 2000\r\nData = \r\n\r\n"
    "[Wiegand]\r\nOperation = 2\r\nVersion = 0\r\nUserActive = 1\r\nAdminActive = 1\r\nUserKey = 7A93D1E6520C\r\n"
    "UserKeyType = 0\r\nUserSector = 00\r\nUserPage = 00\r\nUserBits = 28\r\nUserStart = 00\r\nBeep = 0\r\nMode = 0\r\n"
    "AdminKey = 7A93D1E6520C\r\nAdminKeyType = 0\r\nAdminSector = 01\r\nLoginSector = 01\r\nLoginKeyType = AA\r\n"
    "LoginKey = 3C5E7D19B2F4\r\n\r\n"
    "[Firmware]\r\nWriteProgramMemory = 1\r\nWriteEEPROM = 1\r\n\r\n"
    "[JewelTag]\r\nUID = \r\nAdd = 08\r\nData = \r\n\r\n"
    "[Terminal]\r\nLogTiming = 0\r\nDebugOutput = 0\r\nBroadcast = 0\r\nLoop = 0\r\nHideRemarks = 0\r\n"
    "AutomaticSend = 0\r\nHighSpeedSelect = 3\r\nShowSentLines = 0\r\nTimeStamps = 0\r\n\r\n"
    "[KeyManagement]\r\nLoginKeyType = 0\r\nKeyType = 0\r\nLoginKeyIndex = 00\r\nLoginKey = \r\n"
    "KeyData = 00000000000000000000000000000000\r\nUserData = 000000000000\r\nmydKeyType = 0\r\n"
    "ChangeKeyTypeIndex = 00\r\nNewKeyType = 0\r\nAccessRightsIndex = 00\r\nAccessRightsData = 0000\r\n\r\n");

}  // namespace

// Qt Test calls init() before and cleanup() after each test slot, so every test starts with its
// own simulator, program and prepared dialogs. The tests call the document's handlers directly,
// then compare control contents, file bytes, collected error boxes and the commands the simulator
// received.
class SettingsFileTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void freshFileHoldsEveryPagesDefaultsInOrder();
  void everySectionRoundTrips();
  void registerValueComesBackAtItsBufferPosition();
  void keysAreNeverStoredInTheClear();
  void keysInTheClearFromOlderFilesLoad();
  void keysProtectedElsewhereAreReportedAndLeftAlone();
  void headingsAndKeysIgnoreCaseAndBlanks();
  void missingSectionStopsTheLoadAfterTheEarlierOnes();
  void emptyFileLoadsNothingAndSaysNothing();
  void pageWithoutATabIsFilledToo();
  void loadingNeverWritesToTheReader();
  void noReaderOpened();
  void openForgetsTheNameAndADroppedFileKeepsIt();
  void fileCommandsFollowTheOpenReader();
  void failedSaveKeepsThePreviousFile();
  void brokenFilesLoadWhatTheyCanOrAreRefused();

 private:
  void OpenReader(const std::string& family);
  CReaderConfigDoc& Document() const { return m_program->Frame().Document(); }
  template <typename Page>
  Page& PageOf() const {
    // Finds the page by its class anywhere below the view, whether or not a tab shows it. The
    // result is dereferenced unchecked, so the view has to own a page of that type.
    return *m_program->View().findChild<Page*>();
  }
  template <typename Control>
  Control* In(const QWidget& page, const char* name) const {
    // Looks a control up by type and object name together. A renamed control, or one changed from
    // a line edit to a combo box, gives a null pointer that the callers dereference at once.
    return page.findChild<Control*>(QLatin1String(name));
  }
  QString Path(const QString& name) const { return m_program->WorkingDirectory() + QLatin1Char('/') + name; }
  void SaveAs(const QString& path);
  void Load(const QString& path);
  // The file's text with every protected key shown unprotected.
  QString Unprotected(const QString& path) const;
  // The text from the heading of the operations page on.
  QString SectionsAfterRegister(const QString& text) const;
  QStringList History() const {
    // Reading the history also empties it, so a call whose result is ignored serves to discard
    // earlier commands. Blanks separate the commands in the answer; no commands gives an empty
    // list.
    return QString::fromStdString(m_sim->control("reader history")).split(' ', Qt::SkipEmptyParts);
  }
  // Gives every control of the card pages another value, so that every
  // entry of their sections changes.
  void ChangeEveryControl();
  void SetAllDefaults();

  // Destroyed in reverse order of declaration, the dialogs would go first while the program still
  // exists. cleanup() therefore has to release them explicitly, with the program first.
  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
  std::unique_ptr<PreparedFileDialogs> m_dialogs;
};

// --- Helpers ---------------------------------------------------------------

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so comparisons with
// non-empty expected contents also catch a file that has vanished.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The checks in here leave only this helper when they fail: the failure is recorded, but the
// calling test goes on. The file is closed on return, so a following Load sees all the bytes.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A file with every section, in order; the bodies of some given.
QByteArray FileWith(const QMap<QString, QString>& bodies) {
  QString text;
  // Every known heading is written, even with nothing below it, because loading stops at the first
  // missing section. A body whose name is not among the known ones is silently dropped. Example:
  // KSW with "LogMode = 3\r\n" becomes "[KSW]\r\nLogMode = 3\r\n", while the sections not given
  // are a bare heading line.
  for (std::string_view name : settings::kSectionNames) {
    const QString heading = FromLatin1(name);
    text += QLatin1Char('[') + heading + QStringLiteral("]\r\n") + bodies.value(heading);
  }
  return text.toLatin1();
}

}  // namespace

void SettingsFileTest::OpenReader(const std::string& family) {
  // The old program has to go before its simulator is replaced, otherwise it would still be
  // connected to a port whose process is ending.
  m_program.reset();
  m_sim = std::make_unique<simtest::SimProcess>(std::vector<std::string>{"--reader", "family=" + family + ",auto-start=off"});
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
  // The program starts unconnected; this opens the reader on the simulator's port. The check
  // behind it shows the collected error boxes when that fails.
  m_program->ToggleConnection();
  QVERIFY2(m_program->ReaderOpen(), qPrintable(m_program->boxes.errors.join("; ")));
  // Throws away the commands sent while opening, so that later reads show just what the test
  // itself caused.
  History();
}

void SettingsFileTest::init() {
  // The dialogs are in place before the program exists, so no real file dialog can come up and
  // block the test.
  m_dialogs = std::make_unique<PreparedFileDialogs>();
  OpenReader("polyvant-1.1");
}

void SettingsFileTest::cleanup() {
  // The program goes first because it uses both others: the simulator through its connection and
  // the dialogs through their registration.
  m_program.reset();
  m_sim.reset();
  m_dialogs.reset();
}

// Runs the same handler as the menu command, with the dialog answering path. Success is not
// checked here; a caller that depends on it looks at the error boxes or at the file.
void SettingsFileTest::SaveAs(const QString& path) {
  m_dialogs->savePath = path;
  Document().OnFileSaveAs();
}

// Counterpart of SaveAs for opening. Refusals end up in the program's list of error boxes, which
// keeps growing until a test clears it.
void SettingsFileTest::Load(const QString& path) {
  m_dialogs->openPath = path;
  Document().OnFileOpen();
}

QString SettingsFileTest::Unprotected(const QString& path) const {
  // Uses the key file of the running program, found in its own configuration folder. Entries
  // sealed with another key file cannot be opened here.
  settings::KeyProtection protection((m_program->ConfigHome() + QStringLiteral("/tagwright/settings.key")).toStdString());
  QString text = QString::fromLatin1(ReadFile(path));
  // A sealed value is the prefix followed by upper-case hexadecimal digits, so the match ends at
  // the line end behind it.
  static const QRegularExpression kProtected(QStringLiteral("TWP1:[0-9A-F]+"));
  // The iterator keeps its own copy of the string it searches, so replacing parts of text inside
  // the loop does not disturb the remaining matches.
  for (QRegularExpressionMatchIterator it = kProtected.globalMatch(text); it.hasNext();) {
    const QString sealed = it.next().captured();
    const auto plain = protection.Unprotect(sealed.toStdString());
    // The reason is returned in place of the file's text. The caller's comparison then fails and
    // prints it, so no separate error path is needed.
    if (!plain) return QStringLiteral("unreadable key: ") + QString::fromStdString(plain.error());
    text.replace(sealed, QString::fromStdString(plain.value()));
  }
  return text;
}

QString SettingsFileTest::SectionsAfterRegister(const QString& text) const {
  // If the heading is missing, indexOf gives -1 and mid returns the whole text, which makes the
  // comparison fail with the complete file in view.
  return text.mid(text.indexOf(QStringLiteral("[StandardOperations]")));
}

void SettingsFileTest::ChangeEveryControl() {
  int counter = 0;
  // Gives consecutive hexadecimal numbers: A1, A2, A3 and so on. No two text fields share a value,
  // so one loaded into the wrong field is noticed. The 95th value is FF; from the 96th on they
  // have three digits.
  const auto next = [&counter] { return QString::number(0xA1 + counter++, 16).toUpper(); };
  for (CViewBase* page : m_program->View().Pages()) {
    if (page->PageBit() == pages::kRegister || page->PageBit() == pages::kRc632) continue;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
      // An editable combo box contains a line edit of its own, which findChildren returns too. It
      // is skipped here because the next loop sets it through the combo box.
      if (!qobject_cast<QComboBox*>(edit->parentWidget())) edit->setText(next());
    }
    for (QComboBox* list : page->findChildren<QComboBox*>()) {
      if (list->isEditable()) {
        list->setEditText(next());
      } else {
        // Moves on by one and wraps at the end: in a list of three, index 2 becomes 0 and no
        // selection (-1) also becomes 0. A list with one entry stays as it is, and an empty one
        // would divide by zero.
        list->setCurrentIndex((list->currentIndex() + 1) % list->count());
      }
    }
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) box->setChecked(!box->isChecked());
    const QList<QRadioButton*> radios = page->findChildren<QRadioButton*>();
    // Checking one button releases the others of its group. This changes something only while the
    // last button is not already the checked one, so the defaults must not select it.
    if (!radios.isEmpty()) radios.last()->setChecked(true);
  }
}

void SettingsFileTest::SetAllDefaults() {
  for (CViewBase* page : m_program->View().Pages()) {
    // The register page is left out, so its values survive this call. Tests use the reset between
    // saving and loading; without it a load that did nothing would still find the right values in
    // the controls.
    if (page != &m_program->View().RegisterPage()) page->SetDefaults();
  }
}

// --- Writing and reading back ----------------------------------------------

void SettingsFileTest::freshFileHoldsEveryPagesDefaultsInOrder() {
  SaveAs(Path(QStringLiteral("fresh.cfg")));
  QCOMPARE(m_program->boxes.errors, QStringList());
  const QString text = Unprotected(Path(QStringLiteral("fresh.cfg")));
  // The register section is checked by its start and one later entry only; the sections behind it
  // are compared in full below.
  QVERIFY2(text.startsWith(QStringLiteral("[Register]\r\nRegister_0_0 = ")), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("\r\nOperationMode_1 = ")), qPrintable(text));
  // An exact comparison: order of sections and entries, blank lines, line ends and default values
  // all count. A new entry on any of these pages has to be added to kDefaultSections.
  QCOMPARE(SectionsAfterRegister(text), kDefaultSections);
  // A successful Save As gives the document its name.
  QCOMPARE(Document().PathName(), Path(QStringLiteral("fresh.cfg")));
}

void SettingsFileTest::everySectionRoundTrips() {
  SaveAs(Path(QStringLiteral("defaults.cfg")));
  ChangeEveryControl();
  SaveAs(Path(QStringLiteral("changed.cfg")));
  const QString changed = Unprotected(Path(QStringLiteral("changed.cfg")));
  // Every entry of every page section took the control's new value.
  const QStringList before = SectionsAfterRegister(Unprotected(Path(QStringLiteral("defaults.cfg")))).split("\r\n");
  const QStringList after = SectionsAfterRegister(changed).split("\r\n");
  // Equal line counts are checked first, because the loop below uses one index for both lists.
  QCOMPARE(after.size(), before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const bool entry = before[i].contains(QLatin1Char('='));
    // Entries of the terminal section may stay the same, as ChangeEveryControl walks the view's
    // pages and leaves the terminal alone.
    const bool terminal = i > before.indexOf(QStringLiteral("[Terminal]")) &&
                          i < before.indexOf(QStringLiteral("[KeyManagement]"));
    // Headings and blank lines are the same in both files, so only lines with an equals sign must
    // differ. An entry that did not change means its page saves something other than what the
    // control shows.
    if (entry && !terminal) QVERIFY2(after[i] != before[i], qPrintable(after[i]));
  }

  // Puts the defaults back first, so that the values compared at the end can only have come from
  // the file.
  SetAllDefaults();
  Load(Path(QStringLiteral("changed.cfg")));
  QCOMPARE(m_program->boxes.errors, QStringList());
  SaveAs(Path(QStringLiteral("again.cfg")));
  // Both files are compared with their keys opened, so the result does not depend on the sealed
  // form of a key.
  QCOMPARE(Unprotected(Path(QStringLiteral("again.cfg"))), changed);
}

void SettingsFileTest::registerValueComesBackAtItsBufferPosition() {
  // Position of the entry Register_2_0 in the page's values. This number and the entry name used
  // below belong together and have to change together.
  constexpr int kReg3Slot1 = 16;
  WriteFile(Path(QStringLiteral("register.cfg")), FileWith({{"Register", "Register_2_0 = 5A\r\n"}}));
  Load(Path(QStringLiteral("register.cfg")));
  // Widened to int so that both sides of the comparison have one type and a failure prints
  // numbers.
  QCOMPARE(int{m_program->View().RegisterPage().Values()[kReg3Slot1]}, 0x5A);
  SaveAs(Path(QStringLiteral("saved.cfg")));
  QVERIFY(ReadFile(Path(QStringLiteral("saved.cfg"))).contains("\r\nRegister_2_0 = 5A\r\n"));

  // A reopened reader shows its own values again; loading restores 5A.
  m_program->ToggleConnection();
  m_program->ToggleConnection();
  // Confirms that 5A is really gone. If the reader happened to show it by itself, the last
  // comparison would prove nothing about loading.
  QVERIFY(m_program->View().RegisterPage().Values()[kReg3Slot1] != 0x5A);
  Load(Path(QStringLiteral("saved.cfg")));
  QCOMPARE(int{m_program->View().RegisterPage().Values()[kReg3Slot1]}, 0x5A);
}

// --- Keys --------------------------------------------------------------------

void SettingsFileTest::keysAreNeverStoredInTheClear() {
  // Eight different values, one for each key field set below, so a key found in the file can be
  // traced to its page. They have the lengths the fields take: 12 or 16 digits.
  const QString keys[] = {"A0A1A2A3A4A5", "B0B1B2B3B4B5", "C0C1C2C3C4C5C6C7", "D0D1D2D3D4D5",
                          "E0E1E2E3E4E5", "F0F1F2F3F4F5", "0123456789ABCDEF", "FEDCBA9876543210"};
  In<QComboBox>(PageOf<CViewOperations>(), "key")->setEditText(keys[0]);
  In<QComboBox>(PageOf<CViewTicketing>(), "key")->setEditText(keys[1]);
  In<QLineEdit>(PageOf<CViewDESFire>(), "keyData")->setText(keys[2]);
  In<QLineEdit>(PageOf<CViewWiegand>(), "userKey")->setText(keys[3]);
  In<QLineEdit>(PageOf<CViewWiegand>(), "adminKey")->setText(keys[4]);
  In<QComboBox>(PageOf<CViewWiegand>(), "loginKey")->setEditText(keys[5]);
  In<QComboBox>(PageOf<CViewKeyManagement>(), "loginKey")->setEditText(keys[6]);
  In<QLineEdit>(PageOf<CViewKeyManagement>(), "keyData")->setText(keys[7]);
  SaveAs(Path(QStringLiteral("keys.cfg")));
  const QByteArray stored = ReadFile(Path(QStringLiteral("keys.cfg")));
  // One sealed entry for each of the eight fields filled above. A page that gains a key entry
  // needs another key in the list and a higher count here.
  QCOMPARE(stored.count("TWP1:"), 8);
  // Searches the whole file and not just the key entries, so a copy of the key under any other
  // name is found too.
  for (const QString& key : keys) QVERIFY2(!stored.contains(key.toLatin1()), qPrintable(key));
  // Not a key entry on the my-d page: stays readable.
  QVERIFY(stored.contains("[MyD-S]\r\nUID = \r\nAdressedMode = 0\r\nuseMAC = 0\r\nAuthData = 0400030000"));

  // The keys must come back from the file, not from controls that still hold them. Three of the
  // eight are checked.
  SetAllDefaults();
  Load(Path(QStringLiteral("keys.cfg")));
  QCOMPARE(In<QComboBox>(PageOf<CViewOperations>(), "key")->currentText(), keys[0]);
  QCOMPARE(In<QLineEdit>(PageOf<CViewDESFire>(), "keyData")->text(), keys[2]);
  QCOMPARE(In<QLineEdit>(PageOf<CViewKeyManagement>(), "keyData")->text(), keys[7]);
}

void SettingsFileTest::keysInTheClearFromOlderFilesLoad() {
  // A value without the sealing prefix is taken as the key itself. Entries missing from a section
  // are no error, so these short bodies are enough.
  WriteFile(Path(QStringLiteral("old.cfg")),
            FileWith({{"StandardOperations", "Sector = 04\r\nKey = A0A1A2A3A4A5\r\n\r\n"},
                      {"Wiegand", "UserKey = FFFFFFFFFFFF\r\n"}}));
  Load(Path(QStringLiteral("old.cfg")));
  QCOMPARE(m_program->boxes.errors, QStringList());
  QCOMPARE(In<QComboBox>(PageOf<CViewOperations>(), "key")->currentText(), QStringLiteral("A0A1A2A3A4A5"));
  QCOMPARE(In<QLineEdit>(PageOf<CViewWiegand>(), "userKey")->text(), QStringLiteral("FFFFFFFFFFFF"));
  // The next save protects them.
  SaveAs(Path(QStringLiteral("old.cfg")));
  // Loading and saving under the same name replaces the readable key, so one round through the
  // program converts the file.
  QVERIFY(!ReadFile(Path(QStringLiteral("old.cfg"))).contains("A0A1A2A3A4A5"));
}

void SettingsFileTest::keysProtectedElsewhereAreReportedAndLeftAlone() {
  In<QComboBox>(PageOf<CViewOperations>(), "key")->setEditText(QStringLiteral("A0A1A2A3A4A5"));
  // A second value in the same section as the key. It shows later that refusing the key does not
  // stop the entries beside it from loading.
  In<QLineEdit>(PageOf<CViewOperations>(), "sector")->setText(QStringLiteral("07"));
  SaveAs(Path(QStringLiteral("mine.cfg")));
  SetAllDefaults();

  // Altered by hand: that entry is refused, the rest loads.
  QByteArray altered = ReadFile(Path(QStringLiteral("mine.cfg")));
  // The searched text has 11 characters, so an offset of 20 lands on the tenth digit behind the
  // colon. The first match is in the operations section, which is written before the other key
  // entries.
  const qsizetype sealed = altered.indexOf("Key = TWP1:") + 20;
  // Swaps one digit for another valid one: 0 becomes 1, anything else becomes 0. The entry keeps
  // its form and length, so it can be refused only because its content no longer fits.
  altered[sealed] = altered[sealed] == '0' ? '1' : '0';
  WriteFile(Path(QStringLiteral("altered.cfg")), altered);
  Load(Path(QStringLiteral("altered.cfg")));
  // Just the one message: the general "Failed to open document." must not appear, because the load
  // runs to its end.
  QCOMPARE(m_program->boxes.errors.size(), 1);
  QVERIFY2(m_program->boxes.errors[0].contains(QStringLiteral("[StandardOperations] Key: ")),
           qPrintable(m_program->boxes.errors[0]));
  // The control keeps the default set before the load; a refused key neither empties it nor shows
  // the sealed text.
  QCOMPARE(In<QComboBox>(PageOf<CViewOperations>(), "key")->currentText(), QStringLiteral("3C5E7D19B2F4"));
  QCOMPARE(In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text(), QStringLiteral("07"));

  // Another account has another key file.
  m_program->boxes.errors.clear();
  const QByteArray home = qgetenv("XDG_CONFIG_HOME");
  // Points the program to a configuration folder without the key file that sealed mine.cfg. This
  // works because the folder is looked up while loading, not once at start.
  qputenv("XDG_CONFIG_HOME", (m_program->WorkingDirectory() + QStringLiteral("/other-account")).toLocal8Bit());
  Load(Path(QStringLiteral("mine.cfg")));
  // Put back before the checks, since a failing check leaves the test at once and the changed
  // variable would affect the tests after it.
  qputenv("XDG_CONFIG_HOME", home);
  // The file holds sealed keys of several pages, yet they must be reported together in a single
  // box.
  QCOMPARE(m_program->boxes.errors.size(), 1);
  QVERIFY2(m_program->boxes.errors[0].contains(QStringLiteral("another user account")),
           qPrintable(m_program->boxes.errors[0]));
  QCOMPARE(In<QComboBox>(PageOf<CViewOperations>(), "key")->currentText(), QStringLiteral("3C5E7D19B2F4"));
}

// --- Loading rules -----------------------------------------------------------

void SettingsFileTest::headingsAndKeysIgnoreCaseAndBlanks() {
  // One loose form per entry: no blanks around the equals sign, upper case, blanks inside a value,
  // a digit followed by a letter, an unknown name, and a name that comes twice.
  QByteArray text = FileWith({{"StandardOperations",
                               "sector=05\r\nBLOCK = 0 6\r\nBlockData = 00 11 22 33\r\nUserPort = 1x\r\n"
                               "Unknown = 99\r\nblock = 07\r\n\r\n"},
                              {"KSW", "LogMode = 3\r\n"},
                              {"DESFire", "Command = 52\r\n"},
                              {"MyD-S", "Command = 6\r\n"}});
  // Blanks inside the brackets and within the name, and mixed case: the heading must still be
  // recognised, or the load would stop here with an error.
  text.replace("[StandardOperations]", "[ Standard OPERATIONS ]");
  WriteFile(Path(QStringLiteral("loose.cfg")), text);
  Load(Path(QStringLiteral("loose.cfg")));
  // Also covers "Unknown = 99": an entry nobody asks for is passed over without a message.
  QCOMPARE(m_program->boxes.errors, QStringList());
  const CViewOperations& operations = PageOf<CViewOperations>();
  QCOMPARE(In<QLineEdit>(operations, "sector")->text(), QStringLiteral("05"));
  QCOMPARE(In<QLineEdit>(operations, "block")->text(), QStringLiteral("07"));  // the later duplicate
  QCOMPARE(In<QLineEdit>(operations, "blockData")->text(), QStringLiteral("00112233"));
  // From "1x" the leading number counts, so the box is checked.
  QVERIFY(In<QCheckBox>(operations, "userPortState")->isChecked());
  QVERIFY(In<QRadioButton>(PageOf<CViewKSW>(), "logModeExtremum")->isChecked());
  // 52 lies beyond the end of the list. The result is no selection at all, neither the last entry
  // nor the previous one.
  QCOMPARE(In<QComboBox>(PageOf<CViewDESFire>(), "command")->currentIndex(), -1);  // outside the list
  QCOMPARE(In<QComboBox>(PageOf<CViewMyDS>(), "command")->currentIndex(), 6);
  // The data hint follows the loaded command.
  QCOMPARE(In<QLabel>(PageOf<CViewMyDS>(), "dataHelp")->text(),
           QStringLiteral("Data: address(1) + data(1) ... Only for ISO15693"));
}

void SettingsFileTest::missingSectionStopsTheLoadAfterTheEarlierOnes() {
  QByteArray text = FileWith({{"StandardOperations", "Sector = 07\r\n"}, {"Ticketing", "Sector = 09\r\n"}});
  // Its body is empty, so removing the heading line removes the section completely. It stands
  // between the two sections that carry a value.
  text.replace("[KSW]\r\n", "");
  WriteFile(Path(QStringLiteral("partial.cfg")), text);
  Load(Path(QStringLiteral("partial.cfg")));
  // A single general message, however many sections remain unread behind the gap.
  QCOMPARE(m_program->boxes.errors, QStringList{QStringLiteral("Failed to open document.")});
  // What was loaded before the gap stays in the controls; nothing is rolled back. Ticketing comes
  // after it, so its 09 is never read and the default 01 remains.
  QCOMPARE(In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text(), QStringLiteral("07"));
  QCOMPARE(In<QLineEdit>(PageOf<CViewTicketing>(), "sector")->text(), QStringLiteral("01"));
}

void SettingsFileTest::emptyFileLoadsNothingAndSaysNothing() {
  // Not the default, so both a reset to defaults and an emptied field would be noticed.
  In<QLineEdit>(PageOf<CViewOperations>(), "sector")->setText(QStringLiteral("3F"));
  WriteFile(Path(QStringLiteral("empty.cfg")), {});
  Load(Path(QStringLiteral("empty.cfg")));
  // A file of zero bytes is treated differently from one that lacks sections: it has no headings
  // either, but gives no message.
  QCOMPARE(m_program->boxes.errors, QStringList());
  QCOMPARE(In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text(), QStringLiteral("3F"));
}

void SettingsFileTest::pageWithoutATabIsFilledToo() {
  // Replaces the program and simulator from init() by a reader for which the program shows no
  // Jewel tab. The prepared dialogs stay in use.
  OpenReader("gemel-2.0");
  // The precondition of this test: if the tab were there, the checks below would say nothing about
  // hidden pages.
  QVERIFY(!m_program->TabTexts().contains(QStringLiteral("Jewel")));
  WriteFile(Path(QStringLiteral("jewel.cfg")), FileWith({{"JewelTag", "UID = 01020304\r\nAdd = 0A\r\n"}}));
  Load(Path(QStringLiteral("jewel.cfg")));
  QCOMPARE(In<QLineEdit>(PageOf<CViewJewelTag>(), "uid")->text(), QStringLiteral("01020304"));
  QCOMPARE(In<QLineEdit>(PageOf<CViewJewelTag>(), "address")->text(), QStringLiteral("0A"));
}

void SettingsFileTest::loadingNeverWritesToTheReader() {
  ChangeEveryControl();
  SaveAs(Path(QStringLiteral("all.cfg")));
  WriteFile(Path(QStringLiteral("register.cfg")),
            FileWith({{"Register", "Register_0_0 = 12\r\nRegister_1_3 = 34\r\nProtocol_0 = FF\r\nOperationMode_0 = 01\r\n"}}));
  // With the defaults back in place, the loads really change the controls, and any change handler
  // that sent something to the reader would fire.
  SetAllDefaults();
  // Empties the history, so what is heard afterwards starts with the first load.
  History();
  Load(Path(QStringLiteral("all.cfg")));
  Load(Path(QStringLiteral("register.cfg")));
  QCOMPARE(m_program->boxes.errors, QStringList());
  // The next command the reader hears is the one sent after the loads.
  m_program->SendLine(QStringLiteral("v"));
  QStringList heard;
  // History() hands out each command once and the macro evaluates its condition repeatedly, so the
  // pieces are added up in heard. Commands arrive in order; a write caused by loading would stand
  // before the "v".
  QTRY_VERIFY_WITH_TIMEOUT(!(heard += History()).isEmpty(), kReplyWaitMs);
  QCOMPARE(heard, QStringList{QStringLiteral("v")});
}

// --- Commands and the document name ------------------------------------------

void SettingsFileTest::noReaderOpened() {
  SaveAs(Path(QStringLiteral("kept.cfg")));
  const QByteArray kept = ReadFile(Path(QStringLiteral("kept.cfg")));
  m_program->ToggleConnection();
  QVERIFY(!m_program->ReaderOpen());
  // Drops the name proposed by the save above, so the list shows only what happens without a
  // reader.
  m_dialogs->proposals.clear();

  Document().OnFileSave();
  Document().OnFileSaveAs();
  QCOMPARE(m_dialogs->proposals, QStringList());  // nothing to save: no name asked
  Load(Path(QStringLiteral("kept.cfg")));
  Document().OpenDroppedFile(Path(QStringLiteral("kept.cfg")));
  // One message for each of the four calls: Save, Save As, Open and the dropped file.
  QCOMPARE(m_program->boxes.errors, QStringList(4, QStringLiteral("No reader opened!")));
  QCOMPARE(ReadFile(Path(QStringLiteral("kept.cfg"))), kept);
}

void SettingsFileTest::openForgetsTheNameAndADroppedFileKeepsIt() {
  SaveAs(Path(QStringLiteral("first.cfg")));
  QCOMPARE(m_program->Frame().statusBar()->currentMessage(), QStringLiteral("Settings saved to first.cfg"));
  QCOMPARE(m_program->Frame().windowTitle(), QStringLiteral(" Tagwright Version 4.0.0.0 - first.cfg"));
  SaveAs(Path(QStringLiteral("second.cfg")));
  // A document without a name is offered Settings.cfg in the current folder; one that has a name
  // is offered its own path. value() gives an empty string if a dialog was not asked, where an
  // index would go out of range.
  QCOMPARE(m_dialogs->proposals.value(0), QDir::current().filePath(QStringLiteral("Settings.cfg")));
  QCOMPARE(m_dialogs->proposals.value(1), Path(QStringLiteral("first.cfg")));

  // Dropped: loaded, and the next Save goes to the document's file unasked.
  // The application delivers drops only during a real drag, so the events
  // go to the window directly.
  QObject& frame = m_program->Frame();
  QMimeData text;
  text.setText(QStringLiteral("not a file"));
  QDragEnterEvent textEnters(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  frame.event(&textEnters);
  QVERIFY(!textEnters.isAccepted());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("first.cfg")))});
  QDragEnterEvent fileEnters(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  frame.event(&fileEnters);
  QVERIFY(fileEnters.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Differs from the 01 stored in first.cfg, so the drop has to overwrite it to pass.
  In<QLineEdit>(PageOf<CViewOperations>(), "sector")->setText(QStringLiteral("2A"));
  frame.event(&drop);
  QCOMPARE(m_program->boxes.errors, QStringList());
  QCOMPARE(In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text(), QStringLiteral("01"));
  QCOMPARE(m_program->Frame().statusBar()->currentMessage(), QStringLiteral("Settings loaded from first.cfg"));
  // The dropped file supplies the values but not the name. The next Save therefore writes them to
  // second.cfg and leaves first.cfg alone.
  QCOMPARE(Document().PathName(), Path(QStringLiteral("second.cfg")));
  In<QLineEdit>(PageOf<CViewOperations>(), "sector")->setText(QStringLiteral("2B"));
  m_dialogs->proposals.clear();
  // A disabled action ignores trigger(), so it is enabled here by hand and the test does not
  // depend on when the window last updated it.
  m_program->Frame().Action(Command::Save)->setEnabled(true);
  m_program->Frame().Action(Command::Save)->trigger();
  QCOMPARE(m_dialogs->proposals, QStringList());
  // The value typed after the drop is in second.cfg, which shows both which file was written and
  // that the current controls were saved.
  QVERIFY(ReadFile(Path(QStringLiteral("second.cfg"))).contains("\r\nSector = 2B\r\n"));

  // Opened: the document forgets its name, so Save asks.
  Load(Path(QStringLiteral("first.cfg")));
  QCOMPARE(Document().PathName(), QString());
  // Makes the dialog answer with a cancel. The question itself is what counts here, and it still
  // gets recorded.
  m_dialogs->savePath.reset();
  Document().OnFileSave();
  QCOMPARE(m_dialogs->proposals, QStringList{QDir::current().filePath(QStringLiteral("Settings.cfg"))});
  // Cancelling the dialogs changes nothing.
  m_dialogs->openPath.reset();
  Document().OnFileOpen();
  QCOMPARE(m_program->boxes.errors, QStringList());
}

void SettingsFileTest::fileCommandsFollowTheOpenReader() {
  CMainFrame& frame = m_program->Frame();
  for (Command command : {Command::Open, Command::Save, Command::SaveAs}) QVERIFY(frame.Action(command)->isEnabled());
  m_program->ToggleConnection();
  // Checked right after closing the connection: all three commands have to go off with the reader,
  // without another action by the user.
  for (Command command : {Command::Open, Command::Save, Command::SaveAs}) QVERIFY(!frame.Action(command)->isEnabled());
}

void SettingsFileTest::failedSaveKeepsThePreviousFile() {
  // A 254-character name still fits the 255-byte limit, but the temporary
  // file beside it (a dot in front, ".tmp-", the process id and a counter
  // behind) never does, whatever the process id.
  const QString longName = Path(QString(250, QLatin1Char('n')) + QStringLiteral(".cfg"));
  WriteFile(longName, "previous");
  SaveAs(longName);
  QCOMPARE(m_program->boxes.errors.size(), 1);
  QVERIFY2(m_program->boxes.errors[0].contains(m_program->WorkingDirectory()), qPrintable(m_program->boxes.errors[0]));
  QCOMPARE(ReadFile(longName), QByteArray("previous"));
  // A save that failed must not give the document the new name, or the next Save would go to this
  // file without asking.
  QCOMPARE(Document().PathName(), QString());

  // Skipping ends the test here; the part above has already run.
  if (geteuid() == 0) QSKIP("the read-only folder does not stop the superuser");
  QDir(m_program->WorkingDirectory()).mkdir(QStringLiteral("locked"));
  const QString locked = Path(QStringLiteral("locked/settings.cfg"));
  WriteFile(locked, "previous");
  // Without write permission on the folder no new file can be created in it, though the existing
  // one can still be read. The save fails when it creates its temporary file there.
  QFile::setPermissions(Path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
  SaveAs(locked);
  // Permission is restored before the checks, because a failing check returns at once and would
  // leave a folder whose contents cannot be deleted.
  QFile::setPermissions(Path(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Two, because the message about the long name is still in the list.
  QCOMPARE(m_program->boxes.errors.size(), 2);
  QCOMPARE(ReadFile(locked), QByteArray("previous"));
}

void SettingsFileTest::brokenFilesLoadWhatTheyCanOrAreRefused() {
  ChangeEveryControl();
  SaveAs(Path(QStringLiteral("whole.cfg")));
  const QByteArray whole = ReadFile(Path(QStringLiteral("whole.cfg")));
  // ChangeEveryControl generates the value, so it is read from the control instead of being
  // written out here.
  const QString changedSector = In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text();
  SetAllDefaults();

  // Cut inside the DESFire section: the sections before it load.
  WriteFile(Path(QStringLiteral("truncated.cfg")), whole.left(whole.indexOf("[DESFire]") + 30));
  Load(Path(QStringLiteral("truncated.cfg")));
  QCOMPARE(In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text(), changedSector);
  QCOMPARE(m_program->boxes.errors, QStringList{QStringLiteral("Failed to open document.")});

  // Bytes of every value, zeros among them.
  m_program->boxes.errors.clear();
  QByteArray binary;
  // 151 is odd, so 256 steps in a row give each byte value exactly once, and 4096 steps go through
  // all of them 16 times. The sequence starts 7, 158, 53 and is the same on each run.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 151 + 7) & 0xFF);
  // The start of a good file follows the noise, so the loader also meets readable text behind
  // bytes it cannot use.
  WriteFile(Path(QStringLiteral("binary.cfg")), binary + whole.left(200));
  Load(Path(QStringLiteral("binary.cfg")));
  QCOMPARE(m_program->boxes.errors, QStringList{QStringLiteral("Failed to open document.")});

  // Far too large, and not a file at all: refused before reading.
  m_program->boxes.errors.clear();
  QFile huge(Path(QStringLiteral("huge.cfg")));
  QVERIFY(huge.open(QIODevice::WriteOnly));
  // Sets the size to 17 MiB without writing the content. It has to stay above the largest size the
  // loader accepts.
  QVERIFY(huge.resize(17 * 1024 * 1024));
  huge.close();
  Load(Path(QStringLiteral("huge.cfg")));
  // A folder in place of a file, followed by a name that does not exist; both must be reported
  // like the large file.
  Load(m_program->WorkingDirectory());
  Load(Path(QStringLiteral("missing.cfg")));
  QCOMPARE(m_program->boxes.errors.size(), 3);
  for (const QString& error : m_program->boxes.errors) {
    // Each message has to contain the path, so that the user can tell which file was refused.
    QVERIFY2(error.contains(m_program->WorkingDirectory()), qPrintable(error));
  }
  // Still the value from the truncated file: neither the binary file nor the three refused ones
  // touched the control.
  QCOMPARE(In<QLineEdit>(PageOf<CViewOperations>(), "sector")->text(), changedSector);
}

// Supplies main() with an application object, which the widgets need. The class is declared in
// this source file, so its generated meta-object code has to be included below.
QTEST_MAIN(SettingsFileTest)
#include "tst_settings.moc"
