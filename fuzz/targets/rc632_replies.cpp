// The RC632 escape's answers: the register read answer split into the
// blocks of each tag type, and the antenna probe and escape requests with
// the answers of the reader (through fake_scard.h).
#include "core/pcsc/pcsc_channel.h"
#include "core/pcsc/rc632_escape.h"
#include "fake_scard.h"

#include <vector>

namespace {

void CheckRegisterAnswer(std::span<const uint8_t> answer) {
  for (int tagType = 0; tagType < 0x80; ++tagType) {
    if (pcsc::rc632::RegistersOfTagType(answer, tagType).size() > answer.size() / 2) __builtin_trap();
  }
}

// A write payload, less its antenna byte, is a read answer of one block:
// it reads back the values it was built from.
void CheckWritePayloadReadsBack(FuzzedDataProvider& input) {
  const int tagType = input.ConsumeIntegralInRange<int>(0, 0x7F);
  pcsc::rc632::RegisterValues values(input.ConsumeIntegralInRange<size_t>(0, 127));
  for (auto& [reg, value] : values) {
    reg = input.ConsumeIntegral<uint8_t>();
    value = input.ConsumeIntegral<uint8_t>();
  }
  const auto payload = pcsc::rc632::WritePayload(input.ConsumeIntegral<uint8_t>(), tagType, values);
  if (pcsc::rc632::RegistersOfTagType(std::span(payload).subspan(1), tagType) != values) __builtin_trap();
  if (pcsc::rc632::Request(pcsc::rc632::kWrite, payload).size() != pcsc::rc632::kRequestSize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  fakescard::input = &input;
  CheckRegisterAnswer(input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 600)));
  CheckWritePayloadReadsBack(input);
  pcsc::rc632::AntennaSelectApdu(input.ConsumeIntegralInRange<int>(0, 9));
  {
    pcsc::PcscChannel channel;
    if (channel.Open("Fuzz Reader 00 00") == pcsc::PcscChannel::OpenResult::kOk) {
      while (input.remaining_bytes() > 0) {
        channel.ProbeRc632();
        std::vector<uint8_t> answer;
        channel.Rc632Escape(pcsc::rc632::kRead, {}, pcsc::kRc632ReadCapacity, answer);
        if (answer.size() > pcsc::kRc632ReadCapacity) __builtin_trap();
        CheckRegisterAnswer(answer);
      }
    }
  }
  fakescard::input = nullptr;
  return 0;
}
