// Tab page: KSW VarioSens temperature-logger tags. Programs the logging
// (limits, log mode, period, standby), starts and stops it and retrieves
// the samples through the program-wide KswLogger; the time-stamped
// temperatures go to the terminal and to the diagram window, which the
// page creates hidden and shows on request.
#pragma once

#include <memory>

class CKSWDiagram;

#include "shell/view_base.h"

namespace Ui {
class CViewKSW;
}

class CViewKSW : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewKSW(QWidget* parent);
  ~CViewKSW() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 CKSWDiagram& Diagram() const { return *m_diagram; }

 private:
  void ConnectControls();
  void CleanLimitFields();
  void StartLogging();
  void StopLogging();
  void RetrieveData();
  void CopyPageIntoLogger() const;
  void ShowLoggerOnPage();

  std::unique_ptr<Ui::CViewKSW> m_ui;
  std::unique_ptr<CKSWDiagram> m_diagram;
};
