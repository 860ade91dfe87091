/*
 * Brackets a page's commands between stopping and restarting the terminal's polling. Execute and
 * ReadResponse each let the library fill a local buffer and turn it into a PageReply that owns its
 * bytes, while Send returns nothing.
 */
#include "pages/page_exchange.h"

#include <readerlib/reader.h>

#include <algorithm>
#include <array>

#include "connection/connection_manager.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "terminal/dialog_terminal.h"

namespace {

CReaderConfigApp& App() { return CReaderConfigApp::Instance(); }

}  // namespace

PageExchange::PageExchange() : m_terminal(App().MainView()->Terminal()) {
  m_terminal.TerminalStopPolling();
  App().Connection().SetReceiveMode(kReceiveExchange);
}

// Undoes the constructor in reverse order: polling resumes only after the receive mode is back to
// background.
PageExchange::~PageExchange() {
  App().Connection().SetReceiveMode(kReceiveBackground);
  m_terminal.TerminalStartPolling();
}

PageReply PageExchange::ReplyOf(const std::array<uint8_t, kReaderReplySize>& buffer, int32_t length) const {
  // A negative length gives an empty reply, and a length of kReaderReplySize or more is cut to
  // kReaderReplySize - 1 bytes.
  const auto end = buffer.begin() + std::clamp<int32_t>(length, 0, kReaderReplySize - 1);
  return {std::vector<uint8_t>(buffer.begin(), end), Ascii()};
}

const ConnectionState& PageExchange::State() const { return App().Connection().State(); }

bool PageExchange::Ascii() const { return State().asciiProtocol; }

PageReply PageExchange::Execute(const char* command, const std::string& data) const {
  std::array<uint8_t, kReaderReplySize> buffer{};
  // Starts at 0, so a call that leaves it untouched yields an empty reply.
  int32_t length = 0;
  ReaderExecute(State().reader, command, data.c_str(), static_cast<int32_t>(data.size()), buffer.data(), &length);
  return ReplyOf(buffer, length);
}

PageReply PageExchange::ReadResponse() const {
  std::array<uint8_t, kReaderReplySize> buffer{};
  int32_t length = 0;
  ReaderReadResponse(State().reader, buffer.data(), &length);
  return ReplyOf(buffer, length);
}

void PageExchange::Send(const char* command, const std::string& data) const {
  ReaderSendCommand(State().reader, command, data.c_str(), static_cast<int32_t>(data.size()));
}

void PageExchange::Print(const std::string& text, uint8_t colour) const { m_terminal.TerminalPrint(text.c_str(), colour); }

void PageExchange::PrintReply(const PageReply& reply, uint8_t colour) const {
  m_terminal.TerminalPrintReply(reply.bytes.data(), reply.Length(), colour);
}
