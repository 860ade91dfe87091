// Identification: the version request, the family by its reply, and the
// "pr" question that tells a Cardis 0.14 reader (which has no version
// answer) from a reader the control does not know.
#include <array>

#include "quillon/readerlayer/reader_layer.h"

namespace quillon {

namespace {

constexpr int32_t kVersionWaitMs = 100;
constexpr std::array<uint8_t, 1> kVersion{'v'};
constexpr std::array<uint8_t, 2> kPortRead{'p', 'r'};
constexpr std::array<uint8_t, 1> kReset{'x'};

// No reply and an empty reply both become an empty string, so callers cannot tell them apart.
std::string AsText(const std::optional<std::vector<uint8_t>>& reply) {
  return reply ? std::string(reply->begin(), reply->end()) : std::string();
}

// A firmware that ends its lines with LF CR leaves its answer among the
// gathered bytes, where the plain line receiver does not see it.
std::optional<std::vector<uint8_t>> CollectAnswer(CommChannel& channel, int32_t timeoutMs) {
  auto reply = channel.Receive(timeoutMs);
  if (!reply && channel.Ascii()) reply = channel.TakeLfCrReply();
  return reply;
}

// In ASCII the reply must be exactly "00" or "01". In binary the first byte decides, so a longer
// reply starting with 0x00 or 0x01 also counts.
bool AnswersPortState(CommChannel& channel, uint8_t station) {
  channel.SendFrame(station, kPortRead, {});
  const auto reply = CollectAnswer(channel, channel.replyTimeoutMs);
  if (!reply || reply->empty()) return false;
  if (!channel.Ascii()) return reply->front() == 0x00 || reply->front() == 0x01;
  const std::string text = AsText(reply);
  return text == "00" || text == "01";
}

}  // namespace

std::unique_ptr<ReaderModel> ReaderIdentify(CommChannel& channel, uint8_t station) {
  // In ASCII the request goes to 0xFF, the address open_port.cpp uses as broadcast. In binary it
  // goes to the given station.
  channel.SendFrame(channel.Ascii() ? 0xFF : station, kVersion, {});
  const std::string reply = AsText(CollectAnswer(channel, kVersionWaitMs));
  const FamilyProfile* family = FamilyForVersion(reply);
  std::string versionText = reply;
  if (family == nullptr) {
    // A missing version answer looks different per protocol: a leading "?" in ASCII, silence in
    // binary. Silence in ASCII does not qualify and ends in the unknown family without the "pr"
    // question.
    const bool noVersionAnswer = channel.Ascii() ? reply.starts_with("?") : reply.empty();
    if (noVersionAnswer && AnswersPortState(channel, station)) {
      family = &Cardis014Family();
      // A bare "?" or an empty reply says nothing about the version, so the fixed text replaces
      // it. A reply of two or more characters is kept.
      if (reply.size() < 2) versionText = kCardis014Version;
    } else {
      family = &UnknownFamily();
      versionText = "Unknown";
    }
  }
  auto model = std::make_unique<ReaderModel>(*family, channel, versionText, station);
  model->Initialise();
  // Initialise sets the station to 0 for a family without device id registers, and a register read
  // may also yield 0. Later commands need an address, so the caller's one is put back.
  if (model->station == 0) model->station = station;
  if (channel.Ascii()) {
    channel.SendFrame(station, kReset, {});
    // The reply is read and dropped so that it is not taken for the answer to the next command.
    channel.Receive();
  }
  return model;
}

// The data is passed on by length, so embedded zero bytes are kept. No reply gives an empty
// string.
std::string ReaderExecute(ReaderModel& reader, std::string_view command, std::string_view data) {
  reader.Send(command, {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  return AsText(reader.Receive());
}

std::string ReaderReadResponse(ReaderModel& reader) { return AsText(reader.Receive()); }

void ReaderResync(ReaderModel& reader) { reader.Channel().Resync(reader.Channel().replyTimeoutMs); }

void ReaderPurge(CommChannel& channel) { channel.Flush(channel.replyTimeoutMs); }

void ReaderReset(ReaderModel& reader) { reader.Send("reset", {}); }

ReaderCommSettings ReaderGetCommSettings(const ReaderModel& reader) {
  return {reader.Channel().baudRate, reader.Channel().protocol, reader.station};
}

// Moves the reader and the channel to new settings together. The registers are written first,
// while the channel still uses the old rate, protocol and station. Only then do the channel's
// fields change, and the port is closed and opened again with them.
void ReaderChangeCommSettings(ReaderModel& reader, ReaderCommSettings settings) {
  // Out-of-range values are replaced, not refused: a protocol above 1 becomes 0 (ASCII), an
  // unsupported rate becomes 9600.
  if (settings.protocol > 1) settings.protocol = 0;
  if (!IsSupportedRate(settings.baudRate)) settings.baudRate = 9600;
  CommChannel& channel = reader.Channel();
  channel.Resync(channel.replyTimeoutMs);
  reader.ApplyCommSettings(settings);
  channel.protocol = settings.protocol;
  channel.baudRate = settings.baudRate;
  reader.station = settings.station;
  channel.Close();
  channel.Open();
  channel.Receive();
  channel.Resync(channel.replyTimeoutMs);
  channel.statusByteFlag = false;
  if (settings.protocol == 1) {
    std::string wire = "read userport";
    std::vector<uint8_t> data;
    // A trial translation on copies shows whether the family has a wire command for this name. An
    // empty result ends the check with the status byte flag still off.
    reader.Translate(wire, data);
    if (wire.empty()) return;
    reader.Send("read userport", {});
    const auto reply = reader.Receive();
    // A reply of two bytes is taken as one byte of port state plus a status byte.
    // BinaryProbeAnswered in open_port.cpp uses the same size test.
    if (reply && reply->size() == 2) channel.statusByteFlag = true;
  }
}

}  // namespace quillon
