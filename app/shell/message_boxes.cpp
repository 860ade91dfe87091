#include "shell/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "shell/version_info.h"

namespace {

class QtMessageBoxes final : public MessageBoxes {
 public:
  void Error(const QString& text) override { ErrorWithCaption(QString::fromUtf8(kProductName), text); }

  void ErrorWithCaption(const QString& caption, const QString& text) override {
    QMessageBox::critical(QApplication::activeWindow(), caption, text);
  }

  void Message(const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }

  bool AskYesNo(const QString& caption, const QString& text) override {
    return QMessageBox::question(QApplication::activeWindow(), caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
};

QtMessageBoxes g_qtBoxes;
MessageBoxes* g_boxes = &g_qtBoxes;

}  // namespace

MessageBoxes& Boxes() { return *g_boxes; }

void ReplaceMessageBoxes(MessageBoxes* boxes) { g_boxes = boxes ? boxes : &g_qtBoxes; }
