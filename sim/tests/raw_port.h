// A host side of the simulator's line for tests: the slave device opened
// raw with termios, and bounded reads.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class RawPort {
 public:
  explicit RawPort(const std::string& path, speed_t speed = B9600) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    SetSpeed(speed);
    tcflush(fd_, TCIOFLUSH);
  }
  ~RawPort() {
    if (fd_ >= 0) close(fd_);
  }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  void SetSpeed(speed_t speed) {
    termios settings{};
    tcgetattr(fd_, &settings);
    cfmakeraw(&settings);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    tcsetattr(fd_, TCSANOW, &settings);
  }

  void Write(std::string_view bytes) { Write(std::vector<uint8_t>(bytes.begin(), bytes.end())); }
  void Write(const std::vector<uint8_t>& bytes) {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("short write to the simulator");
    }
  }

  // Reads until `count` bytes arrived or nothing came for `quietMs`.
  std::string Read(size_t count, int quietMs = 300) {
    std::string bytes;
    while (bytes.size() < count) {
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, quietMs) <= 0 || (entry.revents & POLLIN) == 0) break;
      char buffer[256];
      const ssize_t got = read(fd_, buffer, sizeof(buffer));
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  // One ASCII reply line with its CR LF, or what came before the wait ran out.
  std::string ReadLine(int quietMs = 300) {
    std::string line;
    while (!line.ends_with("\r\n")) {
      const std::string more = Read(1, quietMs);
      if (more.empty()) break;
      line += more;
    }
    return line;
  }

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

inline std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace sim
