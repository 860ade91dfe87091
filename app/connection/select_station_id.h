// "Select Station ID": chooses one reader when several share the line.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <span>

namespace Ui {
class CSelectStationID;
}

class CSelectStationID : public QDialog {
  Q_OBJECT

 public:
  CSelectStationID(std::span<const uint8_t> stations, QWidget* parent);
  ~CSelectStationID() override;

  // The selected station; however the dialog is closed, this is the answer.
  uint8_t Station() const { return m_station; }

 private:
  std::unique_ptr<Ui::CSelectStationID> m_ui;
  uint8_t m_station = 0;
};
