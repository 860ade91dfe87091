#include "core/settings/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <utility>

#include <readerlib/unique_fd.h>

namespace fileio {
namespace {

Error SystemError(std::string_view what, const std::filesystem::path& path, int error) {
  return Error{std::string(what) + " " + path.string() + ": " + std::strerror(error), error};
}

Error TooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
  return Error{"The file " + path.string() + " is larger than " + std::to_string(maxBytes) +
               " bytes; it is not a file of this program."};
}

Status CheckPrivate(const struct stat& status, const std::filesystem::path& path) {
  if (status.st_uid != ::geteuid()) {
    return Error{"The file " + path.string() + " belongs to another user; it is not used."};
  }
  if ((status.st_mode & 077) != 0) {
    return Error{"The file " + path.string() +
                 " can be accessed by other users, so it is not used. Make it private with: chmod 600 " +
                 path.string()};
  }
  return Ok();
}

Result<std::string> ReadUpTo(int fd, const std::filesystem::path& path, std::size_t maxBytes) {
  std::string content;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemError("Cannot read", path, errno);
    }
    if (got == 0) return content;
    // The size was checked before reading; this catches a file that grows.
    if (content.size() + static_cast<std::size_t>(got) > maxBytes) return TooLarge(path, maxBytes);
    content.append(chunk, static_cast<std::size_t>(got));
  }
}

Result<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, bool privateFile) {
  // O_NONBLOCK keeps a named pipe from blocking the open; such a file is
  // refused right after.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (privateFile ? O_NOFOLLOW : 0);
  UniqueFd file(::open(path.c_str(), flags));
  if (!file.Valid() && privateFile && errno == ELOOP) {
    return Error{"The file " + path.string() + " is a symbolic link; a link could point anywhere, so it is not used.",
                 ELOOP};
  }
  if (!file.Valid()) return SystemError("Cannot open", path, errno);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return SystemError("Cannot examine", path, errno);
  if (!S_ISREG(status.st_mode)) return Error{"The file " + path.string() + " is not a regular file."};
  if (privateFile) {
    if (Status isPrivate = CheckPrivate(status, path); !isPrivate) return isPrivate.failure();
  }
  if (static_cast<unsigned long long>(status.st_size) > maxBytes) return TooLarge(path, maxBytes);
  return ReadUpTo(file.Get(), path, maxBytes);
}

int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& target) {
  return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// The directory entry that is replaced: the target itself, or the file a
// symbolic link names, so that saving through a link keeps the link.
Result<std::filesystem::path> ResolveTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return SystemError("Cannot resolve the link", path, error.value());
  return resolved;
}

// A new file beside the target, filled, flushed and closed before it
// becomes visible under the target's name. Removed again unless released.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // The name carries the process id and a counter; O_EXCL makes sure an
  // existing file is never reused.
  Status Create(const std::filesystem::path& target, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path directory = DirectoryOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          directory / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1)));
      file_.Reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
      if (file_.Valid()) {
        path_ = candidate;
        return Ok();
      }
      if (errno != EEXIST) return SystemError("Cannot create a temporary file in", directory, errno);
    }
    return Error{"Cannot create a temporary file in " + directory.string() + ": too many leftover files."};
  }

  Status Fill(std::string_view content) {
    if (const int error = WriteAll(file_.Get(), content)) return SystemError("Cannot write", path_, error);
    if (::fsync(file_.Get()) != 0) return SystemError("Cannot flush", path_, errno);
    if (const int error = file_.Close()) return SystemError("Cannot close", path_, error);
    return Ok();
  }

  // Carries over an existing target's permission bits so that saving does
  // not widen or narrow who may read the file.
  Status TakeModeOf(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && ::fchmod(file_.Get(), existing.st_mode & 07777) != 0) {
      return SystemError("Cannot set the permissions of", path_, errno);
    }
    return Ok();
  }

  const std::filesystem::path& path() const { return path_; }

  // After a rename the file lives on under the target's name.
  void Release() { path_.clear(); }

 private:
  UniqueFd file_;
  std::filesystem::path path_;
};

// Makes a rename or link durable. File systems that cannot sync a directory
// report EINVAL; the change has then gone as far as it can.
Status SyncDirectoryOf(const std::filesystem::path& target) {
  const std::filesystem::path directory = DirectoryOf(target);
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Valid()) return SystemError("Saved, but cannot open the folder to flush it:", directory, errno);
  if (::fsync(dir.Get()) != 0 && errno != EINVAL) {
    return SystemError("Saved, but cannot flush the folder", directory, errno);
  }
  return Ok();
}

}  // namespace

Result<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  return ReadRegularFile(path, maxBytes, false);
}

Result<std::string> ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes) {
  return ReadRegularFile(path, maxBytes, true);
}

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  Result<std::filesystem::path> target = ResolveTarget(path);
  if (!target) return target.failure();
  TemporaryFile temporary;
  if (Status step = temporary.Create(target.value(), 0666); !step) return step;
  if (Status step = temporary.TakeModeOf(target.value()); !step) return step;
  if (Status step = temporary.Fill(content); !step) return step;
  if (::rename(temporary.path().c_str(), target.value().c_str()) != 0) {
    return SystemError("Cannot replace", target.value(), errno);
  }
  temporary.Release();
  return SyncDirectoryOf(target.value());
}

Status CreateFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  TemporaryFile temporary;
  if (Status step = temporary.Create(path, mode); !step) return step;
  if (Status step = temporary.Fill(content); !step) return step;
  // link() unlike rename() never replaces an existing file.
  if (::link(temporary.path().c_str(), path.c_str()) != 0) return SystemError("Cannot create", path, errno);
  return SyncDirectoryOf(path);
}

}  // namespace fileio
