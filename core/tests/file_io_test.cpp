/*
 * Checks saving and reading on real files in a scratch directory: atomic replacement, creation
 * that refuses an existing target, size-limited reads and private reads. The failed saves are
 * provoked with a read-only folder, a full tmpfs and a directory in the target's place. After each
 * of them the tests expect a failed Status with a usable message, the old content intact and no
 * temporary file. Two helper classes change the effective user and the mounts of the process and
 * undo this in their destructors, so their scope matters.
 */
#include "core/settings/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "scratch_directory.h"

namespace {

using fileio::ReadWholeFile;
using fileio::WriteFileAtomically;

// Runs a block without root's right to ignore permissions, so that a
// read-only directory is read-only for the test too.
class WithoutRootPrivileges {
 public:
  WithoutRootPrivileges() : wasRoot_(::geteuid() == 0) {
    // The group is changed first, because after giving up root the process may no longer switch to
    // a foreign group. If either call fails, dropped_ stays false and effective() reports it.
    if (wasRoot_) dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~WithoutRootPrivileges() {
    // The user comes back first, so that the group call runs with root's rights again. This also
    // covers a drop that got no further than the group.
    if (wasRoot_) {
      (void)::seteuid(0);
      (void)::setegid(0);
    }
  }
  bool effective() const { return !wasRoot_ || dropped_; }

 private:
  bool wasRoot_;
  bool dropped_ = false;
};

// Counts direct entries, hidden ones included, so a leftover temporary file shows up whatever its
// name.
std::size_t EntriesIn(const std::filesystem::path& directory) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  // The mask removes the file type bits, so the result compares directly with a value such as
  // 0640.
  return status.st_mode & 07777;
}

TEST(AtomicWrite, ReplacesTheFileAndKeepsItsPermissions) {
  ScratchDirectory dir;
  const auto target = dir / "setup.cfg";
  // Overwriting in place without truncation would leave the tail of this longer text behind.
  WriteTestFile(target, "old content that is longer than the new one");
  ::chmod(target.c_str(), 0640);

  ASSERT_TRUE(WriteFileAtomically(target, "new"));

  EXPECT_EQ(ReadTestFile(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no temporary file may remain";
}

TEST(AtomicWrite, CreatesAMissingFile) {
  ScratchDirectory dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "new.cfg", std::string("a\0b", 3)));
  EXPECT_EQ(ReadTestFile(dir / "new.cfg"), std::string("a\0b", 3));
}

// The scratch directory gets 0755 so that the unprivileged user can reach the folder inside it,
// which is then locked with 0555. Replacing a file by rename needs write access to its folder, not
// to the file.
TEST(AtomicWrite, ReadOnlyDirectoryKeepsTheOldFile) {
  ScratchDirectory dir;
  ::chmod(dir.path().c_str(), 0755);
  const auto folder = dir / "locked";
  std::filesystem::create_directory(folder);
  const auto target = folder / "Tagwright.mac";
  WriteTestFile(target, "[A:B]\r\nselect\r\n\r\n");
  ::chmod(folder.c_str(), 0555);

  // Declared outside the block so that the checks run after the original rights are back.
  fileio::Status saved = fileio::Ok();
  {
    WithoutRootPrivileges user;
    ASSERT_TRUE(user.effective());
    saved = WriteFileAtomically(target, "replacement");
  }

  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find(folder.string()), std::string::npos) << saved.error();
  EXPECT_EQ(ReadTestFile(target), "[A:B]\r\nselect\r\n\r\n");
  EXPECT_EQ(EntriesIn(folder), 1u);
}

// A small tmpfs mounted over a scratch folder for the life of a test, so a
// save can meet a full filesystem. Mounting needs root (or a user
// namespace); where it is refused the test is skipped.
class SmallFilesystem {
 public:
  explicit SmallFilesystem(const std::filesystem::path& where) : where_(where) {
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
  }
  ~SmallFilesystem() {
    // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same place a second time.
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  bool mounted() const { return mounted_; }

  // Writes filler until the filesystem has no room left.
  void Fill() const {
    const std::string block(4096, 'f');
    std::ofstream filler(where_ / "filler", std::ios::binary);
    // 64 blocks are 256 KiB, four times the size of the mount, so a failed write normally ends the
    // loop. The bound stops it where no limit applies.
    for (int i = 0; i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
    }
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

TEST(AtomicWrite, FullFilesystemKeepsTheOldFile) {
  ScratchDirectory dir;
  // Declared after dir and so destroyed before it: the mount is gone when the scratch directory
  // goes.
  const SmallFilesystem filesystem(dir.path());
  if (!filesystem.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const auto target = dir / "Tagwright.mac";
  const std::string old = "[A:B]\r\nselect\r\n\r\n";
  // Has to be written before Fill takes the remaining room.
  WriteTestFile(target, old);
  filesystem.Fill();

  // 32 KiB would fit into an empty 64k mount, so it is the filler that makes this save fail.
  const fileio::Status saved = WriteFileAtomically(target, std::string(32 * 1024, 'n'));

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().systemError, ENOSPC) << saved.error();
  EXPECT_NE(saved.error().find(dir.path().string()), std::string::npos) << saved.error();
  EXPECT_EQ(ReadTestFile(target), old);
  EXPECT_EQ(EntriesIn(dir.path()), 2u) << "the old file and the filler, no temporary file";
}

TEST(AtomicWrite, FailedRenameLeavesNoTemporaryFile) {
  ScratchDirectory dir;
  const auto target = dir / "occupied";
  // A file cannot be renamed over a directory, so this save can fail as late as its last step,
  // when a temporary file may already exist.
  std::filesystem::create_directory(target);
  WriteTestFile(target / "inside", "x");

  const fileio::Status saved = WriteFileAtomically(target, "content");

  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("Cannot replace"), std::string::npos) << saved.error();
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  EXPECT_EQ(ReadTestFile(target / "inside"), "x");
}

TEST(AtomicWrite, SavingThroughALinkReplacesTheLinkedFile) {
  ScratchDirectory dir;
  WriteTestFile(dir / "real.cfg", "old");
  // The link is relative and resolves against its own folder, not the working directory.
  std::filesystem::create_symlink("real.cfg", dir / "link.cfg");

  ASSERT_TRUE(WriteFileAtomically(dir / "link.cfg", "new"));

  // A plain rename onto link.cfg would have replaced the link and left real.cfg with the old text.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.cfg"));
  EXPECT_EQ(ReadTestFile(dir / "real.cfg"), "new");
}

TEST(CreateFileAtomically, NeverReplacesAnExistingFile) {
  ScratchDirectory dir;
  const auto target = dir / "secret";
  ASSERT_TRUE(fileio::CreateFileAtomically(target, "first", 0600));
  EXPECT_EQ(ModeOf(target), 0600u);

  const fileio::Status again = fileio::CreateFileAtomically(target, "second", 0600);

  ASSERT_FALSE(again);
  EXPECT_EQ(again.failure().systemError, EEXIST);
  EXPECT_EQ(ReadTestFile(target), "first");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// The limit is inclusive: ten bytes pass with 10 and fail with 9. A file that is too large is
// refused, not cut short.
TEST(ReadWholeFile, ReadsUpToTheLimitAndRefusesMore) {
  ScratchDirectory dir;
  WriteTestFile(dir / "ten", "0123456789");

  const auto atLimit = ReadWholeFile(dir / "ten", 10);
  ASSERT_TRUE(atLimit) << atLimit.error();
  EXPECT_EQ(atLimit.value(), "0123456789");

  const auto beyond = ReadWholeFile(dir / "ten", 9);
  ASSERT_FALSE(beyond);
  EXPECT_NE(beyond.error().find("larger than 9 bytes"), std::string::npos) << beyond.error();
}

TEST(ReadWholeFile, RefusesAnEnormousFileWithoutReadingIt) {
  ScratchDirectory dir;
  const auto big = dir / "big.cfg";
  WriteTestFile(big, "");
  std::filesystem::resize_file(big, fileio::kMaxFormatFileSize + 1);  // sparse: no disk space used

  EXPECT_FALSE(ReadWholeFile(big, fileio::kMaxFormatFileSize));
}

TEST(ReadWholeFile, ReportsMissingFilesAndNonFiles) {
  ScratchDirectory dir;
  const auto missing = ReadWholeFile(dir / "absent", 100);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().systemError, ENOENT);

  EXPECT_FALSE(ReadWholeFile(dir.path(), 100));

  // Opening a pipe for reading normally waits for a writer, so a reader that did so before looking
  // at the file type would hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const auto pipe = ReadWholeFile(dir / "pipe", 100);
  ASSERT_FALSE(pipe);
  EXPECT_NE(pipe.error().find("not a regular file"), std::string::npos) << pipe.error();
}

TEST(ReadPrivateFile, AcceptsOnlyFilesNobodyElseCanAccess) {
  ScratchDirectory dir;
  const auto secret = dir / "secret";
  WriteTestFile(secret, "s");

  // Each mode adds a single right for group or others, reading or writing, to show that one such
  // bit is enough for a refusal.
  for (mode_t mode : {0604, 0640, 0620, 0602}) {
    ::chmod(secret.c_str(), mode);
    const auto read = fileio::ReadPrivateFile(secret, 10);
    ASSERT_FALSE(read) << std::oct << mode;
    EXPECT_NE(read.error().find("chmod 600"), std::string::npos) << read.error();
  }
  ::chmod(secret.c_str(), 0600);
  EXPECT_TRUE(fileio::ReadPrivateFile(secret, 10));

  // The file behind the link was accepted just before, so this refusal is due to the link itself.
  std::filesystem::create_symlink("secret", dir / "link");
  const auto linked = fileio::ReadPrivateFile(dir / "link", 10);
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().find("symbolic link"), std::string::npos) << linked.error();
}

}  // namespace
