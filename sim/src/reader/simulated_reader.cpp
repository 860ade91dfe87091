/*
 * Plays one reader on a line: received bytes go through the decoder of the active protocol, and
 * each decoded command is recorded, run by a handler and answered. The registers hold the stored
 * settings, while active_ holds those in force, and the two meet only when ApplyStoredSettings
 * copies one to the other. Handlers that change the reader's mode just set afterAnswer_, and
 * Execute acts on it once the reply has gone out. Continuous reading runs beside this on a
 * scheduler timer and silences every command but the stop.
 */
#include "reader/simulated_reader.h"

#include <algorithm>
#include <array>

#include "families/family_registry.h"
#include "hex_text.h"
#include "reader/op_grammar.h"

namespace sim {

namespace {

constexpr uint8_t kBroadcastStation = 0xFF;
constexpr uint8_t kActivateBootloader = 0x02;
constexpr uint8_t kBootloaderVersion = 0x03;
constexpr std::chrono::milliseconds kTimeoutStep{100};
// Used when the "Timeout Value" register is 0, so that streaming still waits between steps.
constexpr std::chrono::milliseconds kShortestStreamStep{10};
constexpr std::chrono::milliseconds kStreamStepWithoutRegister{1000};
// "TWSM": the simulator's device ID, followed by the reader's position.
constexpr std::array<uint8_t, 4> kDeviceIdPrefix = {0x54, 0x57, 0x53, 0x4D};

// A space is shown as a code too, because TakeHistory separates its entries with spaces.
std::string Printable(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0x0D) {
      text += "<CR>";
    } else if (byte > 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "<" + HexByte(byte) + ">";
    }
  }
  return text;
}

// A command as the history shows it: the wire command, then its data in
// hexadecimal, so that both protocols show the same text.
std::string Describe(const DecodedCommand& command) {
  // Without a recognised command there is no command text or grammar to go by, so the raw input is
  // shown.
  if (!command.command) return Printable(command.raw);
  std::string text(command.command->text);
  std::span<const uint8_t> data(command.data);
  // Only a command whose grammar ends with a carriage return has it shown as <CR>: data 01h 0Dh
  // then read 01<CR>. Elsewhere a last byte of 0Dh is plain data and stays hexadecimal.
  const bool endsWithReturn = GrammarOf(command.command->op).endsWithCarriageReturn && !data.empty() &&
                              data.back() == kCarriageReturn;
  if (endsWithReturn) data = data.first(data.size() - 1);
  text += HexString(data);
  if (endsWithReturn) text += "<CR>";
  return text;
}

std::vector<uint8_t> DeviceId(const FamilyProfile& family, int index) {
  std::vector<uint8_t> id(kDeviceIdPrefix.begin(), kDeviceIdPrefix.end());
  id.push_back(static_cast<uint8_t>(index + 1));
  // The ID fills exactly the family's device-ID registers: index 0 gives 54 57 53 4D 01, followed
  // by zeros if there are more registers, or cut short if there are fewer.
  id.resize(family.deviceIdRegisters);
  return id;
}

}  // namespace

SimulatedReader::SimulatedReader(const ReaderConfig& config, Scheduler& scheduler, ReaderLine& line)
    : scheduler_(scheduler),
      line_(line),
      applicationFamily_(config.family),
      family_(config.family),
      version_(config.version.empty() ? std::string(config.family->versionText) : config.version),
      config_(config),
      firmware_(config.bootloaderFrames),
      ascii_(config.family->commands) {
  // The layout follows the family, not a version text set in the configuration, so changing that
  // text does not change the registers.
  const RegisterLayout* layout = RegisterLayoutForVersion(
      family_->registerLayout.empty() ? family_->versionText : family_->registerLayout);
  if (layout != nullptr) {
    registers_.emplace(*layout, DeviceId(*family_, config.index));
    // The lookups are dereferenced unchecked, which holds because every layout names "Station ID",
    // "Baud Rate", "Protocol" and "Auto Start".
    registers_->Write(*registers_->RegisterNamed("Station ID"), config.station);
    const uint8_t baudRegister = *registers_->RegisterNamed("Baud Rate");
    const uint8_t code = BaudCodeFor(*family_, config.baudRate).value_or(0);
    // Replaces only the baud bits: with a mask of 07h, a register of A8h and code 2 give AAh.
    registers_->Write(baudRegister,
                      static_cast<uint8_t>((registers_->Read(baudRegister) & ~family_->baudCodeMask) | code));
    const bool binary = config.protocol.value_or(family_->defaultProtocol) == 1;
    registers_->SetFlag(*registers_->FlagBitNamed("Protocol"), binary);
    if (config.autoStart) registers_->SetFlag(*registers_->FlagBitNamed("Auto Start"), *config.autoStart);
  }
  if (config.reportUid) field_.OnArrival([this] { ReportUid(); });
  // Must come last: it reads the registers written above and may start streaming at once.
  PowerUp();
}

SimulatedReader::~SimulatedReader() {
  // Both timer callbacks hold this object, so neither may be left to run after it is gone.
  scheduler_.Cancel(idleTimer_);
  scheduler_.Cancel(streamTimer_);
}

void SimulatedReader::PowerUp() {
  // The settings come first because a stream sends at the active baud rate and protocol.
  ApplyStoredSettings();
  AutoStart();
}

// A reader with "Auto Start" set begins a continuous read by itself.
void SimulatedReader::AutoStart() {
  if (registers_ && registers_->FlagSet(registers_->FlagBitNamed("Auto Start"))) StartStreaming();
}

CommSettings SimulatedReader::StoredSettings() const {
  // Without registers nothing can be changed by command, so the stored settings are always the
  // configured ones.
  if (!registers_) {
    return {config_.baudRate, config_.protocol.value_or(family_->defaultProtocol), config_.station,
            config_.statusByte};
  }
  CommSettings settings;
  settings.baudRate = BaudRateOf(*family_, registers_->Read(*registers_->RegisterNamed("Baud Rate")));
  settings.protocol = registers_->FlagSet(registers_->FlagBitNamed("Protocol")) ? 1 : 0;
  settings.station = registers_->Read(*registers_->RegisterNamed("Station ID"));
  // Either source is enough: a configured status byte stays on even when the flag is clear.
  settings.statusByte = config_.statusByte || registers_->FlagSet(registers_->FlagBitNamed("Binary Frame v2"));
  return settings;
}

void SimulatedReader::ApplyStoredSettings() {
  // Until this runs, written registers do not affect the baud rate, protocol or station in use.
  active_ = StoredSettings();
  RestartDecoders();
}

void SimulatedReader::RestartDecoders() {
  // Input collected so far belongs to the old settings, so it is dropped together with the timer
  // that waits on it.
  scheduler_.Cancel(idleTimer_);
  idleTimer_ = Scheduler::kNoTimer;
  ascii_ = AsciiCommandDecoder(family_->commands);
  binary_ = BinaryFrameDecoder();
}

void SimulatedReader::Hear(std::span<const uint8_t> bytes, uint64_t firstIndex) {
  // New bytes end the silence; the gap is timed afresh below if something is still incomplete.
  scheduler_.Cancel(idleTimer_);
  idleTimer_ = Scheduler::kNoTimer;
  if (active_.Binary()) {
    for (const BinaryFrameDecoder::Frame& frame : binary_.Feed(bytes, firstIndex)) OnFrame(frame);
  } else {
    for (const DecodedCommand& command : ascii_.Feed(bytes, firstIndex)) Execute(command);
    ascii_.Answered();
  }
  // The protocol is asked for again because a command run above may have switched it.
  const bool pending = active_.Binary() ? binary_.HasPending() : ascii_.HasPending();
  if (pending && idleTimer_ == Scheduler::kNoTimer) {
    idleTimer_ = scheduler_.After(kIdleGap, [this] {
      // The timer has fired, so its number is forgotten before OnIdle runs and the next Hear can
      // set a new one.
      idleTimer_ = Scheduler::kNoTimer;
      OnIdle();
    });
  }
}

// Silence means different things in the two protocols: a partial binary frame is thrown away,
// while ASCII input that was waiting for its end is released as commands and run.
void SimulatedReader::OnIdle() {
  if (active_.Binary()) {
    binary_.DropPartial();
    return;
  }
  for (const DecodedCommand& command : ascii_.FlushAtIdle()) Execute(command);
}

void SimulatedReader::OnFrame(const BinaryFrameDecoder::Frame& frame) {
  // A reader at station 01h takes frames for 01h and FFh. Others are passed over before Execute,
  // so they do not appear in the history either.
  if (frame.station != active_.station && frame.station != kBroadcastStation) return;
  Execute(BinaryFrameDecoder::SplitPayload(family_->commands, frame));
}

void SimulatedReader::Execute(const DecodedCommand& command) {
  // Recorded before the streaming check, so the history also shows commands the reader ignores.
  history_.push_back(Describe(command));
  const bool isStop = command.command && command.command->op == Op::kStop;
  // While streaming, the reader listens for "." only.
  if (streaming_ && !isStop) return;
  // Cleared first because Run's handler may set it, and a value left from the previous command
  // would be acted on again.
  afterAnswer_ = AfterAnswer::kNothing;
  // The reply is sent before any switch below, so the host still receives it at the settings it
  // used for the command.
  Answer(command, Run(command));
  switch (afterAnswer_) {
    case AfterAnswer::kNothing:
      break;
    case AfterAnswer::kApplySettings:
      ApplyStoredSettings();
      break;
    case AfterAnswer::kEnterBootloader:
      StopStreaming();
      // Only the active state changes here: the registers keep the application's settings, and the
      // baud rate and station stay as they are.
      family_ = &SwitchedBootloaderFamily();
      version_ = family_->versionText;
      active_.protocol = 1;
      active_.statusByte = false;
      firmware_.Restart();
      RestartDecoders();
      break;
    case AfterAnswer::kReset:
      StopStreaming();
      field_.Reset();
      myds_.Reset();
      sam_.PowerDown();
      // True when the reset leaves the bootloader. config_.version is read again because a
      // finished transfer may have replaced it.
      if (family_ != applicationFamily_) {
        family_ = applicationFamily_;
        version_ = config_.version.empty() ? std::string(family_->versionText) : config_.version;
      }
      // Comes before the startup message, which therefore goes out at the stored settings.
      ApplyStoredSettings();
      if (!registers_ || !registers_->FlagSet(registers_->FlagBitNamed("Dis. Startup Message"))) {
        // The reset handler returned no reply and so claimed nothing; this is the first claim for
        // the command's key.
        Answer(command, {Reply::Text(version_)});
      }
      // Has to precede ReportUid, which stays quiet while streaming; the other way round the same
      // UID would be sent twice.
      AutoStart();
      if (config_.reportUid) ReportUid();
      break;
  }
}

SimulatedReader::Replies SimulatedReader::Run(const DecodedCommand& command) {
  // A bootloader takes every payload that is not one of its commands as
  // firmware; a frame may well begin with a command's letter.
  if (family_->bootloader && active_.Binary() && (!command.command || command.malformed)) {
    return FirmwareFrame(command);
  }
  if (!command.command || command.malformed) {
    // On a shared binary line some families stay silent about frames they do not know; in ASCII
    // the answer is "?" for every family.
    if (active_.Binary() && !family_->answersUnknownFrames) return {};
    return {Reply::Unknown()};
  }
  // Commands that CardField handles are looked up first, then the reader's own. A known command
  // that neither handles is answered "?".
  if (const CardField::Handler handler = CardField::HandlerOf(command.command->op)) {
    return {(field_.*handler)(command)};
  }
  if (const Handler handler = HandlerOf(command.command->op)) return (this->*handler)(command);
  return {Reply::Unknown()};
}

void SimulatedReader::Answer(const DecodedCommand& command, const Replies& replies) {
  // Leaves before the claim, so a reader with nothing to say does not take the answer away from
  // another one.
  if (replies.empty()) return;
  const bool everyReaderAnswers = command.command && command.command->op == Op::kStationScan;
  if (!line_.ClaimAnswer(command.key, everyReaderAnswers)) return;
  for (const Reply& reply : replies) Send(reply);
}

void SimulatedReader::Send(const Reply& reply) { line_.Transmit(WireBytes(reply), active_.baudRate); }

std::vector<uint8_t> SimulatedReader::WireBytes(const Reply& reply) const {
  std::vector<uint8_t> bytes = reply.Encode(active_.Binary(), active_.statusByte);
  if (family_->lineEndLfCr && !active_.Binary()) EndLineWithLfCr(reply, bytes);
  return bytes;
}

// Firmware of this kind ends its lines with LF CR, and its "?" has no line end.
void SimulatedReader::EndLineWithLfCr(const Reply& reply, std::vector<uint8_t>& bytes) {
  // Removes the CR LF that Encode added to an ASCII line, so this must not be used on a binary
  // frame.
  bytes.resize(bytes.size() - 2);
  if (reply.kind == Reply::Kind::kError && reply.bytes == std::vector<uint8_t>{'?'}) return;
  bytes.push_back('\n');
  bytes.push_back('\r');
}

// A reader set to report cards sends the UID of a card that enters its
// field (and of the card it finds after a reset) by itself.
void SimulatedReader::ReportUid() {
  // The stream already sends the UID at every step.
  if (streaming_) return;
  // Sent without ClaimAnswer because no command asked for it.
  if (const auto uid = field_.ReachableUid()) Send(Reply::HexData(*uid));
}

std::string SimulatedReader::TakeHistory() {
  std::string text;
  for (const std::string& entry : history_) {
    if (!text.empty()) text += ' ';
    text += entry;
  }
  // Each call therefore returns only what was heard since the last one.
  history_.clear();
  return text;
}

SimulatedReader::Replies SimulatedReader::KeyTableCommand(const DecodedCommand& command) {
  return {keyTable_.Run(command.command->text, command.data)};
}

// Uses the same key table that KeyTableCommand works on. The session key this leaves in myds_
// serves MydsCommand until a new attempt or a reset.
SimulatedReader::Replies SimulatedReader::MydsAuthenticate(const DecodedCommand& command) {
  return {myds_.Authenticate(command.data, keyTable_, field_)};
}

SimulatedReader::Replies SimulatedReader::MydsCommand(const DecodedCommand& command) {
  return {myds_.Command(command.data, field_)};
}

// Finds the member function for an operation. Null means the operation is not in the table, which
// Run turns into "?".
SimulatedReader::Handler SimulatedReader::HandlerOf(Op op) {
  struct Entry {
    Op op;
    Handler handler;
  };
  static constexpr std::array<Entry, 21> kHandlers = {{
      {Op::kReset, &SimulatedReader::Reset},
      {Op::kVersion, &SimulatedReader::Version},
      {Op::kUseTagType, &SimulatedReader::UseTagType},
      {Op::kReadUserPort, &SimulatedReader::ReadUserPort},
      {Op::kWriteUserPort, &SimulatedReader::WriteUserPort},
      {Op::kReadRegister, &SimulatedReader::ReadRegister},
      {Op::kWriteRegister, &SimulatedReader::WriteRegister},
      {Op::kContinuousRead, &SimulatedReader::ContinuousRead},
      {Op::kLedGreen, &SimulatedReader::Led},
      {Op::kLedRed, &SimulatedReader::Led},
      {Op::kLedOff, &SimulatedReader::Led},
      {Op::kApplySettings, &SimulatedReader::ApplySettings},
      {Op::kSetRegisterNow, &SimulatedReader::SetRegisterNow},
      {Op::kSetFlagNow, &SimulatedReader::SetFlagNow},
      {Op::kStationScan, &SimulatedReader::StationScan},
      {Op::kStop, &SimulatedReader::Stop},
      {Op::kFirmware, &SimulatedReader::Firmware},
      {Op::kSam, &SimulatedReader::SamExchange},
      {Op::kKeyTable, &SimulatedReader::KeyTableCommand},
      {Op::kMydsAuthenticate, &SimulatedReader::MydsAuthenticate},
      {Op::kMydsCommand, &SimulatedReader::MydsCommand},
  }};
  for (const Entry& entry : kHandlers) {
    if (entry.op == op) return entry.handler;
  }
  return nullptr;
}

// Nothing is reset here; Execute does it afterwards, and the startup message is the only answer,
// unless its flag turns it off.
SimulatedReader::Replies SimulatedReader::Reset(const DecodedCommand&) {
  afterAnswer_ = AfterAnswer::kReset;
  return {};
}

SimulatedReader::Replies SimulatedReader::Version(const DecodedCommand&) { return {Reply::Text(version_)}; }

SimulatedReader::Replies SimulatedReader::UseTagType(const DecodedCommand& command) {
  return {Reply::EchoOf(command.command->text)};
}

// Three operations share this handler; the answers differ because each echoes its own command
// text.
SimulatedReader::Replies SimulatedReader::Led(const DecodedCommand& command) {
  return {Reply::EchoOf(command.command->text)};
}

// The user port's state is one bit: "pr" answers 00 or 01. A value with bit
// 7 set is a 7-bit value sent out of the port and leaves the state alone.
SimulatedReader::Replies SimulatedReader::ReadUserPort(const DecodedCommand&) { return {Reply::HexByte(userPort_)}; }

SimulatedReader::Replies SimulatedReader::WriteUserPort(const DecodedCommand& command) {
  // The grammar demands exactly one data byte and Run turns malformed commands away, so the index
  // needs no check; the register handlers rely on the same.
  const uint8_t value = command.data[0];
  // 03h stores 1, since only bit 0 counts; 81h leaves the state as it was, and the answer is the
  // old state.
  if ((value & 0x80) == 0) userPort_ = value & 0x01;
  return {Reply::HexByte(userPort_)};
}

SimulatedReader::Replies SimulatedReader::ReadRegister(const DecodedCommand& command) {
  return {Reply::HexByte(registers_->Read(command.data[0]))};
}

SimulatedReader::Replies SimulatedReader::WriteRegister(const DecodedCommand& command) {
  // Only the device-ID registers are refused. A new baud rate, protocol or station is merely
  // stored and waits for "ox" or a reset, while the "Timeout Value" is read at each stream step.
  if (!registers_->Write(command.data[0], command.data[1])) return {Reply::Error('F')};
  return {Reply::HexByte(command.data[1])};
}

SimulatedReader::Replies SimulatedReader::SetRegisterNow(const DecodedCommand& command) {
  // The first byte is an immediate id, not an address: on the Gemel layouts id 05h leads to
  // register 17h.
  const auto address = registers_->RegisterWithImmediateId(command.data[0]);
  if (!address) return {Reply::Error('F')};
  registers_->Write(*address, command.data[1]);
  return {Reply::HexByte(command.data[1])};
}

// One flag bit, or the bits of a two-bit field from the value's low bits.
SimulatedReader::Replies SimulatedReader::SetFlagNow(const DecodedCommand& command) {
  const std::vector<FlagBitLocation> bits = registers_->FlagBitsWithImmediateId(command.data[0]);
  if (bits.empty()) return {Reply::Error('F')};
  // With id 08h on a Gemel and the value 02h, bit 4 of register 13h is cleared and bit 5 set.
  for (size_t i = 0; i < bits.size(); ++i) registers_->SetFlag(bits[i], (command.data[1] >> i & 1) != 0);
  // The answer is the whole register, not the flag: from 00h, the example above answers 20h. The
  // first location is enough because both bits of a field share an address.
  return {Reply::HexByte(registers_->Read(bits.front().address))};
}

// "ox" answers 'X', the new protocol and the new baud code at the old
// settings, then switches to the stored settings.
SimulatedReader::Replies SimulatedReader::ApplySettings(const DecodedCommand&) {
  // Taken from the registers, not from active_, since the answer announces what comes next.
  const CommSettings next = StoredSettings();
  const uint8_t code = BaudCodeFor(*family_, next.baudRate).value_or(0);
  afterAnswer_ = AfterAnswer::kApplySettings;
  return {Reply::Letter('X', {next.protocol, code})};
}

SimulatedReader::Replies SimulatedReader::StationScan(const DecodedCommand&) {
  // The station in force, which differs from the register after a write that has not been applied.
  return {Reply::HexByte(active_.station)};
}

SimulatedReader::Replies SimulatedReader::ContinuousRead(const DecodedCommand&) {
  // The first step runs at once, so a UID may go out before this handler returns.
  StartStreaming();
  return {};
}

// "." ends a continuous read without an answer; otherwise it is a command
// the reader does not know, which is what a host's resynchronisation waits for.
SimulatedReader::Replies SimulatedReader::Stop(const DecodedCommand&) {
  if (!streaming_) return {Reply::Unknown()};
  StopStreaming();
  return {};
}

// "%" 02 PIN starts the bootloader, "%" 03 answers the bootloader's version;
// any other sub-command (such as the FF probe) is unknown.
SimulatedReader::Replies SimulatedReader::Firmware(const DecodedCommand& command) {
  const std::span<const uint8_t> data(command.data);
  // Asks applicationFamily_ because family_ is replaced while the bootloader runs.
  if (data[0] == kBootloaderVersion && data.size() == 1) return {Reply::Text(applicationFamily_->bootloaderVersion)};
  // The four PIN bytes make five in all. The length is settled here, so the comparison below
  // covers exactly the stored PIN, and a wrong one of the right length gets "F" instead of "?".
  if (data[0] != kActivateBootloader || data.size() != 1 + config_.bootloaderPin.size()) return {Reply::Unknown()};
  if (!std::equal(data.begin() + 1, data.end(), config_.bootloaderPin.begin())) return {Reply::Error('F')};
  afterAnswer_ = AfterAnswer::kEnterBootloader;
  return {Reply::Text("BL")};
}

// A firmware frame that writes the EEPROM data restores the registers'
// factory defaults.
SimulatedReader::Replies SimulatedReader::FirmwareFrame(const DecodedCommand& command) {
  // Uses the raw bytes because decoding may have split off a first byte that only looks like a
  // command.
  const std::span<const uint8_t> payload(reinterpret_cast<const uint8_t*>(command.raw.data()), command.raw.size());
  FirmwareReceiver::Outcome outcome = firmware_.Receive(payload);
  if (outcome.writesEeprom && registers_) registers_->RestoreFactoryDefaults();
  // Only the configuration changes now; version_ takes the new text when a reset returns to the
  // application.
  if (outcome.complete && !config_.updatedVersion.empty()) config_.version = config_.updatedVersion;
  if (!outcome.reply) return {};
  return {std::move(*outcome.reply)};
}

SimulatedReader::Replies SimulatedReader::SamExchange(const DecodedCommand& command) {
  return {sam_.Exchange(command.data)};
}

void SimulatedReader::StartStreaming() {
  streaming_ = true;
  // Starting again while a step is pending would otherwise leave two chains of timers running.
  scheduler_.Cancel(streamTimer_);
  StreamStep();
}

void SimulatedReader::StopStreaming() {
  streaming_ = false;
  scheduler_.Cancel(streamTimer_);
  streamTimer_ = Scheduler::kNoTimer;
}

void SimulatedReader::StreamStep() {
  if (const auto uid = field_.ReachableUid()) Send(Reply::HexData(*uid));
  // Each step schedules the next, even with no card in reach, so a card that arrives later is
  // still reported. The interval is worked out anew each time, so a changed register counts from
  // the next step.
  streamTimer_ = scheduler_.After(StreamInterval(), [this] { StreamStep(); });
}

// One step of the "Timeout Value" register per reply, about 100 ms each.
Scheduler::Clock::duration SimulatedReader::StreamInterval() const {
  const auto timeoutRegister = registers_ ? registers_->RegisterNamed("Timeout Value") : std::nullopt;
  if (!timeoutRegister) return kStreamStepWithoutRegister;
  // A value of 0Ah gives one second; 0 gives the shortest step of 10 ms.
  return std::max<Scheduler::Clock::duration>(kTimeoutStep * registers_->Read(*timeoutRegister), kShortestStreamStep);
}

}  // namespace sim
