// The control socket of the simulated PC/SC reader: a Unix stream socket on
// which tests and users insert and remove cards while pcscd runs. One
// command line per connection; the reply is one line.
//
//   echo "insert t1" | socat - UNIX-CONNECT:/tmp/demo/reader.ctl
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace simpcsc {

class SimPcscReader;

class ControlListener {
 public:
  ControlListener(SimPcscReader& reader, std::string path);
  ~ControlListener();
  ControlListener(const ControlListener&) = delete;
  ControlListener& operator=(const ControlListener&) = delete;

  // False when the socket could not be created.
  bool Listening() const { return m_fd >= 0; }

 private:
  void Serve();
  void Answer(int client);

  SimPcscReader& m_reader;
  const std::string m_path;
  int m_fd = -1;
  int m_wakeFd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace simpcsc
