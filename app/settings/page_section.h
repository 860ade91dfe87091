// A page's section of the settings file as data: its entries in the order
// they are written, each naming the control (by object name) that holds the
// value. Writing and loading then follow the one set of rules every page
// shares, and a page only lists its entries.
#pragma once

#include <span>
#include <string_view>

class QWidget;

namespace settings {

class SettingsSection;
class SettingsWriter;

enum class EntryKind {
  Text,       // the text of an edit, or of the edit part of a combo box, exactly as shown
  Check,      // a check box: 0 or 1
  Index,      // a drop-down list: the selected entry, -1 for none; a number outside the list selects none
  Choice,     // the radio buttons of a group box: 1 for the first, 2 for the second ...; other numbers pick the first
  EmptyLine,  // an empty line of the written section
};

struct SectionEntry {
  EntryKind kind;
  std::string_view key;
  std::string_view control;  // object name of the control
};

inline constexpr SectionEntry kEmptyLine{EntryKind::EmptyLine, {}, {}};

// Writes the heading "[name]" and the entries from the page's controls.
void WritePageSection(SettingsWriter& writer, std::string_view name, std::span<const SectionEntry> entries,
                      const QWidget& page);

// Puts the values of the entries present in `section` into the page's
// controls; entries missing from the section leave their controls alone.
// Setting a control runs its change handlers, as if the user had changed it.
void LoadPageSection(const SettingsSection& section, std::span<const SectionEntry> entries, QWidget& page);

}  // namespace settings
