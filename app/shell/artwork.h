// The program's pictures: toolbar images, the terminal's LED, the logo band
// and the window icon. They are painted at run time from simple shapes, so
// the repository carries no image files.
#pragma once

#include <QIcon>
#include <QPixmap>

enum class ToolImage {
  Open,
  Save,
  FactoryDefaults,
  RegisterNow,
  Apply,
  Timeout,
  Terminal,
  Encryption,
  AtrParser,
  ContextHelp,
  Scan,
  ReaderStart,   // Open / Close before the first open
  ReaderOpened,  // Open / Close while a reader is open
  ReaderClosed,  // Open / Close after a reader was closed
};

enum class LedState { Off, Green, Red };

inline constexpr int kLedSize = 19;

QIcon ToolIcon(ToolImage image);
QPixmap LedPixmap(LedState state);
// The two pictures of the logo band: the word mark and the reader picture.
QPixmap LogoWordMark();
QPixmap LogoReader();
QIcon ApplicationIcon();
