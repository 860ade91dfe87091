/*
 * Fills a combo box with the given station numbers and keeps the chosen one in m_station, ready
 * for the caller after the dialog closes. The value is set once by hand, then follows each change
 * of the list's text.
 */
#include "connection/select_station_id.h"

#include <QStringList>

#include "shell/title_width.h"
#include "ui_select_station_id.h"

CSelectStationID::CSelectStationID(std::span<const uint8_t> stations, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CSelectStationID>()) {
  m_ui->setupUi(this);
  FitWindowToTitle(*this);
  // The list sorts its entries as text, as the station numbers are shown.
  QStringList entries;
  for (uint8_t id : stations) entries << QString::number(id);
  entries.sort();
  m_ui->stationList->addItems(entries);
  // Text order decides the preselection: for stations 2 and 10 the list starts with "10", so 10 is
  // the first answer. Without stations the text is empty and m_station stays 0.
  m_ui->stationList->setCurrentIndex(0);
  m_station = static_cast<uint8_t>(m_ui->stationList->currentText().toInt());
  connect(m_ui->stationList, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { m_station = static_cast<uint8_t>(text.toInt()); });
}

CSelectStationID::~CSelectStationID() = default;
