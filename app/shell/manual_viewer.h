// The manual's own viewer: a browser window with back, forward and search,
// so that F1 works on a machine without a web browser.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QToolBar;

// Where the manual is looked for, in order: beside the binary, in the
// installed share directory, and in the source tree of a build.
QStringList ManualCandidates();

class CManualViewer : public QWidget {
  Q_OBJECT

 public:
  explicit CManualViewer(QWidget* parent = nullptr);

  // Shows the manual's first page. Returns false, leaving the window
  // hidden, when no candidate exists.
  bool ShowManual();
  QTextBrowser& Browser() const { return *m_browser; }
  // Finds the search field's text after the cursor, wrapping at the end;
  // false when the text is nowhere in the page.
  bool FindNext();

 private:
  QToolBar* m_toolBar = nullptr;
  QTextBrowser* m_browser = nullptr;
  QLineEdit* m_search = nullptr;
};
