/*
 * Gathers heard bytes in pending_ and cuts commands off its front. Feed() takes only those whose
 * end is certain and leaves the rest for more bytes, while FlushAtIdle() treats what is there as
 * final. pendingStart_ is the line position of the first pending byte and moves with each cut, so
 * a command's key is the position of its last byte.
 */
#include "reader/ascii_command_decoder.h"

#include "hex_text.h"
#include "reader/command_match.h"
#include "reader/op_grammar.h"

namespace sim {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

AsciiCommandDecoder::AsciiCommandDecoder(std::span<const WireCommand> commands) : commands_(commands) {}

std::vector<DecodedCommand> AsciiCommandDecoder::Feed(std::span<const uint8_t> bytes, uint64_t firstIndex) {
  if (discarding_) return {};
  if (pending_.empty()) pendingStart_ = firstIndex;
  pending_.append(bytes.begin(), bytes.end());
  return Parse(false);
}

std::vector<DecodedCommand> AsciiCommandDecoder::FlushAtIdle() {
  std::vector<DecodedCommand> commands = discarding_ ? std::vector<DecodedCommand>{} : Parse(true);
  pending_.clear();
  discarding_ = false;
  return commands;
}

std::vector<DecodedCommand> AsciiCommandDecoder::Parse(bool atIdle) {
  std::vector<DecodedCommand> decoded;
  while (!pending_.empty()) {
    if (IsLineEnd(pending_.front())) {
      pending_.erase(0, 1);
      ++pendingStart_;
      continue;
    }
    const CommandMatch match = MatchCommand(commands_, pending_);
    const bool mayStillGrow = match.couldGrow && !atIdle;
    if (!match.longest) {
      if (mayStillGrow) break;
      DecodedCommand unknown;
      unknown.raw = pending_;
      unknown.key = KeyOfPendingPosition(pending_.size() - 1);
      decoded.push_back(std::move(unknown));
      pending_.clear();
      discarding_ = !atIdle;
      break;
    }
    // Only the name is here and a longer one may still follow, so wait for more bytes or the idle
    // gap.
    if (mayStillGrow && pending_.size() == match.longest->text.size()) break;
    DataScan scan = ScanData(match.longest->text.size(), match.longest->op, atIdle);
    if (!scan.complete) break;
    DecodedCommand command;
    command.command = match.longest;
    command.data = std::move(scan.data);
    command.malformed = scan.malformed;
    // With pendingStart_ 100, a one-letter name and two digit pairs, scan.end is 5 and the key
    // 104; the next command starts at 105.
    command.key = KeyOfPendingPosition(scan.end - 1);
    CheckGrammar(command);
    decoded.push_back(std::move(command));
    pending_.erase(0, scan.end);
    pendingStart_ += scan.end;
  }
  return decoded;
}

// An incomplete scan keeps nothing: the next one starts again from the name's end. A negative
// maxData never equals the size and so sets no limit.
AsciiCommandDecoder::DataScan AsciiCommandDecoder::ScanData(size_t start, Op op, bool atIdle) const {
  const OpGrammar& grammar = GrammarOf(op);
  DataScan scan;
  size_t i = start;
  while (true) {
    if (static_cast<int>(scan.data.size()) == grammar.maxData) break;
    if (i >= pending_.size()) {
      if (!atIdle) return scan;
      break;
    }
    const char c = pending_[i];
    if (c == '\r' && grammar.endsWithCarriageReturn) {
      scan.data.push_back(kCarriageReturn);
      ++i;
      break;
    }
    if (HexDigitValue(c) < 0) break;
    // Half a pair: its second digit may still come, but at idle the lone digit makes the command
    // malformed.
    if (i + 1 >= pending_.size()) {
      if (!atIdle) return scan;
      scan.malformed = true;
      i = pending_.size();
      break;
    }
    const auto byte = ParseHexByte(std::string_view(pending_).substr(i, 2));
    if (!byte) {
      scan.malformed = true;
      // Both characters are consumed, so after "4G" parsing goes on behind the G.
      i += 2;
      break;
    }
    scan.data.push_back(*byte);
    i += 2;
  }
  scan.complete = true;
  scan.end = i;
  return scan;
}

}  // namespace sim
