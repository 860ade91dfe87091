// Applies the snapping arithmetic to a top-level window while the user
// moves it.
//
// Qt reports a move after the window system has placed the window, so the
// snapper moves the window again when the new position lies within the snap
// distance of a screen edge or of one of its target windows. Placements made
// by the program itself go through Place() and are left as they are.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class WindowSnapper : public QObject {
  Q_OBJECT

 public:
  struct Target {
    QPointer<QWidget> window;
    bool evenWhenHidden = false;  // the main window counts also while hidden
  };

  explicit WindowSnapper(QWidget* window);

  void SetTargets(std::vector<Target> targets);
  // Moves the window without snapping (start-up placement).
  void Place(QPoint frameTopLeft);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SnapAfterMove();

  QWidget* m_window;
  std::vector<Target> m_targets;
  std::optional<QPoint> m_expectedPosition;
};
