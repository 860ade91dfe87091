// Window titles are never cut: a dialog is at least as wide as its title
// needs in the title bar, with room for the window buttons.
#pragma once

class QMessageBox;
class QWidget;

// The width the window needs to show its whole title.
int TitleWidth(const QWidget& window);
// Gives the window a minimum width that shows its whole title.
void FitWindowToTitle(QWidget& window);
// The same for a message box, which sizes itself to its text.
void FitMessageBoxToTitle(QMessageBox& box);
