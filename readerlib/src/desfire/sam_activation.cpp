#include "desfire/sam_activation.h"

#include <algorithm>
#include <array>

#include "readerlib/internal/answer_to_reset.h"
#include "reader/reader_class.h"

namespace readerlib {

namespace {

constexpr uint8_t kHighestMode = 3;
constexpr uint8_t kPolyvantSpeed = 0x86;
constexpr uint8_t kOtherSpeed = 0x84;
constexpr char kPolyvantPrefix[] = "Polyvant 1";
constexpr size_t kShortestUsableAnswer = 5;
constexpr int kActivationAttempts = 2;
// The reader's one-letter answers when the SAM did not start.
constexpr std::array<char, 3> kNotStarted = {'C', 'F', 'N'};

// T=1 S-block asking for an information field size of FEh, and its answer.
constexpr uint8_t kIfsRequestPcb = 0xC1;
constexpr uint8_t kIfsResponsePcb = 0xE1;
constexpr uint8_t kIfsValue = 0xFE;
constexpr size_t kIfsResponseSize = 5;

// PPS request: PPSS, PPS0 (PPS1 follows, T=1), PPS1 = speed, PCK.
constexpr uint8_t kPpss = 0xFF;
constexpr uint8_t kPps0 = 0x11;

enum class Activation { kReady, kRetry };

Outcome SwitchOff(CommandContext& context) {
  const auto reply = context.sam.SendFrame(kSamOffHeader, {});
  context.Channel().samMode = SamMode::kOff;
  if (!reply) return Outcome::Marker(kMarkerNoReply);
  return Outcome::Reply({0x00});
}

uint8_t SpeedFor(const ReaderLink& link) {
  return link.Reader().versionText.starts_with(kPolyvantPrefix) ? kPolyvantSpeed : kOtherSpeed;
}

bool DidNotStart(const LinkReply& reply) {
  return std::any_of(kNotStarted.begin(), kNotStarted.end(), [&](char letter) { return reply.IsLetter(letter); });
}

// The PPS response must repeat the request.
Failure NegotiateSpeed(CommandContext& context, uint8_t speed) {
  const uint8_t request[] = {kPpss, kPps0, speed, static_cast<uint8_t>(kPpss ^ kPps0 ^ speed)};
  const auto reply = context.sam.SendFrame(kSamPpsHeader, request);
  if (!reply || !reply->bytes ||
      !std::equal(reply->bytes->begin(), reply->bytes->end(), std::begin(request), std::end(request))) {
    return Outcome::Marker(kMarkerSamFailed);
  }
  return std::nullopt;
}

// Resets the SAM and reads its answer to reset. A SAM that announces another
// mode, or answers too briefly, is switched off and reset once more; else
// the speed is negotiated unless it already fits.
Result<Activation> ResetSam(CommandContext& context, bool firstAttempt) {
  const auto reply = context.sam.SendFrame(kSamActivateHeader, {});
  if (!reply) return Outcome::Marker(kMarkerNoReply);
  if (DidNotStart(*reply)) return Outcome::Marker(kMarkerSamFailed);
  if (context.state.transmissionFactor != 0) context.state.speedByte = context.state.transmissionFactor;
  const uint8_t speed = context.state.speedByte;
  const ByteString answer = reply->bytes.value_or(ByteString{});
  const AnswerToReset atr = ParseAnswerToReset(answer);
  if (atr.SpecificT1At(speed)) return Activation::kReady;
  if (firstAttempt && (answer.size() < kShortestUsableAnswer || !atr.valid || atr.SpecificMode())) {
    // Whatever it answers, the next reset tells whether the SAM is there.
    context.sam.SendFrame(kSamOffHeader, {});
    return Activation::kRetry;
  }
  if (auto failure = NegotiateSpeed(context, speed)) return *failure;
  return Activation::kReady;
}

Failure SetInformationFieldSize(CommandContext& context) {
  const uint8_t information[] = {kIfsValue};
  const auto reply =
      context.sam.SendFrame(ExchangeHeader(context.state.speedByte), T1Block(kIfsRequestPcb, information));
  if (!reply) return Outcome::Marker(kMarkerNoReply);
  if (!reply->bytes || reply->bytes->size() != kIfsResponseSize) return Outcome::Marker(kMarkerInvalid);
  auto unwrapped = UnwrapT1Block(*reply->bytes);
  if (!unwrapped) return unwrapped.failure();
  if ((*reply->bytes)[1] != kIfsResponsePcb) return Outcome::Marker(kMarkerSamFailed);
  return std::nullopt;
}

// After the SAM's reset its T=1 send sequence starts again.
void RestartBlockSequence(DesfireEngineState& state) {
  for (SamChannelState& channel : state.channels) channel.blockToggle = 0x00;
}

Outcome Activate(CommandContext& context, SamMode mode) {
  context.Channel().samMode = SamMode::kOff;
  context.state.speedByte = SpeedFor(context.link);
  RestartBlockSequence(context.state);
  for (int attempt = 0; attempt < kActivationAttempts; ++attempt) {
    auto activation = ResetSam(context, attempt == 0);
    if (!activation) return activation.failure();
    if (*activation == Activation::kReady) break;
  }
  if (auto failure = SetInformationFieldSize(context)) return *failure;
  context.Channel().samMode = mode;
  return Outcome::Reply({static_cast<uint8_t>(mode)});
}

}  // namespace

// SAM mode (1 byte, 0-3).
Outcome RunSamActivation(CommandContext& context, const CommandEntry&, std::span<const uint8_t> input) {
  if (input[0] > kHighestMode) return Outcome::Marker(kMarkerInvalid);
  if (input[0] == 0) return SwitchOff(context);
  return Activate(context, static_cast<SamMode>(input[0]));
}

}  // namespace readerlib
