// The my-d S page against a simulated reader with a my-d S card: the page's
// authentication opens the card, its writes reach the card's memory, its
// reads come back in the terminal, and a wrong key or a MAC the card does
// not accept shows the reader's answer there.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "page_fixture.h"
#include "pages/view_my_ds.h"

using guitest::PageFixture;

namespace {

// The command list's items.
constexpr int kRead = 1;
constexpr int kWrite = 4;

}  // namespace

class MyDsCardTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_fixture.Close(); }
  void authenticateWriteAndRead_data();
  void authenticateWriteAndRead();
  void macProtectedPageNeedsTheSession();
  void securityFailuresAreShown_data();
  void securityFailuresAreShown();

 private:
  void Open(const std::string& protocol);
  void Authenticate(const QString& expected);
  void Send(int command, const QString& block, const QString& data, bool mac);
  // Page 2000h, 2048h ... as the control channel shows it: data, access
  // bytes, six zero bytes.
  QString CardPage(int page) const {
    return QString::fromStdString(m_fixture.Sim().control("card read-block " + std::to_string(page)));
  }

  PageFixture m_fixture;
};

void MyDsCardTest::Open(const std::string& protocol) {
  QVERIFY2(m_fixture.Open({"--reader", "family=polyvant-1.1,auto-start=off", "--card", "myds"}, protocol),
           qPrintable(m_fixture.Failure()));
  m_fixture.ShowPage<CViewMyDS>(QStringLiteral("my-d"));
}

void MyDsCardTest::Authenticate(const QString& expected) {
  m_fixture.Button("authenticate")->click();
  m_fixture.Received(2);
  QVERIFY2(m_fixture.WaitForLogLine(expected), qPrintable(expected));
}

void MyDsCardTest::Send(int command, const QString& block, const QString& data, bool mac) {
  m_fixture.Combo("command")->setCurrentIndex(command);
  m_fixture.Field("block")->setText(block);
  m_fixture.Field("data")->setText(data);
  m_fixture.Find<QCheckBox>("useMac")->setChecked(mac);
  m_fixture.Button("send")->click();
  m_fixture.Received(1);
}

void MyDsCardTest::authenticateWriteAndRead_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void MyDsCardTest::authenticateWriteAndRead() {
  QFETCH(QString, protocol);
  Open(protocol.toStdString());
  const bool ascii = protocol == QStringLiteral("ascii");
  m_fixture.Button("authenticate")->click();
  QCOMPARE(m_fixture.Received(2), (QStringList{"s", "as20040003000000000000000000"}));
  // The reply "L": its letter, or in the binary protocol its byte.
  QVERIFY(ascii ? m_fixture.WaitForLogLine(QStringLiteral("L")) : m_fixture.WaitForLogText(QStringLiteral("4C")));

  Send(kWrite, QStringLiteral("2000"), QStringLiteral("0102030405060708245A"), false);
  QTRY_COMPARE_WITH_TIMEOUT(CardPage(0x2000), QStringLiteral("0102030405060708245A000000000000"), 5000);
  // With the MAC the write takes the data alone; the access bytes stay.
  Send(kWrite, QStringLiteral("2000"), QStringLiteral("1112131415161718"), true);
  QTRY_COMPARE_WITH_TIMEOUT(CardPage(0x2000), QStringLiteral("1112131415161718245A000000000000"), 5000);
  Send(kRead, QStringLiteral("2000"), QString(), true);
  if (ascii) QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("1112131415161718245A")));
}

void MyDsCardTest::macProtectedPageNeedsTheSession() {
  Open("ascii");
  // Page 0010h: reading and writing it need a MAC (access byte 03h).
  m_fixture.Sim().control("card write-block 16 111111111111111103AB000000000000");
  Send(kRead, QStringLiteral("0010"), QString(), false);
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("F")));
  m_fixture.Program().Terminal().ClearView();
  Authenticate(QStringLiteral("L"));
  Send(kRead, QStringLiteral("0010"), QString(), true);
  QVERIFY(m_fixture.WaitForLogLine(QStringLiteral("111111111111111103AB")));
}

void MyDsCardTest::securityFailuresAreShown_data() {
  QTest::addColumn<QString>("authData");
  QTest::addColumn<bool>("cardChanged");
  QTest::addColumn<QString>("authReply");
  QTest::addColumn<QString>("readReply");
  // The card's key is the reader's key 00 diversified with zeros.
  QTest::newRow("wrong diversification data") << "040003000000000000000001" << false << "X" << "F";
  QTest::newRow("no such key in the reader") << "040F03000000000000000000" << false << "F" << "F";
  QTest::newRow("another card finds the MAC wrong") << "040003000000000000000000" << true << "L" << "X";
}

void MyDsCardTest::securityFailuresAreShown() {
  QFETCH(QString, authData);
  QFETCH(bool, cardChanged);
  QFETCH(QString, authReply);
  QFETCH(QString, readReply);
  Open("ascii");
  m_fixture.Field("authData")->setText(authData);
  Authenticate(authReply);
  if (cardChanged) m_fixture.Sim().control("card present myds");
  m_fixture.Program().Terminal().ClearView();
  Send(kRead, QStringLiteral("2000"), QString(), true);
  QVERIFY2(m_fixture.WaitForLogLine(readReply), qPrintable(m_fixture.Program().Terminal().LogText()));
}

QTEST_MAIN(MyDsCardTest)
#include "tst_my_ds_card.moc"
