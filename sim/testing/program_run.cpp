/*
 * Runs a program synchronously, with its standard streams redirected to files in a private
 * temporary folder. RunProgram writes the input file, builds the argument and environment lists,
 * lets SpawnAndWait start and reap the child, and only then reads the output files. The folder is
 * removed at the end, whether or not the start succeeded.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace simtest {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, because the iterator of a failed stream
// equals the end iterator.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The pointers refer into `texts`, which must stay alive and unchanged until the spawn. The
// closing null pointer is how posix_spawn finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's standard streams: input from `dir`/stdin, output into
// `dir`/stdout and `dir`/stderr. Non-zero when an action cannot be recorded.
int RedirectStandardStreams(posix_spawn_file_actions_t& actions, const fs::path& dir) {
  if (const int error = posix_spawn_file_actions_addopen(&actions, 0, (dir / "stdin").c_str(), O_RDONLY, 0)) {
    return error;
  }
  constexpr int kOutput = O_WRONLY | O_CREAT | O_TRUNC;
  if (const int error = posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), kOutput, 0600)) {
    return error;
  }
  return posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), kOutput, 0600);
}

// Spawns the program and waits for it; the result of posix_spawn, or of
// preparing its file actions.
int SpawnAndWait(const std::string& path, const fs::path& dir, std::vector<char*>& argv, std::vector<char*>& envp,
                 ProgramRun& run) {
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions)) return error;
  int result = RedirectStandardStreams(actions, dir);
  pid_t pid = 0;
  if (result == 0) result = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return result;
  int status = 0;
  // A child ended by a signal leaves exitStatus at -1, although the function still returns 0.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return 0;
}

}  // namespace

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& input,
                      const std::vector<std::string>& environment) {
  std::string pattern = (fs::temp_directory_path() / "tagwright-run-XXXXXX").string();
  ProgramRun run;
  // mkdtemp replaces the X's in place, hence the modifiable string. On failure the caller gets
  // exitStatus -1 and two empty texts.
  if (mkdtemp(pattern.data()) == nullptr) return run;
  const fs::path dir = pattern;
  // The temporary stream is closed at the end of this statement, so the input is written out
  // before the child opens the file.
  std::ofstream(dir / "stdin", std::ios::binary) << input;

  std::vector<std::string> argv{path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.emplace_back(*entry);
  envp.insert(envp.end(), environment.begin(), environment.end());
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(envp);

  if (const int error = SpawnAndWait(path, dir, argvPointers, envPointers, run); error == 0) {
    run.out = ReadFile(dir / "stdout");
    run.err = ReadFile(dir / "stderr");
  } else {
    run.err = "cannot start " + path + ": " + std::strerror(error);
  }
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, so a failed clean-up
  // does not cost the caller the result.
  fs::remove_all(dir, ignored);
  return run;
}

}  // namespace simtest
