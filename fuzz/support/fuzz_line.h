// A serial channel over a scripted line for the fuzz targets: the bytes the
// fuzzer supplies are what the reader sends. Each write of the host can be
// answered with the next piece of the input, so a target drives whole
// command sequences, with the replies split at any offset.
#pragma once

#include "readerlib/internal/channel_access.h"
#include "readerlib/reader.h"
#include "support/scripted_transport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <vector>

// Pieces of input queued at once are mostly short, so that the fuzzer
// splits replies often; a length byte of 255 asks for a long piece, up to
// more than a long binary frame.
inline constexpr size_t kLongLinePiece = 255;
inline constexpr size_t kMaxLinePiece = 1100;

struct FuzzLine {
  FuzzLine(uint8_t protocol, uint8_t statusByteFlag) {
    auto transport = std::make_unique<ScriptedTransport>();
    line = transport.get();
    // Opening detects the status byte; the scripted line has no open.
    channel = readerlib::OpenChannelOver(std::move(transport), "/dev/fuzz", statusByteFlag != 0);
    ReaderSetProtocol(channel.get(), protocol);
  }

  // Queues the next piece of the input on the line: what the reader sends
  // before the next read.
  void QueuePiece(FuzzedDataProvider& input) {
    size_t length = input.ConsumeIntegral<uint8_t>();
    if (length == kLongLinePiece) length = input.ConsumeIntegralInRange<size_t>(kLongLinePiece, kMaxLinePiece);
    const auto piece = input.ConsumeBytes<uint8_t>(length);
    line->Queue(piece);
  }

  // From now on every write of the host is answered with the next piece.
  void AnswerWritesFrom(FuzzedDataProvider& input) {
    line->responder = [this, &input](std::span<const uint8_t>, ScriptedTransport&) { QueuePiece(input); };
  }

  ScriptedTransport* line;
  readerlib::ChannelHandle channel;
};

// Every reply buffer of the library holds at least this many bytes; the
// fuzz targets hand over exactly that, so a write past it is caught.
using ReplyBuffer = std::vector<uint8_t>;
inline ReplyBuffer NewReplyBuffer() { return ReplyBuffer(1025, 0); }
