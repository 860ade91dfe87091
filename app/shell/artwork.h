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

// The buttons of the macro dialog.
enum class MacroButtonImage {
  AddMacro,
  RenameMacro,
  DeleteMacro,
  AddFolder,
  RenameFolder,
  DeleteFolder,
  AddCommand,
  ModifyCommand,
  DeleteCommand,
  MoveUp,
  MoveDown,
};

// The items of the macro dialog's tree.
enum class MacroTreeImage { ClosedFolder, OpenFolder, MacroWithCommands, MacroWithoutCommands };

inline constexpr int kLedSize = 19;

QIcon ToolIcon(ToolImage image);
QPixmap LedPixmap(LedState state);
QIcon MacroButtonIcon(MacroButtonImage image);
QIcon MacroTreeIcon(MacroTreeImage image);
// The two pictures of the logo band: the word mark and the reader picture.
QPixmap LogoWordMark();
QPixmap LogoReader();
QIcon ApplicationIcon();
