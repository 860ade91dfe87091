// Round trip of ReaderExecute against the reader simulator over a
// pseudo-terminal, beside the round trip of a raw pseudo-terminal echo
// measured in the same run: the library's share of an exchange.
//
// Both peers are separate processes, so both round trips include the same
// process switches; the echo answers with as many bytes as the simulator's
// reply has, so both move the same bytes. The two kinds of round trip take
// turns, so that the load of a shared machine falls on both alike.
#include "readerlib/reader.h"
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 200;
constexpr int kRounds = 3000;

double MedianMicroseconds(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// A child process that answers every chunk it reads with `replySize` bytes.
class EchoPeer {
 public:
  explicit EchoPeer(size_t replySize) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios line{};
    tcgetattr(slave_, &line);
    cfmakeraw(&line);
    tcsetattr(slave_, TCSANOW, &line);
    pid_ = fork();
    if (pid_ == 0) Serve(replySize);
  }
  ~EchoPeer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(slave_);
    close(master_);
  }

  double RoundTripMicroseconds(const std::vector<uint8_t>& request, size_t replySize) {
    std::vector<uint8_t> reply(replySize);
    const auto start = Clock::now();
    if (write(slave_, request.data(), request.size()) < 0) return 0;
    size_t got = 0;
    while (got < replySize) {
      pollfd p{slave_, POLLIN, 0};
      poll(&p, 1, 1000);
      const ssize_t n = read(slave_, reply.data() + got, replySize - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  [[noreturn]] void Serve(size_t replySize) {
    std::vector<uint8_t> buffer(4096);
    const std::vector<uint8_t> answer(replySize, 'A');
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, -1);
      if (read(master_, buffer.data(), buffer.size()) <= 0) _exit(0);
      if (write(master_, answer.data(), answer.size()) < 0) _exit(0);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
};

struct Measurement {
  const char* protocol;
  size_t requestBytes;
  size_t replyBytes;
  double executeUs;
  double echoUs;
};

Measurement Measure(uint8_t protocol) {
  const bool binary = protocol == kProtocolBinary;
  const ReaderPortSettings settings{115200, protocol};
  const std::string spec =
      std::string("family=polyvant-1.1,auto-start=off,baud=115200,protocol=") + (binary ? "binary" : "ascii");
  simtest::SimProcess reader({"--reader", spec});
  CCommClass* channel = ReaderOpenPort(reader.port().c_str(), 0, &settings);
  CReaderClass* model = ReaderIdentify(channel, kBroadcastStation, 0);
  ReaderResync(model);

  // "read register" 0Ah: a short command with a short reply, the common case.
  const size_t requestBytes = binary ? 3 + 3 + 2 : 4;  // frame of "rp" + 0Ah, or the text "rp0A"
  const size_t replyBytes = binary ? 5 + 1 : 2 + 2;    // frame of one byte, or "01" CR LF
  EchoPeer echo(replyBytes);
  const std::vector<uint8_t> request(requestBytes, 'r');

  const std::string asciiData = "0A";
  const uint8_t binaryData = 0x0A;
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  std::vector<double> execute;
  std::vector<double> raw;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    const auto start = Clock::now();
    if (binary) {
      ReaderExecute(model, "read register", &binaryData, 1, reply.data(), &length);
    } else {
      ReaderExecute(model, "read register", asciiData.c_str(), 2, reply.data(), &length);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    const double echoUs = echo.RoundTripMicroseconds(request, replyBytes);
    if (i >= kWarmUp) {
      execute.push_back(us);
      raw.push_back(echoUs);
    }
  }
  ReaderRelease(model);
  ReaderClosePort(channel);
  return {binary ? "binary" : "ASCII", requestBytes, replyBytes, MedianMicroseconds(execute), MedianMicroseconds(raw)};
}

// CPU time that exchanges without a reply cost: waiting must not spin.
double CpuMillisecondsPerTimeOut() {
  constexpr int kTimeOuts = 10;
  simtest::SimProcess silent({"--reader", "family=polyvant-1.1,auto-start=off"});
  const ReaderPortSettings settings{9600, kProtocolAscii};
  CCommClass* channel = ReaderOpenPort(silent.port().c_str(), 0, &settings);
  CReaderClass* model = ReaderIdentify(channel, kBroadcastStation, 7);
  silent.control("fault mute on");
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  const std::clock_t before = std::clock();
  for (int i = 0; i < kTimeOuts; ++i) ReaderExecute(model, "version", "", 0, reply.data(), &length);
  const std::clock_t after = std::clock();
  ReaderRelease(model);
  ReaderClosePort(channel);
  return 1000.0 * static_cast<double>(after - before) / CLOCKS_PER_SEC / kTimeOuts;
}

}  // namespace

int main() {
  std::printf("%-8s %10s %10s %16s %16s %7s\n", "protocol", "request", "reply", "ReaderExecute", "raw echo", "ratio");
  for (uint8_t protocol : {kProtocolAscii, kProtocolBinary}) {
    const Measurement m = Measure(protocol);
    std::printf("%-8s %8zu B %8zu B %13.1f us %13.1f us %7.2f\n", m.protocol, m.requestBytes, m.replyBytes,
                m.executeUs, m.echoUs, m.executeUs / m.echoUs);
  }
  std::printf("\nCPU time of an exchange that waits out the 300 ms reply time-out: %.3f ms\n",
              CpuMillisecondsPerTimeOut());
  return 0;
}
