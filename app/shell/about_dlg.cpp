/*
 * Composes the version text and fills the About box with it, the logo and a note on readers. The
 * destructor is defined here because the header merely declares the Ui class, and unique_ptr needs
 * the full type to delete it.
 */
#include "shell/about_dlg.h"

#include <readerlib/reader.h>

#include "shell/artwork.h"
#include "shell/version_info.h"
#include "ui_about_dlg.h"

QString AboutText() {
  // Zeroed, so it is a valid empty string from the start.
  char libraryVersion[kReaderLibraryVersionSize] = {};
  ReaderLibraryVersion(libraryVersion);
  return QString::asprintf(" %s Version %s\n\n %s\n %s\n\n Reader DLL Version %s used.", kProductName, kProductVersion,
                           kLegalCopyright, kCompanyName, libraryVersion);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
  m_ui->setupUi(this);
  m_ui->logo->setPixmap(LogoWordMark());
  m_ui->aboutText->setText(AboutText());
  m_ui->readerModels->setText(
      QStringLiteral("Supported PC/SC readers: every reader the PC/SC service of the system offers; "
                     "readers with the RC632 vendor interface also show the chip's registers."));
}

CAboutDlg::~CAboutDlg() = default;
