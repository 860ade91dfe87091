/*
 * Listens on a Unix-domain stream socket and answers each complete line with what the Execute
 * callback returns. The event loop drives it: a readable listener leads to Accept, which registers
 * a callback for the new client, and that callback collects bytes, runs finished lines and sends
 * the replies before it returns. Clients are keyed by descriptor, and CloseClient ends both the
 * watch and the map entry. The loop is held by reference and must outlive the server.
 */
#include "control/control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "line/event_loop.h"

namespace sim {

namespace {

constexpr size_t kMaxLine = 4096;
// A client that takes no part of an answer for this long has stopped reading.
constexpr int kSendWaitMs = 1000;

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void RemoveStaleSocket(const std::string& path) {
  struct stat info{};
  // lstat does not follow links, so a regular file or a symbolic link at the path is left alone,
  // and bind then fails because the name is taken.
  if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
}

// Sends all of `text`. False when the client went away or stopped reading:
// the caller drops it, so that one stuck client cannot stall the simulator.
bool SendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      text.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN) {
      pollfd entry{fd, POLLOUT, 0};
      const int ready = poll(&entry, 1, kSendWaitMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
    }
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ControlServer> ControlServer::Open(const std::string& path, EventLoop& loop, Execute execute,
                                                   std::string& error) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) {
    error = "control socket path too long: " + path;
    return nullptr;
  }
  std::error_code code;
  const std::filesystem::path socketPath(path);
  // The error code is not looked at: if the directory cannot be made, bind fails and reports it.
  if (socketPath.has_parent_path()) std::filesystem::create_directories(socketPath.parent_path(), code);
  RemoveStaleSocket(path);
  UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.Valid() || bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener.Get(), 8) != 0) {
    error = "cannot listen at " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<ControlServer>(new ControlServer(std::move(listener), path, loop, std::move(execute)));
}

ControlServer::ControlServer(UniqueFd listener, std::string path, EventLoop& loop, Execute execute)
    : listener_(std::move(listener)), path_(std::move(path)), loop_(loop), execute_(std::move(execute)) {
  loop_.Watch(listener_.Get(), POLLIN, [this](short) { Accept(); });
}

// This body runs before the members are destroyed, so the loop drops its watches while the
// descriptors are still held.
ControlServer::~ControlServer() {
  while (!clients_.empty()) CloseClient(clients_.begin()->first);
  loop_.Unwatch(listener_.Get());
  unlink(path_.c_str());
}

void ControlServer::Accept() {
  const int fd = accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  clients_[fd] = Client{UniqueFd(fd), {}};
  loop_.Watch(fd, POLLIN, [this, fd](short) { ReadClient(fd); });
}

void ControlServer::ReadClient(int fd) {
  char buffer[1024];
  const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count <= 0) {
    CloseClient(fd);
    return;
  }
  std::string& pending = clients_[fd].pending;
  pending.append(buffer, static_cast<size_t>(count));
  // One recv may bring several lines or part of one: "readers\nburst 5\nca" runs two commands and
  // keeps "ca" for the next call. After CloseClient `pending` refers to an erased entry, so the
  // return there is essential.
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!SendAll(fd, execute_(line) + "\n")) {
      CloseClient(fd);
      return;
    }
  }
  // Complete lines are gone by now, so the limit applies to the unfinished rest.
  if (pending.size() > kMaxLine) {
    SendAll(fd, "error line too long\n");
    CloseClient(fd);
  }
}

void ControlServer::CloseClient(int fd) {
  loop_.Unwatch(fd);
  clients_.erase(fd);
}

}  // namespace sim
