/*
 * Starts, stops and reads out a logging card by sending command frames through the reader's
 * "transfer data" command. Each public operation first checks the handles, then holds an
 * ExchangeMode while its frames go out. Frames and replies are converted in Transfer to suit the
 * channel's current protocol. The settings members feed StartLogging and are overwritten by a
 * successful Retrieve.
 */
#include "core/cards/ksw_logger_model.h"

#include <readerlib/reader.h>

#include <array>
#include <cstdlib>

#include "core/cards/card_bytes.h"

namespace {

using namespace cards::ksw;

// Exchange mode for the lifetime of a sequence; the receive mode found is
// set again at its end.
class ExchangeMode {
 public:
  explicit ExchangeMode(CCommClass* channel) : m_channel(channel), m_previous(ReaderGetReceiveMode(channel)) {
    if (m_previous != kReceiveExchange) ReaderSetReceiveMode(channel, kReceiveExchange);
  }
  // Runs on every return path, so an operation that gives up halfway still puts the former receive
  // mode back.
  ~ExchangeMode() { ReaderSetReceiveMode(m_channel, m_previous); }
  ExchangeMode(const ExchangeMode&) = delete;
  ExchangeMode& operator=(const ExchangeMode&) = delete;

 private:
  CCommClass* m_channel;
  uint8_t m_previous;
};

}  // namespace

void KswLogger::SetHandles(CCommClass* channel, CReaderClass* reader) {
  m_channel = channel;
  m_reader = reader;
}

void KswLogger::SetPeriod(int32_t ticks) { m_period = static_cast<uint32_t>(std::abs(ticks)); }

bool KswLogger::Ascii() const { return ReaderGetProtocol(m_channel) == kProtocolAscii; }

bool KswLogger::SelectCard() const {
  if (!HasHandles()) return false;
  const ExchangeMode mode(m_channel);
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  ReaderExecute(m_reader, "select", "", 0, reply.data(), &length);
  // Success here is judged on the raw reply: an empty one or one starting with 'N' means no card
  // was selected.
  return length > 0 && reply[0] != 'N';
}

// Expects the caller to have checked the handles and set the exchange mode. A reply that fills the
// whole buffer is rejected along with an empty one.
std::optional<Bytes> KswLogger::Transfer(const Bytes& frame) const {
  const std::string data = cards::WireData(frame, Ascii());
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  ReaderExecute(m_reader, "transfer data", data.data(), static_cast<int32_t>(data.size()), reply.data(), &length);
  if (length <= 0 || length >= kReaderReplySize) return std::nullopt;
  return cards::ReplyBytes(std::span<const uint8_t>(reply.data(), static_cast<size_t>(length)), Ascii());
}

bool KswLogger::TransferAccepted(const Bytes& frame) const {
  const auto reply = Transfer(frame);
  return reply && Accepted(*reply);
}

std::optional<Calibration> KswLogger::ReadCalibration() const {
  const auto replyA = Transfer(CalibrationAFrame());
  const auto wordA = replyA ? WordOfReply(*replyA) : std::nullopt;
  if (!wordA) return std::nullopt;
  const auto replyB = Transfer(CalibrationBFrame());
  const auto wordB = replyB ? WordOfReply(*replyB) : std::nullopt;
  if (!wordB) return std::nullopt;
  return DecodeCalibration(*wordA, *wordB);
}

// The order matters: the temperature limits can only be turned into raw values once the
// calibration has been read from the card. The first frame that is not accepted ends the sequence,
// and later ones are not sent.
bool KswLogger::StartLogging(std::time_t now) const {
  if (!HasHandles()) return false;
  const ExchangeMode mode(m_channel);
  if (!TransferAccepted(InitialiseFrame())) return false;
  const auto calibration = ReadCalibration();
  if (!calibration) return false;
  const uint32_t limits =
      LimitsWord(m_mode, CelsiusToRaw(*calibration, m_upperLimit), CelsiusToRaw(*calibration, m_lowerLimit));
  return TransferAccepted(LimitsFrame(limits)) && TransferAccepted(TimerFrame(TimerWord(m_standby, m_period))) &&
         TransferAccepted(StartTimeFrame(static_cast<uint32_t>(now)));
}

bool KswLogger::StopLogging() const {
  if (!HasHandles()) return false;
  const ExchangeMode mode(m_channel);
  return TransferAccepted(StopFrame());
}

// The settings members change only after the whole log was read, so a failed read keeps the
// earlier ones.
std::optional<Log> KswLogger::Retrieve() {
  if (!HasHandles()) return std::nullopt;
  const ExchangeMode mode(m_channel);
  const auto configuration = Transfer(ConfigurationFrame());
  if (!configuration) return std::nullopt;
  auto log = ReadLog(*configuration, [this](uint8_t block) -> std::optional<uint32_t> {
    const auto reply = Transfer(ReadBlockFrame(block));
    return reply ? WordOfReply(*reply) : std::nullopt;
  });
  if (!log) return std::nullopt;
  m_mode = log->mode;
  m_period = log->period;
  m_standby = log->standby;
  m_lowerLimit = log->lowerLimit;
  m_upperLimit = log->upperLimit;
  return log;
}

KswLogger& TheKswLogger() {
  static KswLogger logger;
  return logger;
}
