/*
 * Lets the user edit macros, grouped in folders, on a private table whose keys join folder and
 * macro name. The tree and the command list are views of that table: an action changes the entry
 * and the items together, so neither may be touched alone. Each item also remembers its last
 * accepted label, and keys are built from that label, which lets an in-place edit be compared,
 * accepted or undone. Selecting a macro refills the command list, and the button states are
 * refreshed after each change. A mouse filter on the tree adds dragging macros between folders.
 */
#include "terminal/macro_definitions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "shell/artwork.h"
#include "controls/latin1_text.h"
#include "shell/message_boxes.h"
#include "core/terminal/line_syntax.h"
#include "ui_macro_definitions.h"

namespace {

// Characters a name or a command line may not hold, and the message shown
// before they are removed.
struct InputFilter {
  // Zero-terminated set of single characters; Filtered() walks it and removes each one wherever it
  // occurs.
  const char* forbidden;
  const char* message;
};

// The colon is barred from names because it separates folder and name in a key. Commands may hold
// it, since system commands start with "::".
constexpr InputFilter kNameFilter{":[]\"", R"(":[]"" are not allowed within the folder/macro name!)"};
constexpr InputFilter kCommandFilter{"[]\"", R"("[]"" are not allowed within a command!)"};

constexpr char kMacroExists[] = "Macro already exists or macro name is empty!";
constexpr char kNoMacro[] = "No Macro selected!";
constexpr char kMacroNameEmpty[] = "New macro name is empty!";
constexpr char kNoMacroOrCommand[] = "No Macro selected or empty command!";
constexpr char kNoCommand[] = "No Command selected!";
constexpr char kCommandEmpty[] = "New command is empty!";
constexpr char kFolderExists[] = "Folder already exists or Folder name is empty!";
constexpr char kNoFolder[] = "No Folder selected!";
constexpr char kFolderNameEmpty[] = "New folder name is empty!";

constexpr char kKeySeparator = ':';
constexpr int kSystemCommandListWidth = 100;
// Where the drag image hangs from the cursor.
constexpr QPoint kDragHotSpot(0, 8);

// Ties a button, named by a pointer to its member in the generated form class, to its picture and
// tool tip, so that SetUpControls() can treat the buttons in one loop.
struct ButtonSpec {
  QToolButton* Ui::CMacroDefinitions::*button;
  MacroButtonImage image;
  const char* toolTip;
};

constexpr std::array kButtons = {
    ButtonSpec{&Ui::CMacroDefinitions::addMacroButton, MacroButtonImage::AddMacro, "Adds a macro."},
    ButtonSpec{&Ui::CMacroDefinitions::renameMacroButton, MacroButtonImage::RenameMacro,
               "Modifies the name of the macro."},
    ButtonSpec{&Ui::CMacroDefinitions::deleteMacroButton, MacroButtonImage::DeleteMacro, "Deletes a macro."},
    ButtonSpec{&Ui::CMacroDefinitions::addFolderButton, MacroButtonImage::AddFolder, "Adds a folder."},
    ButtonSpec{&Ui::CMacroDefinitions::renameFolderButton, MacroButtonImage::RenameFolder,
               "Modifies the name of a folder."},
    ButtonSpec{&Ui::CMacroDefinitions::deleteFolderButton, MacroButtonImage::DeleteFolder, "Deletes a folder."},
    ButtonSpec{&Ui::CMacroDefinitions::addCommandButton, MacroButtonImage::AddCommand, "Adds a command to a macro."},
    ButtonSpec{&Ui::CMacroDefinitions::modifyCommandButton, MacroButtonImage::ModifyCommand,
               "Modifies a command of a macro."},
    ButtonSpec{&Ui::CMacroDefinitions::deleteCommandButton, MacroButtonImage::DeleteCommand,
               "Deletes a command of a macro."},
    ButtonSpec{&Ui::CMacroDefinitions::upButton, MacroButtonImage::MoveUp, "Moves a command up in the sequence."},
    ButtonSpec{&Ui::CMacroDefinitions::downButton, MacroButtonImage::MoveDown,
               "Moves a command down in the sequence."},
};

// The label an item had after its last accepted change. An in-place edit
// shows up as a label that differs from it.
constexpr int kCommittedRole = Qt::UserRole;

// The tree lists folders and macros in the order a reader of the list
// expects: letter case does not count.
class CaseBlindItem final : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;

  // Labels that differ only in case still get a fixed order from the second, exact comparison:
  // "Run" and "run" tie at first, then "Run" comes first because "R" has the lower code.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int blind = text(0).compare(other.text(0), Qt::CaseInsensitive);
    return blind != 0 ? blind < 0 : text(0) < other.text(0);
  }
};

// Builds the table key, so folder "A" and macro "run" give "A:run". FolderPart() and NamePart()
// take it apart again at the first colon.
std::string MacroKey(const QString& folder, const QString& name) {
  return Latin1(folder) + kKeySeparator + Latin1(name);
}

// Without a separator find() yields npos and the whole key counts as the folder. The result points
// into the key's characters and must not outlive them.
std::string_view FolderPart(std::string_view key) { return key.substr(0, key.find(kKeySeparator)); }

std::string_view NamePart(std::string_view key) {
  const std::size_t separator = key.find(kKeySeparator);
  return separator == std::string_view::npos ? std::string_view{} : key.substr(separator + 1);
}

// The tree is two levels deep, so having a parent is what makes an item a macro. Null is accepted
// and is not a macro.
bool IsMacro(const QTreeWidgetItem* item) { return item && item->parent(); }

QString Committed(const QTreeWidgetItem* item) { return item->data(0, kCommittedRole).toString(); }

// Uses the accepted labels rather than the visible ones, so the entry is still found while an
// in-place edit has already changed the text.
std::string KeyOf(const QTreeWidgetItem* macro) { return MacroKey(Committed(macro->parent()), Committed(macro)); }

// Sets the text and the accepted label as one step. The tree's signals are blocked meanwhile,
// otherwise itemChanged would call the edit handlers for a change the program made itself.
void SetLabel(QTreeWidgetItem* item, const QString& text) {
  const QSignalBlocker quiet(item->treeWidget());
  item->setData(0, kCommittedRole, text);
  item->setText(0, text);
}

void MakeEditable(QTreeWidgetItem* item) { item->setFlags(item->flags() | Qt::ItemIsEditable); }

void Refuse(const char* text) { Boxes().ErrorWithCaption(QStringLiteral("Error"), QString::fromLatin1(text)); }

// Shows at most one message per call, however many characters go: "a:[b]" becomes "ab" with a
// single box. The caller has to check for an empty result.
QString Filtered(const QString& text, const InputFilter& filter) {
  QString cleaned = text;
  for (const char* c = filter.forbidden; *c; ++c) cleaned.remove(QLatin1Char(*c));
  if (cleaned != text) Boxes().ErrorWithCaption(QStringLiteral("Input Error"), QString::fromLatin1(filter.message));
  return cleaned;
}

// Called from the field's own textChanged signal. The setText() below raises that signal again,
// but the second pass finds clean text and returns, which ends the recursion. Clean text is not
// set again, so the cursor stays where the user is typing.
void FilterField(QLineEdit* field, const InputFilter& filter) {
  const QString cleaned = Filtered(field->text(), filter);
  if (cleaned == field->text()) return;
  field->setText(cleaned);
  field->setCursorPosition(static_cast<int>(cleaned.size()));
}

}  // namespace

// The order matters: the tree is filled before the signals are connected, so building it runs no
// handlers. The first item's selection therefore goes unnoticed too, and ShowCommands() is called
// by hand to fill the list and set the buttons.
CMacroDefinitions::CMacroDefinitions(const macros::MacroTable& table, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CMacroDefinitions>()), m_macros(macros::WithFolders(table)) {
  m_ui->setupUi(this);
  SetUpControls();
  BuildTree();
  m_ui->macroTree->setCurrentItem(m_ui->macroTree->topLevelItem(0));
  ConnectControls();
  ShowCommands();
}

CMacroDefinitions::~CMacroDefinitions() {
  // The blank override cursor belongs to the whole application, so a drag still running has to
  // give it back before the dialog goes.
  if (m_dragItem) EndDrag();
  // An editor still open commits its text when the dialog hides, which is
  // after the table is gone.
  m_ui->macroTree->disconnect(this);
  m_ui->commandList->disconnect(this);
}

void CMacroDefinitions::SetUpControls() {
  for (const ButtonSpec& spec : kButtons) {
    // The spec holds a pointer to member, which is applied here to this dialog's form object to
    // get the actual button.
    QToolButton* button = (*m_ui).*spec.button;
    button->setIcon(MacroButtonIcon(spec.image));
    button->setToolTip(QString::fromLatin1(spec.toolTip));
  }
  QComboBox* picker = m_ui->systemCommandPicker;
  for (std::string_view item : kSystemCommands) {
    picker->addItem(FromLatin1(item));
  }
  // Widens only the drop-down list, not the picker itself.
  picker->view()->setMinimumWidth(kSystemCommandListWidth);
  picker->setToolTip(QStringLiteral("Selects a system command."));
  m_ui->macroTree->setSortingEnabled(true);
  m_ui->macroTree->sortByColumn(0, Qt::AscendingOrder);
  // Mouse events of an item view arrive at its viewport, so a filter on the tree widget itself
  // would not see them.
  m_ui->macroTree->viewport()->installEventFilter(this);
}

void CMacroDefinitions::ConnectControls() {
  const std::array<std::pair<QToolButton*, void (CMacroDefinitions::*)()>, 9> actions = {{
      {m_ui->addMacroButton, &CMacroDefinitions::AddMacro},
      {m_ui->renameMacroButton, &CMacroDefinitions::RenameMacro},
      {m_ui->deleteMacroButton, &CMacroDefinitions::DeleteMacro},
      {m_ui->addFolderButton, &CMacroDefinitions::AddFolder},
      {m_ui->renameFolderButton, &CMacroDefinitions::RenameFolder},
      {m_ui->deleteFolderButton, &CMacroDefinitions::DeleteFolder},
      {m_ui->addCommandButton, &CMacroDefinitions::AddCommand},
      {m_ui->modifyCommandButton, &CMacroDefinitions::ModifyCommand},
      {m_ui->deleteCommandButton, &CMacroDefinitions::DeleteCommand},
  }};
  for (const auto& [button, action] : actions) connect(button, &QToolButton::clicked, this, action);
  // These two need a direction, so they go through lambdas instead of the table: -1 is towards the
  // top of the list, +1 towards the end.
  connect(m_ui->upButton, &QToolButton::clicked, this, [this] { MoveCommand(-1); });
  connect(m_ui->downButton, &QToolButton::clicked, this, [this] { MoveCommand(+1); });

  QTreeWidget* tree = m_ui->macroTree;
  connect(tree, &QTreeWidget::currentItemChanged, this, &CMacroDefinitions::ShowCommands);
  // itemChanged also fires for icons, flags and colours, not just for text. The handler sorts
  // those out by comparing the text with the accepted label.
  connect(tree, &QTreeWidget::itemChanged, this, &CMacroDefinitions::TreeLabelEdited);
  connect(tree, &QTreeWidget::itemExpanded, this, &CMacroDefinitions::UpdateFolderImage);
  connect(tree, &QTreeWidget::itemCollapsed, this, &CMacroDefinitions::UpdateFolderImage);
  // A double click copies the label into the name field, ready to be changed and applied with a
  // rename button.
  connect(tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { m_ui->nameEdit->setText(item->text(0)); });

  QTreeWidget* commands = m_ui->commandList;
  connect(commands, &QTreeWidget::currentItemChanged, this, &CMacroDefinitions::UpdateButtons);
  connect(commands, &QTreeWidget::itemChanged, this, &CMacroDefinitions::CommandEdited);
  connect(commands, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { m_ui->commandEdit->setText(item->text(0)); });

  // textChanged, unlike textEdited, also fires for text set by the program, so labels copied in by
  // a double click pass the filter as well.
  connect(m_ui->nameEdit, &QLineEdit::textChanged, this, [this] { FilterField(m_ui->nameEdit, kNameFilter); });
  connect(m_ui->commandEdit, &QLineEdit::textChanged, this, &CMacroDefinitions::CommandChanged);
  // activated also fires when the user picks the item that is already shown, so the same command
  // can be inserted twice running.
  connect(m_ui->systemCommandPicker, &QComboBox::activated, this, &CMacroDefinitions::PickSystemCommand);
}

// Creates a folder item the first time its name turns up: "A:x" and "A:y" end up as two macros
// under one folder "A". Folders come from macro keys alone, so a folder without macros has nothing
// in the table to bring it back.
void CMacroDefinitions::BuildTree() {
  for (const auto& [key, lines] : m_macros) {
    const QString folderName = QString::fromLatin1(FolderPart(key));
    QTreeWidgetItem* folder = FindFolder(folderName);
    AddMacroItem(folder ? folder : AddFolderItem(folderName), QString::fromLatin1(NamePart(key)));
  }
}

// --- Tree items ----------------------------------------------------------------

QTreeWidgetItem* CMacroDefinitions::Selected() const { return m_ui->macroTree->currentItem(); }

// A folder is returned as it is, a macro gives its parent, and null stays null, so callers can
// pass the current item unchecked.
QTreeWidgetItem* CMacroDefinitions::FolderOf(QTreeWidgetItem* item) const {
  return IsMacro(item) ? item->parent() : item;
}

// Compares exactly, so "Test" and "test" are two folders although they sort next to each other.
// Because it looks at accepted labels, a folder whose label is being edited is still found under
// its old name only.
QTreeWidgetItem* CMacroDefinitions::FindFolder(const QString& name) const {
  const QTreeWidget* tree = m_ui->macroTree;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    if (Committed(tree->topLevelItem(i)) == name) return tree->topLevelItem(i);
  }
  return nullptr;
}

QTreeWidgetItem* CMacroDefinitions::FindMacro(const QTreeWidgetItem* folder, const QString& name) const {
  for (int i = 0; i < folder->childCount(); ++i) {
    if (Committed(folder->child(i)) == name) return folder->child(i);
  }
  return nullptr;
}

// The item is handed to the tree on construction, and the tree owns it from then on. Making it
// editable raises itemChanged while text and accepted label are both still empty, so the handler
// ignores it.
QTreeWidgetItem* CMacroDefinitions::AddFolderItem(const QString& name) {
  auto* folder = new CaseBlindItem(m_ui->macroTree);
  MakeEditable(folder);
  SetLabel(folder, name);
  UpdateFolderImage(folder);
  return folder;
}

// The macro's entry must already be in the table, because choosing the icon looks its lines up.
// The label has to be set before the icon for the same reason: without it the lookup would use a
// key with an empty name and insert a stray entry.
QTreeWidgetItem* CMacroDefinitions::AddMacroItem(QTreeWidgetItem* folder, const QString& name) {
  auto* macro = new CaseBlindItem(folder);
  MakeEditable(macro);
  SetLabel(macro, name);
  UpdateMacroImage(macro);
  return macro;
}

void CMacroDefinitions::UpdateFolderImage(QTreeWidgetItem* folder) {
  if (IsMacro(folder)) return;
  // An expanded folder that has lost its last macro is drawn closed, which is why
  // DeleteMacroItem() calls this after a removal.
  const bool open = folder->isExpanded() && folder->childCount() > 0;
  folder->setIcon(0, MacroTreeIcon(open ? MacroTreeImage::OpenFolder : MacroTreeImage::ClosedFolder));
}

void CMacroDefinitions::UpdateMacroImage(QTreeWidgetItem* macro) {
  macro->setIcon(0, MacroTreeIcon(LinesOf(macro) ? MacroTreeImage::MacroWithCommands
                                                  : MacroTreeImage::MacroWithoutCommands));
}

// Removes only the tree item; the table entry is the caller's business. The parent is read first
// because the item cannot be asked once it is deleted.
void CMacroDefinitions::DeleteMacroItem(QTreeWidgetItem* macro) {
  QTreeWidgetItem* folder = macro->parent();
  delete macro;
  UpdateFolderImage(folder);
}

// The index operator inserts an entry without lines when the key is missing, so call this only for
// macros the table knows. AddMacro() and Drop() therefore fill the table before they create the
// item.
macros::MacroLines& CMacroDefinitions::LinesOf(const QTreeWidgetItem* macro) {
  return m_macros[KeyOf(macro)];
}

// --- Renaming ----------------------------------------------------------------------

// A macro renamed onto the name of another macro in its folder replaces it.
void CMacroDefinitions::RenameMacroTo(QTreeWidgetItem* macro, const QString& name) {
  // An in-place edit can filter back to the old name, for example "run:" to "run". The visible
  // text still has to be reset then, although the table needs no change.
  if (name == Committed(macro)) return SetLabel(macro, name);
  // The node is taken out under the old key, so this must happen before SetLabel() changes what
  // KeyOf() returns. The command lines travel with it. The macro must have an entry, as an empty
  // node has no mapped value to move.
  auto node = m_macros.extract(KeyOf(macro));
  m_macros.insert_or_assign(MacroKey(Committed(macro->parent()), name), std::move(node.mapped()));
  // The renamed macro still carries its old accepted label here, so a match is the other macro.
  // Only its item is deleted: the entry under that key now holds the renamed macro's lines.
  if (QTreeWidgetItem* replaced = FindMacro(macro->parent(), name); replaced && replaced != macro) {
    DeleteMacroItem(replaced);
  }
  SetLabel(macro, name);
}

// Two folders of the same name would merge when the file is read again,
// one macro silently replacing the other; such a rename is refused.
bool CMacroDefinitions::RenameFolderTo(QTreeWidgetItem* folder, const QString& name) {
  const QString oldName = Committed(folder);
  if (name == oldName) {
    SetLabel(folder, name);
    return true;
  }
  if (FindFolder(name) != nullptr) {
    Refuse(kFolderExists);
    return false;
  }
  const std::string oldFolder = Latin1(oldName);
  // The keys are collected first, because rekeying entries during the walk would disturb the
  // iteration and could visit a moved entry again.
  std::vector<std::string> moving;
  for (const auto& entry : m_macros) {
    if (FolderPart(entry.first) == oldFolder) moving.push_back(entry.first);
  }
  for (const std::string& key : moving) {
    auto node = m_macros.extract(key);
    // Only the folder part changes: with the new name "B", "A:run" becomes "B:run". No key can
    // collide, since a folder called "B" was ruled out above.
    node.key() = Latin1(name) + kKeySeparator + std::string(NamePart(key));
    m_macros.insert(std::move(node));
  }
  SetLabel(folder, name);
  return true;
}

// --- Actions -----------------------------------------------------------------------

void CMacroDefinitions::AddMacro() {
  const QString name = m_ui->nameEdit->text();
  QTreeWidgetItem* folder = FolderOf(Selected());
  // Without any folder the macro goes where the terminal's macros without a
  // folder go.
  const QString folderName = folder ? Committed(folder) : QString::fromLatin1(macros::kOtherFolder);
  const std::string key = MacroKey(folderName, name);
  // The test is on the full key, so the same macro name may be used in several folders.
  if (name.isEmpty() || m_macros.contains(key)) return Refuse(kMacroExists);
  // The entry starts without lines, which is different from an empty list of lines and gives the
  // macro the icon for having no commands.
  m_macros.emplace(key, std::nullopt);
  // With nothing selected the default folder may still exist in the tree, so it is looked up
  // before a new one is made.
  if (!folder) folder = FindFolder(folderName);
  QTreeWidgetItem* macro = AddMacroItem(folder ? folder : AddFolderItem(folderName), name);
  macro->parent()->setExpanded(true);
  // Selecting the new macro runs ShowCommands(), which empties the command list, so the next
  // command typed goes to this macro.
  m_ui->macroTree->setCurrentItem(macro);
  m_ui->commandEdit->setFocus();
  UpdateButtons();
}

void CMacroDefinitions::RenameMacro() {
  QTreeWidgetItem* macro = Selected();
  if (!IsMacro(macro)) return Refuse(kNoMacro);
  const QString name = m_ui->nameEdit->text();
  if (name.isEmpty()) return Refuse(kMacroNameEmpty);
  RenameMacroTo(macro, name);
  UpdateButtons();
}

// The entry goes first, because its key is read from the item that is deleted next.
void CMacroDefinitions::DeleteMacro() {
  QTreeWidgetItem* macro = Selected();
  if (!IsMacro(macro)) return Refuse(kNoMacro);
  m_macros.erase(KeyOf(macro));
  DeleteMacroItem(macro);
  UpdateButtons();
}

// The new folder exists only in the tree; the table gets a key for it once a macro is added, or
// dropped, there.
void CMacroDefinitions::AddFolder() {
  const QString name = m_ui->nameEdit->text();
  if (name.isEmpty() || FindFolder(name)) return Refuse(kFolderExists);
  AddFolderItem(name);
  UpdateButtons();
}

void CMacroDefinitions::RenameFolder() {
  QTreeWidgetItem* folder = Selected();
  if (!folder || IsMacro(folder)) return Refuse(kNoFolder);
  const QString name = m_ui->nameEdit->text();
  if (name.isEmpty()) return Refuse(kFolderNameEmpty);
  // The result can be ignored here: the visible label was not edited, so a refusal leaves nothing
  // to restore.
  RenameFolderTo(folder, name);
  UpdateButtons();
}

void CMacroDefinitions::DeleteFolder() {
  QTreeWidgetItem* folder = Selected();
  if (!folder || IsMacro(folder)) return Refuse(kNoFolder);
  if (!Boxes().AskYesNo(QStringLiteral("Delete Folder"),
                        QStringLiteral("Do you really want to delete the complete folder?"))) {
    return;
  }
  // The name is copied because the item is deleted below. Whole folder parts are compared, so
  // deleting "A" leaves "AB:x" alone.
  const std::string name = Latin1(Committed(folder));
  std::erase_if(m_macros, [&name](const auto& entry) { return FolderPart(entry.first) == name; });
  delete folder;
  if (m_ui->macroTree->topLevelItemCount() > 0) {
    m_ui->macroTree->setFocus();
  } else {
    m_ui->nameEdit->setFocus();
  }
  UpdateButtons();
}

// Appends the line to the table and to the list alike, which keeps row i of the list equal to line
// i of the macro. MoveCommand() relies on that match.
void CMacroDefinitions::AddCommand() {
  QTreeWidgetItem* macro = Selected();
  const QString line = m_ui->commandEdit->text();
  if (!IsMacro(macro) || line.isEmpty()) return Refuse(kNoMacroOrCommand);
  macros::MacroLines& lines = LinesOf(macro);
  if (!lines) lines.emplace();
  lines->push_back(Latin1(line));
  UpdateMacroImage(macro);
  AddCommandItem(line);
  QTreeWidget* commands = m_ui->commandList;
  commands->setCurrentItem(commands->topLevelItem(commands->topLevelItemCount() - 1));
  commands->resizeColumnToContents(0);
  m_ui->commandEdit->setFocus();
  UpdateButtons();
}

void CMacroDefinitions::ModifyCommand() {
  if (!IsMacro(Selected())) return Refuse(kNoMacro);
  const QString line = m_ui->commandEdit->text();
  if (line.isEmpty()) return Refuse(kCommandEmpty);
  QTreeWidgetItem* command = m_ui->commandList->currentItem();
  if (!command) return Refuse(kNoCommand);
  // SetLabel() blocks the list's signals, so CommandEdited() does not run and the change has to be
  // stored explicitly.
  SetLabel(command, line);
  StoreCommandList();
  UpdateButtons();
}

void CMacroDefinitions::DeleteCommand() {
  QTreeWidget* commands = m_ui->commandList;
  QTreeWidgetItem* command = commands->currentItem();
  if (!command) return Refuse(kNoCommand);
  const int index = commands->indexOfTopLevelItem(command);
  delete command;
  StoreCommandList();
  const int count = commands->topLevelItemCount();
  if (count > 0) {
    // Selects the row that moved up into the gap, or the new last row. After deleting row 2 of
    // three, two are left and min(2, 1) selects row 1.
    commands->setCurrentItem(commands->topLevelItem(std::min(index, count - 1)));
    commands->setFocus();
  } else {
    m_ui->macroTree->setFocus();
  }
  UpdateButtons();
}

// Swaps the two lines in the table and moves the row to match. At either end of the list the call
// does nothing, so row 0 with step -1 gives -1 and returns.
void CMacroDefinitions::MoveCommand(int step) {
  QTreeWidgetItem* macro = Selected();
  if (!IsMacro(macro) || !LinesOf(macro)) return Refuse(kNoMacro);
  QTreeWidget* commands = m_ui->commandList;
  QTreeWidgetItem* command = commands->currentItem();
  if (!command) return;
  const int from = commands->indexOfTopLevelItem(command);
  const int to = from + step;
  if (to < 0 || to >= commands->topLevelItemCount()) return;
  std::vector<std::string>& lines = *LinesOf(macro);
  std::swap(lines[static_cast<std::size_t>(from)], lines[static_cast<std::size_t>(to)]);
  commands->insertTopLevelItem(to, commands->takeTopLevelItem(from));
  // Taking the row out made another one current. Selecting it again lets repeated clicks move the
  // same command further.
  commands->setCurrentItem(command);
  UpdateButtons();
}

// --- Command list --------------------------------------------------------------------

void CMacroDefinitions::ShowCommands() {
  QTreeWidget* commands = m_ui->commandList;
  commands->clear();
  QTreeWidgetItem* macro = Selected();
  if (IsMacro(macro)) {
    if (const macros::MacroLines& lines = LinesOf(macro)) {
      for (const std::string& line : *lines) AddCommandItem(QString::fromLatin1(line));
      commands->resizeColumnToContents(0);
      commands->setCurrentItem(commands->topLevelItem(0));
    }
  }
  UpdateButtons();
}

void CMacroDefinitions::AddCommandItem(const QString& line) {
  auto* item = new QTreeWidgetItem(m_ui->commandList);
  MakeEditable(item);
  SetLabel(item, line);
}

// The macro's lines become the lines of the command list; an empty list
// leaves the macro without lines.
void CMacroDefinitions::StoreCommandList() {
  QTreeWidgetItem* macro = Selected();
  if (!IsMacro(macro)) return;
  const QTreeWidget* commands = m_ui->commandList;
  macros::MacroLines& lines = LinesOf(macro);
  // The lines are rebuilt from scratch. With no rows the value stays unset and the loop below
  // never runs, so the missing vector is not accessed.
  lines.reset();
  if (commands->topLevelItemCount() > 0) lines.emplace();
  for (int i = 0; i < commands->topLevelItemCount(); ++i) lines->push_back(Latin1(commands->topLevelItem(i)->text(0)));
  UpdateMacroImage(macro);
}

void CMacroDefinitions::UpdateButtons() {
  // No selection counts as not being a macro, so the folder buttons are then enabled; the rename
  // and delete actions check for a missing folder themselves.
  const bool macro = IsMacro(Selected());
  m_ui->addMacroButton->setEnabled(true);
  m_ui->addFolderButton->setEnabled(!macro);
  m_ui->renameFolderButton->setEnabled(!macro);
  m_ui->deleteFolderButton->setEnabled(!macro);
  m_ui->renameMacroButton->setEnabled(macro);
  m_ui->deleteMacroButton->setEnabled(macro);
  m_ui->addCommandButton->setEnabled(macro);

  const QTreeWidget* commands = m_ui->commandList;
  QTreeWidgetItem* command = commands->currentItem();
  // Without a current command the index is -1, and the tests below check the command as well, so
  // both move buttons are off. With three rows, up needs an index above 0 and down one below 2.
  const int index = command ? commands->indexOfTopLevelItem(command) : -1;
  m_ui->modifyCommandButton->setEnabled(command);
  m_ui->deleteCommandButton->setEnabled(command);
  m_ui->upButton->setEnabled(command && index > 0);
  m_ui->downButton->setEnabled(command && index < commands->topLevelItemCount() - 1);
}

// --- In-place edits --------------------------------------------------------------------

// A label edited in place obeys the name field's rules: a ":" would move the
// macros to another folder once the file is read again, and "[" or "]"
// would make the file impossible to write.
void CMacroDefinitions::TreeLabelEdited(QTreeWidgetItem* item) {
  const QString committed = Committed(item);
  // Stops here for icon, flag and highlight changes, which raise the same signal without altering
  // the text.
  if (item->text(0) == committed) return;
  const QString label = Filtered(item->text(0), kNameFilter);
  bool accepted = !label.isEmpty();
  if (accepted && IsMacro(item)) {
    RenameMacroTo(item, label);
  } else if (accepted) {
    accepted = RenameFolderTo(item, label);
  }
  // Reached when filtering left nothing, as with a label of only ":", or when the folder name is
  // taken. Accepted labels were already set by the rename calls.
  if (!accepted) SetLabel(item, committed);
  UpdateButtons();
}

// A line that is empty after filtering falls back to the accepted one, so an in-place edit cannot
// blank a command. The whole list is then written back to the macro.
void CMacroDefinitions::CommandEdited(QTreeWidgetItem* item) {
  const QString committed = Committed(item);
  if (item->text(0) == committed) return;
  const QString line = Filtered(item->text(0), kCommandFilter);
  SetLabel(item, line.isEmpty() ? committed : line);
  StoreCommandList();
  m_ui->commandList->resizeColumnToContents(0);
}

// --- Input filters ---------------------------------------------------------------------

void CMacroDefinitions::CommandChanged() {
  // Filtering comes first so that the length label is worked out from the text that remains in the
  // field.
  FilterField(m_ui->commandEdit, kCommandFilter);
  m_ui->lengthLabel->setText(QString::fromLatin1(linesyntax::MacroLengthLabel(Latin1(m_ui->commandEdit->text()))));
}

// Replaces the whole field, so picking "sleep1" leaves "::sleep1" with the cursor behind it, ready
// for the user to go on typing.
void CMacroDefinitions::PickSystemCommand(int index) {
  QLineEdit* field = m_ui->commandEdit;
  field->setText(QStringLiteral("::") + m_ui->systemCommandPicker->itemText(index));
  field->setFocus();
  field->setCursorPosition(static_cast<int>(field->text().size()));
}

// --- Drag and drop of macros between folders -------------------------------------------

bool CMacroDefinitions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_ui->macroTree->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        return TreeMouseEvent(static_cast<QMouseEvent*>(event));
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Returns true for the events the drag consumes; the tree handles the rest.
bool CMacroDefinitions::TreeMouseEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  const QPoint globalPosition = event->globalPosition().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (event->button() == Qt::LeftButton) {
        // Only remembers where a drag might start. The event is not consumed, so the tree still
        // selects the item as usual.
        m_pressPosition = position;
        m_pressedItem = m_ui->macroTree->itemAt(position);
      }
      return false;
    case QEvent::MouseMove:
      if (!(event->buttons() & Qt::LeftButton)) return false;
      // Folders and empty space cannot be dragged. Horizontal and vertical movement are added up:
      // with a start distance of 10, moving 6 right and 5 down counts as 11 and starts the drag.
      if (!m_dragItem && IsMacro(m_pressedItem) &&
          (position - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragItem = m_pressedItem;
        BeginDrag(globalPosition);
      }
      if (!m_dragItem) return false;
      DragTo(position, globalPosition);
      return true;
    case QEvent::MouseButtonRelease:
      m_pressedItem = nullptr;
      if (!m_dragItem || event->button() != Qt::LeftButton) return false;
      // Brings the drop target up to date for the place of release, since Drop() uses the
      // highlighted item and not the mouse position.
      DragTo(position, globalPosition);
      Drop();
      return true;
    default:
      return false;
  }
}

// Expects m_dragItem to be set, as it takes the picture from that item's rectangle in the tree.
// Each call must be matched by one EndDrag(), because override cursors are stacked.
void CMacroDefinitions::BeginDrag(QPoint globalPosition) {
  QTreeWidget* tree = m_ui->macroTree;
  // Without a parent the label is a window of its own and can follow the cursor beyond the dialog.
  // The attributes set below keep it from catching mouse events or taking activation from the
  // dialog.
  m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_dragImage->setAttribute(Qt::WA_ShowWithoutActivating);
  m_dragImage->setPixmap(tree->viewport()->grab(tree->visualItemRect(m_dragItem)));
  m_dragImage->adjustSize();
  // The hot spot is subtracted, so with the cursor at (200, 100) the picture's top left corner
  // lies at (200, 92).
  m_dragImage->move(globalPosition - kDragHotSpot);
  m_dragImage->show();
  // The picture of the item stands in for the cursor.
  QApplication::setOverrideCursor(Qt::BlankCursor);
}

void CMacroDefinitions::DragTo(QPoint position, QPoint globalPosition) {
  // Scrolling comes first because it changes which item lies under the cursor. Outside the
  // viewport there is no target, so releasing there moves nothing.
  ScrollForDrag(position);
  m_dragImage->move(globalPosition - kDragHotSpot);
  QTreeWidget* tree = m_ui->macroTree;
  HighlightDropTarget(tree->viewport()->rect().contains(position) ? tree->itemAt(position) : nullptr);
}

// Above the tree it scrolls up by one item, below it down by one.
void CMacroDefinitions::ScrollForDrag(QPoint position) {
  QTreeWidget* tree = m_ui->macroTree;
  const int height = tree->viewport()->height();
  if (position.y() < 0) {
    if (QTreeWidgetItem* first = tree->itemAt(0, 0)) {
      if (QTreeWidgetItem* above = tree->itemAbove(first)) tree->scrollToItem(above);
    }
  } else if (position.y() >= height) {
    if (QTreeWidgetItem* last = tree->itemAt(0, height - 1)) {
      if (QTreeWidgetItem* below = tree->itemBelow(last)) tree->scrollToItem(below);
    }
  }
}

void CMacroDefinitions::HighlightDropTarget(QTreeWidgetItem* target) {
  if (target == m_dropTarget) return;
  if (m_dropTarget) {
    // An empty value removes the item's own colour, so the tree's normal one applies again.
    m_dropTarget->setData(0, Qt::BackgroundRole, QVariant());
    m_dropTarget->setData(0, Qt::ForegroundRole, QVariant());
  }
  m_dropTarget = target;
  if (m_dropTarget) {
    m_dropTarget->setBackground(0, palette().highlight());
    m_dropTarget->setForeground(0, palette().highlightedText());
  }
}

// A macro dropped on another folder, or on a macro of another folder, moves
// there unless that folder has a macro of the same name already.
void CMacroDefinitions::Drop() {
  QTreeWidgetItem* macro = m_dragItem;
  // The dragged item and the target are read before EndDrag(), which clears both members.
  QTreeWidgetItem* target = FolderOf(m_dropTarget);
  EndDrag();
  QTreeWidgetItem* source = macro->parent();
  if (!target || target == source) return;
  const QString name = Committed(macro);
  const std::string newKey = MacroKey(Committed(target), name);
  if (m_macros.contains(newKey)) return;
  auto node = m_macros.extract(KeyOf(macro));
  node.key() = newKey;
  // The entry is stored under its new key before the new item is created, since the item's icon
  // depends on the lines. "A:run" dropped on folder "B" is now "B:run" with its commands
  // unchanged.
  m_macros.insert(std::move(node));
  QTreeWidgetItem* moved = AddMacroItem(target, name);
  // The table has already moved on, so only the old item is left to remove. The moved macro is
  // selected afterwards, because deleting the old item can change the current one.
  DeleteMacroItem(macro);
  target->setExpanded(true);
  m_ui->macroTree->setCurrentItem(moved);
  UpdateButtons();
}

// Clears the highlight, picture and drag state, then restores the cursor set by BeginDrag(). Call
// it only during a drag, or the restore would hit an override cursor set elsewhere.
void CMacroDefinitions::EndDrag() {
  HighlightDropTarget(nullptr);
  m_dragImage.reset();
  m_dragItem = nullptr;
  QApplication::restoreOverrideCursor();
}
