// A serial transport for unit tests: bytes "on the line" are queued by the
// test or by a responder that reacts to what the host writes. Reads never
// wait: a time-out passes at once when nothing is queued.
#pragma once

#include "readerlib/internal/serial_transport.h"

#include <climits>
#include <deque>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

class ScriptedTransport final : public readerlib::SerialTransport {
 public:
  using Responder = std::function<void(std::span<const uint8_t> written, ScriptedTransport& line)>;

  bool Open(const std::string& devicePath, int32_t baudRate) override;
  bool IsOpen() const override { return open_; }
  int Close() override;
  bool SetBaudRate(int32_t baudRate) override;
  int Write(const uint8_t* bytes, int count) override;
  int Read(uint8_t* buffer, int maxCount, const readerlib::ReadTimeouts& timeouts) override;
  void Purge() override { incoming.clear(); }
  int LastError() const override { return lastError; }

  void Queue(std::span<const uint8_t> bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
  void Queue(std::string_view text) { incoming.insert(incoming.end(), text.begin(), text.end()); }

  std::deque<uint8_t> incoming;
  std::vector<std::vector<uint8_t>> writes;  // every Write, in order
  std::vector<readerlib::ReadTimeouts> readTimeouts;  // the time-outs of every Read
  std::vector<int32_t> rates;                 // every rate applied
  std::vector<int32_t> refusedRates;
  Responder responder;
  int readChunkLimit = INT_MAX;  // at most this many bytes per Read
  std::vector<uint8_t> endlessStream;  // refills the line whenever it runs dry
  int openError = 0;
  int lastError = 0;
  std::string openedPath;

 private:
  bool open_ = false;
};
