// One simulated serial reader: a firmware family with its registers, line
// settings, card field, SAM slot, bootloader and command interpreter.
//
// Line settings stored in the registers (station ID, baud code, protocol
// bit, "Binary Frame v2") take effect at the next reset ("x") or "ox" only;
// until then the reader keeps answering at its old settings.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/ascii_command_decoder.h"
#include "reader/binary_frame_decoder.h"
#include "reader/card_field.h"
#include "reader/firmware_receiver.h"
#include "reader/key_table.h"
#include "reader/myds_link.h"
#include "reader/reader_config.h"
#include "reader/reader_line.h"
#include "reader/register_file.h"
#include "reader/reply.h"
#include "sam/sam_slot.h"
#include "scheduler.h"

namespace sim {

class SimulatedReader {
 public:
  // Quiet time after which a pending ASCII command or partial frame ends.
  static constexpr std::chrono::milliseconds kIdleGap{20};

  SimulatedReader(const ReaderConfig& config, Scheduler& scheduler, ReaderLine& line);
  ~SimulatedReader();
  SimulatedReader(const SimulatedReader&) = delete;
  SimulatedReader& operator=(const SimulatedReader&) = delete;

  // Bytes the host sent at this reader's rate; `firstIndex` is the line
  // position of the first of them.
  void Hear(std::span<const uint8_t> bytes, uint64_t firstIndex);

  const CommSettings& Settings() const { return active_; }
  const FamilyProfile& Family() const { return *family_; }
  const std::string& Version() const { return version_; }
  RegisterFile* Registers() { return registers_ ? &*registers_ : nullptr; }
  CardField& Field() { return field_; }
  SamSlot& Sam() { return sam_; }
  // The bootloader answers the next `count` firmware frames with the fault.
  void InjectFirmwareFault(FirmwareFault fault, int count) { firmware_.InjectFault(fault, count); }
  void ClearFirmwareFaults() { firmware_.ClearFaults(); }
  // The commands heard since the last call, readable, separated by blanks.
  std::string TakeHistory();
  // The reply as this reader puts it on the line at its present settings.
  std::vector<uint8_t> WireBytes(const Reply& reply) const;

 private:
  using Replies = std::vector<Reply>;
  using Handler = Replies (SimulatedReader::*)(const DecodedCommand&);
  enum class AfterAnswer { kNothing, kApplySettings, kReset, kEnterBootloader };

  static Handler HandlerOf(Op op);

  void OnFrame(const BinaryFrameDecoder::Frame& frame);
  void OnIdle();
  void Execute(const DecodedCommand& command);
  Replies Run(const DecodedCommand& command);
  void Answer(const DecodedCommand& command, const Replies& replies);
  void Send(const Reply& reply);
  static void EndLineWithLfCr(const Reply& reply, std::vector<uint8_t>& bytes);
  void ReportUid();
  void RestartDecoders();
  void ApplyStoredSettings();
  CommSettings StoredSettings() const;
  void PowerUp();
  void AutoStart();
  void StartStreaming();
  void StopStreaming();
  void StreamStep();
  Scheduler::Clock::duration StreamInterval() const;

  Replies Reset(const DecodedCommand& command);
  Replies Version(const DecodedCommand& command);
  Replies UseTagType(const DecodedCommand& command);
  Replies ReadUserPort(const DecodedCommand& command);
  Replies WriteUserPort(const DecodedCommand& command);
  Replies ReadRegister(const DecodedCommand& command);
  Replies WriteRegister(const DecodedCommand& command);
  Replies ContinuousRead(const DecodedCommand& command);
  Replies Led(const DecodedCommand& command);
  Replies ApplySettings(const DecodedCommand& command);
  Replies SetRegisterNow(const DecodedCommand& command);
  Replies SetFlagNow(const DecodedCommand& command);
  Replies StationScan(const DecodedCommand& command);
  Replies Stop(const DecodedCommand& command);
  Replies Firmware(const DecodedCommand& command);
  Replies FirmwareFrame(const DecodedCommand& command);
  Replies SamExchange(const DecodedCommand& command);
  Replies KeyTableCommand(const DecodedCommand& command);
  Replies MydsAuthenticate(const DecodedCommand& command);
  Replies MydsCommand(const DecodedCommand& command);

  Scheduler& scheduler_;
  ReaderLine& line_;
  const FamilyProfile* applicationFamily_;
  const FamilyProfile* family_;
  std::string version_;
  ReaderConfig config_;
  std::optional<RegisterFile> registers_;
  CommSettings active_;
  CardField field_;
  SamSlot sam_;
  KeyTable keyTable_;
  MydsLink myds_;
  FirmwareReceiver firmware_;
  AsciiCommandDecoder ascii_;
  BinaryFrameDecoder binary_;
  Scheduler::TimerId idleTimer_ = Scheduler::kNoTimer;
  Scheduler::TimerId streamTimer_ = Scheduler::kNoTimer;
  bool streaming_ = false;
  uint8_t userPort_ = 0;
  AfterAnswer afterAnswer_ = AfterAnswer::kNothing;
  std::vector<std::string> history_;
};

}  // namespace sim
