// Snapping arithmetic: screen edges and other windows within 8 pixels.
#include <QTest>
#include <vector>

#include "shell/window_snap.h"

Q_DECLARE_METATYPE(SnapRect)

class WindowSnapTest : public QObject {
  Q_OBJECT

 private slots:
  void snaps_data();
  void snaps();
};

namespace {

const SnapRect kScreen{0, 0, 1920, 1080};
// The main window in the middle of the screen.
const SnapRect kMain{600, 300, 1000, 800};

SnapRect Moved(SnapRect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

void WindowSnapTest::snaps_data() {
  QTest::addColumn<SnapRect>("proposed");
  QTest::addColumn<bool>("withMainWindow");
  QTest::addColumn<SnapRect>("snapped");
  // A 300 x 100 tool window above the main window, its bottom edge 7 or 8
  // pixels above the main window's top edge.
  const SnapRect above{650, 193, 950, 293};
  QTest::newRow("7 px above main: bottom touches") << above << true << SnapRect{650, 200, 950, 300};
  QTest::newRow("8 px above main: stays") << Moved(above, 0, -1) << true << Moved(above, 0, -1);
  QTest::newRow("below main: top touches") << SnapRect{650, 805, 950, 905} << true << SnapRect{650, 800, 950, 900};
  QTest::newRow("left of main: right touches") << SnapRect{295, 400, 595, 500} << true << SnapRect{300, 400, 600, 500};
  // The overlap of each axis is judged before that axis snaps: below the
  // main window only the vertical axis snaps.
  QTest::newRow("below, near the left edge") << SnapRect{604, 805, 904, 905} << true << SnapRect{604, 800, 904, 900};
  QTest::newRow("beside main: flush with its top")
      << SnapRect{1003, 296, 1203, 396} << true << SnapRect{1000, 300, 1200, 400};
  QTest::newRow("no overlap: no snap") << SnapRect{100, 100, 400, 200} << true << SnapRect{100, 100, 400, 200};
  QTest::newRow("screen top and left") << SnapRect{5, 7, 305, 107} << false << SnapRect{0, 0, 300, 100};
  QTest::newRow("screen right and bottom")
      << SnapRect{1615, 975, 1915, 1075} << false << SnapRect{1620, 980, 1920, 1080};
  QTest::newRow("8 px from the screen edge: stays") << SnapRect{8, 8, 308, 108} << false << SnapRect{8, 8, 308, 108};
}

void WindowSnapTest::snaps() {
  QFETCH(SnapRect, proposed);
  QFETCH(bool, withMainWindow);
  QFETCH(SnapRect, snapped);
  std::vector<SnapRect> others;
  if (withMainWindow) others.push_back(kMain);
  const SnapRect result = SnapWindowRect(proposed, kScreen, others);
  QCOMPARE(result.left, snapped.left);
  QCOMPARE(result.top, snapped.top);
  QCOMPARE(result.right, snapped.right);
  QCOMPARE(result.bottom, snapped.bottom);
}

QTEST_GUILESS_MAIN(WindowSnapTest)
#include "tst_window_snap.moc"
