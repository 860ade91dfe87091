// Unit-test bench for the DESFire and SAM engine: a Polyvant reader on a
// scripted line whose transparent frames ("t") go to a card function and
// whose SAM frames ("e") go to a SAM function, in either protocol.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "desfire/engine_state.h"
#include "desfire_test_bytes.h"
#include "families/reader_polyvant10.h"
#include "readerlib/binary_frame.h"
#include "readerlib/reader.h"
#include "support/channel_fixture.h"

inline constexpr uint8_t kAscii = 0;
inline constexpr uint8_t kBinary = 1;

// What a card or SAM function answers: bytes (sent as hexadecimal text in the
// ASCII protocol), or the reader's own one-letter answers sent as they are.
struct Answer {
  Answer(readerlib::ByteString bytes) : bytes(std::move(bytes)) {}  // NOLINT: implicit for brevity
  static Answer Letter(char letter) {
    Answer answer(readerlib::ByteString{static_cast<uint8_t>(letter)});
    answer.asText = true;
    return answer;
  }
  readerlib::ByteString bytes;
  bool asText = false;
};

using Peer = std::function<std::optional<Answer>(const readerlib::ByteString& data)>;

// A card frame answer: count, the PCB of the request, status, data.
inline readerlib::ByteString CardAnswer(const readerlib::ByteString& request, uint8_t status,
                                        const readerlib::ByteString& data = {}) {
  readerlib::ByteString answer{static_cast<uint8_t>(2 + data.size()), request.size() > 2 ? request[2] : uint8_t{0x02},
                               status};
  answer.insert(answer.end(), data.begin(), data.end());
  return answer;
}

class DesfireBench {
 public:
  explicit DesfireBench(uint8_t protocol, const char* version = "Polyvant 1.12")
      : fixture(protocol), reader(fixture.channel.get()), protocol_(protocol) {
    reader.versionText = version;
    readerlib::EngineState() = readerlib::DesfireEngineState{};
    fixture.line->responder = [this](std::span<const uint8_t> written, ScriptedTransport& line) {
      Respond(written, line);
    };
  }

  // The output buffer after the command, as the caller finds it: ASCII text,
  // or the counted bytes of the binary protocol.
  readerlib::ByteString Run(uint8_t command, const readerlib::ByteString& input) {
    std::array<uint8_t, kReaderReplySize> buffer{};
    readerlib::WriteCounted(protocol_ == kAscii, 0, input, buffer.data());
    return Output(ReaderDesfireCommand(&reader, command, buffer.data(), buffer.data()));
  }

  // ASCII only: the input as the caller typed it.
  readerlib::ByteString RunText(uint8_t command, const std::string& text) {
    std::array<uint8_t, kReaderReplySize> buffer{};
    std::copy(text.begin(), text.end(), buffer.begin());
    return Output(ReaderDesfireCommand(&reader, command, buffer.data(), buffer.data()));
  }

  // What the output buffer holds for a marker (0: none) and bytes.
  readerlib::ByteString Encoded(char marker, const readerlib::ByteString& bytes = {}) const {
    std::array<uint8_t, kReaderReplySize> buffer{};
    readerlib::WriteCounted(protocol_ == kAscii, marker, bytes, buffer.data());
    return Output(buffer.data());
  }
  readerlib::ByteString Marker(char marker) const { return Encoded(marker); }
  readerlib::ByteString Reply(const readerlib::ByteString& bytes) const { return Encoded(0, bytes); }

  size_t Traffic() const { return cardFrames.size() + samFrames.size(); }

  ChannelFixture fixture;
  readerlib::CReaderPolyvant10 reader;
  Peer card;
  Peer sam;
  std::vector<readerlib::ByteString> cardFrames;  // data of every "t" command
  std::vector<readerlib::ByteString> samFrames;   // data of every "e" command

 private:
  readerlib::ByteString Output(const uint8_t* buffer) const {
    if (protocol_ == kAscii) {
      return readerlib::ByteString(buffer, buffer + strlen(reinterpret_cast<const char*>(buffer)));
    }
    return readerlib::ByteString(buffer + 1, buffer + 1 + buffer[0]);
  }

  void Respond(std::span<const uint8_t> written, ScriptedTransport& line) {
    readerlib::ByteString payload = protocol_ == kAscii ? readerlib::ByteString(written.begin(), written.end())
                                                        : readerlib::ByteString(written.begin() + 3, written.end() - 2);
    const char command = static_cast<char>(payload[0]);
    readerlib::ByteString data(payload.begin() + 1, payload.end());
    if (protocol_ == kAscii) data = readerlib::DecodeHexText(data).value();
    (command == 't' ? cardFrames : samFrames).push_back(data);
    const Peer& peer = command == 't' ? card : sam;
    const auto answer = peer ? peer(data) : std::nullopt;
    if (!answer) return;
    if (protocol_ == kBinary) {
      line.Queue(EncodeBinaryFrame(0x00, answer->bytes));
    } else {
      line.Queue(answer->asText ? std::string(answer->bytes.begin(), answer->bytes.end()) : HexOf(answer->bytes));
      line.Queue(std::string_view("\r\n"));
    }
  }

  uint8_t protocol_;
};

// A DESFire card that knows the legacy authentication; other commands go to
// `commands` (command byte, parameters -> status and data). Its cryptograms
// are computed here with the DES service, independently of the engine.
class TinyCard {
 public:
  struct Reply {
    uint8_t status;
    readerlib::ByteString data;
  };
  using Command = std::function<Reply(const readerlib::ByteString& parameters)>;

  explicit TinyCard(readerlib::ByteString key) : key(std::move(key)) {}

  std::optional<Answer> operator()(const readerlib::ByteString& frame) {
    const uint8_t command = frame[3];
    const readerlib::ByteString parameters(frame.begin() + 4, frame.end());
    if (command == 0x0A) {
      challengePending_ = true;
      return CardAnswer(frame, 0xAF, EncryptEcb(key, rndB));
    }
    if (command == 0xAF && challengePending_) {
      challengePending_ = false;
      return FinishAuthentication(frame, parameters);
    }
    const auto handler = commands.find(command);
    if (handler == commands.end()) return CardAnswer(frame, 0x1C);
    const Reply reply = handler->second(parameters);
    return CardAnswer(frame, reply.status, reply.data);
  }

  readerlib::ByteString key;
  readerlib::ByteString rndB = Hex("1122334455667788");
  readerlib::ByteString sessionKey;  // 8 bytes after a DES authentication, 16 after triple DES
  readerlib::ByteString receivedRndA;
  bool answerWrongRndA = false;
  std::map<uint8_t, Command> commands;

 private:
  std::optional<Answer> FinishAuthentication(const readerlib::ByteString& frame,
                                             const readerlib::ByteString& parameters) {
    const readerlib::ByteString e1 = Slice(parameters, 0, 8);
    const readerlib::ByteString e2 = Slice(parameters, 8, 8);
    receivedRndA = EncryptEcb(key, e1);
    if (Xor(EncryptEcb(key, e2), e1) != RotatedLeft(rndB)) return CardAnswer(frame, 0xAE);
    const bool single = Slice(key, 0, 8) == Slice(key, 8, 8);
    sessionKey = Join({Slice(receivedRndA, 0, 4), Slice(rndB, 0, 4)});
    if (!single) sessionKey = Join({sessionKey, Slice(receivedRndA, 4, 4), Slice(rndB, 4, 4)});
    readerlib::ByteString rotatedA = RotatedLeft(receivedRndA);
    if (answerWrongRndA) rotatedA[0] ^= 0x01;
    return CardAnswer(frame, 0x00, EncryptEcb(key, rotatedA));
  }

  bool challengePending_ = false;
};

inline uint8_t XorOf(const readerlib::ByteString& bytes) {
  uint8_t lrc = 0;
  for (uint8_t byte : bytes) lrc ^= byte;
  return lrc;
}

// A T=1 block from the SAM: NAD 00h, PCB, LEN, information field, LRC.
inline readerlib::ByteString SamBlock(const readerlib::ByteString& information, uint8_t pcb = 0x00) {
  readerlib::ByteString block = Join({{0x00, pcb, static_cast<uint8_t>(information.size())}, information});
  block.push_back(XorOf(block));
  return block;
}

// A SAM behind the reader's SAM command: unwraps the APDU of each frame and
// answers by instruction from `instructions`.
class FakeSam {
 public:
  struct Response {
    readerlib::ByteString data;
    uint16_t statusWord = 0x9000;
  };
  using Instruction = std::function<Response(const readerlib::ByteString& apdu)>;

  std::optional<Answer> operator()(const readerlib::ByteString& frame) {
    frames.push_back(frame);
    const readerlib::ByteString block(frame.begin() + 4, frame.end());
    pcbs.push_back(block.at(1));
    apdus.emplace_back(block.begin() + 3, block.begin() + 3 + block.at(2));
    const auto instruction = instructions.find(apdus.back().at(1));
    const Response response =
        instruction != instructions.end() ? instruction->second(apdus.back()) : Response{{}, 0x6D00};
    return SamBlock(
        Join({response.data,
              {static_cast<uint8_t>(response.statusWord >> 8), static_cast<uint8_t>(response.statusWord & 0xFF)}}));
  }

  std::map<uint8_t, Instruction> instructions;
  std::vector<readerlib::ByteString> frames;  // every frame as the reader got it
  std::vector<readerlib::ByteString> apdus;   // the APDU of every frame
  std::vector<uint8_t> pcbs;       // the PCB of every frame
};

// The data field of an APDU with Lc (header of four bytes, then Lc).
inline readerlib::ByteString ApduData(const readerlib::ByteString& apdu) { return Slice(apdu, 5, apdu.at(4)); }
