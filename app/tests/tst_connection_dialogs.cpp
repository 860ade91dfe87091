// The dialogs of connection management: time-out clamping, the manual-open
// choice and the station selection.
#include <QComboBox>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <array>

#include "connection/comm_settings.h"
#include "connection/select_station_id.h"
#include "connection/set_timeout.h"
#include "shell/title_width.h"

// Drives the time-out, manual-open and station dialogs through their own widgets, reached by
// object name, and compares what the widgets show with what the dialog's getters return. Qt Test
// runs the private slots, and a slot ending in _data first fills the table whose rows the slot of
// the same name then runs through one by one. The tests build their dialogs locally and without a
// parent, so no state passes from one to the next. Two further tests compare the width of shown
// windows with the width their title needs.
class ConnectionDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void timeoutFieldClampsAndMovesTrackbar_data();
  void timeoutFieldClampsAndMovesTrackbar();
  void timeoutFieldTakesFiveDigits();
  void timeoutTrackbarWritesField();
  void timeoutDefaultButton();
  void manualOpenStartsWithGivenChoice_data();
  void manualOpenStartsWithGivenChoice();
  void manualOpenStoresClicks();
  void stationListIsSortedAsTextAndFollowsSelection();
  void dialogTitlesAreNeverCut();
  void messageBoxTitleIsNeverCut();
};

namespace {

template <typename T>
T* Child(QWidget& parent, const char* name) {
  // Gives null when no child of type T has this object name; the callers use the result directly,
  // so the names must match those set in the dialogs.
  return parent.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

void ConnectionDialogsTest::timeoutFieldClampsAndMovesTrackbar_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("stored");
  QTest::newRow("50 is raised to 100") << "50" << 100;
  QTest::newRow("99999 is lowered to 20000") << "99999" << 20000;
  QTest::newRow("in range") << "1234" << 1234;
  // The letter stays in the field, and 7 lies below the lower limit, so 100 is stored.
  QTest::newRow("digits before a letter") << "7x" << 100;
}

void ConnectionDialogsTest::timeoutFieldClampsAndMovesTrackbar() {
  QFETCH(QString, typed);
  QFETCH(int, stored);
  // The starting value 300 equals none of the expected results, so a dialog that ignored the
  // typing would fail every row.
  CSetTimeout dialog(300, nullptr);
  auto* field = Child<QLineEdit>(dialog, "timeoutEdit");
  // With everything selected the first key replaces the old text; otherwise the typed digits would
  // be added to it.
  field->selectAll();
  QTest::keyClicks(field, typed);
  QCOMPARE(dialog.Timeout(), stored);
  QCOMPARE(Child<QSlider>(dialog, "timeoutSlider")->value(), stored);
  QCOMPARE(field->text(), typed);  // the field keeps what was typed
  // The value is already clamped while typing, and accepting must not change it again.
  dialog.accept();
  QCOMPARE(dialog.Timeout(), stored);
}

void ConnectionDialogsTest::timeoutFieldTakesFiveDigits() {
  CSetTimeout dialog(300, nullptr);
  auto* field = Child<QLineEdit>(dialog, "timeoutEdit");
  field->selectAll();
  QTest::keyClicks(field, "123456");
  // The sixth digit is dropped. 12345 lies between 100 and 20000, so the clamping leaves it as it
  // is.
  QCOMPARE(field->text(), QStringLiteral("12345"));
  QCOMPARE(dialog.Timeout(), 12345);
}

void ConnectionDialogsTest::timeoutTrackbarWritesField() {
  CSetTimeout dialog(300, nullptr);
  Child<QSlider>(dialog, "timeoutSlider")->setValue(4500);
  QCOMPARE(Child<QLineEdit>(dialog, "timeoutEdit")->text(), QStringLiteral("4500"));
  QCOMPARE(dialog.Timeout(), 4500);
}

void ConnectionDialogsTest::timeoutDefaultButton() {
  // Starts away from 300 so that the effect of the button can be seen.
  CSetTimeout dialog(5000, nullptr);
  QTest::mouseClick(Child<QPushButton>(dialog, "defaultButton"), Qt::LeftButton);
  QCOMPARE(Child<QLineEdit>(dialog, "timeoutEdit")->text(), QStringLiteral("300"));
  QCOMPARE(Child<QSlider>(dialog, "timeoutSlider")->value(), 300);
  QCOMPARE(dialog.Timeout(), 300);
}

void ConnectionDialogsTest::manualOpenStartsWithGivenChoice_data() {
  QTest::addColumn<int>("baudRate");
  QTest::addColumn<int>("protocol");
  QTest::addColumn<QString>("checkedBaud");
  QTest::addColumn<QString>("checkedProtocol");
  QTest::newRow("57600 binary") << 57600 << 1 << "baud57600"
                                << "binaryMode";
  // 14400 has no button of its own, and the dialog falls back to 9600.
  QTest::newRow("rate not offered: 9600") << 14400 << 0 << "baud9600"
                                          << "asciiMode";
  QTest::newRow("protocol 7 counts as binary") << 460800 << 7 << "baud460800"
                                               << "binaryMode";
}

void ConnectionDialogsTest::manualOpenStartsWithGivenChoice() {
  QFETCH(int, baudRate);
  QFETCH(int, protocol);
  QFETCH(QString, checkedBaud);
  QFETCH(QString, checkedProtocol);
  CCommSettings dialog(ReaderPortSettings{baudRate, static_cast<uint8_t>(protocol)}, nullptr);
  QVERIFY(dialog.findChild<QRadioButton*>(checkedBaud)->isChecked());
  QVERIFY(dialog.findChild<QRadioButton*>(checkedProtocol)->isChecked());
  // Settings() returns the normalised protocol, not the number passed in: 0 stays ASCII, while 1
  // and 7 both come back as kProtocolBinary.
  QCOMPARE(dialog.Settings().protocol, protocol == 0 ? kProtocolAscii : kProtocolBinary);
}

void ConnectionDialogsTest::manualOpenStoresClicks() {
  CCommSettings dialog(ReaderPortSettings{}, nullptr);
  // Showing the dialog lays out its buttons, so that mouseClick, which aims at the centre of a
  // widget, hits them.
  dialog.show();
  QTest::mouseClick(Child<QRadioButton>(dialog, "baud115200"), Qt::LeftButton);
  QTest::mouseClick(Child<QRadioButton>(dialog, "binaryMode"), Qt::LeftButton);
  // Read after both clicks: choosing the protocol must not undo the choice of the baud rate.
  QCOMPARE(dialog.Settings().baudRate, 115200);
  QCOMPARE(dialog.Settings().protocol, kProtocolBinary);
}

void ConnectionDialogsTest::stationListIsSortedAsTextAndFollowsSelection() {
  // In decimal these are 33, 5 and 16. Sorted as text they become "16", "33", "5", because "5"
  // follows "3" as a character.
  const std::array<uint8_t, 3> stations = {0x21, 0x05, 0x10};
  CSelectStationID dialog(stations, nullptr);
  auto* list = Child<QComboBox>(dialog, "stationList");
  QCOMPARE(list->count(), 3);
  QCOMPARE(list->itemText(0), QStringLiteral("16"));
  QCOMPARE(list->itemText(1), QStringLiteral("33"));
  QCOMPARE(list->itemText(2), QStringLiteral("5"));
  QCOMPARE(dialog.Station(), uint8_t{16});
  list->setCurrentIndex(2);
  // The station follows the list at once, so it is 5 even after a cancel; a caller has to look at
  // the dialog's result to tell the two apart.
  dialog.reject();
  QCOMPARE(dialog.Station(), uint8_t{5});
}

void ConnectionDialogsTest::dialogTitlesAreNeverCut() {
  CSetTimeout timeout(300, nullptr);
  CCommSettings manual(ReaderPortSettings{}, nullptr);
  const std::array<uint8_t, 2> stations{0x01, 0x02};
  CSelectStationID station(stations, nullptr);
  // The list type is spelled out because the three pointers have different types and none could be
  // deduced.
  for (QDialog* dialog : std::initializer_list<QDialog*>{&timeout, &manual, &station}) {
    dialog->show();
    QVERIFY2(dialog->width() >= TitleWidth(*dialog), qPrintable(dialog->windowTitle()));
  }
}

void ConnectionDialogsTest::messageBoxTitleIsNeverCut() {
  // The text is kept short so that the title, not the content, decides the width needed.
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("High Baud Rates for USB reader devices and a longer title"),
                  QStringLiteral("Ok?"), QMessageBox::Ok);
  FitMessageBoxToTitle(box);
  box.show();
  QVERIFY(box.width() >= TitleWidth(box));
}

QTEST_MAIN(ConnectionDialogsTest)
#include "tst_connection_dialogs.moc"
