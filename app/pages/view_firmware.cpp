/*
 * Loads a firmware file, has the reader library check it and then drives the upload to the reader.
 * The work falls into two stages joined by m_image and m_imageAccepted: LoadFirmware obtains the
 * frame count and accepts or refuses the file, and StartUpdate later sends the frames through
 * firmwareupdate::Run. Run calls back into the page for the PIN, the progress bar and the start-up
 * wait, and ReportOutcome then acts on its result. The terminal's polling stops before Run and
 * starts again as the last step of ReportOutcome.
 */
#include "pages/view_firmware.h"

#include <readerlib/reader.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/hex/hex_convert.h"
#include "core/register/register_catalogue.h"
#include "pages/firmware_prompts.h"
#include "pages/page_controls.h"
#include "settings/page_section.h"
#include "shell/message_boxes.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "ui_view_firmware.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "Firmware";

// A row gives the kind of control, the entry's name in the settings and the control's name in the
// form. The array size counts the closing empty line too, so a new row needs a larger size.
constexpr std::array<settings::SectionEntry, 3> kSection = {{
    {EntryKind::Check, "WriteProgramMemory", "writeProgramMemory"},
    {EntryKind::Check, "WriteEEPROM", "writeEeprom"},
    settings::kEmptyLine,
}};

const QString kCaption = QStringLiteral("Firmware update");
const QString kErrorCaption = QStringLiteral("Error");
constexpr std::string_view kBootloaderPrefix = "Bootloader";
constexpr uint8_t kBootloaderVersionRequest = 0x03;

// Outcomes reported with the information icon; every other failure has the
// error icon. The bootloader activation error has its own caption.
const QString kNotSupported = QStringLiteral("Reader does not support Firmware update!");
// ReportOutcome compares this text and kNotSupported with the whole result message, including the
// \r\n here. If the wording differs from what the upload returns by even one character, the
// message falls through to the general error box with the other caption.
const QString kActivationError = QStringLiteral("Error activating Bootloader!\r\nBe sure the PIN Code is correct!");

CReaderConfigApp& App() { return CReaderConfigApp::Instance(); }
const ConnectionState& Connection() { return App().Connection().State(); }
CDialogTerminal& Terminal() { return App().MainView()->Terminal(); }

// The key block of ReaderFirmwareBegin: the password's characters, at most
// 16, filled up with zero bytes.
std::array<uint8_t, 16> KeyOf(const QString& password) {
  std::array<uint8_t, 16> key{};
  // The temporary made by toLatin1() lives until the end of this statement, so its pointer is
  // valid during the call but must not be kept in a variable.
  ReaderFirmwareKeyFromPassword(password.toLatin1().constData(), key.data());
  return key;
}

}  // namespace

CViewFirmware::CViewFirmware(QWidget* parent)
    : CViewBase(pages::kFirmware, true, parent), m_ui(std::make_unique<Ui::CViewFirmware>()) {
  // Creates the controls, so the connections and SetDefaults have to come after it.
  m_ui->setupUi(this);
  connect(m_ui->loadFirmware, &QPushButton::clicked, this, &CViewFirmware::LoadFirmware);
  connect(m_ui->getBootloaderVersion, &QPushButton::clicked, this, &CViewFirmware::GetBootloaderVersion);
  connect(m_ui->startUpdate, &QPushButton::clicked, this, &CViewFirmware::StartUpdate);
  SetDefaults();
}

// Defined here because unique_ptr needs the complete Ui::CViewFirmware to delete it, and the
// header only declares that class.
CViewFirmware::~CViewFirmware() = default;

void CViewFirmware::SetDefaults() {
  m_ui->writeProgramMemory->setChecked(true);
  m_ui->writeEeprom->setChecked(true);
}

void CViewFirmware::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewFirmware::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

// The program memory check box is never enabled: it stays as the defaults
// or the settings file left it.
void CViewFirmware::UpdateControls() {
  const ConnectionState& state = Connection();
  // A closed reader disables the controls but leaves m_image and m_imageAccepted alone, so the
  // last call of this method offers the update again once a serial reader is open.
  if (!state.SerialReaderOpen()) {
    for (QWidget* control : {static_cast<QWidget*>(m_ui->loadFirmware), static_cast<QWidget*>(m_ui->startUpdate),
                             static_cast<QWidget*>(m_ui->writeProgramMemory),
                             static_cast<QWidget*>(m_ui->writeEeprom),
                             static_cast<QWidget*>(m_ui->getBootloaderVersion)}) {
      control->setEnabled(false);
    }
    if (m_putInBootloader) m_ui->progress->setValue(0);
    SetHasSettingsToApply(false);
    return;
  }
  m_ui->loadFirmware->setEnabled(true);
  // The range checks stand first so that Capabilities is not called with an index outside 0 to
  // kFamilyCount - 1, such as -1.
  const bool versionButton = state.familyIndex >= 0 && state.familyIndex < catalogue::kFamilyCount &&
                             (catalogue::Capabilities(state.familyIndex) & catalogue::kCapBootloaderVersion) != 0;
  m_ui->getBootloaderVersion->setEnabled(versionButton);
  EnableUpdateControls(m_imageAccepted);
}

void CViewFirmware::EnableUpdateControls(bool imageAccepted) {
  m_ui->startUpdate->setEnabled(imageAccepted);
  m_ui->writeEeprom->setEnabled(imageAccepted);
  if (!imageAccepted) m_ui->writeProgramMemory->setEnabled(false);
}

// --- Load Firmware -----------------------------------------------------------

void CViewFirmware::DropImage() {
  // Buffer, flag and buttons change together, so that an enabled Start button goes with an image
  // the library has accepted.
  m_image.clear();
  m_imageAccepted = false;
  EnableUpdateControls(false);
}

void CViewFirmware::RefuseFile(const QString& message) {
  // An empty message drops the path without a box, as LoadFirmware does when no password is given.
  if (!message.isEmpty()) Boxes().ErrorWithCaption(kErrorCaption, message);
  m_ui->firmwarePath->clear();
}

void CViewFirmware::LoadFirmware() {
  const std::optional<QString> path = Prompts().AskFirmwareFile(this);
  // Returning before DropImage keeps an image accepted earlier ready for the update.
  if (!path) return;
  DropImage();
  m_ui->firmwarePath->setText(*path);
  // Moves the cursor to the end without selecting, so that a path wider than the field shows its
  // last part, the file name.
  m_ui->firmwarePath->end(false);
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    RefuseFile(QStringLiteral("Unable to open specified file!"));
    return;
  }
  const std::optional<QString> password = Prompts().AskPassword(this);
  if (!password) {
    RefuseFile({});
    return;
  }
  const WaitCursor wait;
  // The file goes into the member, not a local, because ReaderFirmwareBegin receives a pointer
  // into this buffer. It must not be changed or released before the upload has ended.
  m_image = file.readAll();
  const uint8_t flags = (m_ui->writeEeprom->isChecked() ? kFirmwareWriteEeprom : 0) |
                        (m_ui->writeProgramMemory->isChecked() ? kFirmwareWriteProgram : 0);
  const auto key = KeyOf(*password);
  const ConnectionState& state = Connection();
  // Without an open serial reader the library is not called and the count is 0. BeginMessage turns
  // the count into a refusal text; an empty text means that it is taken as the number of frames to
  // send.
  const int32_t frames =
      state.SerialReaderOpen()
          ? ReaderFirmwareBegin(state.reader, reinterpret_cast<const uint8_t*>(m_image.constData()),
                                static_cast<int32_t>(m_image.size()), key.data(), flags)
          : 0;
  if (const std::string_view refusal = firmwareupdate::BeginMessage(frames); !refusal.empty()) {
    m_image.clear();
    RefuseFile(FromLatin1(refusal));
    return;
  }
  // One step stands for one frame: 800 frames give a range of 0 to 800, the scale on which
  // ShowProgress later sets the number of frames sent.
  m_ui->progress->setRange(0, frames);
  m_ui->progress->setValue(0);
  m_imageAccepted = true;
  EnableUpdateControls(true);
}

// --- Get Bootloader Version ----------------------------------------------------

void CViewFirmware::GetBootloaderVersion() {
  const WaitCursor wait;
  CReaderClass* reader = Connection().reader;
  std::array<char, kReaderVersionSize> version{};
  ReaderGetVersion(reader, version.data());
  // A running bootloader is recognised by the start of its version text. A text shorter than the
  // prefix is harmless, since substr stops at its end, and simply leads to the second request.
  if (std::string_view(version.data()).substr(0, kBootloaderPrefix.size()) == kBootloaderPrefix) {
    ReaderSendCommand(reader, "v", "", 0);
    return;
  }
  const std::string data = EncodeByteField(ByteToHex(kBootloaderVersionRequest), !Connection().asciiProtocol);
  ReaderSendCommand(reader, "%", data.c_str(), static_cast<int32_t>(data.size()));
}

// --- Start Update --------------------------------------------------------------

firmwareupdate::Callbacks CViewFirmware::UpdateCallbacks() {
  // The callbacks for the PIN and the progress keep a pointer to this page, so they must not
  // outlive it; StartUpdate uses them up within one call of Run.
  firmwareupdate::Callbacks callbacks;
  callbacks.askPin = [this]() -> std::optional<std::string> {
    const std::optional<QString> pin = Prompts().AskPin(this);
    // A missing PIN is passed on as nullopt, which stays distinct from an empty string.
    if (!pin) return std::nullopt;
    return Latin1(*pin);
  };
  callbacks.progress = [this](int32_t sent) { ShowProgress(sent); };
  // The bootloader's start-up: the window keeps painting meanwhile.
  callbacks.wait = [](int milliseconds) {
    // A local event loop takes the place of a sleep: the timer ends it after the given time. Input
    // events are only held back and are delivered once a loop accepts them again.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  };
  return callbacks;
}

// Between two frames the event loop runs: the bar moves and the windows
// paint; user input waits for the end of the upload.
void CViewFirmware::ShowProgress(int32_t framesSent) {
  m_ui->progress->setValue(framesSent);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CViewFirmware::StartUpdate() {
  if (!m_ui->writeEeprom->isChecked() && !m_ui->writeProgramMemory->isChecked()) {
    Boxes().Message(kCaption, QStringLiteral("Nothing to update!"));
    return;
  }
  if (!Boxes().AskYesNo(kCaption, QStringLiteral("Do you really want to update the firmware?"))) return;
  ConnectionManager& connection = App().Connection();
  CDialogTerminal& terminal = Terminal();
  // Must come before Run, or the poll and the upload would both talk to the reader. The two early
  // returns above leave the polling untouched.
  terminal.TerminalStopPolling();
  m_ui->progress->setValue(0);
  m_ui->startUpdate->setEnabled(false);
  firmwareupdate::Result result;
  {
    // The enclosing block limits the wait cursor to the upload, so it has ended before
    // ReportOutcome opens a message box.
    const WaitCursor wait;
    const ConnectionState& state = connection.State();
    result = firmwareupdate::Run(state.channel, state.reader, UpdateCallbacks());
    // Tested whatever the outcome, because the switch can succeed and the upload still fail. The
    // connection then takes over the binary protocol and the channel's present baud rate, so that
    // its settings match the reader in its bootloader.
    if (result.switchedToBootloader) {
      m_putInBootloader = true;
      connection.TakeOverCommSettings(kProtocolBinary, ReaderGetBaudRate(state.channel));
    }
  }
  ReportOutcome(result);
}

// Every exit restarts the terminal's poll, so that the terminal hears the
// reader again whatever the outcome.
void CViewFirmware::ReportOutcome(const firmwareupdate::Result& result) {
  const QString message = QString::fromStdString(result.message);
  // Undoes the disabling in StartUpdate. The image is still held, so a failed or cancelled upload
  // can be started again without loading the file.
  m_ui->startUpdate->setEnabled(m_imageAccepted);
  switch (result.outcome) {
    case firmwareupdate::Outcome::kComplete:
      // The bootloader's answer to the last frame completes the upload.
      m_ui->progress->setValue(m_ui->progress->maximum());
      Boxes().Message(kCaption, message);
      // Closing and opening again identifies the new firmware.
      App().MainView()->Reopen();
      break;
    case firmwareupdate::Outcome::kCancelled:
      break;
    case firmwareupdate::Outcome::kFailed:
      if (message == kNotSupported) {
        Boxes().Message(kCaption, message);
      } else if (message == kActivationError) {
        Boxes().ErrorWithCaption(kErrorCaption, message);
      } else {
        Boxes().ErrorWithCaption(kCaption, message);
      }
      break;
  }
  // Stands after Reopen, so that polling starts on the newly opened connection.
  Terminal().TerminalStartPolling();
}
