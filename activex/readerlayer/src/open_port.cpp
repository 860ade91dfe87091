// Opening with detection and the station scan.
#include <algorithm>
#include <array>
#include <cctype>

#include "quillon/readerlayer/reader_layer.h"

namespace quillon {

namespace {

constexpr std::string_view kAliasPrefix = "com";
constexpr int32_t kAsciiProbeWaitMs = 100;
constexpr std::chrono::milliseconds kBinaryProbeExtension{140};
constexpr int32_t kCollectStepMs = 10;
constexpr uint8_t kBroadcast = 0xFF;
constexpr std::array<uint8_t, 1> kStationScan{'g'};
constexpr std::array<uint8_t, 2> kPortRead{'p', 'r'};

std::string Lowered(std::string_view name) {
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// A reply to "pr" that tells a reader is there: its port state 00 or 01, or
// an answer starting with "P" or "?". A firmware that ends its lines with
// LF CR leaves its answer among the gathered bytes.
bool AsciiProbeAnswered(CommChannel& channel) {
  channel.SendFrame(kBroadcast, kPortRead, {});
  auto reply = channel.Receive(kAsciiProbeWaitMs);
  if (!reply) reply = channel.TakeLfCrReply();
  if (!reply || reply->empty()) return false;
  const std::string_view text(reinterpret_cast<const char*>(reply->data()), reply->size());
  return text.starts_with("00") || text.starts_with("01") || text.front() == 'P' || text.front() == '?';
}

// Collects replies in short steps until `deadline`; the first one, if any.
// In the ASCII protocol a reply of a firmware that ends its lines with
// LF CR is taken from the gathered bytes.
std::optional<std::vector<uint8_t>> CollectUntil(CommChannel& channel, CommChannel::Clock::time_point deadline) {
  while (CommChannel::Clock::now() < deadline) {
    if (auto reply = channel.Receive(kCollectStepMs)) return reply;
    if (!channel.Ascii()) continue;
    if (auto reply = channel.TakeLfCrReply()) return reply;
  }
  return std::nullopt;
}

bool BinaryProbeAnswered(CommChannel& channel) {
  channel.protocol = 1;
  channel.statusByteFlag = false;
  channel.SendFrame(kBroadcast, kStationScan, {});
  auto reply = channel.Receive(StationScanTimeout(channel.baudRate));
  if (!reply) reply = CollectUntil(channel, CommChannel::Clock::now() + kBinaryProbeExtension);
  if (reply && reply->size() == 2) {
    channel.statusByteFlag = true;
    reply->erase(reply->begin());
  }
  return reply && !reply->empty() && reply->front() != 0x00;
}

}  // namespace

std::unique_ptr<CommChannel> ReaderOpenPort(std::string_view portName) {
  const std::string name = Lowered(portName);
  if (!name.starts_with(kAliasPrefix)) return nullptr;
  auto channel = std::make_unique<CommChannel>(name);
  for (const RateEntry& rate : kControlRates) {
    channel->protocol = 0;
    channel->statusByteFlag = false;
    channel->baudRate = rate.baudRate;
    if (!channel->Open()) return nullptr;
    channel->Receive();
    channel->Resync(channel->replyTimeoutMs);
    if (AsciiProbeAnswered(*channel)) return channel;
    if (BinaryProbeAnswered(*channel)) return channel;
    channel->Close();
  }
  return nullptr;
}

std::vector<uint8_t> ReaderScanStations(CommChannel& channel) {
  const auto deadline = CommChannel::Clock::now() + std::chrono::milliseconds(StationScanTimeout(channel.baudRate));
  channel.Flush(channel.replyTimeoutMs);
  channel.SendFrame(kBroadcast, kStationScan, {});
  std::vector<uint8_t> stations;
  while (auto reply = CollectUntil(channel, deadline)) {
    if (channel.Ascii()) {
      if (!reply->empty() && reply->front() == '?') return {1};
      if (reply->size() >= 2) return {HexPairToByte(*reply)};
      continue;
    }
    if (!reply->empty() && reply->front() != 0x00) stations.push_back(reply->front());
  }
  return stations;
}

}  // namespace quillon
