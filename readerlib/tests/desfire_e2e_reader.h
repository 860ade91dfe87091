// An opened reader for the DESFire engine's end-to-end tests, with the
// engine's counted buffers in the reader's protocol.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "desfire/engine_state.h"
#include "desfire_test_bytes.h"
#include "readerlib/reader.h"
#include "sim_process.h"

inline const readerlib::ByteString kZeroKey(16, 0x00);
inline const readerlib::ByteString kTripleKey = Hex("00112233445566778899AABBCCDDEEFF");
inline const readerlib::ByteString kDesKey = Hex("0123456789ABCDEF 0123456789ABCDEF");

// An opened reader and the engine's counted buffers in its protocol.
class DesfireReader {
 public:
  // The engine starts as at program start: its state outlives readers.
  DesfireReader(const simtest::SimProcess& sim, uint8_t protocol) : protocol_(protocol) {
    readerlib::EngineState() = readerlib::DesfireEngineState{};
    const ReaderPortSettings settings{9600, protocol};
    channel_ = ReaderOpenPort(sim.port().c_str(), 0, &settings);
    reader_ = ReaderIdentify(channel_, kBroadcastStation, 0);
    ReaderResync(reader_);
    Run(47, {});
  }
  ~DesfireReader() {
    ReaderRelease(reader_);
    ReaderClosePort(channel_);
  }
  DesfireReader(const DesfireReader&) = delete;
  DesfireReader& operator=(const DesfireReader&) = delete;

  // The output buffer as the caller finds it (ASCII text or counted bytes).
  readerlib::ByteString Run(uint8_t command, const readerlib::ByteString& input) {
    std::array<uint8_t, kReaderReplySize> buffer{};
    readerlib::WriteCounted(Ascii(), 0, input, buffer.data());
    return Output(ReaderDesfireCommand(reader_, command, buffer.data(), buffer.data()));
  }
  readerlib::ByteString Encoded(char marker, const readerlib::ByteString& bytes = {}) const {
    std::array<uint8_t, kReaderReplySize> buffer{};
    readerlib::WriteCounted(Ascii(), marker, bytes, buffer.data());
    return Output(buffer.data());
  }
  readerlib::ByteString Ok(const readerlib::ByteString& data = {}) const { return Encoded(0, Join({{0x00}, data})); }

  // Selects the application and authenticates with key 0.
  void Enter(const readerlib::ByteString& aid, const readerlib::ByteString& key = kZeroKey) {
    ASSERT_EQ(Run(9, aid), Ok());
    ASSERT_EQ(Run(1, Join({{0x00}, key})), Ok());
  }

  // A new application with two keys (all zero; key 0 changes every key),
  // selected and authenticated.
  void EnterNewApplication(const readerlib::ByteString& aid) {
    Enter(Hex("000000"));
    ASSERT_EQ(Run(6, Join({aid, Hex("0F 02")})), Ok());
    Enter(aid);
  }

  bool Ascii() const { return protocol_ == kProtocolAscii; }

  // A SAM command's output that ends with the status word 90 00.
  bool SamSucceeded(const readerlib::ByteString& output) const {
    const readerlib::ByteString success = Encoded(0, Hex("9000"));
    return output.size() >= success.size() && std::equal(success.begin(), success.end(), output.end() - success.size());
  }

 private:
  readerlib::ByteString Output(const uint8_t* buffer) const {
    if (Ascii()) return readerlib::ByteString(buffer, buffer + strlen(reinterpret_cast<const char*>(buffer)));
    return readerlib::ByteString(buffer + 1, buffer + 1 + buffer[0]);
  }

  uint8_t protocol_;
  CCommClass* channel_ = nullptr;
  CReaderClass* reader_ = nullptr;
};
