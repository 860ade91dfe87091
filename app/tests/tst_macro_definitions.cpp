// The macro dialog on its own: every action on tree, command list and
// dictionary, refusals, button states, input filters, images, in-place
// editing and dragging macros between folders.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "gui_test_support.h"
#include "shell/artwork.h"
#include "terminal/macro_definitions.h"
#include "core/terminal/macro_file.h"

// Plays user actions on a dialog built from macro text and compares the tree as shown, the macro
// table behind it, the command list and the recorded message boxes. Data rows describe actions as
// short text steps, which RunStep() turns into selections, field texts and clicks. Open() must
// come before the helpers that look up controls, since they search m_dialog. init() empties the
// box record before every row and cleanup() destroys the dialog after it. In-place editing and
// dragging run on a shown window, the other tests on a hidden one.
class MacroDefinitionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void actions_data();
  void actions();
  void buttonStates_data();
  void buttonStates();
  void macroWithoutFolderGoesToOtherAndBlankLinesVanish();
  void imagesFollowCommandsAndExpansion();
  void inputFiltersRemoveForbiddenCharacters();
  void lengthLabelAndSystemCommandPicker();
  void doubleClicksCopyIntoTheFields();
  void inPlaceEditing_data();
  void inPlaceEditing();
  void dragAndDrop_data();
  void dragAndDrop();

 private:
  // A second call destroys the dialog of the first, and with it the items and controls a test may
  // still point to.
  CMacroDefinitions& Open(const char* fileText, bool shown = false);
  // Ends the whole run with the missing name instead of returning null, so callers can use the
  // result unchecked.
  template <typename T>
  T* Child(const char* name) const {
    T* child = m_dialog->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
  }
  QTreeWidget* Tree() const { return Child<QTreeWidget>("macroTree"); }
  QTreeWidget* CommandList() const { return Child<QTreeWidget>("commandList"); }
  QTreeWidgetItem* Item(const QString& path) const;
  QStringList TreeItems() const;
  QStringList Commands() const;
  QString TableText() const;
  // Errors come before questions whatever their real order was, so a row that expects both kinds
  // must list them that way.
  QStringList Boxes() const { return m_boxes.errors + m_boxes.questions; }
  void RunStep(const QString& step);
  MacroTreeImage ImageOf(const QString& path) const;

  // Declared before the dialog and therefore destroyed after it.
  guitest::RecordingMessageBoxes m_boxes;
  std::unique_ptr<CMacroDefinitions> m_dialog;
};

namespace {

// One macro with two lines, one with none and one with a single line, in an order that is not
// alphabetical, so that the expected tree and table below also show the sorting.
constexpr char kFile[] =
    "[Test:Read]\r\nselect\r\nread block:04\r\n\r\n"
    "[Test:Empty]\r\n\r\n"
    "[Mifare:Login]\r\nlogin:01\r\n\r\n";

const QStringList kFileTree{"Mifare", "Mifare/Login", "Test", "Test/Empty", "Test/Read"};
// Written in the form TableText() produces. Test:Read has to stay the last entry, because
// inPlaceEditing() takes everything after its key as its lines.
const QString kFileTable = QStringLiteral("Mifare:Login=login:01; Test:Empty=-; Test:Read=select|read block:04");

const QString kMacroExists = QStringLiteral("Error: Macro already exists or macro name is empty!");
const QString kFolderExists = QStringLiteral("Error: Folder already exists or Folder name is empty!");
const QString kDeleteQuestion = QStringLiteral("Delete Folder: Do you really want to delete the complete folder?");

}  // namespace

void MacroDefinitionsTest::init() {
  m_boxes.errors.clear();
  m_boxes.questions.clear();
  // Questions are answered with no unless a row has the step "answer:yes".
  m_boxes.answer = false;
}

void MacroDefinitionsTest::cleanup() { m_dialog.reset(); }

CMacroDefinitions& MacroDefinitionsTest::Open(const char* fileText, bool shown) {
  m_dialog = std::make_unique<CMacroDefinitions>(macros::ParseMacroText(fileText), nullptr);
  if (shown) {
    m_dialog->show();
    // Drags need item positions and in-place editing needs a live view, so the test waits until
    // the window is really on screen.
    if (!QTest::qWaitForWindowExposed(m_dialog.get())) qFatal("the dialog was not shown");
    // Items below a closed folder have no rectangle in the view, so a drag could neither start nor
    // end on them.
    Tree()->expandAll();
  }
  return *m_dialog;
}

// "Folder" or "Folder/Macro"; an empty path is no item.
QTreeWidgetItem* MacroDefinitionsTest::Item(const QString& path) const {
  // Null suits both uses of an empty path: setCurrentItem() with null leaves nothing selected, and
  // itemAt() returns null over the free space of the tree.
  if (path.isEmpty()) return nullptr;
  const QStringList parts = path.split('/');
  // Without the recursive flag only top-level items are searched, so a macro named like a folder
  // is not mistaken for it.
  const QList<QTreeWidgetItem*> folders = Tree()->findItems(parts[0], Qt::MatchExactly);
  if (folders.isEmpty()) qFatal("no folder %s", qPrintable(path));
  if (parts.size() == 1) return folders[0];
  for (int i = 0; i < folders[0]->childCount(); ++i) {
    if (folders[0]->child(i)->text(0) == parts[1]) return folders[0]->child(i);
  }
  // qFatal() does not return, which is why no return statement follows.
  qFatal("no macro %s", qPrintable(path));
}

QStringList MacroDefinitionsTest::TreeItems() const {
  QStringList items;
  // Walks the items and not the visible rows, so macros in closed folders are listed too. The
  // order is that of the tree, which lets the tests check the sorting.
  for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* folder = Tree()->topLevelItem(i);
    items << folder->text(0);
    for (int j = 0; j < folder->childCount(); ++j) items << folder->text(0) + '/' + folder->child(j)->text(0);
  }
  return items;
}

QStringList MacroDefinitionsTest::Commands() const {
  QStringList commands;
  for (int i = 0; i < CommandList()->topLevelItemCount(); ++i) commands << CommandList()->topLevelItem(i)->text(0);
  return commands;
}

// "key=line|line; key=-" with "-" for a macro without lines.
QString MacroDefinitionsTest::TableText() const {
  QStringList entries;
  for (const auto& [key, lines] : m_dialog->Macros()) {
    QStringList texts;
    // A macro without lines has no list at all. A list that is present but empty would come out as
    // "key=" and not as "key=-", so the two states can be told apart.
    if (lines) {
      for (const std::string& line : *lines) texts << QString::fromStdString(line);
    }
    entries << QString::fromStdString(key) + '=' + (lines ? texts.join('|') : QStringLiteral("-"));
  }
  return entries.join(QStringLiteral("; "));
}

// Steps: "select:<path>", "row:<n>" (a command), "name:<text>",
// "command:<text>", "answer:yes", "click:<button>".
void MacroDefinitionsTest::RunStep(const QString& step) {
  // Splits at the first colon only, so the argument may hold colons itself: "command:::sleep 5"
  // gives the verb "command" and the argument "::sleep 5".
  const qsizetype colon = step.indexOf(':');
  const QString verb = step.left(colon);
  const QString argument = step.mid(colon + 1);
  if (verb == "select") {
    // The step "select:" has an empty argument, for which Item() returns null, and so clears the
    // selection.
    Tree()->setCurrentItem(Item(argument));
  } else if (verb == "row") {
    // Rows count from 0.
    CommandList()->setCurrentItem(CommandList()->topLevelItem(argument.toInt()));
  } else if (verb == "name") {
    Child<QLineEdit>("nameEdit")->setText(argument);
  } else if (verb == "command") {
    // setText() sends the same change signal as typing, so the filters and the length label react
    // to a step as they do to a user.
    Child<QLineEdit>("commandEdit")->setText(argument);
  } else if (verb == "answer") {
    // Must stand before the click that raises the question, since the answer is needed during that
    // click.
    m_boxes.answer = argument == "yes";
  } else if (verb == "click") {
    QToolButton* button = Child<QToolButton>(qPrintable(argument));
    // click() on a disabled button does nothing, and a row that expects no change would then pass
    // for the wrong reason.
    if (!button->isEnabled()) qFatal("%s is disabled", qPrintable(argument));
    button->click();
  } else {
    qFatal("unknown step %s", qPrintable(step));
  }
}

MacroTreeImage MacroDefinitionsTest::ImageOf(const QString& path) const {
  // An icon does not tell which picture it was made from, so it is drawn at 16 by 16 and compared
  // pixel by pixel with the four known images. The first match wins, which works only while the
  // four pictures differ.
  const QImage shown = Item(path)->icon(0).pixmap(16, 16).toImage();
  for (MacroTreeImage image : {MacroTreeImage::ClosedFolder, MacroTreeImage::OpenFolder,
                               MacroTreeImage::MacroWithCommands, MacroTreeImage::MacroWithoutCommands}) {
    if (MacroTreeIcon(image).pixmap(16, 16).toImage() == shown) return image;
  }
  qFatal("%s shows no tree image", qPrintable(path));
}

void MacroDefinitionsTest::actions_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("tree");
  QTest::addColumn<QString>("table");
  QTest::addColumn<QStringList>("commands");
  QTest::addColumn<QStringList>("boxes");

  const QString file = QString::fromLatin1(kFile);
  const QStringList readLines{"select", "read block:04"};
  // In this and the following rows the last list holds the expected message boxes; an empty list
  // means that none may appear.
  QTest::newRow("add macro to the selected folder")
      << file << QStringList{"select:Test", "name:Write", "click:addMacroButton"}
      << QStringList{"Mifare", "Mifare/Login", "Test", "Test/Empty", "Test/Read", "Test/Write"}
      << kFileTable + "; Test:Write=-" << QStringList{} << QStringList{};
  // Tree and table sort differently. The tree ignores letter case and puts apple before Empty,
  // while the table has capitals before small letters and puts Test:apple after Test:Read.
  QTest::newRow("add macro beside the selected macro, sorted without letter case")
      << file << QStringList{"select:Test/Read", "name:apple", "click:addMacroButton"}
      << QStringList{"Mifare", "Mifare/Login", "Test", "Test/apple", "Test/Empty", "Test/Read"}
      << kFileTable + "; Test:apple=-" << QStringList{} << QStringList{};
  // With no folder to select or to take from a selected macro, the new macro gets the folder
  // Other.
  QTest::newRow("add macro to an empty tree goes to Other")
      << QString() << QStringList{"name:New", "click:addMacroButton"} << QStringList{"Other", "Other/New"}
      << "Other:New=-" << QStringList{} << QStringList{};
  QTest::newRow("add existing macro") << file << QStringList{"select:Test", "name:Read", "click:addMacroButton"}
                                      << kFileTree << kFileTable << QStringList{} << QStringList{kMacroExists};
  // Selecting a macro does not copy its label into the name field, so the name is still empty
  // here. The selection stays, and with it the two listed commands.
  QTest::newRow("add macro without name") << file << QStringList{"select:Test/Read", "click:addMacroButton"}
                                          << kFileTree << kFileTable << readLines << QStringList{kMacroExists};
  QTest::newRow("rename macro")
      << file << QStringList{"select:Test/Read", "name:Load", "click:renameMacroButton"}
      << QStringList{"Mifare", "Mifare/Login", "Test", "Test/Empty", "Test/Load"}
      << "Mifare:Login=login:01; Test:Empty=-; Test:Load=select|read block:04" << readLines << QStringList{};
  // No question and no error: the macro that had the name is gone and its key now holds the lines
  // of the renamed one. Renaming a folder onto another is refused instead.
  QTest::newRow("rename macro onto another replaces it")
      << file << QStringList{"select:Test/Read", "name:Empty", "click:renameMacroButton"}
      << QStringList{"Mifare", "Mifare/Login", "Test", "Test/Empty"}
      << "Mifare:Login=login:01; Test:Empty=select|read block:04" << readLines << QStringList{};
  QTest::newRow("rename macro without name")
      << file << QStringList{"select:Test/Read", "click:renameMacroButton"} << kFileTree << kFileTable << readLines
      << QStringList{"Error: New macro name is empty!"};
  QTest::newRow("delete macro") << file << QStringList{"select:Test/Read", "click:deleteMacroButton"}
                                << QStringList{"Mifare", "Mifare/Login", "Test", "Test/Empty"}
                                << "Mifare:Login=login:01; Test:Empty=-" << QStringList{} << QStringList{};
  // The table has keys only of the form folder:macro, so a folder without macros shows in the tree
  // but leaves the table as it was.
  QTest::newRow("add folder, which is not stored")
      << file << QStringList{"select:Test", "name:Alpha", "click:addFolderButton"}
      << QStringList{"Alpha", "Mifare", "Mifare/Login", "Test", "Test/Empty", "Test/Read"} << kFileTable
      << QStringList{} << QStringList{};
  QTest::newRow("add existing folder") << file << QStringList{"select:Test", "name:Test", "click:addFolderButton"}
                                       << kFileTree << kFileTable << QStringList{} << QStringList{kFolderExists};
  QTest::newRow("add folder without name") << file << QStringList{"select:Test", "click:addFolderButton"}
                                           << kFileTree << kFileTable << QStringList{} << QStringList{kFolderExists};
  // The folder name is part of every key, so both macros get new keys, and the tree is sorted
  // again with Cards before Mifare.
  QTest::newRow("rename folder moves its macros")
      << file << QStringList{"select:Test", "name:Cards", "click:renameFolderButton"}
      << QStringList{"Cards", "Cards/Empty", "Cards/Read", "Mifare", "Mifare/Login"}
      << "Cards:Empty=-; Cards:Read=select|read block:04; Mifare:Login=login:01" << QStringList{} << QStringList{};
  QTest::newRow("rename folder onto an existing folder")
      << file << QStringList{"select:Test", "name:Mifare", "click:renameFolderButton"} << kFileTree << kFileTable
      << QStringList{} << QStringList{kFolderExists};
  QTest::newRow("rename folder without name")
      << file << QStringList{"select:Test", "click:renameFolderButton"} << kFileTree << kFileTable << QStringList{}
      << QStringList{"Error: New folder name is empty!"};
  QTest::newRow("rename folder with nothing selected")
      << file << QStringList{"select:", "name:X", "click:renameFolderButton"} << kFileTree << kFileTable
      << QStringList{} << QStringList{"Error: No Folder selected!"};
  // The question is recorded whatever the answer is, so this row and the next expect the same box
  // and differ only in what is left.
  QTest::newRow("delete folder after yes")
      << file << QStringList{"answer:yes", "select:Test", "click:deleteFolderButton"}
      << QStringList{"Mifare", "Mifare/Login"} << "Mifare:Login=login:01" << QStringList{}
      << QStringList{kDeleteQuestion};
  QTest::newRow("delete folder after no") << file << QStringList{"select:Test", "click:deleteFolderButton"}
                                          << kFileTree << kFileTable << QStringList{} << QStringList{kDeleteQuestion};
  // The first command turns "-" into a list with one line.
  QTest::newRow("add command to a macro without lines")
      << file << QStringList{"select:Test/Empty", "command:v", "click:addCommandButton"} << kFileTree
      << "Mifare:Login=login:01; Test:Empty=v; Test:Read=select|read block:04" << QStringList{"v"} << QStringList{};
  // The colons at the start of a command belong to it and are stored unchanged.
  QTest::newRow("add command appends")
      << file << QStringList{"select:Test/Read", "command:::sleep 5", "click:addCommandButton"} << kFileTree
      << "Mifare:Login=login:01; Test:Empty=-; Test:Read=select|read block:04|::sleep 5"
      << QStringList{"select", "read block:04", "::sleep 5"} << QStringList{};
  QTest::newRow("add empty command") << file << QStringList{"select:Test/Read", "click:addCommandButton"}
                                     << kFileTree << kFileTable << readLines
                                     << QStringList{"Error: No Macro selected or empty command!"};
  QTest::newRow("modify command")
      << file << QStringList{"select:Test/Read", "row:1", "command:read block:05", "click:modifyCommandButton"}
      << kFileTree << "Mifare:Login=login:01; Test:Empty=-; Test:Read=select|read block:05"
      << QStringList{"select", "read block:05"} << QStringList{};
  QTest::newRow("modify command with an empty line")
      << file << QStringList{"select:Test/Read", "row:1", "click:modifyCommandButton"} << kFileTree << kFileTable
      << readLines << QStringList{"Error: New command is empty!"};
  QTest::newRow("delete command")
      << file << QStringList{"select:Test/Read", "row:0", "click:deleteCommandButton"} << kFileTree
      << "Mifare:Login=login:01; Test:Empty=-; Test:Read=read block:04" << QStringList{"read block:04"}
      << QStringList{};
  // There is no row step, because selecting a macro already makes its first command the current
  // one. With its only line deleted the macro must return to "-" and not keep an empty list.
  QTest::newRow("delete the last command leaves the macro without lines")
      << file << QStringList{"select:Mifare/Login", "click:deleteCommandButton"} << kFileTree
      << "Mifare:Login=-; Test:Empty=-; Test:Read=select|read block:04" << QStringList{} << QStringList{};
  // Moving swaps two neighbours, so with two commands this row and the next end in the same order.
  QTest::newRow("move command up")
      << file << QStringList{"select:Test/Read", "row:1", "click:upButton"} << kFileTree
      << "Mifare:Login=login:01; Test:Empty=-; Test:Read=read block:04|select"
      << QStringList{"read block:04", "select"} << QStringList{};
  QTest::newRow("move command down")
      << file << QStringList{"select:Test/Read", "row:0", "click:downButton"} << kFileTree
      << "Mifare:Login=login:01; Test:Empty=-; Test:Read=read block:04|select"
      << QStringList{"read block:04", "select"} << QStringList{};
}

void MacroDefinitionsTest::actions() {
  // The fetched names and types must match the columns of actions_data(), otherwise the run stops
  // here.
  QFETCH(QString, file);
  QFETCH(QStringList, steps);
  QFETCH(QStringList, tree);
  QFETCH(QString, table);
  QFETCH(QStringList, commands);
  QFETCH(QStringList, boxes);

  // The dialog is never shown; selections, texts and clicks made by code work on hidden widgets
  // too.
  Open(qPrintable(file));
  for (const QString& step : steps) RunStep(step);

  // The tree is what the user sees and the table is what the dialog hands back, so both are
  // compared to catch a change that reaches only one of them.
  QCOMPARE(TreeItems(), tree);
  QCOMPARE(TableText(), table);
  QCOMPARE(Commands(), commands);
  QCOMPARE(Boxes(), boxes);
}

void MacroDefinitionsTest::buttonStates_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("enabled");

  const QStringList folderButtons{"addMacroButton", "addFolderButton", "renameFolderButton", "deleteFolderButton"};
  const QStringList macroButtons{"addMacroButton", "renameMacroButton", "deleteMacroButton", "addCommandButton"};
  QTest::newRow("folder") << QStringList{"select:Test"} << folderButtons;
  // Having nothing selected enables the same buttons as a folder. Rename then answers with "No
  // Folder selected!", which a row of actions_data() covers.
  QTest::newRow("nothing") << QStringList{"select:"} << folderButtons;
  // Commands can be added, but there is no current line to modify, delete or move.
  QTest::newRow("macro without lines") << QStringList{"select:Test/Empty"} << macroButtons;
  // The first command is current right after the selection, so it can move down but not up.
  QTest::newRow("first command") << QStringList{"select:Test/Read"}
                                 << macroButtons + QStringList{"modifyCommandButton", "deleteCommandButton",
                                                               "downButton"};
  QTest::newRow("last command") << QStringList{"select:Test/Read", "row:1"}
                                << macroButtons + QStringList{"modifyCommandButton", "deleteCommandButton",
                                                              "upButton"};
  // A single line has no neighbour and can move in neither direction.
  QTest::newRow("only command") << QStringList{"select:Mifare/Login"}
                                << macroButtons + QStringList{"modifyCommandButton", "deleteCommandButton"};
  // The added command makes three lines, so row 1 has a neighbour on both sides. It is the only
  // row here that enables both arrows.
  QTest::newRow("middle command after adding one")
      << QStringList{"select:Test/Read", "command:v", "click:addCommandButton", "row:1"}
      << macroButtons + QStringList{"modifyCommandButton", "deleteCommandButton", "upButton", "downButton"};
}

void MacroDefinitionsTest::buttonStates() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, enabled);

  Open(kFile);
  for (const QString& step : steps) RunStep(step);

  QStringList actual;
  // Takes in every tool button of the dialog, so a new one that is enabled in some state has to be
  // added to the expected lists.
  for (const QToolButton* button : m_dialog->findChildren<QToolButton*>()) {
    if (button->isEnabled()) actual << button->objectName();
  }
  // Both lists are sorted because the order of findChildren() follows the object tree and not the
  // order written in the rows.
  actual.sort();
  enabled.sort();
  QCOMPARE(actual, enabled);
}

void MacroDefinitionsTest::macroWithoutFolderGoesToOtherAndBlankLinesVanish() {
  // Demo has two blank lines between its commands. They neither end the macro nor become commands,
  // so both select and v belong to it.
  Open("[Demo]\r\nselect\r\n\r\n\r\nv\r\n\r\n[Test:Empty]\r\n\r\n");
  QCOMPARE(TreeItems(), (QStringList{"Other", "Other/Demo", "Test", "Test/Empty"}));
  QCOMPARE(TableText(), QStringLiteral("Other:Demo=select|v; Test:Empty=-"));
  // The first folder is selected; a folder lists no commands.
  QCOMPARE(Tree()->currentItem(), Item("Other"));
  QCOMPARE(Commands(), QStringList());
  RunStep("select:Other/Demo");
  QCOMPARE(Commands(), (QStringList{"select", "v"}));
  // Selecting a macro makes its first command current; rows that modify, delete or move without a
  // row step build on this.
  QCOMPARE(CommandList()->currentItem(), CommandList()->topLevelItem(0));
  QCOMPARE(CommandList()->headerItem()->text(0), QStringLiteral("Macros"));
  QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Macro definitions"));
}

void MacroDefinitionsTest::imagesFollowCommandsAndExpansion() {
  Open(kFile);
  // Folders start closed after loading.
  QCOMPARE(ImageOf("Test"), MacroTreeImage::ClosedFolder);
  QCOMPARE(ImageOf("Test/Read"), MacroTreeImage::MacroWithCommands);
  QCOMPARE(ImageOf("Test/Empty"), MacroTreeImage::MacroWithoutCommands);

  // Item() is called anew for each step instead of keeping a pointer, so the test does not depend
  // on the item outliving a change.
  Item("Test")->setExpanded(true);
  QCOMPARE(ImageOf("Test"), MacroTreeImage::OpenFolder);
  Item("Test")->setExpanded(false);
  QCOMPARE(ImageOf("Test"), MacroTreeImage::ClosedFolder);

  for (const char* step : {"select:Test/Empty", "command:v", "click:addCommandButton"}) RunStep(step);
  QCOMPARE(ImageOf("Test/Empty"), MacroTreeImage::MacroWithCommands);
  // Acts on the command just added, since the list holds only that one.
  RunStep("click:deleteCommandButton");
  QCOMPARE(ImageOf("Test/Empty"), MacroTreeImage::MacroWithoutCommands);

  // A folder left without macros shows the closed folder.
  Item("Test")->setExpanded(true);
  // Test is still expanded when its macros are deleted, so the closed image at the end comes from
  // the folder being empty and not from being collapsed.
  for (const char* step : {"select:Test/Empty", "click:deleteMacroButton", "select:Test/Read",
                           "click:deleteMacroButton"}) {
    RunStep(step);
  }
  QCOMPARE(ImageOf("Test"), MacroTreeImage::ClosedFolder);
}

void MacroDefinitionsTest::inputFiltersRemoveForbiddenCharacters() {
  Open(kFile);
  auto* name = Child<QLineEdit>("nameEdit");
  // Keys arrive one at a time, so the filter removes the colon before the last letter is typed.
  // The cursor must then stand behind the final letter, at 3 in Foo.
  QTest::keyClicks(name, QStringLiteral("Fo:o"));
  QCOMPARE(name->text(), QStringLiteral("Foo"));
  QCOMPARE(name->cursorPosition(), 3);
  QCOMPARE(m_boxes.errors,
           QStringList{QStringLiteral("Input Error: \":[]\"\" are not allowed within the folder/macro name!")});
  // A whole text set at once is cleaned in one pass, whatever the position of the forbidden
  // characters.
  name->setText(QStringLiteral("[A]\"B\""));
  QCOMPARE(name->text(), QStringLiteral("AB"));

  // Removes the messages of the name field, so that the count below covers the command field
  // alone.
  m_boxes.errors.clear();
  auto* command = Child<QLineEdit>("commandEdit");
  QTest::keyClicks(command, QStringLiteral("(x)a:b[1]"));
  QCOMPARE(command->text(), QStringLiteral("(x)a:b1"));
  // Two messages, because each bracket is typed by itself and refused by itself. Round brackets
  // and the colon are allowed in a command.
  QCOMPARE(m_boxes.errors, QStringList(2, QStringLiteral("Input Error: \"[]\"\" are not allowed within a command!")));
  // Double quotes vanish as they do from a name, but the colon stays.
  command->setText(QStringLiteral("\"Test:Read\""));
  QCOMPARE(command->text(), QStringLiteral("Test:Read"));
}

void MacroDefinitionsTest::lengthLabelAndSystemCommandPicker() {
  Open(kFile);
  auto* label = Child<QLabel>("lengthLabel");
  auto* command = Child<QLineEdit>("commandEdit");
  QCOMPARE(label->text(), QStringLiteral("(Remark)&Command:Data(0:0)"));
  command->setText(QStringLiteral("read block:0004"));
  // 9 is the number of letters in "read block" without the space, and the four digits behind the
  // colon make 2.
  QCOMPARE(label->text(), QStringLiteral("(Remark)Command:Data(9:2)"));
  command->setText(QStringLiteral("read block:000"));
  // Each digit counts as half, so an odd number shows as a fraction: three digits make 1.5.
  QCOMPARE(label->text(), QStringLiteral("(Remark)Command:Data(9:1.5)"));

  auto* picker = Child<QComboBox>("systemCommandPicker");
  QStringList items;
  for (int i = 0; i < picker->count(); ++i) items << picker->itemText(i);
  QCOMPARE(items, (QStringList{"clearview", "logviewlog.txt", "msg", "sleep1"}));
  picker->setCurrentIndex(3);
  // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user, so
  // the test sends it itself.
  emit picker->activated(3);
  // The picker shows the command without its two leading colons and the field receives it with
  // them. The cursor goes to the end, position 8.
  QCOMPARE(command->text(), QStringLiteral("::sleep1"));
  QCOMPARE(command->cursorPosition(), 8);
  // All 8 characters count as command, both colons included: a leading "::" does not start the
  // data part.
  QCOMPARE(label->text(), QStringLiteral("(Remark)Command:Data(8:0)"));
}

void MacroDefinitionsTest::doubleClicksCopyIntoTheFields() {
  Open(kFile);
  // Sends the signal directly, because a real double click would need a visible item to hit.
  emit Tree()->itemDoubleClicked(Item("Test/Read"), 0);
  QCOMPARE(Child<QLineEdit>("nameEdit")->text(), QStringLiteral("Read"));
  // The command list is filled only by selecting a macro; the double click above left it empty, so
  // row 1 would not exist yet.
  RunStep("select:Test/Read");
  emit CommandList()->itemDoubleClicked(CommandList()->topLevelItem(1), 0);
  QCOMPARE(Child<QLineEdit>("commandEdit")->text(), QStringLiteral("read block:04"));
}

void MacroDefinitionsTest::inPlaceEditing_data() {
  QTest::addColumn<QString>("item");  // a tree path, or "#n" for command row n of Test/Read
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("commit");
  QTest::addColumn<QStringList>("tree");
  QTest::addColumn<QString>("table");
  QTest::addColumn<QStringList>("boxes");

  QTest::newRow("macro label") << "Test/Read" << "Load" << true
                               << QStringList{"Mifare", "Mifare/Login", "Test", "Test/Empty", "Test/Load"}
                               << "Mifare:Login=login:01; Test:Empty=-; Test:Load=select|read block:04"
                               << QStringList{};
  // Has the same result as the rename button: the keys of both macros change and the tree is
  // sorted again.
  QTest::newRow("folder label moves its macros")
      << "Test" << "Cards" << true << QStringList{"Cards", "Cards/Empty", "Cards/Read", "Mifare", "Mifare/Login"}
      << "Cards:Empty=-; Cards:Read=select|read block:04; Mifare:Login=login:01" << QStringList{};
  QTest::newRow("folder label of an existing folder") << "Test" << "Mifare" << true << kFileTree << kFileTable
                                                      << QStringList{kFolderExists};
  // The filter of the name field also guards the editor in the tree, so Card:s arrives as Cards
  // and the user is told once.
  QTest::newRow("colon removed from a label")
      << "Mifare" << "Card:s" << true << QStringList{"Cards", "Cards/Login", "Test", "Test/Empty", "Test/Read"}
      << "Cards:Login=login:01; Test:Empty=-; Test:Read=select|read block:04"
      << QStringList{"Input Error: \":[]\"\" are not allowed within the folder/macro name!"};
  // An empty label is dropped without a message, unlike the rename button, which reports an empty
  // name.
  QTest::newRow("empty label") << "Test/Read" << "" << true << kFileTree << kFileTable << QStringList{};
  QTest::newRow("cancelled label") << "Test/Read" << "Load" << false << kFileTree << kFileTable << QStringList{};
  QTest::newRow("command") << "#1" << "read block:08" << true << kFileTree
                           << "Mifare:Login=login:01; Test:Empty=-; Test:Read=select|read block:08"
                           << QStringList{};
  // Both brackets go in one pass because the text is set at once, hence one message. What remains
  // is the old command, so the table does not change.
  QTest::newRow("command with a bracket")
      << "#0" << "[select]" << true << kFileTree << kFileTable
      << QStringList{"Input Error: \"[]\"\" are not allowed within a command!"};
  QTest::newRow("cancelled command") << "#0" << "v" << false << kFileTree << kFileTable << QStringList{};
}

void MacroDefinitionsTest::inPlaceEditing() {
  QFETCH(QString, item);
  QFETCH(QString, text);
  QFETCH(bool, commit);
  QFETCH(QStringList, tree);
  QFETCH(QString, table);
  QFETCH(QStringList, boxes);

  Open(kFile, true);
  QTreeWidget* view = Tree();
  QTreeWidgetItem* edited = nullptr;
  if (item.startsWith('#')) {
    // The command list must show Test/Read before a row can be taken from it.
    RunStep("select:Test/Read");
    view = CommandList();
    edited = view->topLevelItem(item.mid(1).toInt());
  } else {
    edited = Item(item);
  }
  view->setCurrentItem(edited);
  view->editItem(edited);
  // Item views make their editor a child of the viewport. The QPointer turns null when the editor
  // is destroyed, which the wait below depends on; a plain pointer would dangle.
  QPointer<QLineEdit> editor = view->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  editor->setText(text);
  // Return commits the text and Escape gives the old one back.
  QTest::keyClick(editor, commit ? Qt::Key_Return : Qt::Key_Escape);
  // The view closes its editor through the event loop.
  QTRY_VERIFY(!editor);

  QCOMPARE(TreeItems(), tree);
  QCOMPARE(TableText(), table);
  QCOMPARE(Boxes(), boxes);
  if (item.startsWith('#')) {
    // Takes everything behind the key up to the end of the table, which works because Test:Read is
    // the last entry in the rows that edit commands. The text "select|read block:08" becomes the
    // two lines the list must show.
    QStringList lines = TableText().section("Test:Read=", 1).split('|');
    QCOMPARE(Commands(), lines);
  }
}

void MacroDefinitionsTest::dragAndDrop_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");  // a tree path, or empty for the space below the items
  QTest::addColumn<QStringList>("tree");
  QTest::addColumn<QString>("table");

  const QStringList unchanged{"Mifare", "Mifare/Login", "Mifare/Read", "Solo", "Solo/One",
                              "Test", "Test/Read", "Test/Write"};
  const QString unchangedTable =
      QStringLiteral("Mifare:Login=login:01; Mifare:Read=v; Solo:One=-; Test:Read=select; Test:Write=-");
  QTest::newRow("onto a macro of another folder")
      << "Test/Write" << "Mifare/Login"
      << QStringList{"Mifare", "Mifare/Login", "Mifare/Read", "Mifare/Write", "Solo", "Solo/One", "Test", "Test/Read"}
      << "Mifare:Login=login:01; Mifare:Read=v; Mifare:Write=-; Solo:One=-; Test:Read=select";
  // The emptied folder stays in the tree although the table no longer has a key for it.
  QTest::newRow("onto another folder, leaving its own empty")
      << "Solo/One" << "Test"
      << QStringList{"Mifare", "Mifare/Login", "Mifare/Read", "Solo", "Test", "Test/One", "Test/Read", "Test/Write"}
      << "Mifare:Login=login:01; Mifare:Read=v; Test:One=-; Test:Read=select; Test:Write=-";
  QTest::newRow("within its own folder") << "Test/Write" << "Test/Read" << unchanged << unchangedTable;
  // Mifare already has a macro Read. The drop is refused, where the rename button would replace
  // it, so both macros keep their lines.
  QTest::newRow("onto a folder that has a macro of that name") << "Test/Read" << "Mifare" << unchanged
                                                               << unchangedTable;
  QTest::newRow("onto no item") << "Test/Write" << "" << unchanged << unchangedTable;
  // Nothing may move, and the test also checks that no drag started at all, because the path has
  // no slash.
  QTest::newRow("a folder is not dragged") << "Solo" << "Test" << unchanged << unchangedTable;
}

void MacroDefinitionsTest::dragAndDrop() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(QStringList, tree);
  QFETCH(QString, table);

  // Every name that matters differs between the folders except Read, which exists in Test and in
  // Mifare and so provides the name clash.
  Open("[Test:Read]\r\nselect\r\n\r\n[Test:Write]\r\n\r\n[Mifare:Login]\r\nlogin:01\r\n\r\n"
       "[Mifare:Read]\r\nv\r\n\r\n[Solo:One]\r\n\r\n",
       true);
  QWidget* viewport = Tree()->viewport();
  // Item rectangles are in viewport coordinates, so the mouse events below go to the viewport and
  // not to the tree widget.
  const QPoint start = Tree()->visualItemRect(Item(from)).center();
  const QPoint end =
      to.isEmpty() ? QPoint(start.x(), viewport->height() - 2) : Tree()->visualItemRect(Item(to)).center();
  // Makes sure the drop point hits what the row means. For the empty path it demands free space
  // under the eight rows, so the window has to be tall enough.
  QVERIFY(Tree()->itemAt(end) == Item(to));

  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  // The pointer has to travel farther than Qt's drag distance before a press counts as a drag,
  // hence one pixel more. The second move then goes to the target.
  QTest::mouseMove(viewport, start + QPoint(0, QApplication::startDragDistance() + 1));
  QTest::mouseMove(viewport, end);
  // Has to be read before the release, which ends the drag and takes the cursor away.
  const bool dragging = QApplication::overrideCursor() != nullptr;
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);

  // Only macros are dragged; the item's picture stands in for the cursor.
  QCOMPARE(dragging, from.contains('/'));
  // A cursor left behind would stay for the whole application and spoil the dragging check of the
  // next row.
  QVERIFY(!QApplication::overrideCursor());
  QCOMPARE(TreeItems(), tree);
  QCOMPARE(TableText(), table);
  // True only for the row that moves Solo/One away. The folder was expanded when the dialog
  // opened, so the closed image shows that losing its last macro changed it.
  if (!TreeItems().contains(QStringLiteral("Solo/One")) && TreeItems().contains(QStringLiteral("Solo"))) {
    QCOMPARE(ImageOf("Solo"), MacroTreeImage::ClosedFolder);
  }
}

QTEST_MAIN(MacroDefinitionsTest)
#include "tst_macro_definitions.moc"
