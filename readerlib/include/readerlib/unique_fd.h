// Ownership of one POSIX file descriptor, for every part of the toolkit
// that holds one (serial ports, pseudo-terminals, sockets, files).
#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { Reset(); }

  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

  // Closes the descriptor held so far and takes `fd`.
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Gives the descriptor up without closing it.
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes now and reports the result: 0, or the errno of a failed close,
  // which can be the first sign that written data was lost.
  int Close() noexcept {
    if (fd_ < 0) return 0;
    return ::close(Release()) == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};
