// ReaderDesfireCommand: decodes the caller's input, checks it against the
// command table, runs the command with the channel's trace switched off and
// writes the reply or result marker.
#include "channel/comm_serial.h"
#include "desfire/command_table.h"
#include "desfire/counted_buffer.h"
#include "reader/reader_class.h"
#include "readerlib/reader.h"

namespace readerlib {
namespace {

// The engine's many frames would flood the trace; the caller sees the
// command's result instead.
class TraceSuspension {
 public:
  explicit TraceSuspension(CCommClass* channel) : channel_(channel), saved_(channel != nullptr && channel->TraceOn()) {
    if (channel_ != nullptr) channel_->SetTrace(false);
  }
  ~TraceSuspension() {
    if (channel_ != nullptr) channel_->SetTrace(saved_);
  }
  TraceSuspension(const TraceSuspension&) = delete;
  TraceSuspension& operator=(const TraceSuspension&) = delete;

 private:
  CCommClass* channel_;
  bool saved_;
};

bool HasSamForm(const CommandEntry& entry) { return entry.samInput.shortest != 0; }

Failure CheckLength(const InputLengths& lengths, size_t length) {
  if (lengths.Accepts(length)) return std::nullopt;
  if (length > lengths.longest && lengths.longerIsOutOfRange) return Outcome::Marker(kMarkerOutOfRange);
  return Outcome::Marker(kMarkerInvalid);
}

// Commands with a SAM form take it in SAM modes 1 and 2 and their own form
// otherwise; the SAM form in another mode gives "O".
Failure CheckInput(CommandContext& context, const CommandEntry& entry, size_t length) {
  if (!HasSamForm(entry)) return CheckLength(entry.input, length);
  const bool samForm = entry.samInput.Accepts(length);
  if (context.SamAuthenticates()) return samForm ? std::nullopt : Failure(Outcome::Marker(kMarkerInvalid));
  if (samForm) return Outcome::Marker(kMarkerNoSamMode);
  return CheckLength(entry.input, length);
}

Outcome Run(CReaderClass& reader, uint8_t number, const ByteString& input) {
  const CommandEntry* entry = FindCommand(number);
  if (entry == nullptr) return Outcome::Marker(kMarkerInvalid);
  CommandContext context(reader, EngineState());
  if (auto failure = CheckInput(context, *entry, input.size())) return *failure;
  return entry->handler(context, *entry, input);
}

}  // namespace
}  // namespace readerlib

using readerlib::kMarkerInvalid;
using readerlib::kMarkerOutOfRange;
using readerlib::Outcome;
using readerlib::ReadCounted;
using readerlib::Run;
using readerlib::TraceSuspension;
using readerlib::WriteCounted;

uint8_t* ReaderDesfireCommand(CReaderClass* reader, uint8_t command, const uint8_t* input, uint8_t* output) {
  if (output == nullptr) return output;
  if (reader == nullptr) {
    output[0] = 0;
    return output;
  }
  const bool ascii = reader->Ascii();
  // Input and output may be one buffer: the input is read completely first.
  const auto bytes = ReadCounted(ascii, input);
  const TraceSuspension trace(reader->channel);
  const Outcome outcome = bytes ? Run(*reader, command, *bytes) : Outcome::Marker(kMarkerInvalid);
  if (!WriteCounted(ascii, outcome.marker, outcome.bytes, output)) WriteCounted(ascii, kMarkerOutOfRange, {}, output);
  return output;
}
