// Tab page "Register" of PC/SC readers with an RC632 reader chip: the
// chip's register values for one tag type on one antenna, read and written
// through the RC632 escape, the RF field and the antenna selection.
#pragma once

#include <QString>
#include <memory>

#include "shell/view_base.h"

namespace pcsc {
class PcscChannel;
}

namespace Ui {
class CView7x40RC632;
}

class CView7x40RC632 : public CViewBase {
  Q_OBJECT

 public:
  // Reply capacity of the field and antenna APDUs.
  static constexpr uint32_t kApduReplyCapacity = 100;

  explicit CView7x40RC632(QWidget* parent);
  ~CView7x40RC632() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

  // The channel of the open PC/SC reader.
  void SetChannel(pcsc::PcscChannel* channel) { m_channel = channel; }
  // Called when a reader passed the RC632 probe: fills the antenna list
  // (none for a count of 0 or less), selects `selection` (0 when outside
  // the list) and reads the registers.
  void SetUpAntennas(int count, int selection);

  void Read();
  void Write();
  void AntennaOn();
  void AntennaOff();

 private:
  void AppendRow(uint8_t reg, uint8_t value);
  void SwitchField(const char* apdu, const char* failureText);
  void ChangeAntenna(int index);
  // Direct reconnect and one reader APDU; true when both went through (a
  // removed card counts as going through).
  bool ReconnectAndSend(const std::string& apdu);
  uint8_t SelectedAntenna() const;
  void Report(const char* text);

  std::unique_ptr<Ui::CView7x40RC632> m_ui;
  pcsc::PcscChannel* m_channel = nullptr;
  bool m_fillingAntennas = false;
};
