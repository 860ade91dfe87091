// A private directory for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The directory lives exactly as long as the object, so a test keeps the object in scope while it
// uses paths made with operator/.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tagwright-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure path_
    // stays empty and the destructor returns at once.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // A copy would own the same path, and the first one destroyed would delete the other's files.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    // Tests make folders read-only; removal needs them writable again.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      // The iterator hands out a folder before stepping into it, so the mode change comes in time
      // to list its contents.
      if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The temporary stream is flushed and closed at the end of the statement, so the file can be read
// right after the call.
inline void WriteTestFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadTestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
