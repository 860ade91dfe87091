// A responder for ScriptedTransport that plays a reader: it answers each
// command (ASCII text, or the payload of a binary frame) from a table.
#pragma once

#include "readerlib/binary_frame.h"
#include "support/scripted_transport.h"

#include <map>
#include <string>
#include <vector>

class ScriptedReader {
 public:
  // ASCII: reply text without CR LF. Binary: reply payload bytes as a string.
  std::map<std::string, std::string> replies;
  std::vector<std::string> commands;  // every command received, in order

  ScriptedTransport::Responder AsciiResponder() {
    return [this](std::span<const uint8_t> written, ScriptedTransport& line) {
      const std::string command(written.begin(), written.end());
      commands.push_back(command);
      if (auto it = replies.find(command); it != replies.end()) line.Queue(it->second + "\r\n");
    };
  }

  ScriptedTransport::Responder BinaryResponder() {
    return [this](std::span<const uint8_t> written, ScriptedTransport& line) {
      if (written.size() < 6) return;
      const std::string command(written.begin() + 3, written.end() - 2);
      commands.push_back(command);
      if (auto it = replies.find(command); it != replies.end()) {
        const std::vector<uint8_t> payload(it->second.begin(), it->second.end());
        line.Queue(EncodeBinaryFrame(0x00, payload));
      }
    };
  }
};
