// The firmware page against a simulated reader and its bootloader: a file
// loaded and checked, refused files that never reach the reader, the whole
// update with a moving progress bar and the new firmware identified after
// the reopen, and each failure with its message box.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "readerlib/internal/firmware_image.h"
#include "page_fixture.h"
#include "pages/firmware_prompts.h"
#include "pages/pin_code.h"
#include "pages/view_firmware.h"

using guitest::PageFixture;
using readerlib::BuildFirmwareImage;
using readerlib::FirmwareKeyFromPassword;
using readerlib::kFirmwareFrameSize;

namespace {

// Takes the firmware page through loading an image, uploading it and failing in various ways, with
// a simulated reader that can switch to its bootloader. PreparedPrompts takes the place of the
// page's questions for file, password and PIN, so a test sets the answers before it clicks a
// button. WriteImage builds a real encrypted image in a temporary directory, and Open starts the
// reader with settings that fit it. The outcome is read from the recorded message boxes, the state
// of the page and the commands that the reader received.
const QString kPassword = QStringLiteral("s3cret");
// Used both for the size of the image and for the number of frames the simulated bootloader
// expects, so the two agree. The list 1 to 6 in the update test has to change with it.
constexpr int kFrames = 6;

// Answers the page's questions as prepared; counts the PIN questions.
class PreparedPrompts final : public FirmwarePrompts {
 public:
  // Registers itself as the one source of answers, so only one instance may be alive at a time.
  PreparedPrompts() { ReplaceFirmwarePrompts(this); }
  // Withdraws the pointer before the object goes, so that the page cannot reach a destroyed
  // instance.
  ~PreparedPrompts() override { ReplaceFirmwarePrompts(nullptr); }

  // An empty optional stands for a cancelled question, here as in the two below.
  std::optional<QString> AskFirmwareFile(QWidget*) override { return file; }
  std::optional<QString> AskPassword(QWidget*) override { return password; }
  std::optional<QString> AskPin(QWidget*) override {
    ++pinQuestions;
    return pin;
  }

  // Empty until a test sets it, so by default the file question counts as cancelled.
  std::optional<QString> file;
  std::optional<QString> password = kPassword;
  // Matches the PIN that Open gives to the simulated reader; a test of a wrong PIN replaces it.
  std::optional<QString> pin = QStringLiteral("1234ABCD");
  int pinQuestions = 0;
};

}  // namespace

class FirmwareTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void updateRunsToTheEndAndTheNewFirmwareIsIdentified_data();
  void updateRunsToTheEndAndTheNewFirmwareIsIdentified();
  void refusedFilesNeverReachTheReader_data();
  void refusedFilesNeverReachTheReader();
  void cancellingThePasswordDropsTheImage();
  void failuresShowTheirMessage_data();
  void failuresShowTheirMessage();
  void nothingToUpdateSendsNothing();
  void pinDialogStartsWithTheConfiguredPin();

 private:
  void Open(const std::string& family, const std::string& protocol = PageFixture::kDetect);
  QString WriteImage(int frames, const QString& password = kPassword);
  QStringList Frames() const;

  PageFixture m_fixture;
  std::unique_ptr<PreparedPrompts> m_prompts;
  std::unique_ptr<QTemporaryDir> m_directory;
};

// Runs before every row, so answers changed by one row and its count of PIN questions do not reach
// the next.
void FirmwareTest::init() {
  m_prompts = std::make_unique<PreparedPrompts>();
  m_directory = std::make_unique<QTemporaryDir>();
}

void FirmwareTest::cleanup() {
  // The program is closed first, while the prompts it may ask and the directory holding its image
  // still exist.
  m_fixture.Close();
  m_prompts.reset();
  m_directory.reset();
}

void FirmwareTest::Open(const std::string& readerSpec, const std::string& protocol) {
  // The caller passes the start of the specification, such as "family=gemel-2.3", and the common
  // settings are appended. The version given last is the one that the reader reports after an
  // update, and the update test looks for it in the firmware label.
  QVERIFY2(m_fixture.Open({"--reader", readerSpec + ",auto-start=off,pin=1234ABCD,bootloader-frames=" +
                                           std::to_string(kFrames) + ",updated-version=Gemel 2.31"},
                          protocol),
           qPrintable(m_fixture.Failure()));
  m_fixture.ShowPage<CViewFirmware>(QStringLiteral("Firmware"));
}

QString FirmwareTest::WriteImage(int frames, const QString& password) {
  // A whole number of frames, so the page's progress bar ends at exactly this count.
  std::vector<uint8_t> plain(static_cast<size_t>(frames) * kFirmwareFrameSize);
  // Gives a pattern that varies from byte to byte: 0, 7, 14 up to 252, then 259 cut to 3. As 7 is
  // odd, all 256 values occur before it repeats.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> image =
      BuildFirmwareImage(plain, FirmwareKeyFromPassword(password.toLatin1().toStdString()));
  const QString path = m_directory->filePath(QStringLiteral("update.efw"));
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // on disk before its path is returned. Opening it also empties an older file of that name.
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

// The firmware frames among what the reader received: long payloads.
QStringList FirmwareTest::Frames() const {
  QStringList frames;
  for (const QString& command : m_fixture.History()) {
    if (command.size() > 200) frames << command;
  }
  return frames;
}

void FirmwareTest::updateRunsToTheEndAndTheNewFirmwareIsIdentified_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("pinQuestions");
  QTest::addColumn<QString>("firmware");
  QTest::newRow("application firmware: switched with the PIN") << "gemel-2.3" << 1 << "Firmware: Gemel 2.31";
  // The simulated bootloader has no application firmware to return to.
  QTest::newRow("already in the bootloader: no PIN") << "bootloader-1" << 0 << "Firmware: Bootloader 1.03";
}

void FirmwareTest::updateRunsToTheEndAndTheNewFirmwareIsIdentified() {
  QFETCH(QString, family);
  QFETCH(int, pinQuestions);
  QFETCH(QString, firmware);
  Open("family=" + family.toStdString());
  // Set before the click, because the page asks for the file while it handles the click.
  m_prompts->file = WriteImage(kFrames);
  m_fixture.Button("loadFirmware")->click();
  QVERIFY2(m_fixture.Program().boxes.errors.isEmpty(), qPrintable(m_fixture.Program().boxes.errors.join("; ")));
  QVERIFY(m_fixture.Button("startUpdate")->isEnabled());
  auto* progress = m_fixture.Find<QProgressBar>("progress");
  QCOMPARE(progress->maximum(), kFrames);

  // A timer that only runs while the event loop does: it must tick during
  // the upload, and the bar must move frame by frame.
  int ticks = 0;
  // With an interval of 0 it fires each time the event loop gets to run. The click on
  // "startUpdate" returns only after the update, so ticks during it show that the page keeps
  // handling events meanwhile.
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(0);
  QList<int> seen;
  QList<int> ticksSeen;
  connect(progress, &QProgressBar::valueChanged, [&](int value) {
    seen << value;
    // Notes the tick count beside each step of the bar, so that the two can be compared
    // afterwards.
    ticksSeen << ticks;
  });
  // Agrees in advance to the question that the page asks before it starts the update.
  m_fixture.Program().boxes.answer = true;
  m_fixture.Button("startUpdate")->click();
  ticker.stop();

  QCOMPARE(m_prompts->pinQuestions, pinQuestions);
  QCOMPARE(m_fixture.Program().boxes.messages, QStringList{QStringLiteral("Firmware update: Upload complete!")});
  QVERIFY2(m_fixture.Program().boxes.errors.isEmpty(), qPrintable(m_fixture.Program().boxes.errors.join("; ")));
  // Also ensures that the lists are not empty, which first() and last() below depend on.
  QVERIFY2(seen.contains(kFrames), qPrintable(QString::number(seen.size())));
  QList<int> frames;
  for (int value : seen) {
    // Leaves out the times the bar is set back to 0.
    if (value > 0) frames << value;
  }
  // Only the first six values count: each frame must move the bar by one, while anything set later
  // is ignored.
  QCOMPARE(frames.mid(0, kFrames), (QList<int>{1, 2, 3, 4, 5, 6}));
  // The event loop ran between the first and the last move of the bar, so the window was not
  // frozen.
  QVERIFY(ticksSeen.last() > ticksSeen.first());
  QVERIFY(m_fixture.Program().ReaderOpen());
  // The label is looked up only now, so it belongs to the view that exists after the reader was
  // opened again.
  QCOMPARE(m_fixture.Program().View().findChild<QLabel*>(QStringLiteral("firmwareLabel"))->text(),
           firmware);
}

void FirmwareTest::refusedFilesNeverReachTheReader_data() {
  QTest::addColumn<QString>("content");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("message");
  QTest::newRow("missing") << "missing" << "s3cret" << "Error: Unable to open specified file!";
  QTest::newRow("short") << "short" << "s3cret" << "Error: File too small, nothing to update!";
  QTest::newRow("wrong password") << "image" << "other" << "Error: Password incorrect or invalid firmware file!";
  QTest::newRow("corrupt") << "corrupt" << "s3cret" << "Error: Password incorrect or invalid firmware file!";
  QTest::newRow("not an image") << "text" << "s3cret" << "Error: Password incorrect or invalid firmware file!";
}

void FirmwareTest::refusedFilesNeverReachTheReader() {
  QFETCH(QString, content);
  QFETCH(QString, password);
  QFETCH(QString, message);
  Open("family=gemel-2.3");
  // Starts from a good image in every row, so that the one change made below is the reason for the
  // refusal.
  QString path = WriteImage(kFrames);
  if (content == QStringLiteral("missing")) {
    path = m_directory->filePath(QStringLiteral("gone.efw"));
  } else if (content == QStringLiteral("short")) {
    // Replaces the image by ten bytes, too few for the size check.
    std::ofstream(path.toStdString(), std::ios::binary) << "0123456789";
  } else if (content == QStringLiteral("corrupt")) {
    // Opened for reading and writing so that the content is kept; opening for writing alone would
    // empty the file. Just the third byte is then overwritten.
    std::fstream file(path.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(2);
    file.put('\x55');
  } else if (content == QStringLiteral("text")) {
    // Long enough to pass the size check, so that the refusal comes from the check of the content.
    std::ofstream(path.toStdString(), std::ios::binary) << std::string(2000, 'x');
  }
  m_prompts->file = path;
  m_prompts->password = password;
  m_fixture.Button("loadFirmware")->click();
  // Besides the message, a refused file must leave no path, no enabled start button and no command
  // in the reader's history.
  QCOMPARE(m_fixture.Program().boxes.errors, QStringList{message});
  QVERIFY(m_fixture.Field("firmwarePath")->text().isEmpty());
  QVERIFY(!m_fixture.Button("startUpdate")->isEnabled());
  QCOMPARE(m_fixture.History(), QStringList{});
}

void FirmwareTest::cancellingThePasswordDropsTheImage() {
  Open("family=gemel-2.3");
  m_prompts->file = WriteImage(kFrames);
  // The first load succeeds, so there is an image to be dropped by the second.
  m_fixture.Button("loadFirmware")->click();
  QVERIFY(m_fixture.Button("startUpdate")->isEnabled());
  // Cancels the next password question. The image loaded before is then gone too, but without an
  // error box, as the user chose to stop.
  m_prompts->password.reset();
  m_fixture.Button("loadFirmware")->click();
  QVERIFY(!m_fixture.Button("startUpdate")->isEnabled());
  QVERIFY(m_fixture.Field("firmwarePath")->text().isEmpty());
  QVERIFY(m_fixture.Program().boxes.errors.isEmpty());
}

void FirmwareTest::failuresShowTheirMessage_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QString>("pin");
  QTest::addColumn<QString>("message");
  // No fault is set in this row; the bootloader is not reached because the PIN differs from the
  // reader's.
  QTest::newRow("wrong PIN") << "" << "00000000"
                             << "Error: Error activating Bootloader!\r\nBe sure the PIN Code is correct!";
  // Messages are compared character by character, including the order of the line break
  // characters, which is not the same in all rows.
  QTest::newRow("bootloader error answer") << "fault bootloader E" << "1234ABCD"
                                           << "Firmware update: Error during update process!\n\rRetry update process.";
  QTest::newRow("frame error answer") << "fault bootloader F" << "1234ABCD" << "Firmware update: Frame error!";
  QTest::newRow("unanswered frame") << "fault bootloader silent 20" << "1234ABCD"
                                    << "Firmware update: Reader does not respond!";
}

void FirmwareTest::failuresShowTheirMessage() {
  QFETCH(QString, fault);
  QFETCH(QString, pin);
  QFETCH(QString, message);
  Open("family=gemel-2.3");
  // The fault needs the running simulator, so it is set after Open, and before the update that is
  // to meet it.
  if (!fault.isEmpty()) m_fixture.Sim().control(fault.toStdString());
  m_prompts->file = WriteImage(kFrames);
  m_prompts->pin = pin;
  m_fixture.Button("loadFirmware")->click();
  m_fixture.Program().boxes.answer = true;
  m_fixture.Button("startUpdate")->click();
  QCOMPARE(m_fixture.Program().boxes.errors, QStringList{message});
  QVERIFY(m_fixture.Program().boxes.messages.isEmpty());
  // The image stays loaded after a failure, so the user can try again without choosing the file
  // anew.
  QVERIFY(m_fixture.Button("startUpdate")->isEnabled());
}

void FirmwareTest::nothingToUpdateSendsNothing() {
  Open("family=gemel-2.3");
  m_prompts->file = WriteImage(kFrames);
  m_fixture.Button("loadFirmware")->click();
  // click() toggles the box, whereas setChecked(false) below clears the other whatever its state.
  // Nothing is left to write only because the EEPROM box is checked after loading.
  m_fixture.Button("writeEeprom")->click();
  m_fixture.Button("writeProgramMemory")->setChecked(false);
  m_fixture.Button("startUpdate")->click();
  QCOMPARE(m_fixture.Program().boxes.messages, QStringList{QStringLiteral("Firmware update: Nothing to update!")});
  // The page stops before it asks for confirmation, and the reader receives no command.
  QVERIFY(m_fixture.Program().boxes.questions.isEmpty());
  QCOMPARE(m_fixture.History(), QStringList{});
}

void FirmwareTest::pinDialogStartsWithTheConfiguredPin() {
  // Set before the dialog is built, which takes its starting text from this variable.
  qputenv("TAGWRIGHT_BOOTLOADER_PIN", "89ABCDEF");
  CPINCode dialog(nullptr);
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("pinEdit"));
  QCOMPARE(edit->text(), QStringLiteral("89ABCDEF"));
  QCOMPARE(edit->echoMode(), QLineEdit::Password);
  // "x" is not a hex digit, so the text stays as it was.
  QTest::keyClicks(edit, QStringLiteral("x"));
  QCOMPARE(dialog.Pin(), QStringLiteral("89ABCDEF"));
  edit->clear();
  // The "g" is dropped and the digits around it are kept, which gives "1234".
  QTest::keyClicks(edit, QStringLiteral("12g34"));
  QCOMPARE(dialog.Pin(), QStringLiteral("1234"));
  // Removed again so that the second dialog starts without a configured PIN.
  qunsetenv("TAGWRIGHT_BOOTLOADER_PIN");
  CPINCode unset(nullptr);
  QCOMPARE(unset.Pin(), QString());
}

QTEST_MAIN(FirmwareTest)
#include "tst_firmware.moc"
