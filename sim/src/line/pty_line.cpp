/*
 * Creates a pseudo-terminal, sets its slave side raw at 9600 baud and publishes it under a
 * symbolic link. Open() finishes all of this before the object exists, so a failed step just
 * returns null. From then on Read() and Write() use the non-blocking master, and HostBaudRate()
 * asks the terminal afresh on each call. Hangup() closes both descriptors, and the destructor runs
 * it too.
 */
#include "line/pty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sim {

namespace {

struct SpeedRate {
  speed_t speed;
  int rate;
};

// The B constants are codes that need not equal the baud number, hence the table. A speed missing
// here makes HostBaudRate() return 0.
constexpr std::array<SpeedRate, 13> kSpeedRates = {{
    {B1200, 1200},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
}};

// Reads errno, so it must run before another call can change it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The simulator's own slave descriptor must not echo or translate what the
// master writes, and starts at 9600 baud like a freshly opened port.
bool MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool PointLinkAt(const std::string& linkPath, const std::string& target, std::string& error) {
  std::error_code code;
  const std::filesystem::path link(linkPath);
  if (link.has_parent_path()) std::filesystem::create_directories(link.parent_path(), code);
  const std::string temporary = linkPath + ".new";
  // A leftover from an interrupted run would make create_symlink() fail.
  std::filesystem::remove(temporary, code);
  std::filesystem::create_symlink(target, temporary, code);
  // Renaming replaces an older link in one step, so a host never finds the path missing in
  // between.
  if (!code) std::filesystem::rename(temporary, link, code);
  if (code) {
    error = "cannot create the link " + linkPath + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<PtyLine> PtyLine::Open(const std::string& linkPath, std::string& error) {
  UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY));
  if (!master.Valid()) {
    error = SystemError("posix_openpt");
    return nullptr;
  }
  const int masterFd = master.Get();
  // The slave can be opened only after grantpt() and unlockpt(). ptsname() returns a static
  // buffer, which is why the name is copied into slavePath below.
  const char* name = (grantpt(masterFd) == 0 && unlockpt(masterFd) == 0) ? ptsname(masterFd) : nullptr;
  UniqueFd keeper(name ? open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1);
  if (!keeper.Valid() || !MakeRaw(keeper.Get()) || fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK) != 0) {
    error = SystemError("cannot prepare the pseudo-terminal");
    return nullptr;
  }
  std::string slavePath = name;
  if (!PointLinkAt(linkPath, slavePath, error)) return nullptr;
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<PtyLine>(new PtyLine(std::move(master), std::move(keeper), std::move(slavePath), linkPath));
}

PtyLine::PtyLine(UniqueFd master, UniqueFd slaveKeeper, std::string slavePath, std::string linkPath)
    : master_(std::move(master)),
      slaveKeeper_(std::move(slaveKeeper)),
      slavePath_(std::move(slavePath)),
      linkPath_(std::move(linkPath)) {}

PtyLine::~PtyLine() {
  Hangup();
  std::error_code code;
  // Another simulator may have pointed the link at its own terminal since; then it stays.
  if (std::filesystem::read_symlink(linkPath_, code) == slavePath_) std::filesystem::remove(linkPath_, code);
}

int PtyLine::HostBaudRate() const {
  termios settings{};
  if (!master_.Valid() || tcgetattr(master_.Get(), &settings) != 0) return 0;
  const speed_t speed = cfgetospeed(&settings);
  for (const SpeedRate& entry : kSpeedRates) {
    if (entry.speed == speed) return entry.rate;
  }
  return 0;
}

long PtyLine::Read(std::span<uint8_t> buffer) {
  if (!master_.Valid()) return -1;
  const ssize_t count = read(master_.Get(), buffer.data(), buffer.size());
  if (count > 0) return count;
  // Nothing waiting and an interrupted call both count as 0 bytes; other errors mean the line is
  // gone.
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return count == 0 ? 0 : -1;
}

size_t PtyLine::Write(std::span<const uint8_t> bytes) {
  if (!master_.Valid()) return 0;
  const ssize_t count = write(master_.Get(), bytes.data(), bytes.size());
  // The count may be less than was asked for; the caller decides whether to keep the rest.
  return count > 0 ? static_cast<size_t>(count) : 0;
}

void PtyLine::Hangup() {
  slaveKeeper_.Reset();
  master_.Reset();
}

}  // namespace sim
