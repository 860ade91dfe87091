/*
 * Plays the serial line from memory: Write records the bytes and lets the responder queue an
 * answer, and Read hands out what is queued. The responder runs inside Write, so its answer is
 * ready before the host's next Read.
 */
#include "support/scripted_transport.h"

#include <algorithm>

using readerlib::ReadTimeouts;

bool ScriptedTransport::Open(const std::string& devicePath, int32_t baudRate) {
  if (openError != 0) {
    lastError = openError;
    return false;
  }
  openedPath = devicePath;
  rates.push_back(baudRate);
  open_ = true;
  return true;
}

int ScriptedTransport::Close() {
  open_ = false;
  return 0;
}

bool ScriptedTransport::SetBaudRate(int32_t baudRate) {
  if (std::find(refusedRates.begin(), refusedRates.end(), baudRate) != refusedRates.end()) return false;
  rates.push_back(baudRate);
  return true;
}

int ScriptedTransport::Write(const uint8_t* bytes, int count) {
  writes.emplace_back(bytes, bytes + count);
  if (responder) responder(writes.back(), *this);
  return count;
}

int ScriptedTransport::Read(uint8_t* buffer, int maxCount, const ReadTimeouts& timeouts) {
  readTimeouts.push_back(timeouts);
  // Refills only an empty line; with no endless stream set, nothing is added and Read returns 0,
  // as after a time-out.
  if (incoming.empty()) Queue(endlessStream);
  const int count = std::min({maxCount, readChunkLimit, static_cast<int>(incoming.size())});
  std::copy_n(incoming.begin(), count, buffer);
  incoming.erase(incoming.begin(), incoming.begin() + count);
  return count;
}
