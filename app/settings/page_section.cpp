/*
 * Moves values between a page's widgets and its section of the settings file, driven by a table of
 * entries. Saving walks the table and hands each entry to the writer; loading walks the same table
 * and sets the widgets whose keys the section holds. Widgets are looked up by object name on every
 * use, so nothing is cached between calls.
 */
#include "settings/page_section.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "controls/latin1_text.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"

namespace settings {
namespace {

QString ObjectName(std::string_view name) {
  return FromLatin1(name);
}

// The name must belong to a Control on the page. The assertion works in debug builds, and callers
// dereference the result without testing it.
template <typename Control>
Control* Find(const QWidget& page, std::string_view name) {
  Control* control = page.findChild<Control*>(ObjectName(name));
  Q_ASSERT_X(control, "settings file", "a section entry names a control the page does not have");
  return control;
}


// A text entry is held by an edit or by an editable combo box.
QString ControlText(const QWidget& page, std::string_view name) {
  // The edit is tried without Find, since its absence is normal here and must not trip the
  // assertion.
  if (const auto* edit = page.findChild<QLineEdit*>(ObjectName(name))) return edit->text();
  return Find<QComboBox>(page, name)->currentText();
}

void SetControlText(QWidget& page, std::string_view name, const QString& text) {
  if (auto* edit = page.findChild<QLineEdit*>(ObjectName(name))) {
    edit->setText(text);
  } else {
    Find<QComboBox>(page, name)->setEditText(text);
  }
}

// The order is that of the group box's children, so rearranging the buttons changes what the
// numbers in saved files mean.
QList<QRadioButton*> ChoiceButtons(const QWidget& page, std::string_view name) {
  return Find<QGroupBox>(page, name)->findChildren<QRadioButton*>();
}

int CheckedChoice(const QWidget& page, std::string_view name) {
  const QList<QRadioButton*> buttons = ChoiceButtons(page, name);
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // The index counts from 0 and the file from 1: the third button gives i = 2 and the number 3.
    // With none checked the result is 1, as if the first were.
    if (buttons[i]->isChecked()) return static_cast<int>(i) + 1;
  }
  return 1;
}

void CheckChoice(QWidget& page, std::string_view name, int number) {
  const QList<QRadioButton*> buttons = ChoiceButtons(page, name);
  // Without buttons even the fallback index 0 would be out of range.
  if (buttons.isEmpty()) return;
  const bool known = number >= 1 && number <= buttons.size();
  // With three buttons, 2 checks index 1, while 0 and 4 fall back to index 0.
  buttons[known ? number - 1 : 0]->setChecked(true);
}

void SelectIndex(QComboBox& list, int index) { list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1); }

void WriteEntry(SettingsWriter& writer, const SectionEntry& entry, const QWidget& page) {
  switch (entry.kind) {
    case EntryKind::Text:
      writer.Text(entry.key, Latin1(ControlText(page, entry.control)));
      break;
    case EntryKind::Check:
      writer.Number(entry.key, Find<QAbstractButton>(page, entry.control)->isChecked() ? 1 : 0);
      break;
    case EntryKind::Index:
      writer.Number(entry.key, Find<QComboBox>(page, entry.control)->currentIndex());
      break;
    case EntryKind::Choice:
      writer.Number(entry.key, CheckedChoice(page, entry.control));
      break;
    case EntryKind::EmptyLine:
      writer.EmptyLine();
      break;
  }
}

void LoadEntry(const SettingsSection& section, const SectionEntry& entry, QWidget& page) {
  if (entry.kind == EntryKind::EmptyLine) return;
  // Text is handled before the number is read, because its value need not be one.
  if (entry.kind == EntryKind::Text) {
    if (const auto value = section.Value(entry.key)) SetControlText(page, entry.control, FromLatin1(*value));
    return;
  }
  const auto number = section.Number(entry.key);
  // Without a number the control stays as it is, rather than being set to 0.
  if (!number) return;
  switch (entry.kind) {
    case EntryKind::Check:
      Find<QAbstractButton>(page, entry.control)->setChecked(*number != 0);
      break;
    case EntryKind::Index:
      SelectIndex(*Find<QComboBox>(page, entry.control), *number);
      break;
    case EntryKind::Choice:
      CheckChoice(page, entry.control, *number);
      break;
    // Both kinds have returned above; naming them keeps the switch complete without a default, so
    // the compiler can point out a kind added later.
    case EntryKind::Text:
    case EntryKind::EmptyLine:
      break;
  }
}

}  // namespace

void WritePageSection(SettingsWriter& writer, std::string_view name, std::span<const SectionEntry> entries,
                      const QWidget& page) {
  // The heading goes first, because entries belong to the heading above them.
  writer.Heading(name);
  for (const SectionEntry& entry : entries) WriteEntry(writer, entry, page);
}

void LoadPageSection(const SettingsSection& section, std::span<const SectionEntry> entries, QWidget& page) {
  // Entries are applied in table order and change handlers run in between, so a control whose
  // handler alters others should stand before them in the table.
  for (const SectionEntry& entry : entries) LoadEntry(section, entry, page);
}

}  // namespace settings
