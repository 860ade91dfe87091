/*
 * Talks to a Jewel tag by sending each command byte as a frame of its own. GetUid makes the
 * request, sends the RID command and puts the answered UID into the field, from which SendCommand
 * takes it for the read and write commands. Both use SendLeadingBytes for everything but the last
 * byte, which starts the tag's answer: GetUid waits for that answer and decodes it, whereas
 * SendCommand sends the byte and leaves the answer to the terminal.
 */
#include "pages/page_controls.h"
#include "pages/view_jewel_tag.h"

#include <QLineEdit>
#include <algorithm>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/cards/card_bytes.h"
#include "core/cards/jewel_tag.h"
#include "core/hex/hex_convert.h"
#include "core/register/register_catalogue.h"
#include "pages/page_exchange.h"
#include "shell/reader_config_app.h"
#include "settings/page_section.h"
#include "ui_view_jewel_tag.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "JewelTag";

// The middle string is the entry's name in the settings and the last one the control's name in the
// form; they can differ, as "Add" and "address" do.
constexpr std::array<settings::SectionEntry, 4> kSection = {{
    {EntryKind::Text, "UID", "uid"},
    {EntryKind::Text, "Add", "address"},
    {EntryKind::Text, "Data", "data"},
    settings::kEmptyLine,
}};

namespace jewel = cards::jewel;

const char* const kTransferData = "transfer data";

// The mask keeps the low eight bits, so "108" gives 0x08.
uint8_t ByteOf(const QLineEdit& field) { return static_cast<uint8_t>(HexToNumber(Latin1(field.text())) & 0xFF); }

// The UID field's first eight characters as four bytes.
jewel::Uid UidOf(const QLineEdit& field) {
  const std::string bytes = HexPairsToBytes(Latin1(field.text()).substr(0, 2 * jewel::Uid{}.size()));
  // Starts as zeros, and only the bytes present are copied: "A1B2" gives A1 B2 00 00 and an empty
  // field gives four zero bytes.
  jewel::Uid uid{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), uid.size()), uid.begin());
  return uid;
}

PageReply SendByte(const PageExchange& exchange, jewel::FramePosition position, uint8_t byte) {
  // The frame depends on the byte's place in the command as well as on its value, so callers must
  // pass the true position.
  const jewel::Frame frame = jewel::FrameOf(position, byte);
  return exchange.Execute(kTransferData, cards::WireData(frame, exchange.Ascii()));
}

// Sends every byte but the last, each waited for; false at the first
// frame the reader refuses.
bool SendLeadingBytes(const PageExchange& exchange, const jewel::Command& command) {
  // Written as index + 1 < size because size - 1 would wrap round for an empty command. A command
  // of 9 bytes sends indexes 0 to 7 here and leaves index 8 to the caller.
  for (size_t index = 0; index + 1 < command.size(); ++index) {
    const PageReply reply = SendByte(exchange, jewel::PositionOf(index, command.size()), command[index]);
    if (!jewel::FrameAccepted(reply.bytes, reply.ascii)) return false;
  }
  return true;
}

}  // namespace

CViewJewelTag::CViewJewelTag(QWidget* parent)
    : CViewBase(pages::kJewel, false, parent), m_ui(std::make_unique<Ui::CViewJewelTag>()) {
  m_ui->setupUi(this);
  ConnectButtons();
  SetDefaults();
}

CViewJewelTag::~CViewJewelTag() = default;

void CViewJewelTag::SetDefaults() {
  m_ui->uid->clear();
  m_ui->address->setText(QStringLiteral("08"));
  m_ui->data->clear();
}

void CViewJewelTag::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewJewelTag::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

void CViewJewelTag::ConnectButtons() {
  connect(m_ui->getUid, &QAbstractButton::clicked, this, &CViewJewelTag::GetUid);
  // READ and READ ALL carry no user data, so they pass 0x00 for the data byte BuildCommand
  // expects. The write handlers read the data field when clicked.
  connect(m_ui->read, &QAbstractButton::clicked, this,
          [this] { SendCommand(jewel::kRead, 0x00, "Error with Read command!"); });
  connect(m_ui->readAll, &QAbstractButton::clicked, this,
          [this] { SendCommand(jewel::kReadAll, 0x00, "Error with Read All command!"); });
  connect(m_ui->writeErase, &QAbstractButton::clicked, this,
          [this] { SendCommand(jewel::kWriteErase, ByteOf(*m_ui->data), "Error with Write-E command!"); });
  connect(m_ui->writeNoErase, &QAbstractButton::clicked, this,
          [this] { SendCommand(jewel::kWriteNoErase, ByteOf(*m_ui->data), "Error with Write-NE command!"); });
}

void CViewJewelTag::UpdateControls() {
  const ConnectionState& state = CReaderConfigApp::Instance().Connection().State();
  // The order matters: the family index is checked against its range before Capabilities receives
  // it.
  const bool usable = state.SerialReaderOpen() && state.familyIndex >= 0 &&
                      state.familyIndex < catalogue::kFamilyCount &&
                      (catalogue::Capabilities(state.familyIndex) & catalogue::kCapJewel) != 0;
  if (!usable) SetHasSettingsToApply(false);
}

void CViewJewelTag::GetUid() {
  const PageExchange exchange;
  const PageReply request = exchange.Execute("ISO ReqA", {});
  // The tag must answer the request before RID is tried; without an answer no RID byte is sent.
  if (!jewel::RequestAnswered(request.bytes, request.ascii)) {
    exchange.Print("Error with Request A command! Ensure ISO14443A tag is used and antenna field is reseted!",
                   kColourError);
    return;
  }
  const jewel::Command rid = jewel::RidCommand();
  if (!SendLeadingBytes(exchange, rid)) {
    exchange.Print("Error with RID command!", kColourError);
    return;
  }
  // Uses Execute, not Send, because the reply to this last byte holds the UID.
  const PageReply answer = SendByte(exchange, jewel::FramePosition::kLast, rid.back());
  const auto bytes = cards::ReplyBytes(answer.bytes, answer.ascii);
  // An undecodable reply and an answer without a valid UID both end as nullopt, so one message
  // covers both.
  const auto uid = bytes ? jewel::UidFromRidAnswer(*bytes) : std::nullopt;
  if (!uid) {
    exchange.Print("Error with RID command!", kColourError);
    return;
  }
  // From here on the field is the source of the UID for the other commands; text typed by hand is
  // used in the same way.
  m_ui->uid->setText(QString::fromStdString(cards::HexText(*uid)));
}

void CViewJewelTag::SendCommand(uint8_t code, uint8_t data, const char* failure) {
  // READ ALL ignores the address field and sends 0x00 in its place.
  const uint8_t address = code == jewel::kReadAll ? 0x00 : ByteOf(*m_ui->address);
  const jewel::Command command = jewel::BuildCommand(code, address, data, UidOf(*m_ui->uid));
  const PageExchange exchange;
  // A refused frame ends the command part way: the remaining bytes are not sent.
  if (!SendLeadingBytes(exchange, command)) {
    exchange.Print(failure, kColourError);
    return;
  }
  const jewel::Frame last = jewel::FrameOf(jewel::FramePosition::kLast, command.back());
  exchange.Send(kTransferData, cards::WireData(last, exchange.Ascii()));
}
