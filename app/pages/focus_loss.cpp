/*
 * Attaches an event filter that runs a callback on FocusOut and then lets the event continue to
 * the field.
 */
#include "pages/focus_loss.h"

#include <QEvent>
#include <QWidget>

namespace {

class FocusLossFilter final : public QObject {
 public:
  FocusLossFilter(QWidget* field, std::function<void()> action) : QObject(field), m_action(std::move(action)) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) m_action();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_action;
};

}  // namespace

// The filter is a child of the field, so Qt deletes it with the field and nobody else needs to
// hold it.
void WhenFocusLeaves(QWidget* field, std::function<void()> action) { new FocusLossFilter(field, std::move(action)); }
