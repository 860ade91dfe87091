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

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void RemoveStaleSocket(const std::string& path) {
  struct stat info{};
  if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
}

void SendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      text.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd entry{fd, POLLOUT, 0};
      poll(&entry, 1, 1000);
      continue;
    }
    return;
  }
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
  if (socketPath.has_parent_path()) std::filesystem::create_directories(socketPath.parent_path(), code);
  RemoveStaleSocket(path);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 8) != 0) {
    error = "cannot listen at " + path + ": " + std::strerror(errno);
    if (listener >= 0) close(listener);
    return nullptr;
  }
  return std::unique_ptr<ControlServer>(new ControlServer(listener, path, loop, std::move(execute)));
}

ControlServer::ControlServer(int listener, std::string path, EventLoop& loop, Execute execute)
    : listener_(listener), path_(std::move(path)), loop_(loop), execute_(std::move(execute)) {
  loop_.Watch(listener_, POLLIN, [this](short) { Accept(); });
}

ControlServer::~ControlServer() {
  while (!clients_.empty()) CloseClient(clients_.begin()->first);
  loop_.Unwatch(listener_);
  close(listener_);
  unlink(path_.c_str());
}

void ControlServer::Accept() {
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  clients_[fd] = {};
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
  std::string& pending = clients_[fd];
  pending.append(buffer, static_cast<size_t>(count));
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SendAll(fd, execute_(line) + "\n");
  }
  if (pending.size() > kMaxLine) {
    SendAll(fd, "error line too long\n");
    CloseClient(fd);
  }
}

void ControlServer::CloseClient(int fd) {
  loop_.Unwatch(fd);
  close(fd);
  clients_.erase(fd);
}

}  // namespace sim
