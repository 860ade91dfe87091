// Tab page "Register": the configuration registers of the open reader.
//
// At every open the page reads all registers of the reader's family into a
// 30-byte value buffer and shows it: the register slots on three "Reg."
// tabs, the flag registers bit by bit on four "Prot." tabs, the
// operation-mode register with its tag-type list, the protocol and the baud
// rate. Edits change the buffer only; Apply Settings writes it to the reader
// and makes the reader take over the new communication settings, Set Factory
// Defaults loads the family's defaults, and "Set Register / Flag
// immediately" changes the focused setting at once.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "core/register/register_exchange.h"
#include "shell/view_base.h"

class CEditRegister;
class CHexEdit;
class QCheckBox;
class QLabel;

namespace Ui {
class CViewRegister;
}

class CViewRegister : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewRegister(QWidget* parent);
  ~CViewRegister() override;

  void ApplySettings() override;
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

  // Baud rate shown on the trackbar; Apply Settings asks before writing a
  // rate that only USB readers support.
  int32_t ChosenBaudRate() const { return m_chosenBaudRate; }
  // The rate was refused: the trackbar and the baud register show the
  // reader's own rate again, as last read from it.
  void RevertChosenBaudRate();
  // "Set Register / Flag immediately": writes the focused register or flag.
  void WriteFocusedValueNow();
  // Reads every register of the open reader again and shows the values; the
  // operations page calls it after writing a register.
  void ReadReaderRegisters();

  const registerio::ValueBuffer& Values() const { return m_values; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ConnectControls();
  void WatchFocus();

  bool ReaderUsable() const;
  int Row() const;
  int RegisterTab() const;
  int FlagTab() const;
  int SlotPosition(int slot) const;
  int FlagPosition() const;

  void SetEnabledStates();
  void SetControlStates();
  void SetMainToolBarStates(bool usable);
  void ShowBuffer();
  void ShowSlots();
  void ShowFlagNames();
  void FillTagTypeList();
  void RefreshDependents();
  void ShowBaudCode(uint8_t code);
  void ClearPage();
  void ClearControls();

  void SlotEdited(int slot);
  void FlagValueEdited();
  void OperationModeEdited();
  void BitClicked(int bit);
  void ProtocolClicked(bool binary);
  void TrackbarMoved(int position);
  void TagSelectionChanged();
  void TabChanged(bool flagTabs);
  void MarkChanged();
  void PadOnFocusLoss(CHexEdit* edit);

  void PointEditRegisterAt(int slot);
  void SlotFocused(int slot);
  void TakeOverFocusOnRegisterTab();
  void SetFocusedIndex(uint8_t kind, int index);

  CEditRegister& EditRegister() const;

  std::unique_ptr<Ui::CViewRegister> m_ui;
  std::array<CHexEdit*, 8> m_slotEdits{};
  std::array<QLabel*, 8> m_slotLabels{};
  std::array<QCheckBox*, 8> m_bitBoxes{};
  registerio::ValueBuffer m_values{};
  int32_t m_chosenBaudRate = 9600;
  uint8_t m_readerBaudCode = 0;
  // While the buffer is being shown, the change handlers leave it alone.
  bool m_showingBuffer = false;
};
