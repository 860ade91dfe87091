// Message boxes for the benchmarks that run the desktop program: a box would
// wait for a click that never comes, so its text goes to stderr under the
// benchmark's name, and every question is answered No.
#pragma once

#include <cstdio>

#include "shell/message_boxes.h"

class PrintedMessageBoxes final : public MessageBoxes {
 public:
  explicit PrintedMessageBoxes(const char* benchmark) : benchmark_(benchmark) {}

  void Error(const QString& text) override { Print(text); }
  void ErrorWithCaption(const QString&, const QString& text) override { Print(text); }
  void Message(const QString&, const QString& text) override { Print(text); }
  bool AskYesNo(const QString&, const QString& text) override {
    Print(text);
    return false;
  }

 private:
  void Print(const QString& text) const { std::fprintf(stderr, "%s: %s\n", benchmark_, qPrintable(text)); }

  const char* benchmark_;
};
