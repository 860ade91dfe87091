// Test helper: runs a program of the project to its end and captures what
// it printed.
#pragma once

#include <string>
#include <vector>

namespace simtest {

struct ProgramRun {
  int exitStatus = -1;  // -1 when the program could not run or did not exit normally
  std::string out;
  std::string err;
};

// Runs `path` with `arguments`, standard input from `input`, and the extra
// environment entries ("NAME=value") added to the test's own. Output goes
// through files, so no pipe can fill up.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& input = "", const std::vector<std::string>& environment = {});

}  // namespace simtest
