// One synchronous action of a card page: while it lives the terminal's
// poll is stopped and the channel is in exchange mode, so that the poll
// cannot take the replies the page waits for; afterwards background mode
// and the poll come back. It shows the wait cursor and carries the
// page's messages to the terminal.
#pragma once

#include <readerlib/reader.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/wait_cursor.h"

class CDialogTerminal;
struct ConnectionState;

// A reply as the reader library delivers it: text in the ASCII protocol,
// data bytes in the binary protocol.
struct PageReply {
  std::vector<uint8_t> bytes;
  bool ascii = true;
  int Length() const { return static_cast<int>(bytes.size()); }
  bool Empty() const { return bytes.empty(); }
};

// Terminal colours of the page messages.
inline constexpr uint8_t kColourReply = 0;
inline constexpr uint8_t kColourSuccess = 2;
inline constexpr uint8_t kColourError = 3;

class PageExchange {
 public:
  PageExchange();
  ~PageExchange();
  PageExchange(const PageExchange&) = delete;
  PageExchange& operator=(const PageExchange&) = delete;

  bool Ascii() const;
  // Sends a command and waits for its reply.
  PageReply Execute(const char* command, const std::string& data) const;
  // Waits once more for a reply to the last command.
  PageReply ReadResponse() const;
  // Sends a command without waiting; the poll shows its reply afterwards.
  void Send(const char* command, const std::string& data) const;
  void Print(const std::string& text, uint8_t colour) const;
  void PrintReply(const PageReply& reply, uint8_t colour) const;

 private:
  const ConnectionState& State() const;
  PageReply ReplyOf(const std::array<uint8_t, kReaderReplySize>& buffer, int32_t length) const;

  WaitCursor m_wait;
  CDialogTerminal& m_terminal;
};
