// The operations page against a simulated reader with a Mifare card: what
// each button sends in both protocols, padding of the fields, the lock
// question, the synchronous register write and the enabled states per
// family.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "core/hex/hex_convert.h"
#include "gui_test_support.h"
#include "pages/view_operations.h"
#include "core/register/register_catalogue.h"
#include "register/view_register.h"
#include "settings/card_key_settings.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ProgramUnderTest;

// Presses the buttons of the operations page and compares the commands that a reader simulated in
// its own process received. Open builds a new simulator and program, connects them and throws away
// what connecting sent. From then on History and Received hand out each command once, so a test
// has to collect the commands of one click before it checks the next. The tests of padding and of
// defaults start the program without a reader. cleanup ends the program before the simulator it
// talks to.
class OperationsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void loginReadAndWriteABlock_data();
  void loginReadAndWriteABlock();
  void loginDataFollowsTypeAndKey_data();
  void loginDataFollowsTypeAndKey();
  void blockDataOfOddLengthDropsTheLastDigit();
  void blockDataFieldShowsAllThirtyTwoDigits();
  void lockAsksFirstAndNoSendsNothing();
  void registerWriteWaitsForItsReplyAndReadsTheRegistersAgain();
  void userPortReadWriteAndSend_data();
  void userPortReadWriteAndSend();
  void fieldsArePaddedWhenTheyLoseTheFocus_data();
  void fieldsArePaddedWhenTheyLoseTheFocus();
  void focusLeavingTheKeyListPadsIt();
  void enabledStatesFollowTheFamily_data();
  void enabledStatesFollowTheFamily();
  void defaultsAndTheUsersKeyList();

 private:
  void Open(const std::string& readerSpec);
  // Needs a program in m_program, from Open or made by the test itself, as it dereferences the
  // pointer and the page it finds.
  CViewOperations& Page() const { return *m_program->View().findChild<CViewOperations*>(); }
  // Controls are found by object name, and an unknown name gives null, so a control renamed in the
  // page has to be renamed here as well.
  QLineEdit* Field(const char* name) const { return Page().findChild<QLineEdit*>(QLatin1String(name)); }
  QComboBox* Combo(const char* name) const { return Page().findChild<QComboBox*>(QLatin1String(name)); }
  // Looks for the common button base class, so one helper serves push buttons and checkable ones
  // such as userPortState.
  QAbstractButton* Button(const char* name) const { return Page().findChild<QAbstractButton*>(QLatin1String(name)); }
  // Every wire command the reader received since the last call.
  QStringList History() const {
    // Skipping empty parts makes an empty history an empty list. Otherwise it would be a list with
    // one empty string, and Received would count that as a command.
    return QString::fromStdString(m_sim->control("reader history")).split(' ', Qt::SkipEmptyParts);
  }
  // Waits until the reader has received `count` more commands and gives them.
  QStringList Received(int count) const;
  bool LogHasLine(const QString& text) const;

  // Declared before m_program so that it is destroyed after it: members go in reverse order, and
  // the program has to let go of the port first.
  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
};

namespace {

// An upper limit only: the waits end as soon as their condition holds.
constexpr int kReplyWaitMs = 5000;
// Has to equal the first key of the program's factory key list, because the tests log in with the
// key the page shows by default.
const QString kCardKey = QStringLiteral("3C5E7D19B2F4");
const QString kBlockData = QStringLiteral("00112233445566778899AABBCCDDEEFF");

}  // namespace

void OperationsTest::Open(const std::string& readerSpec) {
  // The old program goes before its simulator is replaced, so it never holds the port of a
  // simulator that has ended.
  m_program.reset();
  m_sim = std::make_unique<simtest::SimProcess>(
      std::vector<std::string>{"--reader", readerSpec + ",auto-start=off", "--card", "mifare1k:uid=04A1B2C3"});
  // The first key of the page's list opens sector 1 of this card.
  m_sim->control("card set-key 1 A " + kCardKey.toStdString());
  // The simulator's port is passed as a program argument, so the simulator has to be running by
  // now.
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
  m_program->ToggleConnection();
  // A failure here returns from Open only. The calling test is marked as failed but carries on
  // with its next line.
  QVERIFY2(m_program->ReaderOpen(), qPrintable(m_program->boxes.errors.join("; ")));
  // Drops the commands that opening the reader sent, so that the first Received of a test starts
  // with the test's own click.
  History();
}

void OperationsTest::cleanup() {
  m_program.reset();
  m_sim.reset();
}

QStringList OperationsTest::Received(int count) const {
  QStringList received;
  // The lambda is there because the macro contains a plain return, which a function returning a
  // list can't have. The macro evaluates its condition repeatedly and each History call empties
  // the record, so the parts are added up in received. More than count commands can come back,
  // which a caller comparing the whole list then notices. On a timeout the incomplete list is
  // returned.
  [&] { QTRY_VERIFY_WITH_TIMEOUT((received += History()).size() >= count, kReplyWaitMs); }();
  return received;
}

bool OperationsTest::LogHasLine(const QString& text) const {
  // Compares whole lines, so a short reply such as "L" or "5A" is not found inside a longer line.
  return m_program->Terminal().LogText().split(QLatin1Char('\n')).contains(text);
}

void OperationsTest::loginReadAndWriteABlock_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void OperationsTest::loginReadAndWriteABlock() {
  QFETCH(QString, protocol);
  Open("family=polyvant-1.1,protocol=" + protocol.toStdString());
  QCOMPARE(Field("sector")->text(), QStringLiteral("01"));
  QCOMPARE(Combo("keyType")->currentText(), QStringLiteral("AA"));
  QCOMPARE(Combo("key")->currentText(), kCardKey);

  Button("login")->click();
  // Login sends two commands: the select, then "l" with sector 01, key type AA and the key.
  QCOMPARE(Received(2), (QStringList{QStringLiteral("s"), QStringLiteral("l01AA") + kCardKey}));

  // Block 4 is the first block of sector 1, as a Mifare 1K has four blocks to a sector, so the
  // login above covers it.
  Field("block")->setText(QStringLiteral("04"));
  Field("blockData")->setText(kBlockData);
  Button("blockWrite")->click();
  QCOMPARE(Received(1), QStringList{QStringLiteral("wb04") + kBlockData});
  // Received shows only that the reader got the command. The card's memory is polled because the
  // write may finish later.
  QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(m_sim->control("card read-block 4")), kBlockData, kReplyWaitMs);

  Button("blockRead")->click();
  QCOMPARE(Received(1), QStringList{QStringLiteral("rb04")});
  if (protocol == QStringLiteral("ascii")) {
    QTRY_VERIFY_WITH_TIMEOUT(LogHasLine(kBlockData), kReplyWaitMs);
    // Needs no wait: the login reply came before the block data that the line above has already
    // found.
    QVERIFY(LogHasLine(QStringLiteral("L")));
  }
}

void OperationsTest::loginDataFollowsTypeAndKey_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("sector");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("sent");
  // An empty key type leaves no gap or filler: the key follows the sector directly.
  QTest::newRow("binary, no type, stored key") << "binary" << "01" << "" << "<CR>" << "l01<CR>";
  QTest::newRow("binary, type, stored key") << "binary" << "02" << "BB" << "<CR>" << "l02BB<CR>";
  QTest::newRow("binary, no type, key") << "binary" << "01" << "" << "A0A1A2A3A4A5" << "l01A0A1A2A3A4A5";
  // Sector "1G" goes out as 10, since G counts as 0, and the lower case type is sent as AA.
  QTest::newRow("binary, non-digit counts as 0") << "binary" << "1G" << "aa" << "<CR>" << "l10AA<CR>";
  QTest::newRow("ASCII, no type, stored key") << "ascii" << "01" << "" << "<CR>" << "l01<CR>";
}

void OperationsTest::loginDataFollowsTypeAndKey() {
  QFETCH(QString, protocol);
  QFETCH(QString, sector);
  QFETCH(QString, type);
  QFETCH(QString, key);
  QFETCH(QString, sent);
  Open("family=gemel-2.3,protocol=" + protocol.toStdString());
  Field("sector")->setText(sector);
  // Neither setEditText nor click moves the focus, so no padding runs and the login gets the texts
  // exactly as the row gives them.
  Combo("keyType")->setEditText(type);
  Combo("key")->setEditText(key);
  Button("login")->click();
  QCOMPARE(Received(2), (QStringList{QStringLiteral("s"), sent}));
}

void OperationsTest::blockDataOfOddLengthDropsTheLastDigit() {
  Open("family=polyvant-1.1,protocol=binary");
  Field("block")->setText(QStringLiteral("05"));
  // Seven digits hold three whole bytes, 01 02 03, and the last 0 is dropped. The data is not
  // filled up to the 16 bytes of a block either.
  Field("blockData")->setText(QStringLiteral("0102030"));
  Button("blockWrite")->click();
  QCOMPARE(Received(1), QStringList{QStringLiteral("wb05010203")});
}

void OperationsTest::blockDataFieldShowsAllThirtyTwoDigits() {
  Open("family=polyvant-1.1");
  // The page has to be the current tab before its width means anything: a page that was never
  // shown has not been laid out.
  m_program->View().findChild<QTabWidget*>(QStringLiteral("tabControl"))->setCurrentWidget(&Page());
  QLineEdit* field = Field("blockData");
  field->setText(kBlockData);
  QTRY_VERIFY(field->isVisible());
  // Frame and the line edit's inner margins come on top of the text.
  QVERIFY2(field->width() >= field->fontMetrics().horizontalAdvance(kBlockData) + 6,
           qPrintable(QStringLiteral("field %1 px wide").arg(field->width())));
}

void OperationsTest::lockAsksFirstAndNoSendsNothing() {
  Open("family=polyvant-1.1");
  Field("block")->setText(QStringLiteral("06"));
  // Has to be set before the click, as the question is asked and answered while the click runs.
  m_program->boxes.answer = false;
  Button("blockLock")->click();
  QCOMPARE(m_program->boxes.questions,
           QStringList{QStringLiteral("Tagwright: Do you really want to lock the block 06 permanently?")});
  // Whatever reaches the reader after the refused lock is the next command.
  Button("blockRead")->click();
  // The comparison covers the whole list, so a lock command sent in spite of the refusal would
  // stand before "rb06" and fail it.
  QCOMPARE(Received(1), QStringList{QStringLiteral("rb06")});

  m_program->boxes.answer = true;
  Button("blockLock")->click();
  QCOMPARE(Received(1), QStringList{QStringLiteral("k06")});
}

void OperationsTest::registerWriteWaitsForItsReplyAndReadsTheRegistersAgain() {
  Open("family=polyvant-1.1");
  // Tab 2, slot 1 of the family's table. The index kSlotsPerTab * 2 + 1 further down means the
  // same slot, so the two have to change together.
  const catalogue::RegisterEntry& slot = catalogue::RegisterSlot(catalogue::kRowPolyvant11, 2, 1);
  // Makes a catalogue change that empties this slot fail here, not in a later and less telling
  // comparison.
  QVERIFY(slot.address != 0);
  const QString address = QString::fromStdString(ByteToHex(slot.address));
  QAction* apply = m_program->Frame().Action(CMainFrame::Command::Apply);
  // Enabled by hand so that the last check can show the write disabling it again.
  apply->setEnabled(true);

  Field("registerNumber")->setText(address);
  Field("registerValue")->setText(QStringLiteral("5A"));
  Button("registerWrite")->click();
  // Synchronous: the reply is in the log and the reader holds the value as
  // soon as the click returns.
  QCOMPARE(QString::fromStdString(m_sim->control("reader register get " + address.toStdString())),
           QStringLiteral("5A"));
  // Deliberately checked without a wait: polling here would also accept a reply that arrives after
  // the click has returned.
  QVERIFY(LogHasLine(QStringLiteral("5A")));
  const QStringList sent = History();
  // value(0) gives an empty string for an empty list, so a write that was never sent fails the
  // comparison instead of stopping the program.
  QCOMPARE(sent.value(0), QStringLiteral("wp") + address + QStringLiteral("5A"));
  // The register page read the reader again, the written register with it.
  QVERIFY2(sent.contains(QStringLiteral("rp") + address), qPrintable(sent.join(' ')));
  // The braces turn the register byte into an int, so both sides of QCOMPARE have the same type.
  QCOMPARE(int{m_program->View().RegisterPage().Values()[catalogue::kSlotsPerTab * 2 + 1]}, 0x5A);
  QVERIFY(!apply->isEnabled());
}

void OperationsTest::userPortReadWriteAndSend_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void OperationsTest::userPortReadWriteAndSend() {
  QFETCH(QString, protocol);
  Open("family=polyvant-1.1,protocol=" + protocol.toStdString());
  // Only switches the state on. If this click sent a command too, the comparison after the next
  // click would find it in front of "pw01".
  Button("userPortState")->click();
  Button("userPortWrite")->click();
  QCOMPARE(Received(1), QStringList{QStringLiteral("pw01")});
  Button("userPortRead")->click();
  QCOMPARE(Received(1), QStringList{QStringLiteral("pr")});
  if (protocol == QStringLiteral("ascii")) QTRY_VERIFY_WITH_TIMEOUT(LogHasLine(QStringLiteral("01")), kReplyWaitMs);

  // Send sets the top bit of the value: 7F becomes FF and 05 becomes 85. An empty field counts as
  // 00 and gives 80; in "1G" the G counts as 0, so 10 becomes 90.
  const std::pair<QString, QString> values[] = {{"7F", "pwFF"}, {"05", "pw85"}, {"", "pw80"}, {"1G", "pw90"}};
  for (const auto& [value, sent] : values) {
    Field("userPortValue")->setText(value);
    Button("userPortSend")->click();
    QCOMPARE(Received(1), QStringList{sent});
  }
}

void OperationsTest::fieldsArePaddedWhenTheyLoseTheFocus_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::newRow("sector") << "sector" << "1" << "01";
  // An emptied sector, type or key stays empty, while an emptied block, register number or
  // register value becomes 00.
  QTest::newRow("emptied sector") << "sector" << "" << "";
  QTest::newRow("emptied block") << "block" << "" << "00";
  QTest::newRow("register") << "registerNumber" << "A" << "0A";
  QTest::newRow("emptied register") << "registerNumber" << "" << "00";
  QTest::newRow("emptied register value") << "registerValue" << "" << "00";
  QTest::newRow("value is not padded") << "userPortValue" << "5" << "5";
  QTest::newRow("type") << "keyType" << "A" << "0A";
  QTest::newRow("emptied type") << "keyType" << "" << "";
  QTest::newRow("short key") << "key" << "123" << "000000000123";
  // A key of three digits is filled up to twelve, but one of eight is left alone, so padding does
  // not apply to every short key.
  QTest::newRow("key of 8") << "key" << "12345678" << "12345678";
  QTest::newRow("stored key") << "key" << "<CR>" << "<CR>";
  QTest::newRow("emptied key") << "key" << "" << "";
}

void OperationsTest::fieldsArePaddedWhenTheyLoseTheFocus() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  // Padding needs no reader, so the program starts without a port and no simulator is made.
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{});
  QWidget* control = Page().findChild<QWidget*>(field);
  auto* edit = qobject_cast<QLineEdit*>(control);
  // A combo box keeps its text in an inner line edit. The text is set and read there, but the
  // focus event below goes to the combo box itself.
  if (auto* list = qobject_cast<QComboBox*>(control)) edit = list->lineEdit();
  edit->setText(typed);
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(control, &leave);
  QCOMPARE(edit->text(), shown);
}

void OperationsTest::focusLeavingTheKeyListPadsIt() {
  Open("family=polyvant-1.1");
  // Widgets get the keyboard focus only in an active window, so the real focus change tested here
  // has to wait for that.
  m_program->Frame().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&m_program->Frame()));
  QComboBox* key = Combo("key");
  key->setFocus();
  QTRY_VERIFY(key->hasFocus());
  key->setEditText(QStringLiteral("ABC"));
  // Takes the focus away from the key list as a user would, which the event made by hand in the
  // test above does not cover.
  Field("block")->setFocus();
  QTRY_COMPARE(key->currentText(), QStringLiteral("000000000ABC"));
}

void OperationsTest::enabledStatesFollowTheFamily_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<QStringList>("disabled");
  // A row names only the disabled controls. All the others in the test's list have to be enabled,
  // so an empty list means that the family offers everything.
  QTest::newRow("Polyvant 1.1") << "polyvant-1.1" << QStringList{};
  QTest::newRow("Gemel 2.2: Send offered") << "gemel-2.2" << QStringList{};
  QTest::newRow("Gemel 2.0: no Send") << "gemel-2.0" << QStringList{"userPortSend"};
  QTest::newRow("Cardis 1: no lock, no Send") << "cardis-1" << QStringList{"blockLock", "userPortSend"};
}

void OperationsTest::enabledStatesFollowTheFamily() {
  QFETCH(QString, family);
  QFETCH(QStringList, disabled);
  Open("family=" + family.toStdString() + ",protocol=binary");
  const QStringList controls = {"login",         "blockRead",    "blockWrite",    "blockLock",
                                "registerRead",  "registerWrite", "userPortState", "userPortRead",
                                "userPortWrite", "userPortSend"};
  for (const QString& name : controls) {
    QCOMPARE(Page().findChild<QWidget*>(name)->isEnabled(), !disabled.contains(name));
  }
  // Toggles the open connection off. Without a reader each control is disabled, whatever the
  // family offers.
  m_program->ToggleConnection();
  QVERIFY(!m_program->ReaderOpen());
  for (const QString& name : controls) QVERIFY2(!Page().findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
}

void OperationsTest::defaultsAndTheUsersKeyList() {
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{});
  // The key list is the user's setting, written with the factory keys.
  QFile settings(m_program->ConfigHome() + QStringLiteral("/tagwright/tagwright.conf"));
  // Starting the program has to be enough to write the file, as nothing has been changed in it
  // yet.
  QVERIFY(settings.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(settings.readAll());
  QVERIFY2(text.contains(QStringLiteral("3C5E7D19B2F4, 6D2E8F47C0A3, 7A93D1E6520C")), qPrintable(text));
  // The same QFile is opened again for writing below, which fails while it is still open.
  settings.close();
  QCOMPARE(Combo("key")->count(), 3);

  // Moves these controls away from their defaults first, so that the checks below can't pass on
  // values that were never changed.
  Field("sector")->setText(QStringLiteral("3F"));
  Combo("key")->setEditText(QStringLiteral("FFFFFFFFFFFF"));
  Combo("keyType")->setEditText(QStringLiteral("BB"));
  Field("blockData")->setText(QStringLiteral("01"));
  Button("userPortState")->setChecked(true);
  Page().SetDefaults();
  QCOMPARE(Field("sector")->text(), QStringLiteral("01"));
  QCOMPARE(Combo("keyType")->currentText(), QStringLiteral("AA"));
  // The key goes back to the first item of the list, not to an empty text.
  QCOMPARE(Combo("key")->currentText(), kCardKey);
  QCOMPARE(Field("block")->text(), QStringLiteral("00"));
  QCOMPARE(Field("blockData")->text(), QString());
  QCOMPARE(Field("registerNumber")->text(), QStringLiteral("00"));
  QCOMPARE(Field("registerValue")->text(), QStringLiteral("00"));
  QCOMPARE(Field("userPortValue")->text(), QStringLiteral("00"));
  QVERIFY(!Button("userPortState")->isChecked());

  // The user's own keys replace the factory ones; what is not a key is left out.
  QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Four entries, two of them keys: "not a key" is no hex number and 0123456789ABC has 13 digits
  // instead of 12. The lower case key is kept and comes back in upper case.
  settings.write("[CardKeys]\nKeyList=a0a1a2a3a4a5, not a key, 0123456789ABC, FFFFFFFFFFFF\nWiegandKey=x\n");
  settings.close();
  // The program is not started again, so the list has to come from the file as it is now, not from
  // a copy made at the start.
  QCOMPARE(cardkeys::KeyListItems(), (QStringList{"A0A1A2A3A4A5", "FFFFFFFFFFFF"}));
  // A Wiegand key that is not valid reads as empty.
  QCOMPARE(cardkeys::WiegandKey(), QString());
}

QTEST_MAIN(OperationsTest)
#include "tst_operations.moc"
