/*
 * Serves one-line commands for the simulated reader on a Unix socket, one client at a time, from a
 * thread of its own. The constructor opens the socket and starts the thread only if that worked.
 * Serve then sleeps in poll until a client connects or the destructor signals the event
 * descriptor.
 */
#include "control_listener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "sim_pcsc_reader.h"

namespace simpcsc {
namespace {

constexpr size_t kMaxLine = 1024;

// Removes a leftover socket file before binding, because bind fails on an existing path. Returns
// -1 on failure, as for a path that leaves no room for its terminating zero.
int OpenListeningSocket(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Stops at a newline, the end of input, a read error or kMaxLine bytes; what has arrived by then
// counts as the line.
std::string ReadLine(int client) {
  std::string line;
  char c = 0;
  while (line.size() < kMaxLine && ::read(client, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

ControlListener::ControlListener(SimPcscReader& reader, std::string path)
    : m_reader(reader), m_path(std::move(path)), m_fd(OpenListeningSocket(m_path)) {
  if (m_fd < 0) return;
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
  m_thread = std::thread([this] { Serve(); });
}

ControlListener::~ControlListener() {
  if (m_fd < 0) return;
  // Set before the wake-up, because Serve never drains the counter: woken first, it would spin
  // until it saw the flag.
  m_stop = true;
  // Writing 1 to an event counter cannot fail short of overflowing it.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
  // The descriptors may be closed only after this, since Serve uses them until it returns.
  m_thread.join();
  ::close(m_fd);
  ::close(m_wakeFd);
  ::unlink(m_path.c_str());
}

void ControlListener::Serve() {
  while (!m_stop) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) continue;
    const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Answer(client);
    ::close(client);
  }
}

void ControlListener::Answer(int client) {
  std::string reply;
  try {
    // An exception leaving the thread function would end the whole process, so it becomes an error
    // reply instead.
    reply = m_reader.RunControlCommand(ReadLine(client));
  } catch (const std::exception&) {
    reply = "error malformed number";
  }
  reply.push_back('\n');
  // A client that went away before reading its reply loses only the reply:
  // the command has run.
  [[maybe_unused]] const ssize_t sent = ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace simpcsc
