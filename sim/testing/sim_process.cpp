/*
 * Starts the simulator as a child process, learns its port from the first line it prints, and ends
 * it again. The constructor gives the child private paths in a new folder and blocks until the
 * "ready" line, the end of the pipe or the time-out. Later commands do not use the pipe but go
 * through the control socket. Stop serves both the destructor and a failed start.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <readerlib/unique_fd.h>

#include "control/control_client.h"

namespace simtest {

namespace {

constexpr int kReadyTimeoutMs = 10'000;
constexpr int kControlTimeoutMs = 5'000;
constexpr auto kQuitGrace = std::chrono::seconds(2);
constexpr std::string_view kReady = "ready ";

// The first line the child writes, within the time-out; empty otherwise.
std::string ReadFirstLine(int fd, int timeoutMs) {
  // One deadline covers the whole line, so a child that writes a byte now and then cannot extend
  // the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{fd, POLLIN, 0};
    if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) return {};
    char c = 0;
    // Reading single bytes takes nothing beyond the newline. End of file also lands here, so a
    // child that dies early is noticed without waiting for the time-out.
    if (read(fd, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
}

// Polls every 10 ms because waitpid has no time-out of its own. After true the child is reaped,
// and its pid must not be signalled or waited for again.
bool WaitForExit(pid_t pid, std::chrono::steady_clock::duration grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

std::string SimulatorPath() { return TAGWRIGHT_SIM_PATH; }

SimProcess::SimProcess(std::vector<std::string> arguments) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tagwright-sim-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder for the simulator");
  folder_ = pattern;
  link_ = folder_ + "/ttySIM0";
  control_ = folder_ + "/ctl";

  std::vector<std::string> all = {SimulatorPath(), "--link", link_, "--control", control_};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int output[2];
  // Close-on-exec keeps both original descriptors out of the simulator; the copy that dup2 makes
  // does not inherit the flag and survives execv.
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe for the simulator");
  UniqueFd readEnd(output[0]);
  UniqueFd writeEnd(output[1]);
  pid_ = fork();
  if (pid_ == 0) {
    // Without its standard output on the pipe the child's "ready" line would
    // never arrive; it ends at once instead of running unseen.
    if (dup2(writeEnd.Get(), STDOUT_FILENO) < 0) _exit(126);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent held its own write end, the death of the child would not show as end of file.
  writeEnd.Reset();
  const std::string line = pid_ > 0 ? ReadFirstLine(readEnd.Get(), kReadyTimeoutMs) : std::string();
  readEnd.Reset();
  if (!line.starts_with(kReady)) {
    // The destructor does not run for an object whose constructor throws, so the child and the
    // folder are cleaned up here.
    Stop();
    throw std::runtime_error("tagwright-sim did not start (" + SimulatorPath() + ")");
  }
  port_ = line.substr(kReady.size());
}

SimProcess::~SimProcess() { Stop(); }

// "ok" gives an empty string and "ok 12" gives "12"; an empty reply counts as no answer, and both
// it and other replies throw.
std::string SimProcess::control(std::string_view command) {
  const std::string reply = sim::ControlRequest(control_, std::string(command), kControlTimeoutMs);
  if (reply == "ok") return {};
  if (reply.starts_with("ok ")) return reply.substr(3);
  if (reply.empty()) throw std::runtime_error("tagwright-sim does not answer: " + std::string(command));
  throw std::runtime_error("tagwright-sim: " + std::string(command) + ": " + reply);
}

// May run more than once: pid_ and folder_ are reset after their part is done, so a second call
// does nothing.
void SimProcess::Stop() {
  if (pid_ > 0) {
    sim::ControlRequest(control_, "quit", 500);
    if (!WaitForExit(pid_, kQuitGrace)) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be ignored, so this wait ends; it also reaps the child, which would
      // otherwise remain a zombie.
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

}  // namespace simtest
