/*
 * Moves a visible window a second time when it has come to rest near an edge. The event filter
 * sees the move, SnapAfterMove collects the frames of the targets and asks SnapWindowRect for the
 * final place, and Place carries it out. Place also leaves the position in m_expectedPosition, by
 * which the filter knows the resulting move event as its own.
 */
#include "shell/window_snapper.h"

#include <QEvent>
#include <QScreen>

#include "shell/window_snap.h"

namespace {

// Built from the width because QRect::right() is inclusive: left 100 and width 50 give 150 here,
// not 149.
SnapRect ToSnapRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

WindowSnapper::WindowSnapper(QWidget* window) : QObject(window), m_window(window) {
  window->installEventFilter(this);
}

void WindowSnapper::SetTargets(std::vector<Target> targets) { m_targets = std::move(targets); }

void WindowSnapper::Place(QPoint frameTopLeft) {
  if (m_window->isVisible()) m_expectedPosition = frameTopLeft;
  m_window->move(frameTopLeft);
}

bool WindowSnapper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Move && m_window->isVisible()) SnapAfterMove();
  return QObject::eventFilter(watched, event);
}

void WindowSnapper::SnapAfterMove() {
  const QPoint position = m_window->frameGeometry().topLeft();
  if (m_expectedPosition) {
    const bool ownMove = *m_expectedPosition == position;
    m_expectedPosition.reset();
    if (ownMove) return;
  }
  std::vector<SnapRect> others;
  for (const Target& target : m_targets) {
    if (target.window && (target.evenWhenHidden || target.window->isVisible())) {
      others.push_back(ToSnapRect(target.window->frameGeometry()));
    }
  }
  const QScreen* screen = m_window->screen();
  const SnapRect screenRect = screen ? ToSnapRect(screen->geometry()) : SnapRect{};
  const SnapRect snapped = SnapWindowRect(ToSnapRect(m_window->frameGeometry()), screenRect, others);
  const QPoint snappedPosition(snapped.left, snapped.top);
  if (snappedPosition != position) Place(snappedPosition);
}
