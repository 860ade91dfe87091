// The my-d S page: what "as" and "z" carry for every command, option and
// field, the padding of its fields and the data help text.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "page_test_bench.h"
#include "pages/view_my_ds.h"

using guitest::PageBench;

// Checks the wire commands and field texts of the my-d S page. One bench is opened in initTestCase
// and shared by all tests; init calls its History before each data row, and the tests read what
// arrives afterwards with Received. The page also lives on from row to row, so a row has to set
// every control its result depends on.
class MyDsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase() { m_bench.Close(); }
  void init() { m_bench.History(); }
  void authenticateSelectsFirst_data();
  void authenticateSelectsFirst();
  void sendCarriesTheCommand_data();
  void sendCarriesTheCommand();
  void fieldsArePadded_data();
  void fieldsArePadded();
  void helpTextFollowsCommandAndMac_data();
  void helpTextFollowsCommandAndMac();

 private:
  CViewMyDS& Page() const { return m_bench.PageOf<CViewMyDS>(); }
  QLineEdit* Field(const char* name) const { return m_bench.Child<QLineEdit>(Page(), name); }
  QCheckBox* Box(const char* name) const { return m_bench.Child<QCheckBox>(Page(), name); }
  QComboBox* List(const char* name) const { return m_bench.Child<QComboBox>(Page(), name); }
  void Click(const char* name) const { m_bench.Child<QAbstractButton>(Page(), name)->click(); }
  // Delivers the focus-out event straight to the field, so the padding runs without an active
  // window. sendEvent returns only after the event is handled and takes no ownership, which is why
  // the event can live on the stack.
  void LeaveField(QLineEdit* field) const {
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave);
  }

  PageBench m_bench;
};

// The card here is a Mifare 1K, not a my-d S: these tests look only at what the reader is sent,
// not at what a card answers.
void MyDsTest::initTestCase() { QVERIFY(m_bench.Open("family=polyvant-1.1,protocol=ascii", {"--card", "mifare1k"})); }

void MyDsTest::authenticateSelectsFirst_data() {
  QTest::addColumn<bool>("addressed");
  QTest::addColumn<QStringList>("sent");
  // Without addressed mode the page sends two commands, the select "s" first. The option byte 20
  // stands between "as" and the authentication data that SetDefaults leaves in the field;
  // addressed mode makes it 40.
  QTest::newRow("unaddressed: select, option 20")
      << false << QStringList{"s", "as20040003000000000000000000"};
  QTest::newRow("addressed: no select, option 40") << true << QStringList{"as40040003000000000000000000"};
}

void MyDsTest::authenticateSelectsFirst() {
  QFETCH(bool, addressed);
  QFETCH(QStringList, sent);
  Page().SetDefaults();
  Box("addressedMode")->setChecked(addressed);
  Click("authenticate");
  QCOMPARE(m_bench.Received(sent.size()), sent);
}

void MyDsTest::sendCarriesTheCommand_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<bool>("addressed");
  QTest::addColumn<bool>("mac");
  QTest::addColumn<QString>("block");
  QTest::addColumn<QString>("data");
  QTest::addColumn<QString>("sent");
  // The byte after "z" counts what follows the option byte: here 10 20 00 after option 20, so 03.
  QTest::newRow("read 2000") << 1 << false << false << "2000" << "" << "z0320102000";
  // The typed 1234 does not go out: a single 00 takes its place, and 50 20 00 00 makes the count
  // 04.
  QTest::newRow("halt sends 00") << 0 << false << false << "2000" << "1234" << "z042050200000";
  // Addressed and MAC together give option C0, and the UID goes in before the command byte. The
  // count is 8 for the UID, 1 for the command, 2 for the block and 8 for the data: 19, or hex 13.
  QTest::newRow("write with MAC, addressed")
      << 4 << true << true << "0100" << "0102030405060708" << "z13C0E00200001122334430010001020304050607" "08";
  QTest::newRow("write byte") << 6 << false << false << "0000" << "0AFF" << "z05209000000AFF";
}

void MyDsTest::sendCarriesTheCommand() {
  QFETCH(int, command);
  QFETCH(bool, addressed);
  QFETCH(bool, mac);
  QFETCH(QString, block);
  QFETCH(QString, data);
  QFETCH(QString, sent);
  // The UID is filled in for every row, so the rows without addressed mode also show that it stays
  // out of the command.
  Box("addressedMode")->setChecked(addressed);
  Field("uid")->setText(QStringLiteral("E002000011223344"));
  Box("useMac")->setChecked(mac);
  List("command")->setCurrentIndex(command);
  Field("block")->setText(block);
  Field("data")->setText(data);
  Click("send");
  QCOMPARE(m_bench.Received(1), QStringList{sent});
}

void MyDsTest::fieldsArePadded_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  // Emptied authentication data goes back to a default instead of zeros, while an emptied UID
  // stays empty.
  QTest::newRow("emptied authentication data") << "authData" << "" << "0400030000000000000000";
  QTest::newRow("short authentication data") << "authData" << "0401" << "0000000000000000000401";
  // Command data is filled on the right, ABC to ABC0, so the digits typed keep their byte
  // positions; the other fields are filled on the left.
  QTest::newRow("odd command data") << "data" << "ABC" << "ABC0";
  QTest::newRow("uid") << "uid" << "1234" << "0000000000001234";
  QTest::newRow("empty uid") << "uid" << "" << "";
  QTest::newRow("block") << "block" << "5" << "05";
}

void MyDsTest::fieldsArePadded() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QLineEdit* edit = Field(field.toLatin1().constData());
  edit->setText(typed);
  LeaveField(edit);
  QCOMPARE(edit->text(), shown);
}

void MyDsTest::helpTextFollowsCommandAndMac_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<bool>("mac");
  QTest::addColumn<QString>("help");
  QTest::newRow("halt") << 0 << false << "Data: None ... Only for ISO14443";
  QTest::newRow("restricted write") << 2 << false << "Data: data(4) + access(2)";
  QTest::newRow("restricted write, MAC") << 3 << true << "Data: data(4)";
  QTest::newRow("write and reread, MAC") << 5 << true << "Data: data(8)";
  QTest::newRow("write byte") << 6 << true << "Data: address(1) + data(1) ... Only for ISO15693";
}

void MyDsTest::helpTextFollowsCommandAndMac() {
  QFETCH(int, command);
  QFETCH(bool, mac);
  QFETCH(QString, help);
  // No click and no focus change follows the two setters, and the label is read at once: it has to
  // be up to date when they return.
  List("command")->setCurrentIndex(command);
  Box("useMac")->setChecked(mac);
  QCOMPARE(m_bench.Child<QLabel>(Page(), "dataHelp")->text(), help);
}

QTEST_MAIN(MyDsTest)
#include "tst_my_ds.moc"
