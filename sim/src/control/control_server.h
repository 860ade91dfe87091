// The control channel: a Unix-domain stream socket that takes one command
// per line and answers each with one line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <readerlib/unique_fd.h>

namespace sim {

class EventLoop;

class ControlServer {
 public:
  using Execute = std::function<std::string(std::string_view line)>;

  // Listens at `path` (a stale socket there is replaced). Null with a
  // message in `error` on failure.
  static std::unique_ptr<ControlServer> Open(const std::string& path, EventLoop& loop, Execute execute,
                                             std::string& error);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

 private:
  ControlServer(UniqueFd listener, std::string path, EventLoop& loop, Execute execute);
  void Accept();
  void ReadClient(int fd);
  void CloseClient(int fd);

  struct Client {
    UniqueFd socket;
    std::string pending;  // a line not yet complete
  };

  UniqueFd listener_;
  std::string path_;
  EventLoop& loop_;
  Execute execute_;
  std::map<int, Client> clients_;  // by descriptor
};

}  // namespace sim
