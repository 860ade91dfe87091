/*
 * Builds exchanges of several frames as chains of continuations, where running one step returns
 * the answer that carries the next.
 */
#include "cards/desfire_answer.h"

#include <algorithm>
#include <memory>

namespace sim {

namespace {

DesfireAnswer FrameAt(std::shared_ptr<const std::vector<Bytes>> frames, size_t index) {
  // The last frame goes out with status Ok and no continuation. back() needs at least one frame,
  // which InFrames ensures.
  if (index + 1 >= frames->size()) return DesfireAnswer::Ok(frames->back());
  // The lambda shares ownership of the frames, so they stay alive between host frames.
  return DesfireAnswer::More((*frames)[index], [frames, index](std::span<const uint8_t> parameters) {
    if (!parameters.empty()) return DesfireAnswer::Status(DesfireStatus::kLengthError);
    return FrameAt(frames, index + 1);
  });
}

}  // namespace

DesfireAnswer DesfireAnswer::InFrames(std::vector<Bytes> frames) {
  if (frames.empty()) return Ok();
  return FrameAt(std::make_shared<const std::vector<Bytes>>(std::move(frames)), 0);
}

DesfireAnswer DesfireAnswer::InFramesOf(std::span<const uint8_t> data, size_t frameSize) {
  std::vector<Bytes> frames;
  // 100 bytes with a frame size of 57 give frames of 57 and 43; a frame size of 0 would never
  // advance.
  for (size_t offset = 0; offset < data.size(); offset += frameSize) {
    const auto chunk = data.subspan(offset, std::min(frameSize, data.size() - offset));
    frames.emplace_back(chunk.begin(), chunk.end());
  }
  return InFrames(std::move(frames));
}

DesfireAnswer DesfireAnswer::Collecting(size_t expected, Bytes received, Continuation finish) {
  if (received.size() > expected) return Status(DesfireStatus::kLengthError);
  if (received.size() == expected) return finish(received);
  // Running this step moves its captures out, so it is good for one call only.
  return More({}, [expected, received = std::move(received), finish = std::move(finish)](
                      std::span<const uint8_t> parameters) mutable {
    received.insert(received.end(), parameters.begin(), parameters.end());
    return Collecting(expected, std::move(received), std::move(finish));
  });
}

}  // namespace sim
