// "Edit Register": the tool window that edits the value of the register
// page's focused slot in three ways at once: two hexadecimal digits, a
// decimal number, and a spin control with a trackbar. Registers whose value
// is a conductance code (the "Modulation" registers) step through the
// conductance scale instead of through 0 to 255. The window writes its
// result into the page's slot edit, which stores it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class ConnectionManager;
class QLineEdit;

namespace Ui {
class CEditRegister;
}

class CEditRegister : public QWidget {
  Q_OBJECT

 public:
  CEditRegister(const ConnectionManager& connection, QWidget* parent);
  ~CEditRegister() override;

  // The register page's slot edit that the window edits.
  void SetTarget(QLineEdit* target);
  // "Name (0Ah)".
  void SetLabel(const QString& name, uint8_t address);
  // The register's description followed by its factory default.
  void SetDescription(const QString& description, uint8_t defaultValue);
  void SetScaleMode(bool on);
  void EnableControls();
  // Disables the controls and forgets the target and the register.
  void DisableControls();
  // After every open and close: enabled while a reader is open and a
  // target exists.
  void UpdateAfterConnection();
  // Takes over the target's value and the ranges of the register.
  void Refresh();

  bool HasTarget() const { return !m_target.isNull(); }

 private:
  void ConnectControls();
  void HexChanged();
  void DecimalChanged();
  void Step(int direction);
  void TrackbarMoved(int position);
  void ShowDefault();
  // The value in the hexadecimal ("%02X") and the decimal edit.
  void ShowValue(uint8_t value);
  // Trackbar and spin position of a value: the value itself, or on the
  // conductance scale its first position (0 for a value not on it).
  void MovePositionsTo(uint8_t value);
  void SetRanges(int maximum);
  uint8_t HexValue() const;

  std::unique_ptr<Ui::CEditRegister> m_ui;
  const ConnectionManager& m_connection;
  QPointer<QLineEdit> m_target;
  std::optional<uint8_t> m_address;
  uint8_t m_defaultValue = 0;
  bool m_scaleMode = false;
  int m_scalePosition = 0;
};
