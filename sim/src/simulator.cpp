/*
 * Connects a pseudo-terminal to a bus of simulated readers and drives both from one event loop.
 * Start builds line, output, bus, readers, control channel and signal pipe in that order, and must
 * have returned true before Run is called. Host bytes pass from OnLineEvents through ReadHost to
 * the bus, at once or after the time they would need on a real line. Control commands and signals
 * arrive in the same loop and can stop it.
 */
#include "simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>

#include "cards/card_factory.h"
#include "families/family_registry.h"

namespace sim {

namespace {

int gSignalWriteEnd = -1;

void OnTerminationSignal(int) {
  const char byte = 1;
  // A signal handler may make only async-signal-safe calls, so it just writes a byte that wakes
  // the loop. The pipe is non-blocking; when it is full, an unread byte already does the job.
  [[maybe_unused]] const ssize_t ignored = write(gSignalWriteEnd, &byte, 1);
}

}  // namespace

bool Simulator::Start(const SimOptions& options, std::string& error) {
  line_ = PtyLine::Open(options.linkPath, error);
  if (!line_) return false;
  output_ = std::make_unique<LineOutput>(loop_, *line_, options.lineTiming);
  lineTiming_ = options.lineTiming;
  bus_ = std::make_unique<Bus>(*output_);
  for (const ReaderConfig& config : options.readers) {
    auto reader = std::make_unique<SimulatedReader>(config, loop_, *bus_);
    if (!options.cardType.empty()) {
      auto card = MakeCard(options.cardType, options.cardUid, error, options.timeScale);
      if (!card) return false;
      reader->Field().Insert(std::move(card));
    }
    if (options.sam && HasSamSlot(reader->Family())) reader->Sam().Insert(std::make_unique<SimulatedSam>(*options.sam));
    bus_->Add(std::move(reader));
  }
  // Built before the control server, whose handler uses commands_ for each line it receives.
  commands_ = std::make_unique<ControlCommands>(*bus_, *output_, [this] { Hangup(); }, [this] { loop_.Stop(); });
  control_ = ControlServer::Open(
      options.controlPath, loop_, [this](std::string_view line) { return commands_->Execute(line).Line(); }, error);
  if (!control_ || !WatchSignals(error)) return false;
  output_->SetWritableWatch([this](bool forRoom) { WatchLine(forRoom); });
  WatchLine(false);
  return true;
}

void Simulator::WatchLine(bool forRoom) {
  if (!line_->IsOpen()) return;
  // POLLOUT is requested only while room is wanted; a writable descriptor would otherwise wake the
  // loop again and again.
  loop_.Watch(line_->MasterFd(), forRoom ? POLLIN | POLLOUT : POLLIN, [this](short revents) { OnLineEvents(revents); });
}

void Simulator::OnLineEvents(short revents) {
  if (revents & POLLOUT) output_->LineWritable();
  // Hang-up and error events also lead to a read, whose negative count then ends in Hangup.
  if ((revents & ~POLLOUT) != 0 && line_->IsOpen()) ReadHost();
}

bool Simulator::WatchSignals(std::string& error) {
  if (pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  gSignalWriteEnd = signalPipe_[1];
  struct sigaction action{};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  loop_.Watch(signalPipe_[0], POLLIN, [this](short) { loop_.Stop(); });
  return true;
}

bool Simulator::Run() { return loop_.Run(); }

void Simulator::ReadHost() {
  std::array<uint8_t, 4096> buffer;
  const long count = line_->Read(buffer);
  if (count < 0) {
    Hangup();
    return;
  }
  if (count == 0) return;
  const int baudRate = line_->HostBaudRate();
  if (!lineTiming_ || baudRate <= 0) {
    bus_->Hear(std::span(buffer.data(), static_cast<size_t>(count)), baudRate);
    return;
  }
  HearAfterLineTime({buffer.begin(), buffer.begin() + count}, baudRate);
}

void Simulator::HearAfterLineTime(std::vector<uint8_t> bytes, int baudRate) {
  constexpr int64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
  const Scheduler::Clock::time_point now = loop_.Now();
  const auto lineTime =
      std::chrono::microseconds(static_cast<int64_t>(bytes.size()) * kBitsPerByte * 1'000'000 / baudRate);
  // At 9600 baud 12 bytes take 12 * 10 / 9600 s = 12.5 ms. A burst that arrives after 5 ms is
  // counted from 12.5 ms, not from its arrival, so bursts do not overlap.
  hostLineFreeAt_ = std::max(hostLineFreeAt_, now) + lineTime;
  loop_.After(hostLineFreeAt_ - now, [this, bytes = std::move(bytes), baudRate] { bus_->Hear(bytes, baudRate); });
}

void Simulator::Hangup() {
  if (!line_->IsOpen()) return;
  loop_.Unwatch(line_->MasterFd());
  line_->Hangup();
}

}  // namespace sim
