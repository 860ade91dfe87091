// The document: the settings file of the pages.
//
// A settings file holds one section per page plus the terminal's, written
// from the controls as they stand and read back into them. The document
// itself keeps nothing but the name of the file last saved: loading a file
// never gives it a name, so saving after File Open asks for one, while a
// file dropped on the main window keeps the name the document had.
// Saving and loading need an open reader.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ConnectionManager;
class CReaderConfigView;
class CViewBase;
class QWidget;

namespace settings {
class KeyProtection;
}

class CReaderConfigDoc {
 public:
  // `dialogParent` is the window the file dialogs belong to.
  CReaderConfigDoc(CReaderConfigView& view, const ConnectionManager& connection, QWidget* dialogParent);
  ~CReaderConfigDoc();

  // Told of every file saved or loaded whole: a confirmation for the status
  // bar and the file's path.
  using FileReport = std::function<void(const QString& message, const QString& path)>;
  void SetFileReport(FileReport report) { m_fileReport = std::move(report); }

  // The file the document was last saved to; empty when it has none.
  const QString& PathName() const { return m_pathName; }

  // File New: the document forgets its file name.
  void OnNewDocument();
  // File Open: asks for a file, then File New, then loads the file.
  void OnFileOpen();
  // A file dropped on the main window: loaded, the document name kept.
  void OpenDroppedFile(const QString& path);
  // Save: to the document's file, asking for a name when it has none.
  void OnFileSave();
  // Save As: asks for a name, then saves.
  void OnFileSaveAs();

 private:
  // Shows "No reader opened!" when no reader is open.
  bool ReaderOpen() const;
  bool Save(const QString& path);
  bool Load(const QString& path);
  std::optional<std::string> SettingsText(settings::KeyProtection& protection) const;
  // False when a section is missing; the sections before it stay applied.
  bool ApplySettingsText(const std::string& text, settings::KeyProtection& protection);
  void Report(const QString& message, const QString& path) const;
  CViewBase& Page(uint32_t pageBit) const;

  CReaderConfigView& m_view;
  const ConnectionManager& m_connection;
  QWidget* m_dialogParent;
  QString m_pathName;
  FileReport m_fileReport;
};
