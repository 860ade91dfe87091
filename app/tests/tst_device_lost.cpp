// A serial device that goes away while its reader is open (the simulator
// hangs up its line): the next poll tick closes the reader as Close does,
// an error box names the port, the device list is scanned again, and F5
// opens a reader once one is back.
#include <QAbstractButton>
#include <QComboBox>
#include <QTest>


#include "gui_test_support.h"
#include "shell/main_frame.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ProgramUnderTest;

class DeviceLostTest : public QObject {
  Q_OBJECT

 private slots:
  void hangUpClosesTheReaderWithAMessage_data();
  void hangUpClosesTheReaderWithAMessage();
};

namespace {

constexpr int kCloseWaitMs = 10000;

QStringList Entries(const QComboBox& list) {
  QStringList entries;
  for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
  return entries;
}

}  // namespace

void DeviceLostTest::hangUpClosesTheReaderWithAMessage_data() {
  QTest::addColumn<QString>("reader");
  QTest::addColumn<bool>("loopRunning");
  QTest::newRow("ASCII, idle") << "family=polyvant-1.1,auto-start=off" << false;
  QTest::newRow("binary, idle") << "family=gemel-2.3,protocol=binary,auto-start=off" << false;
  QTest::newRow("ASCII, loop running") << "family=polyvant-1.1,auto-start=off" << true;
}

void DeviceLostTest::hangUpClosesTheReaderWithAMessage() {
  QFETCH(QString, reader);
  QFETCH(bool, loopRunning);
  simtest::SimProcess lost({"--reader", reader.toStdString()});
  ProgramUnderTest program({lost.port()});
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  if (loopRunning) {
    program.Terminal().findChild<QAbstractButton*>(QStringLiteral("loop"))->click();
    program.SendLine(QStringLiteral("v"));
  }

  // A second reader appears while the first is open; the rescan after the
  // loss lists it.
  simtest::SimProcess back({"--reader", "family=polyvant-1.1,auto-start=off"});
  qputenv("TAGWRIGHT_PORTS", QByteArray::fromStdString(lost.port() + ":" + back.port()));
  lost.control("hangup");

  QTRY_VERIFY_WITH_TIMEOUT(!program.ReaderOpen(), kCloseWaitMs);
  QCOMPARE(program.boxes.errors,
           QStringList{QStringLiteral("The communication device %1 went away. The reader was closed.")
                           .arg(QString::fromStdString(lost.port()))});
  QVERIFY(program.TabTexts().isEmpty());
  QVERIFY(program.Frame().DeviceList().isEnabled());
  QVERIFY2(Entries(program.Frame().DeviceList()).contains(QString::fromStdString(back.port())),
           qPrintable(Entries(program.Frame().DeviceList()).join(", ")));

  program.SelectDevice(QString::fromStdString(back.port()));
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  program.ToggleConnection();
  QVERIFY(!program.ReaderOpen());
}

QTEST_MAIN(DeviceLostTest)
#include "tst_device_lost.moc"
