// The Wiegand administration card page against a simulated reader with a
// Mifare card: the blocks it writes, byte for byte, in both protocols;
// reading them back into the page; the header's command variants; and the
// messages for foreign cards, bad settings blocks and failed writes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "page_test_bench.h"
#include "pages/view_wiegand.h"

using guitest::PageBench;

// Checks the page in both directions: what its fields become on the card, and what a card's blocks
// do to its fields and to the log. Open() starts the bench and puts the key on the card,
// LoginToSectorOne() then logs in through the page, and each test clicks write or read after that,
// apart from the one that leaves the login out on purpose. Blocks 4, 5 and 6 are reached through
// the simulator, independently of the page. cleanup() closes the bench after each data row.
class WiegandTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_bench.Close(); }
  void writeAndReadBack_data();
  void writeAndReadBack();
  void headerAndBlockPlacement_data();
  void headerAndBlockPlacement();
  void readingReportsWhatIsWrong_data();
  void readingReportsWhatIsWrong();
  void writeWithoutLoginFails();

 private:
  void Open(const std::string& protocol);
  void LoginToSectorOne();
  CViewWiegand& Page() const { return m_bench.PageOf<CViewWiegand>(); }
  QLineEdit* Field(const char* name) const { return m_bench.Child<QLineEdit>(Page(), name); }
  QComboBox* List(const char* name) const { return m_bench.Child<QComboBox>(Page(), name); }
  QCheckBox* Box(const char* name) const { return m_bench.Child<QCheckBox>(Page(), name); }
  // Looks for the common base class of buttons, so the helper is not tied to one kind of button.
  void Click(const char* name) const { m_bench.Child<QAbstractButton>(Page(), name)->click(); }
  QString CardBlock(int block) const {
    return QString::fromStdString(m_bench.Control("card read-block " + std::to_string(block)));
  }
  // Writes through the simulator, not through the reader, so it needs no login and can prepare
  // contents the page itself would not write.
  void PutBlock(int block, const QString& hex) const {
    m_bench.Control("card write-block " + std::to_string(block) + " " + hex.toStdString());
  }

  PageBench m_bench;
};

namespace {

const QString kLoginKey = QStringLiteral("3C5E7D19B2F4");
// The signature A5A5A5 is followed by the command byte. In it 10 stands for the settings
// operation, 01 for a user block and 04 for an administration block, together 15; the next byte is
// the version.
const QString kHeaderUpdateBoth = QStringLiteral("A5A5A515000000000000000000000000");
// Six key bytes and their two CRC bytes come first, then key type (01 is A), sector, page, bits,
// start, beep and mode, one byte each. 28 is thus 40 bits.
const QString kDefaultUserBlock = QStringLiteral("7A93D1E6520CC9290100002800010000");
// Laid out like the user block up to the sector, which is 01 here; the rest is zero.
const QString kDefaultAdminBlock = QStringLiteral("7A93D1E6520CC9290101000000000000");
// 32 digits are one block of 16 bytes, which is also how an unwritten block of the simulated card
// reads.
const QString kEmptyBlock(32, QLatin1Char('0'));

}  // namespace

void WiegandTest::Open(const std::string& protocol) {
  QVERIFY(m_bench.Open("family=gemel-2.1,protocol=" + protocol, {"--card", "mifare1k"}));
  // Must precede the login, which offers the page's own key; LoginToSectorOne() checks that the
  // two agree.
  m_bench.Control("card set-key 1 A " + kLoginKey.toStdString());
}

void WiegandTest::LoginToSectorOne() {
  QCOMPARE(Field("loginSector")->text(), QStringLiteral("01"));
  QCOMPARE(List("loginKey")->currentText(), kLoginKey);
  Click("login");
  // The poll shows the reader's "L" (in the binary protocol as its byte).
  QTRY_VERIFY_WITH_TIMEOUT(m_bench.LogHasLine(QStringLiteral("L")) || m_bench.LogText().contains(QStringLiteral("4C")),
                           PageBench::kReplyWaitMs);
}

void WiegandTest::writeAndReadBack_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void WiegandTest::writeAndReadBack() {
  QFETCH(QString, protocol);
  Open(protocol.toStdString());
  LoginToSectorOne();
  Click("write");
  // Not polled, unlike the login: the click returns after the blocks are written and the message
  // is logged.
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Wiegand Administration card successfully written!")));
  QCOMPARE(m_bench.ColourOf(QStringLiteral("Wiegand Administration card successfully written!")), guitest::kBlue);
  QCOMPARE(CardBlock(4), kHeaderUpdateBoth);
  QCOMPARE(CardBlock(5), kDefaultUserBlock);
  QCOMPARE(CardBlock(6), kDefaultAdminBlock);

  // Change what the card holds, then read it into a page showing other values.
  PutBlock(4, QStringLiteral("A5A5A515010000000000000000000000"));
  // Behind the key and a CRC of 0000 come 02 for key type B, sector 03, page 07, bits 40, start
  // 10, beep 10 and mode 02, the values expected in the fields below.
  PutBlock(5, QStringLiteral("A0A1A2A3A4A5") + QStringLiteral("0000") + QStringLiteral("0203074010100200"));
  // Fields are moved away from the card's values first, otherwise a read that changed nothing
  // could pass.
  Field("userKey")->setText(QStringLiteral("000000000000"));
  Field("adminSector")->setText(QStringLiteral("0F"));
  List("version")->setCurrentIndex(0);
  Click("read");
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Page 0:")));
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Page 2:")));
  // The wrong CRC only causes a warning: the read still counts as successful and fills the fields.
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Wiegand Administration card successfully read!")));
  QCOMPARE(List("version")->currentText(), QStringLiteral("01"));
  QVERIFY(List("mode")->isEnabled());
  QCOMPARE(Field("userKey")->text(), QStringLiteral("A0A1A2A3A4A5"));
  QCOMPARE(List("userKeyType")->currentText(), QStringLiteral("B"));
  QCOMPARE(Field("userSector")->text(), QStringLiteral("03"));
  QCOMPARE(Field("userPage")->text(), QStringLiteral("07"));
  QCOMPARE(Field("userBits")->text(), QStringLiteral("40"));
  QCOMPARE(Field("userStart")->text(), QStringLiteral("10"));
  QCOMPARE(List("beep")->currentText(), QStringLiteral("Error ignored"));
  QCOMPARE(List("mode")->currentText(), QStringLiteral("Veridan Data"));
  // Comes from block 6, which still holds what the write above put there, and replaces the 0F.
  QCOMPARE(Field("adminSector")->text(), QStringLiteral("01"));
  // The user block's stored CRC differs in both bytes from its key's.
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Warning: Wrong CRC detected!")));
}

void WiegandTest::headerAndBlockPlacement_data() {
  QTest::addColumn<int>("operation");
  QTest::addColumn<bool>("user");
  QTest::addColumn<bool>("admin");
  QTest::addColumn<QStringList>("blocks");  // blocks 4, 5, 6 after the write
  QTest::addColumn<bool>("userAfterRead");
  QTest::addColumn<bool>("adminAfterRead");
  // Without a user block the administration block moves up to block 5, and block 6 stays empty.
  QTest::newRow("only administration at b+1")
      << 2 << false << true
      << QStringList{QStringLiteral("A5A5A514000000000000000000000000"), kDefaultAdminBlock, kEmptyBlock} << false
      << true;
  // The command byte is 00 although both boxes are ticked. The blocks are on the card, but the
  // header does not announce them, so reading clears both boxes.
  QTest::newRow("get version still writes the blocks")
      << 0 << true << true
      << QStringList{QStringLiteral("A5A5A500000000000000000000000000"), kDefaultUserBlock, kDefaultAdminBlock}
      << false << false;
  // Operation 1 gives the command byte 40.
  QTest::newRow("reset to default, no blocks")
      << 1 << false << false << QStringList{QStringLiteral("A5A5A540000000000000000000000000"), kEmptyBlock, kEmptyBlock}
      << false << false;
}

void WiegandTest::headerAndBlockPlacement() {
  QFETCH(int, operation);
  QFETCH(bool, user);
  QFETCH(bool, admin);
  QFETCH(QStringList, blocks);
  QFETCH(bool, userAfterRead);
  QFETCH(bool, adminAfterRead);
  Open("ascii");
  LoginToSectorOne();
  List("operation")->setCurrentIndex(operation);
  Box("userActive")->setChecked(user);
  Box("adminActive")->setChecked(admin);
  Click("write");
  QCOMPARE((QStringList{CardBlock(4), CardBlock(5), CardBlock(6)}), blocks);

  // A marker that differs from the 01 on the card: it survives unless the read fetches the
  // administration block.
  Field("adminSector")->setText(QStringLiteral("0E"));
  Click("read");
  QCOMPARE(List("operation")->currentIndex(), operation);
  QCOMPARE(Box("userActive")->isChecked(), userAfterRead);
  QCOMPARE(Box("adminActive")->isChecked(), adminAfterRead);
  // Only a settings card's administration block is read back.
  QCOMPARE(Field("adminSector")->text(), operation == 2 && admin ? QStringLiteral("01") : QStringLiteral("0E"));
}

void WiegandTest::readingReportsWhatIsWrong_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("header");
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("message");
  QTest::newRow("no signature") << "ascii" << kEmptyBlock << kEmptyBlock
                                << "No Wiegand Administration card found!";
  QTest::newRow("no signature, binary") << "binary" << kEmptyBlock << kEmptyBlock
                                        << "No Wiegand Administration card found!";
  // Neither value is over 128 alone; their sum counts: bits 28 (40) and start 60 (96) make 136.
  QTest::newRow("bits and start over 128")
      << "ascii" << "A5A5A511000000000000000000000000" << "7A93D1E6520CC9290100002860010000"
      << "Warning: Bits and Startpos are > 128!";
  QTest::newRow("illegal command code")
      << "binary" << "A5A5A521000000000000000000000000" << kDefaultUserBlock << "Warning: Illegal command code found!";
  // Only the beep byte differs from the default block, 05 instead of 01. Key and CRC are
  // unchanged, so no CRC warning is provoked.
  QTest::newRow("wrong beep") << "ascii" << "A5A5A511000000000000000000000000"
                              << "7A93D1E6520CC9290100002800050000" << "Warning: Wrong Beep value!";
  // The key type byte is 09, while the page knows 01 for A and 02 for B.
  QTest::newRow("wrong user key type") << "ascii" << "A5A5A511000000000000000000000000"
                                       << "7A93D1E6520CC9290900002800010000" << "Warning: Wrong User Key type!";
}

void WiegandTest::readingReportsWhatIsWrong() {
  QFETCH(QString, protocol);
  QFETCH(QString, header);
  QFETCH(QString, user);
  QFETCH(QString, message);
  Open(protocol.toStdString());
  // The blocks are placed past the page, so the bad contents are there before it first reads the
  // card.
  PutBlock(4, header);
  PutBlock(5, user);
  LoginToSectorOne();
  Click("read");
  // On failure the whole log is printed, which shows the message that came instead.
  QVERIFY2(m_bench.LogHasLine(message), qPrintable(m_bench.LogLines().join(" | ")));
  QCOMPARE(m_bench.ColourOf(message), guitest::kRed);
}

void WiegandTest::writeWithoutLoginFails() {
  Open("binary");
  Click("write");
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Error writing Wiegand Administration card!")));
  // The error message alone would not prove that the card was left untouched.
  QCOMPARE(CardBlock(4), kEmptyBlock);
}

QTEST_MAIN(WiegandTest)
#include "tst_wiegand.moc"
