// Message boxes and questions of the desktop program.
//
// Every box goes through this one interface so that tests can replace it:
// a modal box would block a test that drives the windows in-process.
#pragma once

#include <QString>

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Error icon, the program's title as caption.
  virtual void Error(const QString& text) = 0;
  // Error icon with a caption of its own ("Input Error", "Error").
  virtual void ErrorWithCaption(const QString& caption, const QString& text) = 0;
  // Plain box with an OK button.
  virtual void Message(const QString& caption, const QString& text) = 0;
  // Yes/No question; "No" is the default button. True for "Yes".
  virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
};

// The boxes in use: the real modal boxes unless a test replaced them.
MessageBoxes& Boxes();
// Replaces the boxes (nullptr restores the real ones); the caller keeps
// ownership and must outlive its use.
void ReplaceMessageBoxes(MessageBoxes* boxes);
