#include "platform/posix_serial_port.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

namespace readerlib {

namespace {

struct RateCode {
  int32_t rate;
  speed_t code;
};

constexpr std::array kRateCodes{
    RateCode{9600, B9600},     RateCode{19200, B19200},   RateCode{38400, B38400},
    RateCode{57600, B57600},   RateCode{115200, B115200}, RateCode{230400, B230400},
    RateCode{460800, B460800},
};

std::optional<speed_t> SpeedCode(int32_t rate) {
  const auto it = std::find_if(kRateCodes.begin(), kRateCodes.end(), [rate](const RateCode& r) { return r.rate == rate; });
  if (it == kRateCodes.end()) return std::nullopt;
  return it->code;
}

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PosixSerialPort::~PosixSerialPort() {
  if (IsOpen()) Close();
}

bool PosixSerialPort::Open(const std::string& devicePath, int32_t baudRate) {
  lastError_ = 0;
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    lastError_ = ENOTTY;
    return false;
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    lastError_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  if (!ConfigureRawLine(baudRate)) {
    const int error = lastError_;
    Close();
    lastError_ = error;
    return false;
  }
  SetModemLine(TIOCM_DTR, true);
  SetModemLine(TIOCM_RTS, false);
  return true;
}

bool PosixSerialPort::ConfigureRawLine(int32_t baudRate) {
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) {
    lastError_ = errno;
    return false;
  }
  ::cfmakeraw(&line);
  line.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  const speed_t speed = SpeedCode(baudRate).value_or(B9600);
  ::cfsetispeed(&line, speed);
  ::cfsetospeed(&line, speed);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) {
    lastError_ = errno;
    return false;
  }
  return true;
}

// Pseudo-terminals have no modem lines; the refusal is expected there.
void PosixSerialPort::SetModemLine(int line, bool on) {
  int bits = line;
  ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

int PosixSerialPort::Close() {
  if (!IsOpen()) return 0;
  SetModemLine(TIOCM_DTR, false);
  SetModemLine(TIOCM_RTS, false);
  // Another process may still hold the device (a simulator keeps its own
  // side open), so the exclusive mode must not outlive this descriptor.
  ::ioctl(fd_, TIOCNXCL);
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

bool PosixSerialPort::SetBaudRate(int32_t baudRate) {
  if (!IsOpen()) return false;
  const auto speed = SpeedCode(baudRate);
  termios line{};
  if (!speed || ::tcgetattr(fd_, &line) != 0) return false;
  ::cfsetispeed(&line, *speed);
  ::cfsetospeed(&line, *speed);
  return ::tcsetattr(fd_, TCSANOW, &line) == 0;
}

void PosixSerialPort::Fail(int error) {
  lastError_ = error;
}

// Writes everything, waiting for room in the output queue when the line is
// busy; a line that takes no byte for a second counts as failed.
int PosixSerialPort::Write(const uint8_t* bytes, int count) {
  if (!IsOpen() || count <= 0) return 0;
  int written = 0;
  while (written < count) {
    const ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
    if (n > 0) {
      written += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      Fail(errno);
      break;
    }
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      Fail(EIO);
      break;
    }
  }
  return written;
}

int PosixSerialPort::ReadAvailable(uint8_t* buffer, int maxCount) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(maxCount));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      Fail(errno);
      return -1;
    }
    return 0;
  }
}

// A raw terminal reports "nothing waiting" as 0 bytes; only the poll state
// tells a hung-up line from a quiet one. A hung-up terminal also polls as
// readable (reading gives end of file), so after a read that found nothing
// the hang-up or error flag alone decides.
int PosixSerialPort::ReadWithoutWaiting(uint8_t* buffer, int maxCount) {
  const int n = ReadAvailable(buffer, maxCount);
  if (n != 0) return n;
  if (LineHungUp()) {
    Fail(EIO);
    return -1;
  }
  return 0;
}

bool PosixSerialPort::LineHungUp() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool PosixSerialPort::WaitReadable(int ms) {
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((p.revents & POLLIN) != 0) return true;
    Fail((p.revents & POLLNVAL) != 0 ? EBADF : EIO);
    return false;
  }
}

int PosixSerialPort::Read(uint8_t* buffer, int maxCount, const ReadTimeouts& timeouts) {
  if (!IsOpen() || maxCount <= 0) return 0;
  if (timeouts.immediate) return std::max(ReadWithoutWaiting(buffer, maxCount), 0);

  const uint64_t countedBytes = timeouts.untilFirstBytes ? 1 : static_cast<uint64_t>(maxCount);
  const auto total = std::chrono::milliseconds(timeouts.totalConstantMs + timeouts.totalPerByteMs * countedBytes);
  const auto deadline = Clock::now() + total;
  // Bytes already waiting are taken without a poll; a quiet line is waited
  // for, and the wait also notices a line that hung up.
  int count = 0;
  bool reportedReadable = false;
  while (count < maxCount) {
    const int n = ReadAvailable(buffer + count, maxCount - count);
    if (n < 0) break;
    // Readable but nothing to read: the other side hung up (end of file).
    if (n == 0 && reportedReadable) {
      Fail(EIO);
      break;
    }
    count += n;
    if (count == maxCount || (count > 0 && timeouts.untilFirstBytes)) break;
    const int left = MillisecondsUntil(deadline);
    const int wait = count == 0 ? left : std::min<int>(left, static_cast<int>(timeouts.intervalMs));
    if (!WaitReadable(wait)) break;
    reportedReadable = true;
  }
  return count;
}

void PosixSerialPort::Purge() {
  if (IsOpen()) ::tcflush(fd_, TCIOFLUSH);
}

}  // namespace readerlib
