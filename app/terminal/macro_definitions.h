// The macro dialog: the engineer groups macros in folders, names them and
// edits their command lines.
//
// The dialog works on its own copy of the terminal's macro table; nothing
// reaches the terminal or the macro file unless the dialog ends with OK,
// when the terminal takes Macros() over. The tree lists the folders at the
// top level and their macros below them, both sorted; the list beside it
// holds the command lines of the selected macro in order.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <string_view>

#include "core/terminal/macro_file.h"

class QLabel;
class QMouseEvent;
class QTreeWidgetItem;

namespace Ui {
class CMacroDefinitions;
}

class CMacroDefinitions : public QDialog {
  Q_OBJECT

 public:
  // The picker's items; choosing one puts "::" and the item into the
  // command field for the user to complete.
  static constexpr auto kSystemCommands =
      std::to_array<std::string_view>({"clearview", "logviewlog.txt", "msg", "sleep1"});

  // A key without ":" is shown in the folder "Other" (macros::WithFolders).
  CMacroDefinitions(const macros::MacroTable& table, QWidget* parent);
  ~CMacroDefinitions() override;

  // The table as edited: every key is "folder:name".
  const macros::MacroTable& Macros() const { return m_macros; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpControls();
  void ConnectControls();
  void BuildTree();

  QTreeWidgetItem* Selected() const;
  QTreeWidgetItem* FolderOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* FindFolder(const QString& name) const;
  QTreeWidgetItem* FindMacro(const QTreeWidgetItem* folder, const QString& name) const;
  QTreeWidgetItem* AddFolderItem(const QString& name);
  QTreeWidgetItem* AddMacroItem(QTreeWidgetItem* folder, const QString& name);
  void UpdateFolderImage(QTreeWidgetItem* folder);
  void UpdateMacroImage(QTreeWidgetItem* macro);
  void DeleteMacroItem(QTreeWidgetItem* macro);
  macros::MacroLines& LinesOf(const QTreeWidgetItem* macro);

  void RenameMacroTo(QTreeWidgetItem* macro, const QString& name);
  bool RenameFolderTo(QTreeWidgetItem* folder, const QString& name);

  void AddMacro();
  void RenameMacro();
  void DeleteMacro();
  void AddFolder();
  void RenameFolder();
  void DeleteFolder();
  void AddCommand();
  void ModifyCommand();
  void DeleteCommand();
  void MoveCommand(int step);

  void ShowCommands();
  void AddCommandItem(const QString& line);
  void StoreCommandList();
  void UpdateButtons();

  void TreeLabelEdited(QTreeWidgetItem* item);
  void CommandEdited(QTreeWidgetItem* item);

  void CommandChanged();
  void PickSystemCommand(int index);

  bool TreeMouseEvent(QMouseEvent* event);
  void BeginDrag(QPoint globalPosition);
  void DragTo(QPoint position, QPoint globalPosition);
  void ScrollForDrag(QPoint position);
  void HighlightDropTarget(QTreeWidgetItem* target);
  void Drop();
  void EndDrag();

  std::unique_ptr<Ui::CMacroDefinitions> m_ui;
  macros::MacroTable m_macros;

  QPoint m_pressPosition;
  QTreeWidgetItem* m_pressedItem = nullptr;
  // Set while a macro is dragged.
  QTreeWidgetItem* m_dragItem = nullptr;
  QTreeWidgetItem* m_dropTarget = nullptr;
  std::unique_ptr<QLabel> m_dragImage;
};
