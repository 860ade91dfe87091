// APDUs to the SAM: the class byte carries the logical channel, the APDU
// travels in a T=1 I-block whose send-sequence bit alternates per channel,
// and the SAM's block is checked and unwrapped to the APDU response.
#pragma once

#include <optional>
#include <span>

#include "desfire/engine_state.h"
#include "desfire/outcome.h"
#include "desfire/reader_link.h"
#include "desfire/sam_frame.h"

namespace readerlib {

inline constexpr uint16_t kSamSuccess = 0x9000;
inline constexpr uint16_t kSamMoreSteps = 0x90AF;  // first steps of the SAM authentications

struct Apdu {
  uint8_t ins = 0;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  ByteString data;  // sent with Lc when not empty
  bool le = false;  // Le 00 follows
};

struct SamResponse {
  ByteString data;
  uint16_t statusWord = 0;

  ByteString Whole() const;  // data followed by the status word
};

// The caller's output for a SAM response: the whole response when its
// status word is the expected one, else "S" followed by the status word.
Outcome SamOutcome(const SamResponse& response, uint16_t expected = kSamSuccess);

class SamLink {
 public:
  SamLink(ReaderLink& link, DesfireEngineState& state) : link_(link), state_(state) {}

  // "R" for an APDU too long for a SAM frame, "T" without reply, "F" for a
  // malformed block or a response without a status word, "C" for a wrong LRC.
  Result<SamResponse> Transmit(const Apdu& apdu);
  // As Transmit; a status word other than `expected` gives "S" with it.
  // The value is the response data without the status word.
  Result<ByteString> TransmitExpecting(const Apdu& apdu, uint16_t expected = kSamSuccess);
  // One frame of the SAM command as it is (activation and its steps).
  std::optional<LinkReply> SendFrame(const SamFrameHeader& header, std::span<const uint8_t> block);

 private:
  ReaderLink& link_;
  DesfireEngineState& state_;
};

}  // namespace readerlib
