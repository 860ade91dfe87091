/*
 * Shows the HTML manual in a window of its own, with history buttons and a text search. ShowManual
 * opens the first index page that exists among the candidates and reports failure to its caller,
 * which tells the user. Searching goes through FindNext, whether started by button, key or Return.
 */
#include "shell/manual_viewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

// The order is the priority: beside the program, then the shared directory of an installation,
// then the directory set at build time. A program in /opt/x/bin gets /opt/x/share for the second.
QStringList ManualCandidates() {
  const QDir binary(QCoreApplication::applicationDirPath());
  return {binary.filePath(QStringLiteral("manual/index.html")),
          QDir::cleanPath(binary.filePath(QStringLiteral("../share/tagwright/manual/index.html"))),
          QStringLiteral(TAGWRIGHT_MANUAL_DIR "/index.html")};
}

// Qt::Window makes this a separate window although it has a parent, which still deletes it.
CManualViewer::CManualViewer(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_toolBar(new QToolBar(this)),
      m_browser(new QTextBrowser(this)),
      m_search(new QLineEdit(this)) {
  setObjectName(QStringLiteral("manualViewer"));
  setWindowTitle(QStringLiteral("Tagwright Manual"));
  resize(760, 640);
  m_browser->setObjectName(QStringLiteral("manualBrowser"));
  m_browser->setOpenExternalLinks(true);
  m_search->setObjectName(QStringLiteral("manualSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search"));
  m_search->setClearButtonEnabled(true);

  QAction* back = m_toolBar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
  back->setObjectName(QStringLiteral("manualBack"));
  back->setShortcut(QKeySequence::Back);
  // There is no history yet; the browser's signals connected below enable the button later.
  back->setEnabled(false);
  QAction* forward = m_toolBar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
  forward->setObjectName(QStringLiteral("manualForward"));
  forward->setShortcut(QKeySequence::Forward);
  forward->setEnabled(false);
  QAction* home = m_toolBar->addAction(QStringLiteral("Contents"), m_browser, &QTextBrowser::home);
  home->setObjectName(QStringLiteral("manualHome"));
  m_toolBar->addSeparator();
  m_toolBar->addWidget(m_search);
  QAction* find = m_toolBar->addAction(QStringLiteral("Find"), this, &CManualViewer::FindNext);
  find->setObjectName(QStringLiteral("manualFind"));
  find->setShortcut(QKeySequence::FindNext);
  connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(m_search, &QLineEdit::returnPressed, this, &CManualViewer::FindNext);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolBar);
  layout->addWidget(m_browser, 1);
}

bool CManualViewer::ShowManual() {
  for (const QString& candidate : ManualCandidates()) {
    if (!QFileInfo::exists(candidate)) continue;
    // Runs on each request, so an open manual returns to its index page.
    m_browser->setSource(QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath()));
    show();
    raise();
    activateWindow();
    return true;
  }
  return false;
}

bool CManualViewer::FindNext() {
  const QString text = m_search->text();
  if (text.isEmpty()) return false;
  // Searches forward from the cursor and selects the match, so repeated calls advance.
  if (m_browser->find(text)) return true;
  QTextCursor start = m_browser->textCursor();
  start.movePosition(QTextCursor::Start);
  // textCursor returned a copy, so the move takes effect only here. With a single match, the
  // second search finds it again.
  m_browser->setTextCursor(start);
  return m_browser->find(text);
}
