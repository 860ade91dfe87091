// The state of the DESFire and SAM command engine. It is library-wide and
// lives for the whole run: one reader at a time is the supported use, and
// the state survives closing a reader. Values that belong to a SAM logical
// channel are kept once per channel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace readerlib {

inline constexpr int kSamLogicalChannels = 4;
inline constexpr uint8_t kInitialSpeedByte = 0x86;
inline constexpr size_t kSessionKeySize = 16;

using SessionKey = std::array<uint8_t, kSessionKeySize>;

enum class SamMode : uint8_t {
  kOff = 0,
  kFullCrypto = 1,  // the SAM does all cryptography of DESFire commands
  kKeyStore = 2,    // the SAM only authenticates; the engine enciphers with the dumped session key
  kUnused = 3,      // the SAM is on but DESFire commands do not use it
};

// File number, communication setting and access rights (A1 A2 as entered)
// that the file commands use.
struct FileSettings {
  uint8_t fileNumber = 0;
  uint8_t comSet = 0;
  uint8_t access1 = 0xEE;
  uint8_t access2 = 0xEE;
};

// A successful authentication: to the card (session key for the card's
// protected data) or of the engine to the SAM (host session key).
struct Session {
  bool authenticated = false;
  bool singleDes = false;  // the authentication key had two equal halves
  SessionKey key{};
  uint8_t keyNumber = 0;  // the key the session was opened with
};

struct SamChannelState {
  SamMode samMode = SamMode::kOff;
  uint8_t blockToggle = 0x00;  // send-sequence bit of the next T=1 I-block: 00h or 40h
  FileSettings file;
  Session card;
  Session host;
};

struct DesfireEngineState {
  uint8_t blockNumber = 0;         // ISO 14443-4 block number of the next card frame
  uint8_t logicalChannel = 0;      // SAM logical channel in use, 0-3
  uint8_t transmissionFactor = 0;  // 0 = default speed, else the speed byte for the SAM
  uint8_t speedByte = kInitialSpeedByte;
  std::array<SamChannelState, kSamLogicalChannels> channels{};

  SamChannelState& Current() { return channels[logicalChannel]; }
};

// The one engine state of the library.
DesfireEngineState& EngineState();

}  // namespace readerlib
