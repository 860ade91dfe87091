// Whole-file reading with a size limit and atomic replacement of a file.
//
// The settings file and the macro file are small texts that the program
// reads in one piece and rewrites in one piece. Reading refuses anything that
// is not a regular file or is larger than the caller's limit, so a wrong file
// chosen by mistake cannot exhaust memory. Writing never leaves a half-written
// file behind: the new content goes into a temporary file beside the target,
// is flushed to disk, and only then renamed over the target.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/settings/file_result.h"

namespace fileio {

// Largest settings or macro file the program accepts. Real files are a few
// kilobytes; the limit only guards against files that are not ours.
inline constexpr std::size_t kMaxFormatFileSize = 16u * 1024u * 1024u;

// Reads the whole regular file at `path`. Fails with a clear message when the
// file cannot be opened (systemError tells why, e.g. ENOENT), is not a
// regular file, or holds more than `maxBytes` bytes.
Result<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

// As ReadWholeFile, for a file that holds a secret: it must belong to the
// current user and must not be readable or writable by anyone else, and a
// symbolic link is not followed. The error message says how to fix the
// permissions.
Result<std::string> ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces the file at `path` by `content`. On any failure the previous file
// is left as it was, no temporary file remains, and the error says what
// failed. An existing file keeps its permission bits; a symbolic link keeps
// pointing at the file it names, which is the one replaced.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// Creates the file at `path` holding `content` with permission bits `mode`
// (before the umask), unless a file of that name exists already: then the
// existing file is left alone and the error carries EEXIST. Readers never
// see the file half-written.
Status CreateFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode);

}  // namespace fileio
