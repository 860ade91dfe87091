// Test helper: runs quillon-host on a script with pipes to its standard
// input and output, so that a test can follow the script's lines and
// answer them (the script waits in WScript.StdIn.ReadLine()).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quillontest {

class HostProcess {
 public:
  HostProcess(const std::string& scriptPath, const std::vector<std::string>& environment,
              const std::vector<std::string>& arguments = {});
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // The next line the script printed; empty at its end or after a minute.
  std::optional<std::string> ReadLine();
  // Lines up to and including the first that begins with `prefix`;
  // everything when it never comes.
  std::vector<std::string> LinesThrough(const std::string& prefix);
  void WriteLine(const std::string& line);
  // Waits for the end; the exit status (-1 when it did not exit normally).
  int Wait();
  // The remaining lines after Wait().
  const std::vector<std::string>& RestOfOutput() const { return rest_; }
  const std::string& Errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string errorPath_;
  std::string pending_;
  std::vector<std::string> rest_;
  std::string errors_;
};

}  // namespace quillontest
