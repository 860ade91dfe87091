/*
 * Gives a test its own folder under /tmp and runs the host and registration programs against it.
 * The constructor makes the folder and its configuration directory, and Environment() passes that
 * directory to each program started here. A HostProcess from StartScript keeps its error file in
 * the same folder, so finish with it before this object is destroyed.
 */
#include "support/quillon_environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace quillontest {

QuillonEnvironment::QuillonEnvironment() {
  // Has to be a writable array: mkdtemp replaces the X characters in place.
  char folderTemplate[] = "/tmp/quillon-test-XXXXXX";
  folder_ = ::mkdtemp(folderTemplate);
  configHome_ = folder_ + "/config";
  std::filesystem::create_directories(configHome_ + "/tagwright");
}

QuillonEnvironment::~QuillonEnvironment() {
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string QuillonEnvironment::RegistryText() const {
  std::ifstream in(RegistryPath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void QuillonEnvironment::MapPorts(const std::vector<std::pair<int, std::string>>& aliases) {
  // Opening truncates the file, so each call replaces the whole map. The pair {3, "/dev/pts/4"}
  // becomes "com3 = /dev/pts/4".
  std::ofstream map(configHome_ + "/tagwright/ports");
  for (const auto& [number, path] : aliases) map << "com" << number << " = " << path << "\n";
}

std::vector<std::string> QuillonEnvironment::Environment() const {
  // TAGWRIGHT_PORTS empty: an alias the map does not name stands for no port.
  return {"XDG_CONFIG_HOME=" + configHome_, "TAGWRIGHT_PORTS="};
}

simtest::ProgramRun QuillonEnvironment::RegisterLibrary(bool unregister) const {
  std::vector<std::string> arguments;
  if (unregister) arguments.push_back("-u");
  arguments.push_back(QUILLON_LIBRARY_PATH);
  return simtest::RunProgram(QUILLON_REGSVR_PATH, arguments, "", Environment());
}

std::string QuillonEnvironment::WriteScript(const std::string& script) {
  // A fresh number per script keeps a later one from overwriting an earlier script or its error
  // file.
  const std::string path = folder_ + "/script" + std::to_string(++scripts_) + ".js";
  std::ofstream(path) << script;
  return path;
}

simtest::ProgramRun QuillonEnvironment::RunScript(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{WriteScript(script)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return simtest::RunProgram(QUILLON_HOST_PATH, all, "", Environment());
}

std::unique_ptr<HostProcess> QuillonEnvironment::StartScript(const std::string& script) {
  return std::make_unique<HostProcess>(WriteScript(script), Environment());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // A final newline adds no empty line: "a\nb\n" gives two entries, and empty text gives none.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quillontest
