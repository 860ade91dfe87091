// The KSW temperature diagram: a window with a chart of the retrieved
// temperatures over time, the logger's limits as two lines, axes with
// their units, zoom (wheel, rubber band) and pan (arrow keys, dragging with
// the right button), and buttons that save the chart as PNG and export the
// samples as CSV (timestamp, degrees Celsius).
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "core/cards/ksw_logger.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class CKSWDiagram : public QWidget {
  Q_OBJECT

 public:
  // Seconds the time axis reaches on either side of a single point in time.
  static constexpr int kSingleTimeMarginSeconds = 60;

  explicit CKSWDiagram(QWidget* parent = nullptr);
  ~CKSWDiagram() override;

  void ClearPoints();
  // Adds one line of the log ("%d.%m.%Y;%H:%M:%S;%f"); false when the line
  // is not such a line.
  bool AddLine(const QString& line);
  void SetLimits(float lower, float upper);
  // Rebuilds the chart from the points.
  void Repaint();

  const std::vector<cards::ksw::Sample>& Points() const { return m_points; }
  QChart* Chart() const { return m_chart; }
  QValueAxis* TemperatureAxis() const { return m_temperatureAxis; }
  QDateTimeAxis* TimeAxis() const { return m_timeAxis; }
  QLineSeries* Curve() const { return m_curve; }

  bool SavePng(const QString& path) const;
  bool ExportCsv(const QString& path) const;

 signals:
  // Saving the chart or the samples failed; the text says which file.
  void SaveFailed(const QString& text);

 private:
  void BuildChart();
  void SaveAsPng();
  void ExportCsvAs();
  void ShowRanges();

  std::vector<cards::ksw::Sample> m_points;
  float m_lowerLimit = 20.0f;
  float m_upperLimit = 30.0f;
  QChart* m_chart = nullptr;
  QChartView* m_view = nullptr;
  QLineSeries* m_curve = nullptr;
  QScatterSeries* m_markers = nullptr;
  QLineSeries* m_lowerLine = nullptr;
  QLineSeries* m_upperLine = nullptr;
  QDateTimeAxis* m_timeAxis = nullptr;
  QValueAxis* m_temperatureAxis = nullptr;
};
