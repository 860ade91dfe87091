// Test fixture: a temporary XDG_CONFIG_HOME with a port map and the
// component registry, scripts written into it, and quillon-host and
// quillon-regsvr run with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/host_process.h"

namespace quillontest {

class QuillonEnvironment {
 public:
  QuillonEnvironment();
  ~QuillonEnvironment();
  QuillonEnvironment(const QuillonEnvironment&) = delete;
  QuillonEnvironment& operator=(const QuillonEnvironment&) = delete;

  const std::string& ConfigHome() const { return configHome_; }
  std::string RegistryPath() const { return configHome_ + "/tagwright/components"; }
  std::string RegistryText() const;
  // Writes "comN = PATH" lines into the port map.
  void MapPorts(const std::vector<std::pair<int, std::string>>& aliases);

  simtest::ProgramRun RegisterLibrary(bool unregister = false) const;
  // Runs the script to its end.
  simtest::ProgramRun RunScript(const std::string& script, const std::vector<std::string>& arguments = {});
  // Starts the script and hands over its pipes.
  std::unique_ptr<HostProcess> StartScript(const std::string& script);
  std::vector<std::string> Environment() const;

 private:
  std::string WriteScript(const std::string& script);

  std::string folder_;
  std::string configHome_;
  int scripts_ = 0;
};

// The script's lines.
std::vector<std::string> Lines(const std::string& text);

}  // namespace quillontest
