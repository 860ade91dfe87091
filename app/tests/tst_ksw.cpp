// The KSW logger page and its diagram against a simulated reader with a
// KSW VarioSens tag whose clock runs an hour per second: the frames that
// program the tag, logging over simulated time, retrieving and plotting the
// samples, CSV and PNG export, and the messages for missing cards and
// empty logs. The diagram is also built from known samples.
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFocusEvent>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <cmath>

#include "core/cards/ksw_logger.h"
#include "page_test_bench.h"
#include "pages/ksw_diagram.h"
#include "pages/view_ksw.h"

using guitest::PageBench;

// Drives the logger page through its own fields and buttons and judges it by the strings the
// reader receives, the lines of the terminal and the contents of the diagram. The page tests open
// the bench, fill fields, click and then read back; cleanup() closes the bench after every data
// row. Tests that need samples click start before RetrieveUntil(), which gathers them while
// simulated time passes. The last two tests leave the bench alone and feed text lines to a diagram
// object of their own.
class KswTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { m_bench.Close(); }
  void startProgramsTheTag_data();
  void startProgramsTheTag();
  void logRetrievePlotAndExport();
  void outOfLimitLogSetsTheMode();
  void emptyLogAndMissingCard_data();
  void emptyLogAndMissingCard();
  void buttonsNeedIso15693_data();
  void buttonsNeedIso15693();
  void limitFieldsAreCleaned_data();
  void limitFieldsAreCleaned();
  void diagramFromKnownSamples();
  void diagramWithOnePointOrNone();

 private:
  // A card list passed in replaces the default as a whole, so a test with its own list loses the
  // 3600 time scale unless it repeats it.
  void Open(const std::string& protocol, const std::string& family = "polyvant-1.1",
            const std::vector<std::string>& card = {"--card", "ksw", "--time-scale", "3600"});
  CViewKSW& Page() const { return m_bench.PageOf<CViewKSW>(); }
  QLineEdit* Field(const char* name) const { return m_bench.Child<QLineEdit>(Page(), name); }
  // Asks for the common base class, so it finds push buttons such as startLogging as well as radio
  // buttons such as logModeOutOfLimit.
  QAbstractButton* Button(const char* name) const { return m_bench.Child<QAbstractButton>(Page(), name); }
  // Retrieves until the tag has logged `count` samples.
  void RetrieveUntil(size_t count);

  PageBench m_bench;
};

namespace {

// 0.0 degrees at raw 200, 50.0 degrees at raw 800: the simulated tag.
int RawOf(double celsius) { return static_cast<int>(std::trunc((10 * celsius * 600 + 200 * 500) / 500)); }

// The upper limit starts at bit 10 and the lower at bit 20, so a raw value must stay below 1024 to
// keep out of its neighbour. Mode 2 with 30 and 20 degrees has raw limits 560 and 440, which gives
// the word 1B88C006 and the frame t070F12B11706C0881B.
QString LimitsFrame(int mode, int upperRaw, int lowerRaw) {
  const uint32_t word = static_cast<uint32_t>(mode) | 4u | static_cast<uint32_t>(upperRaw) << 10 |
                        static_cast<uint32_t>(lowerRaw) << 20;
  // The word goes out lowest byte first.
  return QString::asprintf("t070F12B117%02X%02X%02X%02X", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF,
                           word >> 24);
}

// RetrieveUntil() waits for at least this many samples, and the log test then demands exactly this
// many, so the log must not grow past it.
constexpr size_t kFullLog = 127;

}  // namespace

void KswTest::Open(const std::string& protocol, const std::string& family, const std::vector<std::string>& card) {
  QVERIFY(m_bench.Open("family=" + family + ",protocol=" + protocol, card));
}

void KswTest::RetrieveUntil(size_t count) {
  // The macro evaluates its expression again and again until it holds or 20 seconds have passed,
  // so every poll is a new click on retrieve. The logger must already have been started.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        Button("retrieveData")->click();
        return Page().Diagram().Points().size() >= count;
      }(),
      20000);
}

void KswTest::startProgramsTheTag_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("ASCII") << QStringLiteral("ascii");
  QTest::newRow("binary") << QStringLiteral("binary");
}

void KswTest::startProgramsTheTag() {
  QFETCH(QString, protocol);
  Open(protocol.toStdString());
  Field("period")->setText(QStringLiteral("3"));
  Field("standby")->setText(QStringLiteral("2"));
  Button("logModeOutOfLimit")->click();
  Button("startLogging")->click();
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Logger On")));
  QCOMPARE(m_bench.ColourOf(QStringLiteral("Logger On")), guitest::kBlue);
  const QStringList sent = m_bench.Received(7);
  QCOMPARE(sent.mid(0, 4), (QStringList{"s", "t040F12B01700", "t040F12B91705", "t040F12B91706"}));
  // The test types no limits, so this line also fixes the page's defaults at 30 and 20 degrees.
  QCOMPARE(sent[4], LimitsFrame(2, RawOf(30.0), RawOf(20.0)));
  // Standby 2, period 3 in bits 18-31.
  QCOMPARE(sent[5], QStringLiteral("t070F12B2170200"
                                   "0C00"));
  // Only the beginning of this frame is compared; the data after the prefix is left open.
  QVERIFY(sent[6].startsWith(QStringLiteral("t070F12B417")));

  Button("stopLogging")->click();
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Logger Off")));
  QCOMPARE(m_bench.Received(2), (QStringList{"s", "t030F12B617"}));
}

void KswTest::logRetrievePlotAndExport() {
  Open("ascii");
  Button("startLogging")->click();
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Logger On")));
  RetrieveUntil(kFullLog);

  CKSWDiagram& diagram = Page().Diagram();
  const auto& points = diagram.Points();
  QCOMPARE(points.size(), kFullLog);
  QCOMPARE(diagram.Curve()->count(), static_cast<int>(kFullLog));
  // Samples every 2 seconds from the start; the tag's temperature follows
  // its one-hour sine from 25 degrees, within one raw step.
  for (size_t i = 1; i < points.size(); ++i) QCOMPARE(points[i].time - points[i - 1].time, int64_t{2});
  // One raw step is 500/6000, about 0.083 degrees, so 0.2 leaves room for two steps.
  QVERIFY(std::abs(points.front().celsius - 25.0f) < 0.2f);
  // The samples span 126 times 2 seconds, which is 252 of the 3600 seconds of the sine, so the
  // curve is still on its first rise.
  QVERIFY(points.back().celsius > points.front().celsius);
  // Axes: time from the first to the last sample, whole degrees around the
  // samples and the limits 20 and 30.
  QCOMPARE(diagram.TimeAxis()->min().toSecsSinceEpoch(), points.front().time);
  QCOMPARE(diagram.TimeAxis()->max().toSecsSinceEpoch(), points.back().time);
  QCOMPARE(diagram.TemperatureAxis()->min(), 20.0);
  // The upper end is the whole degree of the highest value plus one, here the limit: 30 + 1. It
  // holds only while no sample reaches 31.
  QCOMPARE(diagram.TemperatureAxis()->max(), 31.0);
  QVERIFY(diagram.TemperatureAxis()->titleText().contains(QStringLiteral("°C")));

  // Every sample is a line of the terminal, the page shows the tag's settings.
  const QString firstLine = QString::fromStdString(cards::ksw::SampleLine(points.front()));
  QVERIFY(m_bench.LogHasLine(firstLine));
  QCOMPARE(Field("period")->text(), QStringLiteral("1"));
  QCOMPARE(Field("lowTemp")->text(), QStringLiteral("20.0"));
  QCOMPARE(Field("highTemp")->text(), QStringLiteral("30.0"));
  QVERIFY(m_bench.Child<QRadioButton>(Page(), "logModeAllValues")->isChecked());

  // Deletes itself and its contents when the slot ends. The file below is declared later, so it is
  // closed before that happens.
  QTemporaryDir folder;
  const QString csv = folder.filePath(QStringLiteral("log.csv"));
  QVERIFY(diagram.ExportCsv(csv));
  QFile file(csv);
  QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // One line more than there are samples, for the heading. The split drops the empty piece after a
  // final newline.
  QCOMPARE(lines.size(), static_cast<int>(kFullLog) + 1);
  QCOMPARE(lines.first(), QStringLiteral("timestamp,celsius"));
  const QStringList first = lines[1].split(QLatin1Char(','));
  QCOMPARE(QDateTime::fromString(first[0], Qt::ISODate).toSecsSinceEpoch(), points.front().time);
  // The export keeps three decimals: raw 501 is 25.08333 degrees and appears as 25.083, so the
  // sample is rounded the same way before the comparison.
  QCOMPARE(first[1].toDouble(), std::round(points.front().celsius * 1000.0) / 1000.0);

  const QString png = folder.filePath(QStringLiteral("chart.png"));
  QVERIFY(diagram.SavePng(png));
  QVERIFY(QFile(png).size() > 0);
}

void KswTest::outOfLimitLogSetsTheMode() {
  Open("binary");
  Field("lowTemp")->setText(QStringLiteral("24.0"));
  Field("highTemp")->setText(QStringLiteral("26.0"));
  Button("logModeOutOfLimit")->click();
  Button("startLogging")->click();
  QVERIFY(m_bench.LogHasLine(QStringLiteral("Logger On")));
  // Moves the page away from the mode stored in the tag, so the check after the retrieval passes
  // only if the page takes the mode back from there.
  Button("logModeAllValues")->click();
  RetrieveUntil(3);
  QVERIFY(m_bench.Child<QRadioButton>(Page(), "logModeOutOfLimit")->isChecked());
  for (const cards::ksw::Sample& sample : Page().Diagram().Points()) {
    // The limits are raw 512 and 488. One step inside the upper limit is 25.917 and still passes,
    // two steps inside, 25.833, fail.
    QVERIFY2(sample.celsius > 25.9f || sample.celsius < 24.1f, qPrintable(QString::number(sample.celsius)));
  }
}

void KswTest::emptyLogAndMissingCard_data() {
  QTest::addColumn<bool>("card");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QStringList>("messages");
  const QString outOfField = QStringLiteral("Be sure the card is in the field!");
  QTest::newRow("no card, start") << false << "startLogging" << QStringList{"Can not select card!"};
  QTest::newRow("no card, stop") << false << "stopLogging" << QStringList{"Can not select card!"};
  QTest::newRow("no card, retrieve") << false << "retrieveData" << QStringList{"Can not select card!"};
  // The card answers here but start was never clicked, and the page must print two red lines
  // instead of one.
  QTest::newRow("nothing logged yet")
      << true << "retrieveData"
      << QStringList{"Can not get temperature values or no values available!", outOfField};
}

void KswTest::emptyLogAndMissingCard() {
  QFETCH(bool, card);
  QFETCH(QString, button);
  QFETCH(QStringList, messages);
  Open("ascii", "polyvant-1.1", card ? std::vector<std::string>{"--card", "ksw"} : std::vector<std::string>{"--no-card"});
  Button(button.toLatin1().constData())->click();
  for (const QString& message : messages) {
    QVERIFY2(m_bench.LogHasLine(message), qPrintable(m_bench.LogLines().join(" | ")));
    QCOMPARE(m_bench.ColourOf(message), guitest::kRed);
  }
  QVERIFY(Page().Diagram().Points().empty());
}

void KswTest::buttonsNeedIso15693_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("Polyvant reads ISO 15693") << "polyvant-1.1" << true;
  // Both rows run without a card, so the reader family alone decides whether the three buttons are
  // enabled.
  QTest::newRow("Gemel does not") << "gemel-2.1" << false;
}

void KswTest::buttonsNeedIso15693() {
  QFETCH(QString, family);
  QFETCH(bool, enabled);
  Open("ascii", family.toStdString(), {"--no-card"});
  for (const char* name : {"startLogging", "stopLogging", "retrieveData"}) QCOMPARE(Button(name)->isEnabled(), enabled);
  QVERIFY(Button("showHideDiagram")->isEnabled());
}

void KswTest::limitFieldsAreCleaned_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("cleaned");
  QTest::addColumn<QString>("left");
  QTest::newRow("lower drops letters") << "lowTemp" << "2a.5" << "2.5" << "2.5";
  // The two fields treat a letter differently: the lower one drops it, the upper one puts a 0 in
  // its place. Leaving a field then adds the missing decimal, so 30 becomes 30.0, while 2.5 stays
  // as it is.
  QTest::newRow("upper turns letters into 0") << "highTemp" << "3a" << "30" << "30.0";
  QTest::newRow("negative lower") << "lowTemp" << "-4" << "-4" << "-4.0";
}

void KswTest::limitFieldsAreCleaned() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, cleaned);
  QFETCH(QString, left);
  m_bench.Open("family=polyvant-1.1", {"--no-card"});
  QLineEdit* edit = Field(field.toLatin1().constData());
  // The keys typed next would otherwise join the text already in the field.
  edit->clear();
  QTest::keyClicks(edit, typed);
  QCOMPARE(edit->text(), cleaned);
  // Sent straight to the field, so the reaction to leaving it does not depend on the test window
  // holding the focus. sendEvent() returns after the event is handled, so the text can be compared
  // at once.
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &leave);
  QCOMPARE(edit->text(), left);
}

void KswTest::diagramFromKnownSamples() {
  CKSWDiagram diagram;
  diagram.SetLimits(-2.0f, 5.0f);
  for (const char* line : {"01.03.2024;10:00:00;-3.250000", "01.03.2024;10:00:10;4.000000",
                           "01.03.2024;10:00:20;12.750000"}) {
    QVERIFY(diagram.AddLine(QString::fromLatin1(line)));
  }
  // A refused line must not add a point either: the curve below still counts 3.
  QVERIFY(!diagram.AddLine(QStringLiteral("not a sample")));
  diagram.Repaint();
  QCOMPARE(diagram.Curve()->count(), 3);
  // 12.75 is exact in binary, so the comparison needs no tolerance.
  QCOMPARE(diagram.Curve()->at(2).y(), 12.75);
  // Whole degrees: -3.25 truncates to -3, 12.75 gives 12 + 1.
  QCOMPARE(diagram.TemperatureAxis()->min(), -3.0);
  QCOMPARE(diagram.TemperatureAxis()->max(), 13.0);
  const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0));
  QCOMPARE(diagram.TimeAxis()->min(), start);
  QCOMPARE(diagram.TimeAxis()->max(), start.addSecs(20));
  QVERIFY(diagram.Chart()->title().isEmpty());

  diagram.ClearPoints();
  // The curve is compared after a repaint, here as above, because the test changes the stored
  // points first and then has them drawn.
  diagram.Repaint();
  QCOMPARE(diagram.Curve()->count(), 0);
}

void KswTest::diagramWithOnePointOrNone() {
  // SetLimits() is not called, so the axis from 20 to 31 at the end comes from default limits of
  // 20 and 30. The sample of 21.5 lies between them and moves neither end.
  CKSWDiagram diagram;
  diagram.Repaint();
  QCOMPARE(diagram.Chart()->title(), QStringLiteral("No Data Available!"));
  QVERIFY(diagram.AddLine(QStringLiteral("31.12.2023;23:59:59;21.500000")));
  diagram.Repaint();
  const QDateTime only(QDate(2023, 12, 31), QTime(23, 59, 59));
  // With a single sample the first and last time are equal, which would leave the axis without
  // width, so the margin is laid on both sides.
  QCOMPARE(diagram.TimeAxis()->min(), only.addSecs(-CKSWDiagram::kSingleTimeMarginSeconds));
  QCOMPARE(diagram.TimeAxis()->max(), only.addSecs(CKSWDiagram::kSingleTimeMarginSeconds));
  QCOMPARE(diagram.TemperatureAxis()->min(), 20.0);
  QCOMPARE(diagram.TemperatureAxis()->max(), 31.0);
}

// The class carries Q_OBJECT inside a .cpp file, so its generated moc code has to be included
// below the class or the program does not link.
QTEST_MAIN(KswTest)
#include "tst_ksw.moc"
