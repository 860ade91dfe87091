// "Set Communication Timeout": the reply time-out in milliseconds, 100 to
// 20000, with a trackbar and a five-digit field that follow each other.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class CSetTimeout;
}

class CSetTimeout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int32_t kMinimum = 100;
  static constexpr int32_t kMaximum = 20000;
  static constexpr int32_t kDefault = 300;

  CSetTimeout(int32_t timeoutMs, QWidget* parent);
  ~CSetTimeout() override;

  // The value as stored by the last change (after OK: the field read once more).
  int32_t Timeout() const { return m_timeout; }

  void accept() override;

 private:
  void TakeFieldValue();

  std::unique_ptr<Ui::CSetTimeout> m_ui;
  int32_t m_timeout;
};
