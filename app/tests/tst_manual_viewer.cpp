// The manual's own viewer: it loads the bundled manual, navigates back and
// forward, and searches the page.
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>

#include "shell/manual_viewer.h"

// Exercises the manual viewer through its public calls and its named search field and actions.
// Each test creates its own viewer and calls ShowManual() first, because searching and history
// both need a loaded page. Positions and addresses are then read from the viewer's browser.
class ManualViewerTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheBundledManual();
  void searchFindsTextAndWrapsAround();
  void backAndForwardFollowTheHistory();
};

void ManualViewerTest::showsTheBundledManual() {
  CManualViewer viewer;
  QVERIFY(viewer.ShowManual());
  QVERIFY(viewer.isVisible());
  QVERIFY(viewer.Browser().toPlainText().contains(QStringLiteral("Tagwright")));
}

void ManualViewerTest::searchFindsTextAndWrapsAround() {
  CManualViewer viewer;
  QVERIFY(viewer.ShowManual());
  auto* search = viewer.findChild<QLineEdit*>(QStringLiteral("manualSearch"));
  QVERIFY(search);
  search->setText(QStringLiteral("terminal"));
  QVERIFY(viewer.FindNext());
  const int first = viewer.Browser().textCursor().selectionStart();
  QTextCursor end = viewer.Browser().textCursor();
  end.movePosition(QTextCursor::End);
  // With the cursor at the end there is no match ahead, so the next search succeeds only by
  // wrapping, and it must land on the first match again.
  viewer.Browser().setTextCursor(end);
  QVERIFY(viewer.FindNext());
  QCOMPARE(viewer.Browser().textCursor().selectionStart(), first);
  search->setText(QStringLiteral("no-such-word-in-the-manual"));
  QVERIFY(!viewer.FindNext());
}

void ManualViewerTest::backAndForwardFollowTheHistory() {
  CManualViewer viewer;
  QVERIFY(viewer.ShowManual());
  auto* back = viewer.findChild<QAction*>(QStringLiteral("manualBack"));
  auto* forward = viewer.findChild<QAction*>(QStringLiteral("manualForward"));
  QVERIFY(back && forward);
  QVERIFY(!back->isEnabled());
  const QUrl start = viewer.Browser().source();
  QUrl anchor = start;
  // Only the fragment differs from the start address, so a jump within the same page must count as
  // a history step too.
  anchor.setFragment(QStringLiteral("terminal"));
  viewer.Browser().setSource(anchor);
  QVERIFY(back->isEnabled());
  back->trigger();
  QCOMPARE(viewer.Browser().source(), start);
  QVERIFY(forward->isEnabled());
}

QTEST_MAIN(ManualViewerTest)
#include "tst_manual_viewer.moc"
