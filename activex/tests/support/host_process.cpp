/*
 * Forks a child that runs the host program on a script and talks to it line by line over two
 * pipes, while its standard error goes to a file beside the script. ReadLine collects bytes in
 * pending_ and cuts lines off the front; LinesThrough and Wait both draw on it, so a line taken by
 * one is gone for the others. Wait fills the remaining output and the error text, so it has to
 * come before either is read.
 */
#include "support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillontest {

namespace {

constexpr int kLineWaitMs = 60000;

}  // namespace

HostProcess::HostProcess(const std::string& scriptPath, const std::vector<std::string>& environment,
                         const std::vector<std::string>& arguments) {
  errorPath_ = scriptPath + ".stderr";
  int toChild[2];
  int fromChild[2];
  // The dup2 copies lose the close-on-exec flag, the originals keep it. Without it the child would
  // hold the write end of its own input and never see end of file.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    const int errors = ::open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, STDERR_FILENO);
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QUILLON_HOST_PATH));
    argv.push_back(const_cast<char*>(scriptPath.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(QUILLON_HOST_PATH, argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
}

HostProcess::~HostProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
  ::unlink(errorPath_.c_str());
}

std::optional<std::string> HostProcess::ReadLine() {
  for (;;) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd p{output_, POLLIN, 0};
    // The limit applies to each wait for bytes, not to the whole line. The check for -1 is needed
    // because poll ignores a negative descriptor and would sit out the full minute.
    if (output_ < 0 || ::poll(&p, 1, kLineWaitMs) <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

std::vector<std::string> HostProcess::LinesThrough(const std::string& prefix) {
  std::vector<std::string> lines;
  while (auto line = ReadLine()) {
    lines.push_back(*line);
    if (line->starts_with(prefix)) break;
  }
  return lines;
}

void HostProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
}

int HostProcess::Wait() {
  while (auto line = ReadLine()) rest_.push_back(*line);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // The process is reaped, so its number may be reused; -1 keeps the destructor from killing a
  // stranger.
  pid_ = -1;
  std::ifstream errors(errorPath_);
  std::stringstream text;
  text << errors.rdbuf();
  errors_ = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quillontest
