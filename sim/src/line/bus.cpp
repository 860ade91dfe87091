/*
 * Hands the host's bytes to the readers set to its rate, all with the same line position, and lets
 * the first claim on a command key answer unless every reader is to.
 */
#include "line/bus.h"

#include "line/line_output.h"

namespace sim {

SimulatedReader* Bus::ReaderAtStation(uint8_t station) const {
  for (const auto& reader : readers_) {
    if (reader->Settings().station == station) return reader.get();
  }
  return nullptr;
}

void Bus::Hear(std::span<const uint8_t> bytes, int hostBaudRate) {
  const uint64_t first = heard_;
  // Bytes that no reader hears count too, so positions keep advancing.
  heard_ += bytes.size();
  for (const auto& reader : readers_) {
    if (reader->Settings().baudRate == hostBaudRate) reader->Hear(bytes, first);
  }
}

void Bus::Transmit(std::vector<uint8_t> bytes, int baudRate) { output_.Transmit(std::move(bytes), baudRate); }

bool Bus::ClaimAnswer(uint64_t commandKey, bool everyReaderAnswers) {
  if (everyReaderAnswers) return true;
  if (!claimed_.insert(commandKey).second) return false;
  // The set is ordered, so the smallest key is forgotten first.
  if (claimed_.size() > kRememberedClaims) claimed_.erase(claimed_.begin());
  return true;
}

}  // namespace sim
