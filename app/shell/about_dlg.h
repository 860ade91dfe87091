// The About box: program name and version, copyright, the reader library's
// version, and the PC/SC readers the program supports.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CAboutDlg;
}

// " Tagwright Version 4.0.0.0\n\n <copyright>\n <company>\n\n Reader DLL Version 4.0.0 used."
QString AboutText();

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent);
  ~CAboutDlg() override;

 private:
  std::unique_ptr<Ui::CAboutDlg> m_ui;
};
