// The ISO commands page against simulated readers with ISO 14443 type A and
// B cards and an ISO 15693 tag: what each button sends in both protocols,
// the cards' answers in the terminal, a type A card stepped through its
// activation, the block frames with block number and CID, and the enabled
// states per family.
#include <QCheckBox>
#include <QTest>

#include "page_fixture.h"
#include "pages/view_iso_commands.h"

using guitest::PageFixture;

// Each test opens a reader of a given family with one card, shows the page, clicks its buttons and
// compares the frames the reader received. Received hands out the frames that came since the last
// call, so every frame a step causes has to be collected before the next step is checked. Answers
// are compared as terminal lines, and only with the ASCII protocol. The fixture is a member shared
// by all tests, and cleanup, which QtTest runs after every test and data row, closes it.
class IsoCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_fixture.Close(); }
  void buttonsSendTheirFrames_data();
  void buttonsSendTheirFrames();
  void typeACardIsActivatedStepByStep_data();
  void typeACardIsActivatedStepByStep();
  void typeBCardAnswersRequestAndBlocks();
  void inventoryFindsTheVicinityTag();
  void cidIsPaddedWhenItLosesTheFocus();
  void buttonsFollowTheFamily_data();
  void buttonsFollowTheFamily();

 private:
  void Open(const std::string& family, const std::string& card, const std::string& protocol);

  PageFixture m_fixture;
};

// QVERIFY2 leaves the function with a plain return, so this helper has to return void. The failure
// text of the fixture is shown when the program or reader doesn't start.
void IsoCommandsTest::Open(const std::string& family, const std::string& card, const std::string& protocol) {
  QVERIFY2(m_fixture.Open({"--reader", "family=" + family + ",auto-start=off", "--card", card}, protocol),
           qPrintable(m_fixture.Failure()));
  m_fixture.ShowPage<CViewIsoCommands>(QStringLiteral("ISO Commands"));
}

void IsoCommandsTest::buttonsSendTheirFrames_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("blockNumber");
  QTest::addColumn<QString>("cid");
  QTest::addColumn<QString>("sent");
  // Every row is made twice, once per protocol, with the same expected frame: the choice of
  // protocol must not alter the command. The prefix keeps the row names distinct.
  for (const QString& protocol : {QStringLiteral("ascii"), QStringLiteral("binary")}) {
    const QByteArray p = protocol.toLatin1() + ", ";
    QTest::newRow(p + "Req A") << protocol << "polyvant-1.1" << "reqA" << false << "" << "t01E326";
    QTest::newRow(p + "Wake up A") << protocol << "polyvant-1.1" << "wakeUpA" << false << "" << "t01E352";
    // The same button sends different frames by family: halt differs in its whole form, RATS below
    // only in its last byte.
    QTest::newRow(p + "Halt A, Polyvant") << protocol << "polyvant-1.1" << "haltA" << false << ""
                                          << "t0002000F0063635000";
    QTest::newRow(p + "Halt A, Cardis") << protocol << "cardis-1" << "haltA" << false << "" << "t020F5000";
    QTest::newRow(p + "RATS, Polyvant") << protocol << "polyvant-1.1" << "rats" << false << "" << "t020FE080";
    QTest::newRow(p + "RATS, Cardis") << protocol << "cardis-1" << "rats" << false << "" << "t020FE020";
    QTest::newRow(p + "PPS") << protocol << "polyvant-1.1" << "pps" << false << "" << "t030FD01100";
    QTest::newRow(p + "Req B") << protocol << "polyvant-1.1" << "reqB" << false << "" << "t030F050000";
    QTest::newRow(p + "Wake up B") << protocol << "polyvant-1.1" << "wakeUpB" << false << "" << "t030F050008";
    QTest::newRow(p + "Inventory") << protocol << "polyvant-1.1" << "inventory" << false << "" << "t030A260100";
    QTest::newRow(p + "S(Deselect)") << protocol << "polyvant-1.1" << "sDeselect" << false << "" << "t010FC2";
    // With a CID the block's first byte gains bit 08h and the CID follows as a byte of its own. C2
    // becomes CA, 05 is appended, and the length after the t grows from 01 to 02.
    QTest::newRow(p + "S(Deselect), CID 5") << protocol << "polyvant-1.1" << "sDeselect" << false << "5"
                                            << "t020FCA05";
    // Both options add up in the first byte: A2 plus 01 for the block number plus 08 for the CID
    // gives AB.
    QTest::newRow(p + "R(ACK), block number, CID 1") << protocol << "polyvant-1.1" << "rAck" << true << "1"
                                                     << "t020FAB01";
    QTest::newRow(p + "R(NACK)") << protocol << "gemel-2.3" << "rNack" << false << "" << "t010FB2";
    // The box is ticked, yet the frame must carry F2 and not F3, as S-blocks have no block number.
    QTest::newRow(p + "S(WTX) ignores the block number") << protocol << "polyvant-1.1" << "sWtx" << true << ""
                                                         << "t010FF2";
  }
}

void IsoCommandsTest::buttonsSendTheirFrames() {
  QFETCH(QString, protocol);
  QFETCH(QString, family);
  QFETCH(QString, button);
  QFETCH(bool, blockNumber);
  QFETCH(QString, cid);
  QFETCH(QString, sent);
  Open(family.toStdString(), "iso14443a", protocol.toStdString());
  m_fixture.Find<QCheckBox>("blockNumber")->setChecked(blockNumber);
  // The row types "5" and expects 05 in the frame. Neither setText nor click() moves the focus, so
  // the padding done on leaving the field plays no part here.
  m_fixture.Field("cid")->setText(cid);
  // click() does nothing on a disabled button. Checking first makes that show up as such and not
  // as a missing frame.
  QVERIFY(m_fixture.Button(button.toLatin1().constData())->isEnabled());
  m_fixture.Button(button.toLatin1().constData())->click();
  QCOMPARE(m_fixture.Received(1), QStringList{sent});
}

void IsoCommandsTest::typeACardIsActivatedStepByStep_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

// REQA and RATS from the page; the anticollision and select of both cascade
// levels from the terminal, since the page has no buttons for them.
void IsoCommandsTest::typeACardIsActivatedStepByStep() {
  QFETCH(QString, protocol);
  Open("polyvant-1.1", "iso14443a:uid=04112233445566", protocol.toStdString());
  // Answers are awaited as text lines only in ASCII; the binary row checks the frames sent.
  const bool ascii = protocol == QStringLiteral("ascii");
  const auto expect = [&](const QString& answer) { QVERIFY2(m_fixture.WaitForLogLine(answer), qPrintable(answer)); };
  m_fixture.Button("reqA")->click();
  QCOMPARE(m_fixture.Received(1), QStringList{QStringLiteral("t01E326")});
  if (ascii) expect(QStringLiteral("024400"));
  // Answers start with a byte count. The 7-byte UID takes two levels: the first returns 88, the
  // cascade tag, with 04 11 22, the second 33 44 55 66. Each ends in the XOR of its four bytes,
  // 88^04^11^22 = BF and 33^44^55^66 = 44, and the select has to repeat it. The 04 after the first
  // select says the UID is not complete yet.
  const std::pair<QString, QString> steps[] = {
      {QStringLiteral("iso sel1:20"), QStringLiteral("0588041122BF")},
      {QStringLiteral("iso sel1:70 88041122BF"), QStringLiteral("0104")},
      {QStringLiteral("iso sel2:20"), QStringLiteral("053344556644")},
      {QStringLiteral("iso sel2:70 3344556644"), QStringLiteral("0120")},
  };
  for (const auto& [line, answer] : steps) {
    m_fixture.Program().SendLine(line);
    // This collects the frame of the typed command, so that the later check after RATS sees only
    // the button's own frame.
    QCOMPARE(m_fixture.Received(1).size(), 1);
    if (ascii) expect(answer);
  }
  m_fixture.Button("rats")->click();
  QCOMPARE(m_fixture.Received(1), QStringList{QStringLiteral("t020FE080")});
  if (ascii) expect(QStringLiteral("050578807002"));
  m_fixture.Button("sDeselect")->click();
  QCOMPARE(m_fixture.Received(1), QStringList{QStringLiteral("t010FC2")});
  if (ascii) expect(QStringLiteral("01C2"));
  // Halted by the deselect: only Wake up brings it back.
  m_fixture.Button("reqA")->click();
  QCOMPARE(m_fixture.Received(1), QStringList{QStringLiteral("t01E326")});
  if (ascii) expect(QStringLiteral("F"));
}

void IsoCommandsTest::typeBCardAnswersRequestAndBlocks() {
  Open("polyvant-1.1", "iso14443b:uid=B1C2D3E4", "ascii");
  m_fixture.Button("reqB")->click();
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("0C50B1C2D3E400000000008171")));
  // The card has to be selected by its identifier before it takes blocks. The last byte assigns
  // CID 1, which is why the CID field is set to 1 for the following buttons.
  m_fixture.Program().SendLine(QStringLiteral("iso attrib:B1C2D3E400080101"));
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("0101")));
  m_fixture.Field("cid")->setText(QStringLiteral("1"));
  m_fixture.Button("rNack")->click();
  // The card answers the R(NACK) with an R(ACK): count 02, then AB 01, the same block the R(ACK)
  // button sends for block number 1 and CID 1.
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("02AB01")));
  m_fixture.Button("sDeselect")->click();
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("02CA01")));
}

void IsoCommandsTest::inventoryFindsTheVicinityTag() {
  Open("polyvant-1.1", "iso15693:uid=E004010012345678", "ascii");
  m_fixture.Button("inventory")->click();
  QCOMPARE(m_fixture.Received(1), QStringList{QStringLiteral("t030A260100")});
  // Count 0A covers ten bytes: two zero bytes, then the UID with its lowest byte first, so
  // E004010012345678 arrives as 78 56 34 12 00 01 04 E0.
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("0A000078563412000104E0")));
}

void IsoCommandsTest::cidIsPaddedWhenItLosesTheFocus() {
  Open("polyvant-1.1", "iso14443a", "ascii");
  QLineEdit* cid = m_fixture.Field("cid");
  // An empty field has to stay empty, because it means a frame without CID. Padding it to "00"
  // would turn it into CID 0.
  const std::pair<QString, QString> cases[] = {{"5", "05"}, {"", ""}, {"12", "12"}};
  for (const auto& [typed, shown] : cases) {
    cid->setText(typed);
    m_fixture.LeaveField(cid);
    QCOMPARE(cid->text(), shown);
  }
}

// Rows list only the buttons a family disables; any button not listed must be enabled. For Cardis
// 1 that leaves reqA, wakeUpA, haltA and rats.
void IsoCommandsTest::buttonsFollowTheFamily_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<QStringList>("disabled");
  QTest::newRow("Polyvant 1.1") << "polyvant-1.1" << QStringList{};
  QTest::newRow("Gemel 2.3: no ISO 15693") << "gemel-2.3" << QStringList{"inventory"};
  QTest::newRow("Cardis 1: no type B") << "cardis-1"
                                       << QStringList{"reqB", "wakeUpB", "pps", "inventory", "rAck", "rNack",
                                                      "sDeselect", "sWtx"};
}

void IsoCommandsTest::buttonsFollowTheFamily() {
  QFETCH(QString, family);
  QFETCH(QStringList, disabled);
  Open(family.toStdString(), "iso14443a", "binary");
  const char* buttons[] = {"reqA", "wakeUpA", "haltA", "rats", "pps", "reqB",
                           "wakeUpB", "inventory", "rAck", "rNack", "sDeselect", "sWtx"};
  for (const char* name : buttons) {
    QCOMPARE(m_fixture.Button(name)->isEnabled(), !disabled.contains(QLatin1String(name)));
  }
  // The connection is open at this point, so toggling closes it, and then no button may stay
  // enabled, whatever the family.
  m_fixture.Program().ToggleConnection();
  for (const char* name : buttons) QVERIFY2(!m_fixture.Button(name)->isEnabled(), name);
}

QTEST_MAIN(IsoCommandsTest)
#include "tst_iso_commands.moc"
