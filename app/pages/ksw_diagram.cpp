/*
 * Collects temperature samples from text lines and draws them with two limit lines over a time
 * axis. ClearPoints, AddLine and SetLimits change only the stored data; Repaint must follow to
 * bring it to the chart. Repaint replaces the series, drops any zoom and lets ShowRanges fit the
 * axes. The PNG export captures the view as it stands, while the CSV export writes the stored
 * samples and does not depend on the chart.
 */
#include "pages/ksw_diagram.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QTextStream>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>


namespace {

constexpr int kMinimumWidth = 100;
constexpr int kMinimumHeight = 60;
// Zooming out uses the reciprocal, 0.8, so one step in and one step out cancel each other.
constexpr double kWheelZoomStep = 1.25;
constexpr int kPanStepPixels = 20;

const QString kNoData = QStringLiteral("No Data Available!");

// Whole degrees below the smallest and above the largest value: the value
// times ten truncated, divided by ten in integer arithmetic.
int WholeDegreesBelow(double celsius) { return static_cast<int>(celsius * 10) / 10; }
int WholeDegreesAbove(double celsius) { return static_cast<int>(celsius * 10) / 10 + 1; }

// The result is in local time, as the axis title says; ExportCsv makes its own UTC times.
QDateTime TimeOf(int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }

// The chart view with wheel zoom, rubber-band zoom and panning by the right
// mouse button or the arrow keys.
class ZoomingChartView final : public QChartView {
 public:
  explicit ZoomingChartView(QChart* chart) : QChartView(chart) {
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing);
    // Lets the view take the focus by click or Tab; without the focus the arrow keys would not
    // arrive.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    chart()->zoom(event->angleDelta().y() > 0 ? kWheelZoomStep : 1 / kWheelZoomStep);
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Other buttons go on to the base class, which draws the rubber band for the zoom.
    if (event->button() != Qt::RightButton) return QChartView::mousePressEvent(event);
    m_panFrom = event->position();
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if ((event->buttons() & Qt::RightButton) == 0) return QChartView::mouseMoveEvent(event);
    const QPointF delta = event->position() - m_panFrom;
    // scroll moves the visible area, so the signs make the curve follow the pointer: a drag of 10
    // pixels to the right scrolls by -10 and brings earlier times into view. The vertical sign
    // differs because widget coordinates grow downwards while scroll counts upwards.
    chart()->scroll(-delta.x(), delta.y());
    // Each move scrolls only by the distance since the last one; keeping the first position would
    // add the whole distance again at every move.
    m_panFrom = event->position();
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The rubber band zooms out on a right click; the right button pans here.
    if (event->button() == Qt::RightButton) return event->accept();
    QChartView::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Left:
        chart()->scroll(-kPanStepPixels, 0);
        break;
      case Qt::Key_Right:
        chart()->scroll(kPanStepPixels, 0);
        break;
      case Qt::Key_Up:
        chart()->scroll(0, kPanStepPixels);
        break;
      case Qt::Key_Down:
        chart()->scroll(0, -kPanStepPixels);
        break;
      default:
        return QChartView::keyPressEvent(event);
    }
  }

 private:
  // Last pointer position of a right-button drag, set on the press and moved on with each step.
  QPointF m_panFrom;
};

}  // namespace

CKSWDiagram::CKSWDiagram(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("kswDiagram"));
  setWindowTitle(QStringLiteral("KSW Temperature Diagram"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // The view needs the finished chart and takes ownership of it, so this comes first.
  BuildChart();
  m_view = new ZoomingChartView(m_chart);
  m_view->setObjectName(QStringLiteral("chartView"));

  auto* resetZoom = new QPushButton(QStringLiteral("Reset &Zoom"), this);
  resetZoom->setObjectName(QStringLiteral("resetZoom"));
  auto* savePng = new QPushButton(QStringLiteral("Save as &PNG..."), this);
  savePng->setObjectName(QStringLiteral("savePng"));
  auto* exportCsv = new QPushButton(QStringLiteral("Export &CSV..."), this);
  exportCsv->setObjectName(QStringLiteral("exportCsv"));
  connect(resetZoom, &QPushButton::clicked, this, [this] { m_chart->zoomReset(); });
  connect(savePng, &QPushButton::clicked, this, &CKSWDiagram::SaveAsPng);
  connect(exportCsv, &QPushButton::clicked, this, &CKSWDiagram::ExportCsvAs);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(resetZoom);
  buttons->addStretch();
  buttons->addWidget(savePng);
  buttons->addWidget(exportCsv);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_view);
  layout->addLayout(buttons);
  resize(640, 400);
  // Gives the empty window its "No Data Available!" title and hides the limit lines before any
  // sample arrives.
  Repaint();
}

CKSWDiagram::~CKSWDiagram() = default;

void CKSWDiagram::BuildChart() {
  m_chart = new QChart;
  m_chart->legend()->setAlignment(Qt::AlignBottom);
  m_curve = new QLineSeries(m_chart);
  m_curve->setName(QStringLiteral("Temperature"));
  m_curve->setPen(QPen(QColor(255, 0, 0), 1));
  m_markers = new QScatterSeries(m_chart);
  m_markers->setMarkerSize(5);
  m_markers->setColor(QColor(255, 0, 0));
  m_lowerLine = new QLineSeries(m_chart);
  m_lowerLine->setName(QStringLiteral("Lower limit"));
  m_lowerLine->setPen(QPen(QColor(0, 0, 255), 1, Qt::DashLine));
  m_upperLine = new QLineSeries(m_chart);
  m_upperLine->setName(QStringLiteral("Upper limit"));
  m_upperLine->setPen(QPen(QColor(0, 128, 0), 1, Qt::DashLine));
  // The series must belong to the chart before their legend markers can be looked up and before
  // axes can be attached to them.
  for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{m_curve, m_markers, m_lowerLine, m_upperLine}) {
    m_chart->addSeries(series);
  }
  // The points share the curve's colour and meaning, so a legend entry of their own would only
  // repeat it.
  m_chart->legend()->markers(m_markers).first()->setVisible(false);

  m_timeAxis = new QDateTimeAxis(m_chart);
  m_timeAxis->setTitleText(QStringLiteral("Time (local)"));
  m_timeAxis->setFormat(QStringLiteral("dd.MM.yyyy<br>HH:mm:ss"));
  m_temperatureAxis = new QValueAxis(m_chart);
  m_temperatureAxis->setTitleText(QStringLiteral("Temperature [°C]"));
  m_temperatureAxis->setLabelFormat(QStringLiteral("%.1f"));
  // An axis has to be added to the chart before a series can be attached to it. All four series
  // share both axes, so the limit lines stay in scale with the curve.
  m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
  m_chart->addAxis(m_temperatureAxis, Qt::AlignLeft);
  for (QAbstractSeries* series : m_chart->series()) {
    series->attachAxis(m_timeAxis);
    series->attachAxis(m_temperatureAxis);
  }
}

void CKSWDiagram::ClearPoints() { m_points.clear(); }

bool CKSWDiagram::AddLine(const QString& line) {
  const auto sample = cards::ksw::ParseSampleLine(line.toStdString());
  // A line that does not parse adds nothing, and the points gathered so far stay. The caller
  // learns of it from the result.
  if (!sample) return false;
  m_points.push_back(*sample);
  return true;
}

void CKSWDiagram::SetLimits(float lower, float upper) {
  m_lowerLimit = lower;
  m_upperLimit = upper;
}

void CKSWDiagram::Repaint() {
  QList<QPointF> points;
  for (const cards::ksw::Sample& sample : m_points) {
    // The date axis counts in milliseconds since the epoch, the samples in seconds, so one second
    // becomes 1000 on the axis.
    points.append(QPointF(static_cast<qreal>(TimeOf(sample.time).toMSecsSinceEpoch()), sample.celsius));
  }
  m_curve->replace(points);
  m_markers->replace(points);
  m_chart->setTitle(m_points.empty() ? kNoData : QString());
  // Must precede ShowRanges: zoomReset returns to the ranges from before the zoom and would undo
  // the new ones if it came later.
  m_chart->zoomReset();
  ShowRanges();
}

// Time from the earliest to the latest point (a minute either side of a
// single point in time); temperature in whole degrees around the points and
// both limits.
void CKSWDiagram::ShowRanges() {
  // The limit lines are built anew at each call; without clearing, the ends of the previous range
  // would remain in them.
  m_lowerLine->clear();
  m_upperLine->clear();
  for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_lowerLine), static_cast<QAbstractSeries*>(m_upperLine)}) {
    series->setVisible(!m_points.empty());
  }
  // minmax_element gives the end iterator for an empty list, and that must not be dereferenced
  // below.
  if (m_points.empty()) return;
  // Searches all points instead of taking the first and last, so the lines may arrive in any
  // order.
  const auto [earliest, latest] =
      std::minmax_element(m_points.begin(), m_points.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  const auto [coldest, warmest] = std::minmax_element(
      m_points.begin(), m_points.end(), [](const auto& a, const auto& b) { return a.celsius < b.celsius; });
  int64_t from = earliest->time;
  int64_t to = latest->time;
  // Equal ends would leave the time axis without any width.
  if (from == to) {
    from -= kSingleTimeMarginSeconds;
    to += kSingleTimeMarginSeconds;
  }
  m_timeAxis->setRange(TimeOf(from), TimeOf(to));
  // The limits take part so that both lines stay visible even when the samples lie far from them.
  // Samples from 4.2 to 7.9 with limits 2.0 and 8.0 give an axis from 2 to 9.
  const double low = std::min<double>(coldest->celsius, m_lowerLimit);
  const double high = std::max<double>(warmest->celsius, m_upperLimit);
  m_temperatureAxis->setRange(WholeDegreesBelow(low), WholeDegreesAbove(high));
  // Two points at the same temperature, one at each end of the time range, make a horizontal line
  // across the chart.
  for (const auto& [line, celsius] : {std::pair{m_lowerLine, m_lowerLimit}, std::pair{m_upperLine, m_upperLimit}}) {
    line->append(static_cast<qreal>(TimeOf(from).toMSecsSinceEpoch()), celsius);
    line->append(static_cast<qreal>(TimeOf(to).toMSecsSinceEpoch()), celsius);
  }
}

// grab renders the view as it is shown, with its current size, zoom and pan; the buttons lie
// outside the view and are not in the picture.
bool CKSWDiagram::SavePng(const QString& path) const { return m_view->grab().save(path, "PNG"); }

bool CKSWDiagram::ExportCsv(const QString& path) const {
  QFile file(path);
  // An existing file loses its content as soon as it is opened, even if the export fails later.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream out(&file);
  out << "timestamp,celsius\n";
  for (const cards::ksw::Sample& sample : m_points) {
    // Times are written in UTC, and QString::number uses a decimal point in every locale, so no
    // decimal comma can be taken for the separator. A sample at time 0 with 21.5 degrees becomes
    // "1970-01-01T00:00:00Z,21.500".
    out << QDateTime::fromSecsSinceEpoch(sample.time, Qt::UTC).toString(Qt::ISODate) << ','
        << QString::number(static_cast<double>(sample.celsius), 'f', 3) << '\n';
  }
  // The stream buffers its output; without the flush a write error, such as a full disk, could go
  // unseen by the checks below.
  out.flush();
  return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

void CKSWDiagram::SaveAsPng() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Diagram"), QString(),
                                                    QStringLiteral("PNG image (*.png)"));
  // An empty path means that the user cancelled, which is not reported as a failure.
  if (path.isEmpty()) return;
  if (!SavePng(path)) emit SaveFailed(QStringLiteral("Can not save the diagram as %1!").arg(path));
}

void CKSWDiagram::ExportCsvAs() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Temperatures"), QString(),
                                                    QStringLiteral("CSV file (*.csv)"));
  if (path.isEmpty()) return;
  // A failure is passed on as a signal with the finished text, so showing it is left to whoever is
  // connected.
  if (!ExportCsv(path)) emit SaveFailed(QStringLiteral("Can not write the temperatures to %1!").arg(path));
}
