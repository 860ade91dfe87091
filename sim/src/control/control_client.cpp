/*
 * Sends one command over a Unix-domain stream socket and waits for a one-line answer. Each request
 * makes its own connection, writes the command with a newline and reads up to the next newline. A
 * failed connection, a failed send, a timeout and an early end of the stream all come back as an
 * empty string, which the command-line entry turns into exit code 2.
 */
#include "control/control_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include <readerlib/unique_fd.h>

namespace sim {

namespace {

bool SendAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t sent = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

std::string ReadLine(int fd, int timeoutMs) {
  // One deadline covers the whole line: each poll gets just the time still left, so a peer that
  // trickles bytes cannot stretch the wait. A line cut short by the timeout is dropped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  char c = 0;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return {};
    if (recv(fd, &c, 1, 0) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

std::string ControlRequest(const std::string& socketPath, const std::string& command, int timeoutMs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The memcpy below also copies the terminating zero, so a path as long as sun_path itself is
  // already too long.
  if (socketPath.size() >= sizeof(address.sun_path)) return {};
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const UniqueFd socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = socketFd.Get();
  if (fd < 0) return {};
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || !SendAll(fd, command + "\n")) {
    return {};
  }
  return ReadLine(fd, timeoutMs);
}

int RunControlClient(const std::string& socketPath, const std::string& command) {
  constexpr int kTimeoutMs = 5000;
  const std::string reply = ControlRequest(socketPath, command, kTimeoutMs);
  if (reply.empty()) {
    std::cerr << "tagwright-sim: no answer from the simulator at " << socketPath << "\n";
    return 2;
  }
  std::cout << reply << "\n";
  return reply.starts_with("ok") ? 0 : 1;
}

}  // namespace sim
