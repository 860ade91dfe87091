// Ownership of the reader library's two handles: the channel of one opened
// port and the reader model that talks through it. The model goes first,
// then the channel, whichever way the owner ends.
#pragma once

#include <utility>

#include <readerlib/reader.h>

namespace session {

class ReaderHandles {
 public:
  ReaderHandles() = default;
  ReaderHandles(CCommClass* channel, CReaderClass* reader) noexcept : channel_(channel), reader_(reader) {}
  ~ReaderHandles() { Release(); }

  ReaderHandles(ReaderHandles&& other) noexcept
      : channel_(std::exchange(other.channel_, nullptr)), reader_(std::exchange(other.reader_, nullptr)) {}
  ReaderHandles& operator=(ReaderHandles&& other) noexcept {
    if (this != &other) {
      Release();
      channel_ = std::exchange(other.channel_, nullptr);
      reader_ = std::exchange(other.reader_, nullptr);
    }
    return *this;
  }
  ReaderHandles(const ReaderHandles&) = delete;
  ReaderHandles& operator=(const ReaderHandles&) = delete;

  CCommClass* Channel() const { return channel_; }
  CReaderClass* Reader() const { return reader_; }
  explicit operator bool() const { return reader_ != nullptr; }

  // Releases the model, then closes the channel; both become empty.
  void Release() {
    ReaderRelease(std::exchange(reader_, nullptr));
    ReaderClosePort(std::exchange(channel_, nullptr));
  }

 private:
  CCommClass* channel_ = nullptr;
  CReaderClass* reader_ = nullptr;
};

}  // namespace session
