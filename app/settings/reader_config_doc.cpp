/*
 * Saves the state of the pages and the terminal as one text file and loads it back. Saving
 * collects every section in memory and then writes the file; loading reads the whole file and
 * hands the sections out one by one. Both directions walk the same owner table, check for an open
 * reader first and then obtain the key protection, which stays alive until the text is built or
 * applied. Problems are shown in message boxes where they occur, and the bool results merely stop
 * the steps that follow.
 */
#include "settings/reader_config_doc.h"

#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "controls/latin1_text.h"
#include "core/settings/file_io.h"
#include "core/settings/key_protection.h"
#include "settings/settings_file_dialogs.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "shell/message_boxes.h"
#include "shell/reader_config_view.h"
#include "shell/view_base.h"
#include "terminal/dialog_terminal.h"

namespace {

// The terminal owns a section but is no page: it has no page bit.
constexpr uint32_t kTerminal = 0;

struct SectionOwner {
  std::string_view name;
  uint32_t pageBit;
};

// Who writes and reads each section, in the order of the file. The RC632
// page keeps nothing in the file.
constexpr std::array<SectionOwner, settings::kSectionNames.size()> kSectionOwners = {{
    {"Register", pages::kRegister},
    {"StandardOperations", pages::kOperations},
    {"ISOCommands", pages::kIsoCommands},
    {"KSW", pages::kKsw},
    {"Ticketing", pages::kTicketing},
    {"DESFire", pages::kDesfire},
    {"MyD-S", pages::kMyDS},
    {"Wiegand", pages::kWiegand},
    {"Firmware", pages::kFirmware},
    {"JewelTag", pages::kJewel},
    {"Terminal", kTerminal},
    {"KeyManagement", pages::kKeyManagement},
}};

// Compares the table with the shared list of section names at compile time. A missing row is
// caught too: the array's size comes from that list, so the row would be left with an empty name
// that matches nothing.
constexpr bool OwnersFollowTheFileOrder() {
  for (std::size_t i = 0; i < kSectionOwners.size(); ++i) {
    if (kSectionOwners[i].name != settings::kSectionNames[i]) return false;
  }
  return true;
}
static_assert(OwnersFollowTheFileOrder());

const QString kNoReaderOpened = QStringLiteral("No reader opened!");
// The name Save As proposes for a document that has none yet.
const QString kProposedFileName = QStringLiteral("Settings.cfg");

// encodeName turns the name into the bytes the file system uses, so names beyond ASCII reach the
// same file.
std::filesystem::path FilePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString MessageText(const std::string& text) { return QString::fromStdString(text); }

// The user's key protection; nothing (after telling why) when the user's
// key file has no place.
std::unique_ptr<settings::KeyProtection> UserKeyProtection() {
  const fileio::Result<std::filesystem::path> keyFile = settings::KeyProtection::DefaultKeyFilePath();
  if (!keyFile) {
    Boxes().Error(MessageText(keyFile.error()));
    return nullptr;
  }
  return std::make_unique<settings::KeyProtection>(keyFile.value());
}

// Gathers the failures in one box, so that several bad keys do not open several boxes in a row.
void ReportKeyFailures(const std::vector<settings::KeyEntryFailure>& failures) {
  if (failures.empty()) return;
  QString text = QStringLiteral("These key entries were not loaded; their fields keep their previous values:\n");
  for (const settings::KeyEntryFailure& failure : failures) {
    // The three-argument arg replaces the markers in one pass, so a "%1" inside a key name or
    // message is not filled in by mistake.
    text += QStringLiteral("\n[%1] %2: %3")
                .arg(QString::fromStdString(failure.section), QString::fromStdString(failure.key),
                     MessageText(failure.error.message));
  }
  Boxes().Error(text);
}

}  // namespace

// The view and the connection are kept as references and must outlive the document.
CReaderConfigDoc::CReaderConfigDoc(CReaderConfigView& view, const ConnectionManager& connection, QWidget* dialogParent)
    : m_view(view), m_connection(connection), m_dialogParent(dialogParent) {}

CReaderConfigDoc::~CReaderConfigDoc() = default;

void CReaderConfigDoc::OnNewDocument() { m_pathName.clear(); }

void CReaderConfigDoc::OnFileOpen() {
  const std::optional<QString> path = FileDialogs().AskFileToOpen(m_dialogParent);
  if (!path) return;
  // Comes after the cancel test and before Load: cancelling keeps the old name, while a load that
  // fails has already lost it.
  OnNewDocument();
  Load(*path);
}

// With a.cfg as the document's file, dropping b.cfg and then saving writes b's values to a.cfg.
void CReaderConfigDoc::OpenDroppedFile(const QString& path) { Load(path); }

void CReaderConfigDoc::OnFileSave() {
  if (m_pathName.isEmpty()) {
    OnFileSaveAs();
  } else {
    Save(m_pathName);
  }
}

void CReaderConfigDoc::OnFileSaveAs() {
  // Without a reader there is nothing to save: ask for no name.
  if (!ReaderOpen()) return;
  // The proposal is a full path, so the dialog starts in the document's folder, or in the working
  // directory when it has no name.
  const QString proposed = m_pathName.isEmpty() ? QDir::current().filePath(kProposedFileName) : m_pathName;
  if (const std::optional<QString> path = FileDialogs().AskFileToSave(m_dialogParent, proposed)) Save(*path);
}

// Asks the connection anew each time. Save As therefore checks twice, before the dialog and again
// in Save, as the state may have changed while the dialog was open.
bool CReaderConfigDoc::ReaderOpen() const {
  if (m_connection.State().readerOpen) return true;
  Boxes().Error(kNoReaderOpened);
  return false;
}

bool CReaderConfigDoc::Save(const QString& path) {
  // Without a reader the file is left as it is rather than emptied.
  if (!ReaderOpen()) return false;
  const std::unique_ptr<settings::KeyProtection> protection = UserKeyProtection();
  if (!protection) return false;
  // The text is complete before the file is touched, so a key that cannot be protected leaves the
  // existing file alone.
  const std::optional<std::string> text = SettingsText(*protection);
  if (!text) return false;
  const fileio::Status written = fileio::WriteFileAtomically(FilePath(path), *text);
  if (!written) {
    Boxes().Error(MessageText(written.error()));
    return false;
  }
  // Set after the write has succeeded; a failed Save As keeps the former name.
  m_pathName = path;
  Report(QStringLiteral("Settings saved to %1"), path);
  return true;
}

void CReaderConfigDoc::Report(const QString& message, const QString& path) const {
  // The message shows the bare file name, such as "Settings saved to a.cfg", while the callback
  // also gets the path. Without a callback nothing is reported.
  if (m_fileReport) m_fileReport(message.arg(QFileInfo(path).fileName()), path);
}

bool CReaderConfigDoc::Load(const QString& path) {
  if (!ReaderOpen()) return false;
  const fileio::Result<std::string> text = settings::ReadSettingsFile(FilePath(path));
  if (!text) {
    Boxes().Error(MessageText(text.error()));
    return false;
  }
  // An empty file loads nothing and says nothing.
  if (text.value().empty()) return false;
  const std::unique_ptr<settings::KeyProtection> protection = UserKeyProtection();
  if (!protection) return false;
  // Key entries that could not be read do not make this false, so such a load is still reported as
  // loaded, after the box that lists them.
  if (!ApplySettingsText(text.value(), *protection)) return false;
  Report(QStringLiteral("Settings loaded from %1"), path);
  return true;
}

std::optional<std::string> CReaderConfigDoc::SettingsText(settings::KeyProtection& protection) const {
  settings::SettingsWriter writer;
  // Must precede the pages' calls, as their key entries are written through this writer.
  writer.ProtectKeysWith(protection);
  for (const SectionOwner& owner : kSectionOwners) {
    if (owner.pageBit == kTerminal) {
      m_view.Terminal().WriteSettings(writer);
    } else {
      Page(owner.pageBit).WriteSettings(writer);
    }
  }
  // Checked once after the loop, so pages need not look for failures themselves; one failure
  // discards the whole text.
  if (const std::optional<fileio::Error>& failure = writer.KeyFailure()) {
    Boxes().Error(QStringLiteral("The settings were not saved, because a key could not be protected:\n\n") +
                  MessageText(failure->message));
    return std::nullopt;
  }
  return writer.text();
}

bool CReaderConfigDoc::ApplySettingsText(const std::string& text, settings::KeyProtection& protection) {
  std::vector<settings::KeyEntryFailure> keyFailures;
  bool whole = true;
  for (const SectionOwner& owner : kSectionOwners) {
    std::optional<settings::SettingsSection> section = settings::SettingsSection::Find(text, owner.name);
    // The sections read so far stay applied.
    if (!section) {
      Boxes().Error(FromLatin1(settings::kFailedToOpenDocument));
      whole = false;
      // If the fourth section is missing, the first three are applied and the rest are not looked
      // for, even when present.
      break;
    }
    // Runs before LoadSettings so that the page finds its keys already readable.
    section->UnprotectKeysWith(protection, keyFailures);
    if (owner.pageBit == kTerminal) {
      m_view.Terminal().LoadSettings(*section);
    } else {
      Page(owner.pageBit).LoadSettings(*section);
    }
  }
  // Also reached after the break, so key failures in the applied sections are still shown.
  ReportKeyFailures(keyFailures);
  return whole;
}

CViewBase& CReaderConfigDoc::Page(uint32_t pageBit) const {
  for (CViewBase* page : m_view.Pages()) {
    if (page->PageBit() == pageBit) return *page;
  }
  // Reaching this is undefined behaviour, so every page bit in kSectionOwners needs a page in the
  // view.
  Q_UNREACHABLE();
}
