/*
 * Answers the program's boxes and questions with modal Qt boxes, reached through one replaceable
 * pointer. The four operations pass through a single helper, which builds, widens and runs the
 * box; they differ in icon, caption, buttons and default.
 */
#include "shell/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "shell/title_width.h"
#include "shell/version_info.h"

namespace {

class QtMessageBoxes final : public MessageBoxes {
 public:
  void Error(const QString& text) override { ErrorWithCaption(QString::fromUtf8(kProductName), text); }

  void ErrorWithCaption(const QString& caption, const QString& text) override {
    Show(QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
  }

  void Message(const QString& caption, const QString& text) override {
    Show(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
  }

  bool AskYesNo(const QString& caption, const QString& text) override {
    // Comparing with Yes makes the other outcomes count as refusal: Escape or the title bar's
    // close button gives No.
    return Show(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  }

 private:
  static int Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    // Needs the caption and the layout made by the constructor, and must act before exec() blocks.
    FitMessageBoxToTitle(box);
    return box.exec();
  }
};

QtMessageBoxes g_qtBoxes;
MessageBoxes* g_boxes = &g_qtBoxes;

}  // namespace

MessageBoxes& Boxes() { return *g_boxes; }

void ReplaceMessageBoxes(MessageBoxes* boxes) { g_boxes = boxes ? boxes : &g_qtBoxes; }
