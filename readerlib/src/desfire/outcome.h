// What one DESFire or SAM command hands back to the caller: the reply bytes,
// or a one-character result marker, possibly followed by bytes ("D" with the
// card's reply, "S" with the SAM's status word).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace readerlib {

using ByteString = std::vector<uint8_t>;

inline constexpr char kMarkerInvalid = '?';      // wrong input, unassigned command number
inline constexpr char kMarkerNoReply = 'T';      // the reader did not answer
inline constexpr char kMarkerOutOfRange = 'R';   // a length out of range
inline constexpr char kMarkerCheckFailed = 'C';  // MAC, CRC or LRC of received data wrong
inline constexpr char kMarkerSamFailed = 'F';    // a SAM step failed, or a SAM reply is malformed
inline constexpr char kMarkerAuthFailed = 'X';   // random-number check of an authentication
inline constexpr char kMarkerNoSamMode = 'O';    // SAM form of a command without SAM mode 1 or 2
inline constexpr char kMarkerCardStatus = 'D';   // followed by a card reply with an error status
inline constexpr char kMarkerSamStatus = 'S';    // followed by a SAM status word other than 90 00

struct Outcome {
  char marker = 0;  // 0: no marker, the bytes are the reply
  ByteString bytes;

  static Outcome Reply(ByteString bytes) { return {0, std::move(bytes)}; }
  static Outcome Marker(char marker) { return {marker, {}}; }
  static Outcome Marked(char marker, ByteString bytes) { return {marker, std::move(bytes)}; }
};

// A step's value, or the outcome that ends the command early.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}              // NOLINT: implicit by design
  Result(Outcome failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const Outcome& failure() const { return failure_; }

 private:
  std::optional<T> value_;
  Outcome failure_;
};

// A step without a value: nothing on success, else the outcome that ends the command.
using Failure = std::optional<Outcome>;

}  // namespace readerlib
