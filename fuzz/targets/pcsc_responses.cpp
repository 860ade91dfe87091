// The PC/SC channel fed by the reader service: every result code, card
// state, ATR, control-code answer and APDU response comes from the input
// (fake_scard.h). Opening with identification, then APDUs, card polls,
// reconnects, the reader list and the texts the program shows.
#include "core/pcsc/pcsc_channel.h"
#include "core/pcsc/rc632_escape.h"
#include "fake_scard.h"

#include <vector>

namespace {

// kLast bounds the number drawn from the input, so it must stay equal to the final step or the
// steps after it are never run.
enum class Step : uint8_t { kTransmit, kPoll, kReconnectDirect, kTexts, kEscape, kList, kLast = kList };

// The length goes in as the buffer's capacity and comes back as the reply's length. It must stay
// within the capacity whatever the result, so the check comes before the result is looked at.
void CheckTransmit(pcsc::PcscChannel& channel, FuzzedDataProvider& input) {
  const std::string apdu = input.ConsumeRandomLengthString(40);
  const uint32_t capacity = input.ConsumeIntegralInRange<uint32_t>(0, 600);
  // Sized to exactly the announced capacity, with no spare room that would hide a write past it;
  // capacity 0 tries an empty buffer.
  std::vector<uint8_t> reply(capacity);
  uint32_t length = capacity;
  const pcsc::Result result = channel.Transmit(apdu, reply.data(), length);
  if (length > capacity) __builtin_trap();
  pcsc::TransmitErrorText(result);
}

void RunStep(Step step, pcsc::PcscChannel& channel, FuzzedDataProvider& input) {
  switch (step) {
    case Step::kTransmit:
      CheckTransmit(channel, input);
      break;
    case Step::kPoll: {
      const pcsc::CardPoll poll = channel.PollCard();
      if (poll.atr.size() > MAX_ATR_SIZE) __builtin_trap();
      // An ATR may only come with a present card; a poll that reports any other state must leave
      // it empty.
      if (poll.state != pcsc::CardState::kPresent && !poll.atr.empty()) __builtin_trap();
      pcsc::CardStateText(poll.state);
      pcsc::AtrText(poll.atr);
      break;
    }
    case Step::kReconnectDirect:
      channel.ReconnectDirect();
      break;
    case Step::kTexts:
      channel.DeviceId();
      channel.Firmware();
      break;
    case Step::kEscape: {
      std::vector<uint8_t> answer;
      const auto payload = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 16));
      channel.Rc632Escape(pcsc::rc632::kRead, payload, pcsc::kRc632ReadCapacity, answer);
      // The bound holds for failed escapes too, as the call's own result is not consulted.
      if (answer.size() > pcsc::kRc632ReadCapacity) __builtin_trap();
      break;
    }
    case Step::kList: {
      const pcsc::ReaderList list = pcsc::ListReaders();
      pcsc::ResultText(list.result);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The fake service draws its answers through this global pointer, so it is set before the
  // channel exists. It is cleared only after the inner block has destroyed the channel, and before
  // the local provider it points to goes away.
  fakescard::input = &input;
  {
    pcsc::PcscChannel channel;
    if (channel.Open("Fuzz Reader 00 00") == pcsc::PcscChannel::OpenResult::kOk) {
      channel.Identify();
      // Drawing the step takes a byte by itself, so the loop ends even if the step reads nothing.
      while (input.remaining_bytes() > 0) {
        RunStep(static_cast<Step>(input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(Step::kLast))),
                channel, input);
      }
      if (input.ConsumeBool()) channel.Close();
    }
  }
  fakescard::input = nullptr;
  return 0;
}
