/*
 * Keeps one byte buffer, m_values, between the open reader and the controls of the register page.
 * A read, the factory defaults or a loaded settings file fill the buffer, and ShowBuffer shows it
 * with m_showingBuffer set, so that the text handlers do not write back. An edit runs the other
 * way: its handler stores the byte, RefreshDependents updates the controls that show parts of it,
 * and MarkChanged notes that there is something to apply. Focus events choose the slot or bit that
 * the edit register window and the immediate write act on. ApplySettings sends the whole buffer,
 * WriteFocusedValueNow a single value.
 */
#include "register/view_register.h"

#include <QAction>
#include <algorithm>
#include <QFocusEvent>
#include <QSignalBlocker>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "controls/latin1_text.h"
#include "core/hex/hex_convert.h"
#include "register/edit_register.h"
#include "core/register/register_catalogue.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "ui_view_register.h"

namespace {

using Command = CMainFrame::Command;

// The order is that of the flag registers in the buffer, because FlagPosition adds the tab index
// to the offset of the first one.
constexpr const char* kFlagTabTexts[catalogue::kFlagRegisters] = {"Prot. 1", "Prot. 2", "Prot. 3", "Prot. 4"};
constexpr const char* kRegisterTabTexts[catalogue::kRegisterTabs] = {"Reg. 1", "Reg. 2", "Reg. 3"};

// Slot 1.2 holds the "Baud Rate" register and bit 1 of flag register 1 is
// the protocol bit in every family.
constexpr int kBaudRateSlot = 1;
constexpr int kProtocolFlagPosition = catalogue::kFlagBufferOffset;
constexpr uint8_t kProtocolBit = 0x02;
constexpr int kProtocolBitIndex = 1;
// Baud codes up to 57600 exist in every family; the row adds its extra ones.
constexpr int kCommonHighestBaudCode = 3;
constexpr int kHexDigits = 2;

QString HexText(uint8_t value) { return QString::fromLatin1(ByteToHex(value).c_str()); }

// The cast keeps the low eight bits, so the text should hold two hexadecimal digits at most.
uint8_t ByteOf(const QString& text) { return static_cast<uint8_t>(HexToNumber(Latin1(text))); }

QString BaudText(int32_t rate) { return QStringLiteral("%1 Baud").arg(rate); }

// The settings file's key of a value-buffer position.
std::string SettingsKey(int position) {
  // The tests run in ascending order of the buffer areas, so each one only needs its upper bound.
  // The numbers in a key count from zero while the tab texts count from one: position 1, the baud
  // rate on "Reg. 1", becomes "Register_0_1".
  if (position < catalogue::kFlagBufferOffset) {
    return QStringLiteral("Register_%1_%2")
        .arg(position / catalogue::kSlotsPerTab)
        .arg(position % catalogue::kSlotsPerTab)
        .toStdString();
  }
  if (position < catalogue::kOperationModeBufferOffset) {
    return QStringLiteral("Protocol_%1").arg(position - catalogue::kFlagBufferOffset).toStdString();
  }
  return QStringLiteral("OperationMode_%1").arg(position - catalogue::kOperationModeBufferOffset).toStdString();
}

CReaderConfigApp& App() { return CReaderConfigApp::Instance(); }

const ConnectionState& Connection() { return App().Connection().State(); }

void SetAction(Command command, bool enabled) { App().MainFrame().Action(command)->setEnabled(enabled); }

}  // namespace

// The tabs are added before ConnectControls because the first addTab already emits currentChanged,
// which would run TabChanged on a half-built page. The pointer arrays must be filled before
// ConnectControls and WatchFocus go through them.
CViewRegister::CViewRegister(QWidget* parent)
    : CViewBase(pages::kRegister, true, parent), m_ui(std::make_unique<Ui::CViewRegister>()) {
  m_ui->setupUi(this);
  m_slotEdits = {m_ui->slotEdit1, m_ui->slotEdit2, m_ui->slotEdit3, m_ui->slotEdit4,
                 m_ui->slotEdit5, m_ui->slotEdit6, m_ui->slotEdit7, m_ui->slotEdit8};
  m_slotLabels = {m_ui->slotLabel1, m_ui->slotLabel2, m_ui->slotLabel3, m_ui->slotLabel4,
                  m_ui->slotLabel5, m_ui->slotLabel6, m_ui->slotLabel7, m_ui->slotLabel8};
  m_bitBoxes = {m_ui->bitCheck1, m_ui->bitCheck2, m_ui->bitCheck3, m_ui->bitCheck4,
                m_ui->bitCheck5, m_ui->bitCheck6, m_ui->bitCheck7, m_ui->bitCheck8};
  for (const char* text : kFlagTabTexts) m_ui->flagTabs->addTab(QString::fromLatin1(text));
  for (const char* text : kRegisterTabTexts) m_ui->registerTabs->addTab(QString::fromLatin1(text));
  ConnectControls();
  WatchFocus();
  ClearControls();
  SetControlStates();
}

// Defined here, where ui_view_register.h is included: the header only declares Ui::CViewRegister,
// and unique_ptr needs the complete type to delete it.
CViewRegister::~CViewRegister() = default;

// The boxes and radio buttons use clicked, which setChecked does not emit, so RefreshDependents
// can set them freely. textChanged, valueChanged and itemSelectionChanged also fire when code
// changes the control, so those handlers need m_showingBuffer or a signal blocker around such
// changes.
void CViewRegister::ConnectControls() {
  for (int slot = 0; slot < catalogue::kSlotsPerTab; ++slot) {
    connect(m_slotEdits[slot], &QLineEdit::textChanged, this, [this, slot] { SlotEdited(slot); });
  }
  for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
    connect(m_bitBoxes[bit], &QCheckBox::clicked, this, [this, bit] { BitClicked(bit); });
  }
  connect(m_ui->flagValueEdit, &QLineEdit::textChanged, this, &CViewRegister::FlagValueEdited);
  connect(m_ui->operationModeEdit, &QLineEdit::textChanged, this, &CViewRegister::OperationModeEdited);
  connect(m_ui->asciiRadio, &QRadioButton::clicked, this, [this] { ProtocolClicked(false); });
  connect(m_ui->binaryRadio, &QRadioButton::clicked, this, [this] { ProtocolClicked(true); });
  connect(m_ui->baudRateSlider, &QSlider::valueChanged, this, &CViewRegister::TrackbarMoved);
  connect(m_ui->tagTypeList, &QListWidget::itemSelectionChanged, this, &CViewRegister::TagSelectionChanged);
  connect(m_ui->flagTabs, &QTabBar::currentChanged, this, [this] { TabChanged(true); });
  connect(m_ui->registerTabs, &QTabBar::currentChanged, this, [this] { TabChanged(false); });
}

// Focus changes drive the edit register window and "Set Register / Flag
// immediately"; leaving a fixed-width field pads it.
void CViewRegister::WatchFocus() {
  for (CHexEdit* edit : m_slotEdits) edit->installEventFilter(this);
  for (QCheckBox* box : m_bitBoxes) box->installEventFilter(this);
  m_ui->flagValueEdit->installEventFilter(this);
  m_ui->operationModeEdit->installEventFilter(this);
}

// Returns false for the focus events it handles, so the control still receives them and does its
// own focus work.
bool CViewRegister::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) {
    return CViewBase::eventFilter(watched, event);
  }
  // A menu opening is no focus change of the page, and neither is a visit
  // to another window (such as the edit register window): the focused
  // field stays the target of "Set Register / Flag immediately".
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
  const bool focusIn = event->type() == QEvent::FocusIn;
  for (int slot = 0; slot < catalogue::kSlotsPerTab; ++slot) {
    if (watched != m_slotEdits[slot]) continue;
    if (focusIn) {
      if (m_slotEdits[slot]->isEnabled()) SlotFocused(slot);
    } else {
      PadOnFocusLoss(m_slotEdits[slot]);
      // Only the index is reset; the kind stays as it was. Index -1 makes WriteFocusedValueNow
      // return without sending anything.
      SetFocusedIndex(App().FocusedRegisterKind(), -1);
    }
    return false;
  }
  for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
    if (watched == m_bitBoxes[bit]) {
      SetFocusedIndex(0, focusIn ? bit : -1);
      return false;
    }
  }
  // Of the objects WatchFocus registers, only the flag value and operation mode edits get this
  // far, which is what makes the cast valid. Gaining focus there leaves the focused index alone.
  if (!focusIn) PadOnFocusLoss(static_cast<CHexEdit*>(watched));
  return false;
}

void CViewRegister::showEvent(QShowEvent* event) {
  CViewBase::showEvent(event);
  EditRegister().show();
}

void CViewRegister::hideEvent(QHideEvent* event) {
  CViewBase::hideEvent(event);
  EditRegister().hide();
}

CEditRegister& CViewRegister::EditRegister() const { return App().EditRegister(); }

// --- State ------------------------------------------------------------------

bool CViewRegister::ReaderUsable() const {
  const ConnectionState& state = Connection();
  return state.SerialReaderOpen() && state.familyIndex > catalogue::kRowUnknown;
}

// The result goes straight into catalogue lookups, also as kRowUnknown, for instance when
// ShowBuffer runs after a tab change with a reader of unknown family.
int CViewRegister::Row() const { return ReaderUsable() ? Connection().familyIndex : catalogue::kRowUnknown; }

// currentIndex is -1 while the bar has no tabs; the clamp keeps the buffer positions computed from
// it from going negative.
int CViewRegister::RegisterTab() const { return std::max(m_ui->registerTabs->currentIndex(), 0); }

int CViewRegister::FlagTab() const { return std::max(m_ui->flagTabs->currentIndex(), 0); }

// With eight slots on a tab, tab index 1 and slot 2 give 1 * 8 + 2 = 10.
int CViewRegister::SlotPosition(int slot) const { return RegisterTab() * catalogue::kSlotsPerTab + slot; }

int CViewRegister::FlagPosition() const { return catalogue::kFlagBufferOffset + FlagTab(); }

// --- Enabled states, reading and showing -------------------------------------

void CViewRegister::UpdateControls() {
  // The states come first because they also set the trackbar's range, and the baud code shown by
  // the read below has to fit into it. An open reader of unknown family takes neither branch: its
  // controls are disabled and the buffer stays as it is.
  SetEnabledStates();
  if (!Connection().readerOpen) {
    ClearPage();
  } else if (ReaderUsable()) {
    ReadReaderRegisters();
  }
  // After a read or a clear the buffer holds no edits, so nothing may be left waiting for Apply.
  SetAction(Command::Apply, false);
  SetHasSettingsToApply(false);
}

void CViewRegister::SetEnabledStates() {
  SetMainToolBarStates(ReaderUsable());
  SetControlStates();
}

// An address of 0 marks a register that the family does not have. The test of usable comes first,
// so the catalogue is not asked about registers without a usable reader. The trackbar is left at
// 0, and a caller with a reader open has to run ShowBuffer afterwards to bring the baud rate back.
void CViewRegister::SetControlStates() {
  const bool usable = ReaderUsable();
  const int row = Row();
  for (int slot = 0; slot < catalogue::kSlotsPerTab; ++slot) {
    m_slotEdits[slot]->setEnabled(usable && catalogue::RegisterSlot(row, RegisterTab(), slot).address != 0);
  }
  const bool flagExists = usable && catalogue::FlagRegister(row, FlagTab()).address != 0;
  for (QCheckBox* box : m_bitBoxes) box->setEnabled(flagExists);
  m_ui->flagValueEdit->setEnabled(flagExists);
  m_ui->operationModeEdit->setEnabled(usable && catalogue::OperationModeRegister(row, 0).address != 0);
  m_ui->tagTypeList->setEnabled(usable);
  m_ui->asciiRadio->setEnabled(usable);
  m_ui->binaryRadio->setEnabled(usable);
  {
    // Without the blocker, a changed range or value would run TrackbarMoved and overwrite the baud
    // register in the buffer.
    const QSignalBlocker blocker(m_ui->baudRateSlider);
    // A family with two extra rates gets the positions 0 to 3 + 2 = 5.
    m_ui->baudRateSlider->setRange(0, usable ? kCommonHighestBaudCode + catalogue::ExtraBaudRates(row) : 0);
    m_ui->baudRateSlider->setPageStep(1);
    m_ui->baudRateSlider->setValue(0);
  }
  m_ui->baudRateText->setText(BaudText(catalogue::BaudRateForCode(0)));
  m_ui->baudRateSlider->setEnabled(usable);
  m_ui->baudRateText->setEnabled(usable);
}

// The main toolbar's page buttons belong to the register page: they are
// usable exactly while a reader with registers is open.
void CViewRegister::SetMainToolBarStates(bool usable) {
  // Apply goes off even for a usable reader, so a caller with changes still to be applied has to
  // turn it on again.
  SetAction(Command::Apply, false);
  for (Command command : {Command::SetDefaults, Command::Open, Command::Save}) SetAction(command, usable);
}

void CViewRegister::ReadReaderRegisters() {
  if (!ReaderUsable()) return;
  const ConnectionState& state = Connection();
  registerio::ReadAll(state.reader, state.asciiProtocol, Row(), m_values);
  // Remembered apart from the buffer, where edits replace it, so that RevertChosenBaudRate can
  // return to it.
  m_readerBaudCode = m_values[kBaudRateSlot];
  ShowBuffer();
  // The rate and protocol come from the open channel and not from the buffer, so edits that are
  // not applied do not show here.
  m_ui->statusLine->setText(
      QStringLiteral("active: %1 Baud").arg(ReaderGetBaudRate(state.channel)) +
      (ReaderGetProtocol(state.channel) == kProtocolBinary ? QStringLiteral(" binary") : QStringLiteral(" ASCII")));
  // Each read moves the edit register window to the first slot of the shown tab if that slot
  // exists. The focused index is not changed by this.
  if (m_slotEdits[0]->isEnabled()) PointEditRegisterAt(0);
}

// Text set in here must not reach the buffer: the handlers would store it again and mark the page
// as changed. The tag list is filled before RefreshDependents, which selects its items. The edit
// register window is refreshed explicitly because SlotEdited, which normally does it, returns
// early while the flag is set.
void CViewRegister::ShowBuffer() {
  m_showingBuffer = true;
  ShowSlots();
  ShowFlagNames();
  const int row = Row();
  m_ui->flagValueEdit->setText(catalogue::FlagRegister(row, FlagTab()).address != 0 ? HexText(m_values[FlagPosition()])
                                                                                     : QString());
  m_ui->operationModeEdit->setText(catalogue::OperationModeRegister(row, 0).address != 0
                                       ? HexText(m_values[catalogue::kOperationModeBufferOffset])
                                       : QString());
  FillTagTypeList();
  m_showingBuffer = false;
  RefreshDependents();
  EditRegister().Refresh();
}

void CViewRegister::ShowSlots() {
  for (int slot = 0; slot < catalogue::kSlotsPerTab; ++slot) {
    const catalogue::RegisterEntry& entry = catalogue::RegisterSlot(Row(), RegisterTab(), slot);
    const bool exists = entry.address != 0;
    m_slotLabels[slot]->setText(exists ? QString::fromUtf8(entry.name) : QStringLiteral("Register"));
    // A missing register is only shown blank; its buffer position keeps its value.
    m_slotEdits[slot]->setText(exists ? HexText(m_values[SlotPosition(slot)]) : QString());
  }
}

void CViewRegister::ShowFlagNames() {
  for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
    // The name is dereferenced without a test, so the catalogue must supply a non-null string; an
    // empty one selects the numbered text.
    const char* name = catalogue::FlagBit(Row(), FlagTab(), bit).name;
    m_bitBoxes[bit]->setText(*name ? QString::fromUtf8(name) : QStringLiteral("Bit %1").arg(bit + 1));
  }
}

void CViewRegister::FillTagTypeList() {
  // Clearing a list with a selection emits itemSelectionChanged, and TagSelectionChanged would
  // then change the operation mode in the buffer.
  const QSignalBlocker blocker(m_ui->tagTypeList);
  m_ui->tagTypeList->clear();
  if (Row() == catalogue::kRowCardis1) return;
  for (const catalogue::TagType& type : catalogue::TagTypes(Row())) {
    // Constructing the item with the list as parent appends it and gives the list ownership, so
    // clear() deletes it.
    auto* item = new QListWidgetItem(QString::fromUtf8(type.name), m_ui->tagTypeList);
    // The mask travels with the item, so selecting and reading back need no second catalogue
    // lookup.
    item->setData(Qt::UserRole, type.mask);
  }
}

// The controls that show parts of other registers: the bits of the shown
// flag register, the protocol bit, the baud code and the tag types.
void CViewRegister::RefreshDependents() {
  const uint8_t flags = m_values[FlagPosition()];
  // Bit 0 belongs to the first box: a value of 0x05 checks boxes 1 and 3.
  for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) m_bitBoxes[bit]->setChecked((flags >> bit) & 1);
  const bool binary = (m_values[kProtocolFlagPosition] & kProtocolBit) != 0;
  (binary ? m_ui->binaryRadio : m_ui->asciiRadio)->setChecked(true);
  ShowBaudCode(m_values[kBaudRateSlot]);
  // Each setSelected could otherwise run TagSelectionChanged, which would rebuild the operation
  // mode from a selection that is only partly updated.
  const QSignalBlocker blocker(m_ui->tagTypeList);
  const uint8_t mode = m_values[catalogue::kOperationModeBufferOffset];
  for (int i = 0; i < m_ui->tagTypeList->count(); ++i) {
    QListWidgetItem* item = m_ui->tagTypeList->item(i);
    // One common bit is enough: an item with mask 0x03 is selected for mode 0x01 as well.
    item->setSelected((item->data(Qt::UserRole).toUInt() & mode) != 0);
  }
}

// A code the family does not offer, like any code outside 1 to 6, shows
// 9600 baud.
void CViewRegister::ShowBaudCode(uint8_t code) {
  const int highest = kCommonHighestBaudCode + catalogue::ExtraBaudRates(Row());
  // Only the display falls back. With no extra rates the highest code is 3, so code 5 puts the
  // trackbar at 0 while the buffer keeps 5.
  const int position = code <= highest ? code : 0;
  {
    const QSignalBlocker blocker(m_ui->baudRateSlider);
    m_ui->baudRateSlider->setValue(position);
  }
  // Read back from the trackbar because setValue limits the position to the current range; text
  // and rate then match what is shown.
  m_chosenBaudRate = catalogue::BaudRateForCode(m_ui->baudRateSlider->value());
  m_ui->baudRateText->setText(BaudText(m_chosenBaudRate));
}

void CViewRegister::ClearPage() {
  // The constructor calls ClearControls directly, so building the page does not touch the main
  // view.
  App().MainView()->ClearIdentification();
  ClearControls();
}

void CViewRegister::ClearControls() {
  // Clearing an edit emits textChanged; the flag keeps those handlers away from the buffer and
  // from MarkChanged.
  m_showingBuffer = true;
  for (int slot = 0; slot < catalogue::kSlotsPerTab; ++slot) {
    m_slotEdits[slot]->clear();
    m_slotLabels[slot]->setText(QStringLiteral("Register"));
  }
  for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
    m_bitBoxes[bit]->setText(QStringLiteral("Bit %1").arg(bit + 1));
  }
  m_values.fill(0);
  m_ui->operationModeEdit->clear();
  m_ui->flagValueEdit->clear();
  m_ui->tagTypeList->clear();
  m_showingBuffer = false;
  {
    // Shrinking the range can itself move the value and emit valueChanged, so the blocker has to
    // cover setRange too.
    const QSignalBlocker blocker(m_ui->baudRateSlider);
    m_ui->baudRateSlider->setRange(0, 0);
    m_ui->baudRateSlider->setValue(0);
  }
  m_chosenBaudRate = catalogue::BaudRateForCode(0);
  m_ui->baudRateText->setText(BaudText(m_chosenBaudRate));
  m_ui->asciiRadio->setChecked(true);
  m_ui->statusLine->clear();
}

// --- Editing ----------------------------------------------------------------

void CViewRegister::SlotEdited(int slot) {
  if (m_showingBuffer || !Connection().readerOpen) return;
  m_values[SlotPosition(slot)] = ByteOf(m_slotEdits[slot]->text());
  // Needed because the edited slot may be the baud register, which the trackbar shows too.
  RefreshDependents();
  MarkChanged();
  EditRegister().Refresh();
}

void CViewRegister::FlagValueEdited() {
  if (m_showingBuffer || !Connection().readerOpen) return;
  m_values[FlagPosition()] = ByteOf(m_ui->flagValueEdit->text());
  RefreshDependents();
  MarkChanged();
}

void CViewRegister::OperationModeEdited() {
  if (m_showingBuffer || !Connection().readerOpen) return;
  m_values[catalogue::kOperationModeBufferOffset] = ByteOf(m_ui->operationModeEdit->text());
  RefreshDependents();
  MarkChanged();
}

// The flag register is rebuilt from its boxes; showing it in its edit
// stores it (the protocol bit also moves the radio buttons).
void CViewRegister::BitClicked(int) {
  uint8_t flags = 0;
  for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
    if (m_bitBoxes[bit]->isChecked()) flags |= static_cast<uint8_t>(1U << bit);
  }
  m_values[FlagPosition()] = flags;
  // The changed text runs FlagValueEdited, which refreshes the other controls and marks the
  // change, so neither is done here. With boxes 1 and 3 checked, flags is 0x01 | 0x04 and the edit
  // shows 05.
  m_ui->flagValueEdit->setText(HexText(flags));
}

void CViewRegister::ProtocolClicked(bool binary) {
  uint8_t& flags = m_values[kProtocolFlagPosition];
  // Only the protocol bit changes: 0x09 becomes 0x0B for binary, and 0x0B becomes 0x09 for ASCII.
  flags = binary ? (flags | kProtocolBit) : (flags & ~kProtocolBit);
  // The other flag tabs show a different register in this edit, so there the change goes to the
  // buffer alone. That is also why MarkChanged is called here and not left to FlagValueEdited.
  if (FlagTab() == 0) m_ui->flagValueEdit->setText(HexText(flags));
  MarkChanged();
}

void CViewRegister::TrackbarMoved(int position) {
  if (!Connection().readerOpen) return;
  m_chosenBaudRate = catalogue::BaudRateForCode(position);
  m_ui->baudRateText->setText(BaudText(m_chosenBaudRate));
  MarkChanged();
  // Stored directly because on the other register tabs no slot edit shows the baud register. On
  // the first tab the new text runs SlotEdited, which stores the same byte again; the blocker in
  // ShowBaudCode stops that from coming back here.
  m_values[kBaudRateSlot] = static_cast<uint8_t>(position);
  if (RegisterTab() == 0) m_slotEdits[kBaudRateSlot]->setText(HexText(static_cast<uint8_t>(position)));
}

// Restores the baud register only; other edits stay in the buffer. On the first register tab a
// changed text passes through SlotEdited and counts as a change like any other.
void CViewRegister::RevertChosenBaudRate() {
  m_values[kBaudRateSlot] = m_readerBaudCode;
  ShowBaudCode(m_readerBaudCode);
  if (RegisterTab() == 0) m_slotEdits[kBaudRateSlot]->setText(HexText(m_readerBaudCode));
}

void CViewRegister::TagSelectionChanged() {
  const bool cardis = Row() == catalogue::kRowCardis1;
  // Starting from the current mode keeps bits that no listed type covers. With types 0x01 and 0x04
  // and mode 0x85, deselecting 0x04 gives 0x81, so bit 0x80 survives.
  uint8_t mode = cardis ? 0 : m_values[catalogue::kOperationModeBufferOffset];
  for (int i = 0; i < m_ui->tagTypeList->count(); ++i) {
    const QListWidgetItem* item = m_ui->tagTypeList->item(i);
    const auto mask = static_cast<uint8_t>(item->data(Qt::UserRole).toUInt());
    // Items are applied in list order, so if two masks share a bit, the later item decides it.
    mode = item->isSelected() ? (mode | mask) : (mode & ~mask);
  }
  // For this row the list is left empty by FillTagTypeList, and the operation mode is not written
  // from it.
  if (cardis) return;
  m_values[catalogue::kOperationModeBufferOffset] = mode;
  m_ui->operationModeEdit->setText(HexText(mode));
}

// A change on the page shown turns Apply on; a change made while another
// page is shown (a loaded settings file) waits for the page to be shown.
void CViewRegister::MarkChanged() {
  const CReaderConfigView* view = App().MainView();
  // A null main view counts as the page not being shown.
  if (view && view->CurrentPage() == this) {
    SetAction(Command::Apply, true);
  } else {
    SetHasSettingsToApply(true);
  }
}

void CViewRegister::PadOnFocusLoss(CHexEdit* edit) {
  const std::string text = Latin1(edit->text());
  const std::string padded = PadLeftWithZeros(text, kHexDigits);
  // Padding turns A into 0A. The new text runs the edit's handler, which stores the same number
  // again.
  if (padded != text && Connection().readerOpen) edit->setText(QString::fromLatin1(padded.c_str()));
}

void CViewRegister::TabChanged(bool flagTabs) {
  const bool hadSettingsToApply = HasSettingsToApply();
  SetEnabledStates();
  // Shows the new tab from the buffer, which already holds the edits made on the old one, and
  // restores the baud rate that SetControlStates put to 0.
  if (Connection().readerOpen) ShowBuffer();
  SetHasSettingsToApply(hadSettingsToApply);
  SetAction(Command::Apply, hadSettingsToApply);
  if (flagTabs) {
    // If no box has the focus, the first bit of the new tab becomes the focused one.
    int focusedBit = 0;
    for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
      if (m_bitBoxes[bit]->hasFocus()) focusedBit = bit;
    }
    SetFocusedIndex(0, focusedBit);
  } else {
    TakeOverFocusOnRegisterTab();
  }
}

// The slot at or before the focused position on the new tab takes over
// the edit register window; with none, the window is cleared.
void CViewRegister::TakeOverFocusOnRegisterTab() {
  // With kind 0 the index is a bit number, so it must not be taken for a slot. Index 5 on a tab
  // whose enabled slots are 0 to 3 tries 5 and 4 and settles on 3; -1 skips the loop altogether.
  const int focused = App().FocusedRegisterKind() == 1 ? App().FocusedRegisterIndex() : -1;
  for (int slot = std::min(focused, catalogue::kSlotsPerTab - 1); slot >= 0; --slot) {
    if (m_slotEdits[slot]->isEnabled()) {
      EditRegister().EnableControls();
      SlotFocused(slot);
      return;
    }
  }
  EditRegister().DisableControls();
}

// --- Edit register window and focus -------------------------------------------

void CViewRegister::PointEditRegisterAt(int slot) {
  const catalogue::RegisterEntry& entry = catalogue::RegisterSlot(Row(), RegisterTab(), slot);
  CEditRegister& window = EditRegister();
  window.SetTarget(m_slotEdits[slot]);
  // The name is taken from the slot's label, so ShowSlots must have run for the current tab
  // before.
  window.SetLabel(m_slotLabels[slot]->text(), entry.address);
  window.SetDescription(QString::fromUtf8(entry.description), entry.defaultValue);
  window.SetScaleMode(entry.conductanceScale != 0);
  // Comes last because it takes over the value and the ranges, which depend on the target and the
  // scale mode set above.
  window.Refresh();
}

// A slot edit can only take the focus while the page is usable, so the
// window is usable for it too, even after a tab without registers
// cleared it.
void CViewRegister::SlotFocused(int slot) {
  if (!EditRegister().HasTarget()) EditRegister().EnableControls();
  PointEditRegisterAt(slot);
  SetFocusedIndex(1, slot);
}

// Kind 1 means a register slot and kind 0 a flag bit, each counted within the tab shown; index -1
// means that nothing is focused.
void CViewRegister::SetFocusedIndex(uint8_t kind, int index) { App().SetFocusedRegister(kind, index); }

// --- Commands ---------------------------------------------------------------

void CViewRegister::SetDefaults() {
  if (!ReaderUsable()) return;
  m_values = catalogue::FactoryDefaults(Row());
  ShowBuffer();
  // ShowBuffer keeps the edit handlers quiet, so the change has to be marked explicitly. Nothing
  // has been sent to the reader at this point.
  MarkChanged();
}

void CViewRegister::ApplySettings() {
  if (!ReaderUsable()) return;
  ConnectionManager& connection = App().Connection();
  CReaderConfigView& view = *App().MainView();
  // Polling stays off for the whole exchange. Both branches below run on to TerminalStartPolling;
  // an early return added in between would leave it stopped.
  view.Terminal().TerminalStopPolling();
  ReaderResync(connection.State().reader);
  registerio::WriteAll(connection.State().reader, connection.State().asciiProtocol, Row(), m_values);
  SetAction(Command::Apply, false);
  const auto settings = registerio::RequestApply(connection.State().reader, connection.State().asciiProtocol);
  if (!settings) {
    // A reader without "ox" takes its new settings at the restart of the
    // reopen, which detects them.
    view.Reopen();
  } else {
    const WaitCursor wait;
    // The connection has to follow the reader to its new protocol and rate before the next
    // exchange, so this precedes the framing check and the read.
    connection.TakeOverCommSettings(settings->protocol, catalogue::BaudRateForCode(settings->baudCode));
    // With the ASCII protocol the framing check is skipped. With the binary one it has to succeed,
    // otherwise the reader is opened again instead of read.
    if (connection.State().asciiProtocol || registerio::CheckFraming(connection.State().reader)) {
      // Reading back shows what the reader holds now and renews m_readerBaudCode, so a later
      // revert returns to the applied rate.
      ReadReaderRegisters();
    } else {
      view.Reopen();
    }
  }
  view.Terminal().TerminalStartPolling();
}

void CViewRegister::WriteFocusedValueNow() {
  const ConnectionState& state = Connection();
  const int index = App().FocusedRegisterIndex();
  // Tested before polling is stopped, so this return has nothing to restart.
  if (!ReaderUsable() || index < 0) return;
  CDialogTerminal& terminal = App().MainView()->Terminal();
  terminal.TerminalStopPolling();
  const WaitCursor wait;
  ReaderResync(state.reader);
  if (App().FocusedRegisterKind() == 1) {
    // The index is relative to the shown tab, so the tab and the focused index have to be kept in
    // step; TabChanged looks after that.
    const catalogue::RegisterEntry& entry = catalogue::RegisterSlot(Row(), RegisterTab(), index);
    registerio::SendImmediate(state.reader, state.asciiProtocol, "og", entry.immediateId,
                              m_values[SlotPosition(index)]);
  } else {
    const uint8_t id = catalogue::FlagBit(Row(), FlagTab(), index).immediateId;
    // A flag is sent as a value derived from the buffered register, the bit index and the id,
    // whereas a register above goes out as its whole byte.
    registerio::SendImmediate(state.reader, state.asciiProtocol, "of", id,
                              registerio::ImmediateFlagValue(m_values[FlagPosition()], index, id));
  }
  terminal.TerminalStartPolling();
}

// --- Settings file ------------------------------------------------------------

// Register slots, then flag registers, then operation-mode registers: the
// value buffer in its own order.
void CViewRegister::WriteSettings(settings::SettingsWriter& writer) const {
  writer.Heading("Register");
  // Every position is written, including registers the current family lacks, so the file does not
  // depend on the reader.
  for (int position = 0; position < catalogue::kValueBufferSize; ++position) {
    writer.HexByte(SettingsKey(position), m_values[position]);
  }
  writer.EmptyLine();
}

// The values go into the buffer; with a reader open they are shown and
// wait for Apply Settings.
void CViewRegister::LoadSettings(const settings::SettingsSection& section) {
  for (int position = 0; position < catalogue::kValueBufferSize; ++position) {
    // A key missing from the section leaves its buffer position unchanged, so a partial file
    // changes only what it names.
    if (const auto value = section.Value(SettingsKey(position))) {
      m_values[position] = static_cast<uint8_t>(HexToNumber(*value));
    }
  }
  // Without a usable reader the values stay in the buffer, with nothing shown or marked for Apply.
  if (!ReaderUsable()) return;
  ShowBuffer();
  MarkChanged();
}
