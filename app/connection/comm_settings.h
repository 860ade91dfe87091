// "Open Reader manual": the baud rate and protocol for an open without
// detection.
#pragma once

#include <readerlib/reader.h>

#include <QDialog>
#include <memory>

namespace Ui {
class CCommSettings;
}

class CCommSettings : public QDialog {
  Q_OBJECT

 public:
  // Starts with the given choice; a rate not offered starts at 9600 and any
  // protocol other than 0 counts as binary.
  CCommSettings(const ReaderPortSettings& settings, QWidget* parent);
  ~CCommSettings() override;

  // The choice as it stands: every click on a radio button stores at once.
  const ReaderPortSettings& Settings() const { return m_settings; }

 private:
  void ConnectRadioButtons();

  std::unique_ptr<Ui::CCommSettings> m_ui;
  ReaderPortSettings m_settings;
};
