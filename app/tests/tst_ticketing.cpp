// The value-block page against a simulated reader with a Mifare card: what
// each button sends in both protocols, what the card holds afterwards, a
// malformed value block refused, the padding of the fields and the enabled
// states.
#include <QTest>

#include "page_fixture.h"
#include "pages/view_ticketing.h"

using guitest::PageFixture;

// Drives the page through the fixture and checks both ends of one path: the command the reader
// received and the block the card then holds. OpenLoggedIn() brings program, card and page to the
// state the button tests start from, with sector 1 logged in and block 4 holding the value 100.
// The padding and connection tests open the program themselves and need no login. QtTest calls
// cleanup() after each data row, so each row opens the fixture anew.
class TicketingTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_fixture.Close(); }
  void buttonsSendTheirCommandsAndTheCardFollows_data();
  void buttonsSendTheirCommandsAndTheCardFollows();
  void aMalformedValueBlockIsRefused_data();
  void aMalformedValueBlockIsRefused();
  void fieldsArePaddedWhenTheyLoseTheFocus_data();
  void fieldsArePaddedWhenTheyLoseTheFocus();
  void buttonsFollowTheConnection();

 private:
  void OpenLoggedIn(const QString& protocol);
  // Asks the simulator for the block, not the page, so the check does not depend on what the page
  // shows.
  QString CardBlock(int block) const {
    return QString::fromStdString(m_fixture.Sim().control("card read-block " + std::to_string(block)));
  }

  PageFixture m_fixture;
};

namespace {

// OpenLoggedIn() sets this key on the card but does not type it into the page, so it must also
// equal the key the page offers by itself.
const QString kCardKey = QStringLiteral("3C5E7D19B2F4");
// The value 100 in block 4 (value, inverted, value, address bytes).
const std::string kValue100Block4 = "640000009BFFFFFF6400000004FB04FB";

}  // namespace

void TicketingTest::OpenLoggedIn(const QString& protocol) {
  QVERIFY2(m_fixture.Open({"--reader", "family=gemel-2.3,auto-start=off"}, protocol.toStdString()),
           qPrintable(m_fixture.Failure()));
  // The key has to be on the card before the login is clicked. Blocks 4 to 6, which the tests use,
  // all lie in sector 1, so this one login covers them.
  m_fixture.Sim().control("card set-key 1 A " + kCardKey.toStdString());
  m_fixture.Sim().control("card write-block 4 " + kValue100Block4);
  m_fixture.ShowPage<CViewTicketing>(QStringLiteral("Ticketing"));
  m_fixture.Field("block")->setText(QStringLiteral("04"));
  m_fixture.Button("login")->click();
  // Taking the start and login commands here leaves the button's command as the one that the later
  // Received(1) compares.
  QCOMPARE(m_fixture.Received(2), (QStringList{QStringLiteral("s"), QStringLiteral("l01AA") + kCardKey}));
  // The reply "L": its letter, or in the binary protocol its byte.
  QVERIFY(protocol == QStringLiteral("ascii") ? m_fixture.WaitForLogLine(QStringLiteral("L"))
                                              : m_fixture.WaitForLogText(QStringLiteral("4C")));
}

void TicketingTest::buttonsSendTheirCommandsAndTheCardFollows_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("sent");
  QTest::addColumn<int>("block");
  QTest::addColumn<QString>("cardBlock");
  for (const QString& protocol : {QStringLiteral("ascii"), QStringLiteral("binary")}) {
    const QByteArray p = protocol.toLatin1();
    QTest::newRow(p + ", read") << protocol << "valueRead" << "" << "" << "rv04" << 4
                                << QString::fromStdString(kValue100Block4);
    // The typed value has its high byte first, the card its low byte first: 000001F4 (500) is
    // stored as F4010000, inverted as 0BFEFFFF, then again as F4010000.
    QTest::newRow(p + ", write") << protocol << "valueWrite" << "value" << "000001F4" << "wv04000001F4" << 4
                                 << "F40100000BFEFFFFF401000004FB04FB";
    // The amount is hexadecimal: 64 + 10 gives 74, that is 100 + 16 = 116.
    QTest::newRow(p + ", increment") << protocol << "increment" << "incDecValue" << "00000010" << "+0400000010"
                                     << 4 << "740000008BFFFFFF7400000004FB04FB";
    QTest::newRow(p + ", decrement") << protocol << "decrement" << "incDecValue" << "00000001" << "-0400000001"
                                     << 4 << "630000009CFFFFFF6300000004FB04FB";
    // The copy takes over the address bytes too, so block 5 ends up with 04FB04FB and not with its
    // own number.
    QTest::newRow(p + ", copy") << protocol << "copy" << "destinationBlock" << "05" << "=0405" << 5
                                << "640000009BFFFFFF6400000004FB04FB";
  }
}

void TicketingTest::buttonsSendTheirCommandsAndTheCardFollows() {
  QFETCH(QString, protocol);
  QFETCH(QString, button);
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, sent);
  QFETCH(int, block);
  QFETCH(QString, cardBlock);
  OpenLoggedIn(protocol);
  if (!field.isEmpty()) m_fixture.Field(field.toLatin1().constData())->setText(typed);
  m_fixture.Button(button.toLatin1().constData())->click();
  // The expected command is the same text for both protocols.
  QCOMPARE(m_fixture.Received(1), QStringList{sent});
  // The card changes some time after the command was received, hence the polling. For the read row
  // the block already matches, which shows that reading leaves it alone.
  QTRY_COMPARE_WITH_TIMEOUT(CardBlock(block), cardBlock, 5000);
}

void TicketingTest::aMalformedValueBlockIsRefused_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("sent");
  QTest::newRow("read") << "valueRead" << "rv05";
  // The amount 1 is not typed by the test; it is what the page's field holds from the start.
  QTest::newRow("increment") << "increment" << "+0500000001";
  QTest::newRow("decrement") << "decrement" << "-0500000001";
  QTest::newRow("copy") << "copy" << "=0506";
}

void TicketingTest::aMalformedValueBlockIsRefused() {
  QFETCH(QString, button);
  QFETCH(QString, sent);
  OpenLoggedIn(QStringLiteral("ascii"));
  // The inverted copy disagrees in one bit.
  const std::string broken = "640000009BFFFFFE6400000005FA05FA";
  m_fixture.Sim().control("card write-block 5 " + broken);
  m_fixture.Field("block")->setText(QStringLiteral("05"));
  m_fixture.Field("destinationBlock")->setText(QStringLiteral("06"));
  // Read beforehand because the copy row names block 6 as its destination, and a refused copy must
  // leave it as it was.
  const QString block6 = CardBlock(6);
  m_fixture.Button(button.toLatin1().constData())->click();
  QCOMPARE(m_fixture.Received(1), QStringList{sent});
  // Waiting for the reply comes first: the card checks below expect no change and would pass too
  // early if the command were still on its way.
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("I")));
  QCOMPARE(CardBlock(5), QString::fromStdString(broken));
  QCOMPARE(CardBlock(6), block6);
}

void TicketingTest::fieldsArePaddedWhenTheyLoseTheFocus_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::newRow("value") << "value" << "1" << "00000001";
  QTest::newRow("emptied value") << "value" << "" << "00000000";
  QTest::newRow("increment value") << "incDecValue" << "10" << "00000010";
  QTest::newRow("emptied destination") << "destinationBlock" << "" << "00";
  QTest::newRow("block") << "block" << "5" << "05";
  QTest::newRow("sector") << "sector" << "1" << "01";
  // An emptied sector stays empty, whereas an emptied value or destination becomes zeros.
  QTest::newRow("emptied sector") << "sector" << "" << "";
  QTest::newRow("short key") << "key" << "123" << "000000000123";
  // The text <CR> is no hex key and must come through without padding; the short key above is
  // filled to 12 digits.
  QTest::newRow("stored key") << "key" << "<CR>" << "<CR>";
}

void TicketingTest::fieldsArePaddedWhenTheyLoseTheFocus() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QVERIFY2(m_fixture.Open({"--reader", "family=gemel-2.3,auto-start=off"}, "ascii"), qPrintable(m_fixture.Failure()));
  m_fixture.ShowPage<CViewTicketing>(QStringLiteral("Ticketing"));
  QCOMPARE(m_fixture.TypeAndLeave(field.toLatin1().constData(), typed), shown);
}

void TicketingTest::buttonsFollowTheConnection() {
  QVERIFY2(m_fixture.Open({"--reader", "family=cardis-1,auto-start=off"}, "binary"), qPrintable(m_fixture.Failure()));
  m_fixture.ShowPage<CViewTicketing>(QStringLiteral("Ticketing"));
  const char* buttons[] = {"login", "valueRead", "valueWrite", "increment", "decrement", "copy"};
  for (const char* name : buttons) QVERIFY2(m_fixture.Button(name)->isEnabled(), name);
  m_fixture.Program().ToggleConnection();
  // Nothing is waited for here, so the buttons have to be disabled by the time ToggleConnection()
  // returns.
  for (const char* name : buttons) QVERIFY2(!m_fixture.Button(name)->isEnabled(), name);
}

QTEST_MAIN(TicketingTest)
#include "tst_ticketing.moc"
