// The Jewel tag page against a simulated reader with a Jewel tag: the UID
// from request and RID, every command byte in its own frame with the UID
// and CRC, writes reaching the tag's memory, and the messages when the
// reader refuses.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "page_test_bench.h"
#include "pages/view_jewel_tag.h"

using guitest::PageBench;

class JewelTagTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_bench.Close(); }
  void getUid_data();
  void getUid();
  void readSendsOneFramePerByte();
  void commandsReachTheTag_data();
  void commandsReachTheTag();
  void refusedFramesEndTheCommand_data();
  void refusedFramesEndTheCommand();

 private:
  void Open(const std::string& protocol, const std::string& card = "jewel:uid=01020304");
  CViewJewelTag& Page() const { return m_bench.PageOf<CViewJewelTag>(); }
  QLineEdit* Field(const char* name) const { return m_bench.Child<QLineEdit>(Page(), name); }
  void Click(const char* name) const { m_bench.Child<QAbstractButton>(Page(), name)->click(); }
  // The tag's memory bytes 0-15.
  QString FirstBytes() const { return QString::fromStdString(m_bench.Control("card read-block 0")); }

  PageBench m_bench;
};

void JewelTagTest::Open(const std::string& protocol, const std::string& card) {
  QVERIFY(m_bench.Open("family=gemel-2.1,protocol=" + protocol, {"--card", card}));
}

void JewelTagTest::getUid_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void JewelTagTest::getUid() {
  QFETCH(QString, protocol);
  Open(protocol.toStdString());
  Click("getUid");
  QCOMPARE(Field("uid")->text(), QStringLiteral("01020304"));
  const QStringList sent = m_bench.Received(9);
  // The request, then RID 78h, six zeros and its CRC D0h 43h.
  QCOMPARE(sent.first(), QStringLiteral("t01E326"));
  QCOMPARE(sent.mid(1), (QStringList{"t0001070100000078", "t0001000100000000", "t0001000100000000",
                                     "t0001000100000000", "t0001000100000000", "t0001000100000000",
                                     "t0001000100000000", "t00010001000000D0", "t000100012FFFFF43"}));
}

void JewelTagTest::readSendsOneFramePerByte() {
  Open("ascii");
  Field("uid")->setText(QStringLiteral("01020304"));
  Field("address")->setText(QStringLiteral("08"));
  Click("read");
  QCOMPARE(m_bench.Received(9),
           (QStringList{"t0001070100000001", "t0001000100000008", "t0001000100000000", "t0001000100000001",
                        "t0001000100000002", "t0001000100000003", "t0001000100000004", "t00010001000000B2",
                        "t000100012FFFFFF7"}));
  // The tag's answer: count 02, the address and its byte, shown by the poll.
  QTRY_VERIFY_WITH_TIMEOUT(m_bench.LogHasLine(QStringLiteral("020800")), PageBench::kReplyWaitMs);
}

void JewelTagTest::commandsReachTheTag_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("uid");
  QTest::addColumn<QString>("memory");  // bytes 0-15 after Write-E 5A then Write-NE 81 to address 09
  QTest::newRow("ASCII") << "ascii" << "01020304" << "01020304000000000000DB0000000000";
  QTest::newRow("binary") << "binary" << "01020304" << "01020304000000000000DB0000000000";
  QTest::newRow("another tag's UID: silent") << "ascii" << "01020305" << "01020304000000000000000000000000";
}

void JewelTagTest::commandsReachTheTag() {
  QFETCH(QString, protocol);
  QFETCH(QString, uid);
  QFETCH(QString, memory);
  Open(protocol.toStdString());
  Field("uid")->setText(uid);
  Field("address")->setText(QStringLiteral("0A"));
  Field("data")->setText(QStringLiteral("5A"));
  // Each command's answer (or the reader's "F" for a silent tag) is shown
  // before the next command starts, as when a person clicks.
  m_bench.ClearLog();
  Click("writeErase");
  m_bench.Received(9);
  QTRY_VERIFY_WITH_TIMEOUT(!m_bench.LogText().trimmed().isEmpty(), PageBench::kReplyWaitMs);
  m_bench.ClearLog();
  Field("data")->setText(QStringLiteral("81"));
  Click("writeNoErase");
  m_bench.Received(9);
  QTRY_VERIFY_WITH_TIMEOUT(!m_bench.LogText().trimmed().isEmpty(), PageBench::kReplyWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(FirstBytes(), memory, PageBench::kReplyWaitMs);
  Click("readAll");
  QCOMPARE(m_bench.Received(9).first(), QStringLiteral("t0001070100000000"));
}

void JewelTagTest::refusedFramesEndTheCommand_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("frames");
  QTest::newRow("read") << "ascii" << "read" << "Error with Read command!" << 1;
  QTest::newRow("read all, binary") << "binary" << "readAll" << "Error with Read All command!" << 1;
  QTest::newRow("write-e") << "ascii" << "writeErase" << "Error with Write-E command!" << 1;
  QTest::newRow("write-ne") << "binary" << "writeNoErase" << "Error with Write-NE command!" << 1;
  QTest::newRow("get uid") << "ascii" << "getUid"
                           << "Error with Request A command! Ensure ISO14443A tag is used and antenna field is reseted!"
                           << 1;
}

// A Mifare card does not take raw Jewel frames: the reader answers "F".
void JewelTagTest::refusedFramesEndTheCommand() {
  QFETCH(QString, protocol);
  QFETCH(QString, button);
  QFETCH(QString, message);
  QFETCH(int, frames);
  Open(protocol.toStdString(), "mifare1k");
  Field("uid")->setText(QStringLiteral("01020304"));
  Click(button.toLatin1().constData());
  QVERIFY2(m_bench.LogHasLine(message), qPrintable(m_bench.LogLines().join(" | ")));
  QCOMPARE(m_bench.ColourOf(message), guitest::kRed);
  QCOMPARE(m_bench.History().size(), frames);
}

QTEST_MAIN(JewelTagTest)
#include "tst_jewel_tag.moc"
