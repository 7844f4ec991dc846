// The work drive as one running program's own: a private directory under
// the cache directory by default, a lock on the drive's root either way, and
// the host-level operations on the program's own files there, which never
// follow a symbolic link nor cross into another file system.
//
// A lock is an flock on the root directory itself. Its descriptor is left to
// the children (no close-on-exec), so a drive stays held while a program
// the program started (an editor) still runs after the program itself was
// killed. A private directory is made as "new-XXXXXX", locked, then renamed
// to "work-XXXXXX", so that a directory another start finds unlocked under
// "work-" belongs to a program that no longer runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::dos {

// The host path of the private work drive that the running program hands
// to the programs it starts (molvek-cmd, molvek-arj see the same C:).
inline constexpr const char* kWorkDriveVariable = "MOLVEK_WORK_DRIVE";

// $XDG_CACHE_HOME/molvek, else ~/.cache/molvek, made (mode 0700) when
// missing; "" when there is none.
std::string CacheDirectory();

// Makes and locks a fresh private work drive under cache_dir and names it
// in MOLVEK_WORK_DRIVE for the children. "" on failure.
std::string MakePrivateWorkDrive(const std::string& cache_dir);
// The program's own start: a work drive handed down by a program that
// started this one is not ours; without a drive map a private one is made.
// The one-line error when none could be made, else "".
std::string SetUpOwnWorkDrive();
// At the end of the run: the private work drive goes, with its lock.
void RemovePrivateWorkDrive();
// The parent of the private work drive ("" when the work drive is mapped).
std::string PrivateWorkDriveParent();

// Takes the lock of a mapped work drive's root for this process (a drive
// it already holds is kept). Returns "" or the one plain line that says
// another running program holds it.
std::string HoldWorkDrive(int drive);

// A private work drive of a program that no longer runs, locked now by this
// one; Release removes nothing.
struct AbandonedWorkDrive {
  std::string host_path;
  int lock_fd = -1;
};
std::vector<AbandonedWorkDrive> TakeAbandonedWorkDrives(const std::string& cache_dir);
void Release(AbandonedWorkDrive& drive);

// Removes a host path without following links: a link or a file is
// unlinked; a directory is emptied (read-only entries included) and
// removed, never entering a link or a directory of another file system.
// True when nothing is left.
bool RemoveNoFollow(const std::string& host_path);
// host_path as a fresh directory of mode 0700; anything else there (a link,
// a file) is removed first, a directory that is there stays. False when it
// cannot be made.
bool MakeWorkDirectory(const std::string& host_path);
// Removes whatever lies at host_path without following it, then creates
// the file anew (never through a link) and writes data. An errno, or 0.
int WriteFreshFile(const std::string& host_path, std::string_view data);

// The state of a regular file (a link is not followed); exists false for
// anything else.
struct FileStamp {
  bool exists = false;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& host_path);
// Anything at host_path (a link that leads nowhere too).
bool PathExists(const std::string& host_path);
// A directory itself, not a link to one.
bool IsRealDirectory(const std::string& host_path);
// The regular files below a directory (links not followed, one file system),
// as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& host_dir);
// Moves a file into dir under its relative path, by rename where it can,
// else by copying; false when it could not be kept.
bool MoveInto(const std::string& host_file, const std::string& dir, const std::string& relative);

}  // namespace molvek::dos
