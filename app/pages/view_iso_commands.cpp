/*
 * Sends single card commands, one for each button press. ConnectButtons binds the buttons from
 * constant tables, and their handlers all end in Send, which passes a command name and encoded
 * data to the reader library. Binary is asked at the moment of the click, so a change of protocol
 * needs no new connections. UpdateControls matches the buttons to the commands the open reader
 * reports.
 */
#include "pages/view_iso_commands.h"

#include <readerlib/reader.h>

#include <QPushButton>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/hex/hex_convert.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "settings/page_section.h"
#include "shell/reader_config_app.h"
#include "shell/wait_cursor.h"
#include "ui_view_iso_commands.h"

namespace {

constexpr std::string_view kSectionName = "ISOCommands";

// The block number and the CID are not listed, so they are not kept in the settings.
constexpr std::array<settings::SectionEntry, 1> kSection = {{
    settings::kEmptyLine,
}};

constexpr const char* kTransferData = "transfer data";

// The buttons that send a named command with fixed data (hexadecimal text,
// sent as bytes in the binary protocol).
struct FixedCommand {
  // Object name in the form, looked up with findChild. A name the form lacks yields a null
  // pointer, so a renamed button must be renamed here too.
  const char* button;
  const char* command;
  const char* data;
};
constexpr FixedCommand kFixedCommands[] = {
    {"reqA", "ISO ReqA", ""},   {"wakeUpA", "ISO WUpA", ""}, {"haltA", "ISO HltA", ""},
    {"rats", "ISO RATS", "00"}, {"pps", "ISO PPS", "0000"},  {"reqB", "ISO ReqB", ""},
    {"wakeUpB", "ISO WUpB", ""},
};

struct BlockButton {
  const char* button;
  cards::IsoBlock block;
};
constexpr BlockButton kBlockButtons[] = {
    {"rAck", cards::IsoBlock::kReceiveReady},
    {"rNack", cards::IsoBlock::kReceiveNotReady},
    {"sDeselect", cards::IsoBlock::kDeselect},
    {"sWtx", cards::IsoBlock::kWaitingTime},
};

// A button is enabled when the open reader reports this command; the block
// buttons go with the reader's type B support.
struct CommandButton {
  const char* command;
  const char* button;
};
// UpdateControls and DisableButtons both walk this table, so a new button needs a row to follow
// the connection. With a reader that reports "ISO ReqA" but not "use iso14443b", reqA is enabled
// and the four block buttons are not.
constexpr CommandButton kCommandButtons[] = {
    {"use iso14443b", "rAck"},   {"use iso14443b", "rNack"}, {"use iso14443b", "sDeselect"},
    {"use iso14443b", "sWtx"},   {"use iso15693", "inventory"}, {"ISO ReqA", "reqA"},
    {"ISO ReqB", "reqB"},        {"ISO WUpA", "wakeUpA"},    {"ISO WUpB", "wakeUpB"},
    {"ISO HltA", "haltA"},       {"ISO RATS", "rats"},       {"ISO PPS", "pps"},
};

constexpr int kCidFieldWidth = 2;

const ConnectionState& Connection() { return CReaderConfigApp::Instance().Connection().State(); }

}  // namespace

CViewIsoCommands::CViewIsoCommands(QWidget* parent)
    : CViewBase(pages::kIsoCommands, true, parent), m_ui(std::make_unique<Ui::CViewIsoCommands>()) {
  m_ui->setupUi(this);
  // An empty CID stays empty and reaches BlockFrameData as an empty text.
  WhenFocusLeaves(m_ui->cid, [this] { PadFieldUnlessEmpty(*m_ui->cid, kCidFieldWidth); });
  ConnectButtons();
}

CViewIsoCommands::~CViewIsoCommands() = default;

void CViewIsoCommands::ConnectButtons() {
  for (const FixedCommand& entry : kFixedCommands) {
    // The handler copies the entry because the loop's reference is gone when the button is
    // clicked. The copied pointers refer to string literals, which last as long as the program.
    connect(findChild<QPushButton*>(QLatin1String(entry.button)), &QPushButton::clicked, this,
            [this, entry] { Send(entry.command, EncodeField(entry.data, Binary())); });
  }
  connect(m_ui->inventory, &QPushButton::clicked, this,
          [this] { Send(kTransferData, cards::InventoryFrameData(Binary())); });
  for (const BlockButton& entry : kBlockButtons) {
    connect(findChild<QPushButton*>(QLatin1String(entry.button)), &QPushButton::clicked, this,
            [this, entry] { SendBlock(entry.block); });
  }
}

void CViewIsoCommands::DisableButtons() {
  for (const CommandButton& entry : kCommandButtons) {
    findChild<QWidget*>(QLatin1String(entry.button))->setEnabled(false);
  }
}

void CViewIsoCommands::UpdateControls() {
  const ConnectionState& state = Connection();
  if (!state.SerialReaderOpen()) {
    DisableButtons();
    SetHasSettingsToApply(false);
    return;
  }
  // This loop only enables. A button whose command is not reported keeps its state, so the
  // disabling rests on DisableButtons while no reader is open.
  for (const CommandButton& entry : kCommandButtons) {
    if (ReaderSupportsCommand(state.reader, entry.command)) {
      findChild<QWidget*>(QLatin1String(entry.button))->setEnabled(true);
    }
  }
}

void CViewIsoCommands::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewIsoCommands::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

bool CViewIsoCommands::Binary() const { return !Connection().asciiProtocol; }

void CViewIsoCommands::SendBlock(cards::IsoBlock block) const {
  Send(kTransferData,
       cards::BlockFrameData(block, m_ui->blockNumber->isChecked(), Latin1(m_ui->cid->text()), Binary()));
}

void CViewIsoCommands::Send(const char* command, const std::string& data) const {
  const WaitCursor wait;
  // The length is passed explicitly because binary data may contain zero bytes: the "0000" of pps
  // becomes two zero bytes, which would look like an empty string if measured by its terminator.
  ReaderSendCommand(Connection().reader, command, data.c_str(), static_cast<int32_t>(data.size()));
}
