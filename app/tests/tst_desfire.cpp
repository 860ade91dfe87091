// The DESFire page against a simulated reader with a DESFire card and a
// SAM: authentication, the application and file lists, file settings and
// free commands in both protocols, the SAM modes confirmed or undone, and
// the padding of the fields.
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "page_fixture.h"
#include "pages/view_desfire.h"

using guitest::PageFixture;

// Works the DESFire page as a user would, filling its fields and pressing its buttons, while the
// fixture runs the program against a simulated reader. A test calls Open first, since the page and
// the simulator exist only from then on, then prepares the card through control commands and
// selects it before the page's card commands run. Results are read from the combo boxes, button
// states, labels and terminal log, and once from the simulated card itself. The tests share one
// fixture, which cleanup closes after each row, so every row starts with a newly opened reader.
class DesfireTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_fixture.Close(); }
  void authenticateAndListApplications_data();
  void authenticateAndListApplications();
  void fileSettingsAndFreeCommandsCreateAFile_data();
  void fileSettingsAndFreeCommandsCreateAFile();
  void aWrongKeyIsRefusedAndListsNothing();
  void samModes_data();
  void samModes();
  void fieldsArePaddedWhenTheyLoseTheFocus_data();
  void fieldsArePaddedWhenTheyLoseTheFocus();

 private:
  void Open(const QString& protocol, const std::string& sam = "off");
  QStringList Items(const char* list) const;
  // Selects the card from the terminal and waits for its UID.
  void SelectCard() const;

  PageFixture m_fixture;
};

namespace {

// 32 hex digits make 16 bytes, the length that the page's plain key label asks for.
const QString kZeroKey = QString(32, QLatin1Char('0'));

}  // namespace

void DesfireTest::Open(const QString& protocol, const std::string& sam) {
  // A failed open returns here with the fixture's reason, before a page is looked up.
  QVERIFY2(m_fixture.Open({"--reader", "family=polyvant-1.1,auto-start=off", "--card", "desfire", "--sam", sam},
                          protocol.toStdString()),
           qPrintable(m_fixture.Failure()));
  m_fixture.ShowPage<CViewDESFire>(QStringLiteral("DESFire"));
}

void DesfireTest::SelectCard() const {
  m_fixture.Program().SendLine(QStringLiteral("s"));
  // The bytes may be logged with or without blanks between them; the spaced form is waited for
  // only if the joined one has not appeared.
  QVERIFY(m_fixture.WaitForLogText(QStringLiteral("A1B2C3D4E5F6")) ||
          m_fixture.WaitForLogText(QStringLiteral("A1 B2 C3 D4 E5 F6")));
}

// Collects the entries of the drop-down list in their order. Text that merely stands in the edit
// field is not an entry, so the list can be empty while the combo box shows a value.
QStringList DesfireTest::Items(const char* list) const {
  QStringList items;
  QComboBox* combo = m_fixture.Combo(list);
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

void DesfireTest::authenticateAndListApplications_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void DesfireTest::authenticateAndListApplications() {
  QFETCH(QString, protocol);
  Open(protocol);
  m_fixture.Sim().control("card desfire-app 112233 0F 2");
  m_fixture.Sim().control("card desfire-app A1A2A3 0F 1");
  SelectCard();
  m_fixture.Field("keyNo")->setText(QStringLiteral("00"));
  m_fixture.Field("keyData")->setText(kZeroKey);
  m_fixture.Button("login")->click();
  // The line "00" as the answer to a successful login is expected in the log only with the ASCII
  // protocol; in binary the later steps have to show that the page works.
  if (protocol == QStringLiteral("ascii")) {
    QVERIFY2(m_fixture.LogHasLine(QStringLiteral("00")), qPrintable(m_fixture.Program().Terminal().LogText()));
  }
  m_fixture.Button("getAppIds")->click();
  // The two applications come in the order they were added, followed by the entry 000000. The
  // extra parentheses keep the commas in the braces from splitting the macro's arguments.
  QVERIFY2(Items("appId") == (QStringList{"112233", "A1A2A3", "000000"}),
           qPrintable(Items("appId").join(' ') + " / " + m_fixture.Program().Terminal().LogText()));
  // After the listing the first application found is the current one, so "selectApp" below acts on
  // 112233.
  QCOMPARE(m_fixture.Combo("appId")->currentText(), QStringLiteral("112233"));
  m_fixture.Button("selectApp")->click();
  m_fixture.Button("getFileIds")->click();
  // The new application has no files: the list stays empty, while the edit field still offers file
  // number 00.
  QCOMPARE(Items("fileId"), QStringList{});
  QCOMPARE(m_fixture.Combo("fileId")->currentText(), QStringLiteral("00"));
}

void DesfireTest::fileSettingsAndFreeCommandsCreateAFile_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

// Set File Settings gives the engine the file number, ComSet and access
// rights for later file commands; "Create Standard Data File" then takes
// only the size.
void DesfireTest::fileSettingsAndFreeCommandsCreateAFile() {
  QFETCH(QString, protocol);
  Open(protocol);
  m_fixture.Sim().control("card desfire-app 112233 0F 2");
  SelectCard();
  // The number is typed in rather than picked, as the applications have not been listed in this
  // test.
  m_fixture.Combo("appId")->setEditText(QStringLiteral("112233"));
  m_fixture.Button("selectApp")->click();
  m_fixture.Field("keyData")->setText(kZeroKey);
  m_fixture.Button("login")->click();
  m_fixture.Combo("fileId")->setEditText(QStringLiteral("03"));
  m_fixture.Field("comSet")->setText(QStringLiteral("00"));
  m_fixture.Field("access")->setText(QStringLiteral("EEEE"));
  m_fixture.Button("setFileSettings")->click();
  // findText gives -1 for an unknown name, which would leave no command selected; the check of the
  // help text below confirms that the right one is.
  m_fixture.Combo("command")->setCurrentIndex(m_fixture.Combo("command")->findText("Create Standard Data File"));
  QCOMPARE(m_fixture.Find<QLabel>("dataHelp")->text(),
           QStringLiteral("FileSize(3)"));
  // Six hex digits are the three bytes that the help text names.
  m_fixture.Field("data")->setText(QStringLiteral("100000"));
  m_fixture.Button("send")->click();
  m_fixture.Button("getFileIds")->click();
  QCOMPARE(Items("fileId"), QStringList{"03"});
  // Asks the simulated card instead of the page. File number, ComSet and access rights were not
  // part of the data sent, so their presence in the dump proves that the earlier settings were
  // used.
  const QString dump = QString::fromStdString(m_fixture.Sim().control("card desfire-dump"));
  QVERIFY2(dump.contains(QStringLiteral("file03=standard,comset=00,access=EEEE")), qPrintable(dump));
}

void DesfireTest::aWrongKeyIsRefusedAndListsNothing() {
  Open(QStringLiteral("ascii"));
  // Gives the card a key other than the one typed below, and does so before the card is selected.
  m_fixture.Sim().control("card desfire-key 000000 0 00112233445566778899AABBCCDDEEFF");
  m_fixture.Sim().control("card desfire-app 112233 0F 2");
  SelectCard();
  m_fixture.Field("keyData")->setText(kZeroKey);
  m_fixture.Button("login")->click();
  QVERIFY2(!m_fixture.LogHasLine(QStringLiteral("00")), qPrintable(m_fixture.Program().Terminal().LogText()));
  // Listing is free (settings 0F): the list holds the application.
  m_fixture.Button("getAppIds")->click();
  QCOMPARE(Items("appId"), (QStringList{"112233", "000000"}));
}

void DesfireTest::samModes_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("sam");
  QTest::addColumn<QString>("mode");
  QTest::addColumn<bool>("active");
  QTest::newRow("ASCII, SAM, mode 1") << "ascii" << "on" << "samMode1" << true;
  QTest::newRow("binary, SAM, mode 2") << "binary" << "on" << "samMode2" << true;
  QTest::newRow("binary, SAM, mode 3") << "binary" << "on" << "samMode3" << true;
  // Without a SAM the mode cannot be confirmed, so the buttons have to return to their state
  // before the click.
  QTest::newRow("ASCII, no SAM, mode 2 undone") << "ascii" << "off" << "samMode2" << false;
}

void DesfireTest::samModes() {
  QFETCH(QString, protocol);
  QFETCH(QString, sam);
  QFETCH(QString, mode);
  QFETCH(bool, active);
  Open(protocol, sam.toStdString());
  QVERIFY(!m_fixture.Button("samOff")->isEnabled());
  QVERIFY(m_fixture.Button(mode.toLatin1().constData())->isEnabled());
  m_fixture.Button(mode.toLatin1().constData())->click();
  QCOMPARE(m_fixture.Button("samOff")->isEnabled(), active);
  // The mode buttons and "samOff" exclude each other: with a mode active only "samOff" can be
  // pressed, otherwise only the three modes.
  for (const char* button : {"samMode1", "samMode2", "samMode3"}) {
    QCOMPARE(m_fixture.Button(button)->isEnabled(), !active);
  }
  // Stands before the exit for inactive rows on purpose: even when the mode was undone, the key
  // label keeps the SAM form and the application list is back to 000000 alone.
  QCOMPARE(m_fixture.Find<QLabel>("keyLabel")->text(),
           QStringLiteral("AuthMode(1)+KeyNoSAM(1)+Ke&yV(1)[+TagUID(7)]"));
  QCOMPARE(Items("appId"), QStringList{"000000"});
  // What follows leaves an active mode, which needs "samOff" to be enabled.
  if (!active) return;
  m_fixture.Button("samOff")->click();
  QVERIFY(!m_fixture.Button("samOff")->isEnabled());
  QVERIFY(m_fixture.Button("samMode1")->isEnabled());
  QCOMPARE(m_fixture.Find<QLabel>("keyLabel")->text(),
           QStringLiteral("Ke&y(16)"));
}

void DesfireTest::fieldsArePaddedWhenTheyLoseTheFocus_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  // Numbers are filled with zeros on the left to their full width: "1" becomes "000001" and "E"
  // becomes "000E".
  QTest::newRow("application") << "appId" << "1" << "000001";
  QTest::newRow("access") << "access" << "E" << "000E";
  // Data is filled on the right instead, and only up to a whole byte: "ABC" becomes "ABC0", while
  // "AB" is complete and stays.
  QTest::newRow("odd data") << "data" << "ABC" << "ABC0";
  QTest::newRow("even data") << "data" << "AB" << "AB";
  // An emptied number field does not stay empty but falls back to 00.
  QTest::newRow("emptied key number") << "keyNo" << "" << "00";
  QTest::newRow("emptied file") << "fileId" << "" << "00";
  QTest::newRow("ComSet") << "comSet" << "3" << "03";
}

void DesfireTest::fieldsArePaddedWhenTheyLoseTheFocus() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  Open(QStringLiteral("ascii"));
  // Returns the field's text after the focus has moved on, which is when the padding takes place.
  QCOMPARE(m_fixture.TypeAndLeave(field.toLatin1().constData(), typed), shown);
}

QTEST_MAIN(DesfireTest)
#include "tst_desfire.moc"
