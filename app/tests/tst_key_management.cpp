// The key management page against a simulated Polyvant reader and its key
// table: the mutual login, adding, finding and deleting keys sent
// enciphered, access rights, the refusal of keys of the wrong length and
// the fields that follow the managed key type.
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "page_test_bench.h"
#include "pages/view_key_management.h"

using guitest::PageBench;

// Each test opens the page on a fresh reader without a card, fills fields by object name, clicks,
// and checks both the frames sent and the lines logged. Changes to the key table need a login
// first, so those tests log in and then collect its two frames with Received(2) before looking at
// the next command. Replies to table commands appear through polling and are waited for, while
// login results are checked at once. The bench is shared, and cleanup closes it after every test
// and data row.
class KeyManagementTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_bench.Close(); }
  void loginProvesBothSides_data();
  void loginProvesBothSides();
  void addFindAndDeleteAKey_data();
  void addFindAndDeleteAKey();
  void accessRightsAndTypeChange();
  void keysOfTheWrongLengthAreRefused_data();
  void keysOfTheWrongLengthAreRefused();
  void fieldsFollowTheManagedType();
  void loggingInTwiceKeepsTheKeyOnceAtTheTop();

 private:
  void Open(const std::string& protocol);
  CViewKeyManagement& Page() const { return m_bench.PageOf<CViewKeyManagement>(); }
  QLineEdit* Field(const char* name) const { return m_bench.Child<QLineEdit>(Page(), name); }
  QComboBox* List(const char* name) const { return m_bench.Child<QComboBox>(Page(), name); }
  void Click(const char* name) const { m_bench.Child<QAbstractButton>(Page(), name)->click(); }
  void Login(const QString& key) const {
    List("loginKey")->setEditText(key);
    Click("login");
  }
  // Clicks and waits until the poll showed the reply, as a person would
  // before the next click.
  void ClickAndWait(const char* name) const {
    // Without clearing first, text left from an earlier command would satisfy the wait below at
    // once.
    m_bench.ClearLog();
    Click(name);
    QTRY_VERIFY_WITH_TIMEOUT(!m_bench.LogText().trimmed().isEmpty(), PageBench::kReplyWaitMs);
  }
  // Waits for a reply line the poll shows.
  void ExpectLine(const QString& line) const {
    // On a timeout the whole log is printed, joined by bars, so the line that came instead can be
    // seen.
    QTRY_VERIFY2_WITH_TIMEOUT(m_bench.LogHasLine(line), qPrintable(m_bench.LogLines().join(" | ")),
                              PageBench::kReplyWaitMs);
  }

  PageBench m_bench;
};

namespace {

// The factory table's key in entry 0 of every type.
const QString kTableKey(16, QLatin1Char('0'));

}  // namespace

void KeyManagementTest::Open(const std::string& protocol) {
  QVERIFY(m_bench.Open("family=polyvant-1.1,protocol=" + protocol, {"--no-card"}));
}

// Triple DES with two equal key halves works out as single DES, so 32 zeros have to log in to a
// table that holds 16 zeros. A wrong key gives "X" in place of "L".
void KeyManagementTest::loginProvesBothSides_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("result");
  QTest::newRow("ASCII, single DES") << "ascii" << kTableKey << "L";
  QTest::newRow("binary, single DES") << "binary" << kTableKey << "L";
  QTest::newRow("triple DES with equal halves") << "ascii" << QString(32, QLatin1Char('0')) << "L";
  QTest::newRow("wrong key") << "ascii" << QStringLiteral("0123456789ABCDEF") << "X";
}

void KeyManagementTest::loginProvesBothSides() {
  QFETCH(QString, protocol);
  QFETCH(QString, key);
  QFETCH(QString, result);
  Open(protocol.toStdString());
  Login(key);
  QVERIFY2(m_bench.LogHasLine(result), qPrintable(m_bench.LogLines().join(" | ")));
  // Black also holds for "X": a rejected key is a reply of the reader, not an error message of the
  // page.
  QCOMPARE(m_bench.ColourOf(result), guitest::kBlack);
  // Both frames are expected for every row, so even a wrong key runs the full exchange.
  const QStringList sent = m_bench.Received(2);
  QCOMPARE(sent[0], QStringLiteral("ar010100"));
  QVERIFY(sent[1].startsWith(QStringLiteral("ar02")));
  // After the four characters "ar02" come 32 digits, 16 bytes, whether the key has 16 or 32
  // digits.
  QCOMPARE(sent[1].size(), 4 + 32);
  // The key itself never travels.
  QVERIFY(!m_bench.LogText().contains(QStringLiteral("0123456789ABCDEF")));
}

// Lengths depend on the type: my-d S takes 12 digits of user data and the others 20, while a
// Mifare key has 12 digits and the others 32.
void KeyManagementTest::addFindAndDeleteAKey_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("userData");
  QTest::newRow("my-d S") << 0 << "00112233445566778899AABBCCDDEEFF" << "010203040506";
  QTest::newRow("DESFire") << 1 << "00112233445566778899AABBCCDDEEFF" << "01020304050607080910";
  QTest::newRow("Mifare") << 2 << "A0A1A2A3A4A5" << "01020304050607080910";
}

void KeyManagementTest::addFindAndDeleteAKey() {
  QFETCH(int, type);
  QFETCH(QString, key);
  QFETCH(QString, userData);
  Open("ascii");
  Login(kTableKey);
  QVERIFY(m_bench.LogHasLine(QStringLiteral("L")));
  m_bench.Received(2);
  List("keyType")->setCurrentIndex(type);
  // setCurrentIndex doesn't emit activated, which Qt sends only for a user's choice, so the test
  // emits it by hand. The fields are filled afterwards because changing the type rewrites their
  // contents.
  emit List("keyType")->activated(type);
  Field("keyData")->setText(key);
  Field("userData")->setText(userData);
  Click("addKey");
  const QString sent = m_bench.Received(1).first();
  // The frame numbers the types from 1, the list from 0: index 2 gives "uk03". Six characters and
  // the clear user data precede the enciphered key, so the check below starts at 6 plus the user
  // data's length and takes 16 digits, one DES block.
  QVERIFY(sent.startsWith(QStringLiteral("uk0%1").arg(type + 1)));
  // The new key is enciphered. (The factory table key is DES's weak zero
  // key, under which a Mifare key's padding block enciphers back to the
  // key's own first block, so only the first block is checked.)
  QVERIFY2(!sent.mid(6 + userData.size(), 16).contains(key.left(12)), qPrintable(sent));
  ExpectLine(QStringLiteral("01"));  // entry 1 of the type
  m_bench.ClearLog();
  Click("getStatus");
  // The status is a bit mask with one bit per entry: 1 for entry 0 plus 2 for entry 1 gives 3.
  // After the deletion only bit 0 is left, 0001.
  ExpectLine(QStringLiteral("0003"));  // entries 0 and 1
  m_bench.ClearLog();
  Click("deleteKey");
  ExpectLine(QStringLiteral("00"));
  m_bench.ClearLog();
  Click("getStatus");
  ExpectLine(QStringLiteral("0001"));
}

void KeyManagementTest::accessRightsAndTypeChange() {
  Open("binary");
  ClickAndWait("readAccess");
  // The frames of this binary session are compared in the same text form as in ASCII.
  QCOMPARE(m_bench.Received(1), QStringList{QStringLiteral("ia0100")});
  // Without a login the table refuses changes.
  Field("accessRightsData")->setText(QStringLiteral("1234"));
  ClickAndWait("writeAccess");
  QCOMPARE(m_bench.Received(1), QStringList{QStringLiteral("ua01001234")});
  // The same write is repeated after the login, and reading back then has to show the new value 12
  // 34.
  Login(kTableKey);
  m_bench.Received(2);
  ClickAndWait("writeAccess");
  m_bench.Received(1);
  ClickAndWait("readAccess");
  m_bench.Received(1);
  // The bytes may be logged with or without a space between them, so either form passes.
  QTRY_VERIFY2_WITH_TIMEOUT(m_bench.LogText().contains(QStringLiteral("12 34")) ||
                                m_bench.LogText().contains(QStringLiteral("1234")),
                            qPrintable(m_bench.LogText()), PageBench::kReplyWaitMs);
  List("newKeyType")->setCurrentIndex(2);
  ClickAndWait("changeType");
  // The final 03 is the new type, list index 2 plus 1.
  QCOMPARE(m_bench.Received(1), QStringList{QStringLiteral("uc010003")});
  Click("logout");
  QCOMPARE(m_bench.Received(1), QStringList{QStringLiteral("ar00")});
}

// Adding a key also needs a valid login key, so the second row is refused because of that field
// and not because of the new key.
void KeyManagementTest::keysOfTheWrongLengthAreRefused_data() {
  QTest::addColumn<QString>("loginKey");
  QTest::addColumn<QString>("button");
  QTest::newRow("login key of 5 digits") << "12345" << "login";
  QTest::newRow("login key of 20 digits, add") << "00000000000000000000" << "addKey";
}

void KeyManagementTest::keysOfTheWrongLengthAreRefused() {
  QFETCH(QString, loginKey);
  QFETCH(QString, button);
  Open("ascii");
  // Setting the text and clicking by code send no focus event, so the 20 digits are not padded to
  // 32 before the check, as they would be on leaving the field.
  List("loginKey")->setEditText(loginKey);
  Click(button.toLatin1().constData());
  const QString message = QStringLiteral("Keys have 16 or 32 hexadecimal digits (Mifare keys 12)!");
  QVERIFY(m_bench.LogHasLine(message));
  QCOMPARE(m_bench.ColourOf(message), guitest::kRed);
  // The length check comes before any sending: the reader must have received nothing.
  QVERIFY(m_bench.History().isEmpty());
}

void KeyManagementTest::fieldsFollowTheManagedType() {
  m_bench.Open("family=polyvant-1.1", {"--no-card"});
  Field("keyData")->setText(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  Field("userData")->setText(QStringLiteral("AABBCCDDEEFF"));
  List("keyType")->setCurrentIndex(2);
  emit List("keyType")->activated(2);
  // The key is cut from 32 to 12 digits at its end, keeping the first ones, whereas the user data
  // grows from 12 to 20 digits with zeros in front.
  QCOMPARE(Field("keyData")->text(), QStringLiteral("0123456789AB"));
  QCOMPARE(Field("userData")->text(), QStringLiteral("00000000AABBCCDDEEFF"));
  QVERIFY(!List("mydKeyType")->isEnabled());
  QCOMPARE(m_bench.Child<QLabel>(Page(), "userDataHelp")->text(), QStringLiteral("User Data: UserPart(10)"));
  List("keyType")->setCurrentIndex(0);
  emit List("keyType")->activated(0);
  // Going back, the user data loses digits at the front, so the added zeros go and the old value
  // returns. The key gets 20 zeros in front of its 12 digits; the part cut off earlier doesn't
  // come back.
  QCOMPARE(Field("userData")->text(), QStringLiteral("AABBCCDDEEFF"));
  QCOMPARE(Field("keyData")->text(), QStringLiteral("000000000000000000000123456789AB"));
  QVERIFY(List("mydKeyType")->isEnabled());

  // A focus event sent directly triggers the padding without a window that really holds the focus.
  // The 20 digits are filled up to 32 with 12 zeros in front.
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  List("loginKey")->setEditText(QString(20, QLatin1Char('1')));
  QApplication::sendEvent(List("loginKey"), &leave);
  QCOMPARE(List("loginKey")->currentText(), QStringLiteral("000000000000") + QString(20, QLatin1Char('1')));
}

// The key used last moves to the top of the list. The second login in between pushes the first key
// down, so the third has to bring it up again without leaving a second copy. The login results
// play no part here.
void KeyManagementTest::loggingInTwiceKeepsTheKeyOnceAtTheTop() {
  Open("ascii");
  Login(QStringLiteral("1111111111111111"));
  Login(kTableKey);
  Login(QStringLiteral("1111111111111111"));
  QComboBox* keys = List("loginKey");
  QCOMPARE(keys->itemText(0), QStringLiteral("1111111111111111"));
  int copies = 0;
  for (int item = 0; item < keys->count(); ++item) copies += keys->itemText(item) == QStringLiteral("1111111111111111");
  QCOMPARE(copies, 1);
}

QTEST_MAIN(KeyManagementTest)
#include "tst_key_management.moc"
