// The DOS layer's state, drives and directories.
#include "platform/dos/dos.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/attrib.h"
#include "platform/dos/internal.h"
#include "platform/dos/names.h"

namespace molvek::dos {

using namespace detail;

namespace detail {

DosState& S() {
  static DosState state;
  // The flag goes up before the set-up runs because InitializeWith calls S() itself; with the flag
  // still down, that call would start the set-up again without end.
  if (!state.initialized) {
    // First use without an explicit set-up: the environment's map, or no
    // drives at all when it is malformed (the program reports that itself).
    state.initialized = true;
    DriveMap map;
    if (DriveMapFromEnvironment(map).empty()) {
      char buf[PATH_MAX];
      InitializeWith(map, getcwd(buf, sizeof buf) ? buf : "/");
    }
  }
  return state;
}

// Moves the process itself to the current drive's directory, so that relative host paths start
// there; it has to follow every change of current_drive or of that drive's cwd.
void SyncWorkingDirectory() {
  DosState& s = S();
  const std::string& dir = s.cwd[static_cast<size_t>(s.current_drive)];
  // An unmapped drive has an empty entry here, and the process then stays where it is.
  if (dir.empty()) return;
  if (chdir(dir.c_str()) == 0) {
    // As a shell keeps it, so children see the directory by the same name.
    setenv("PWD", dir.c_str(), 1);
  }
  // Otherwise the directory went away; the next change of directory reports it.
}

}  // namespace detail

namespace {

// The working directory as the user's shell names it (symbolic links kept),
// when $PWD still is the working directory; also the one way to name a
// working directory whose path is longer than the host returns (a lent
// drive's "/proc/self/fd/N").
std::string StartDirectory() {
  char buf[PATH_MAX];
  std::string real = getcwd(buf, sizeof buf) ? buf : "/";
  const char* pwd = std::getenv("PWD");
  struct stat a {}, b {};
  // Equal device and inode numbers show that both names lead to one directory; an unset, relative
  // or stale $PWD falls through to the path from getcwd.
  if (pwd != nullptr && pwd[0] == '/' && stat(pwd, &a) == 0 && stat(".", &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    return NormalHostPath(pwd);
  }
  return real;
}

// Turns a DOS drive argument into an index: 0 means the current drive, 1 is A:, so 3 gives index
// 2, which is C:.
int DriveArg(int drive) { return drive == 0 ? S().current_drive : drive - 1; }

}  // namespace

std::string Initialize() {
  DriveMap map;
  std::string err = DriveMapFromEnvironment(map);
  if (!err.empty()) return err;
  InitializeWith(map, StartDirectory());
  return "";
}

// Replaces the whole state: releases the descriptors held by the old one, resets it, enters the
// drives, and then chooses a starting drive and directory. Open files do not survive the call, and
// neither do free-space overrides.
void InitializeWith(const DriveMap& map, const std::string& host_start_directory) {
  SettleDetails();
  DosState& s = S();
  // The descriptors are closed before the state is reset, since the assignment below overwrites
  // their numbers.
  for (OpenFile& f : s.files) {
    if (f.fd >= 0) close(f.fd);
  }
  if (s.details_dir.fd >= 0) close(s.details_dir.fd);
  // Drives this process lent are given up; those it was lent are passed on.
  bool lent = false;
  for (int fd : s.subst_fd) {
    if (fd >= 0) close(fd), lent = true;
  }
  if (lent) unsetenv(kLentDrivesVariable);
  s = DosState{};
  s.initialized = true;
  s.drives = map;
  for (int d = 0; d < kDriveCount; ++d) {
    const std::string& root = map.root[static_cast<size_t>(d)];
    s.cwd[static_cast<size_t>(d)] = root;
    if (root.empty()) continue;
    // realpath allocates its result. When it fails, for instance because the root does not exist,
    // the root as given stands in, and free accepts the null pointer.
    char* rp = realpath(root.c_str(), nullptr);
    s.real_root[static_cast<size_t>(d)] = rp ? rp : root;
    std::free(rp);
  }
  std::string on;
  int d = DriveOf(NormalHostPath(host_start_directory), on);
  if (d < 0 || !IsDirectory(on)) {
    // The start that no drive reaches is kept for UnreachedStartDirectory, and a mapped drive's
    // root is used instead.
    s.unreached_start = NormalHostPath(host_start_directory);
    d = -1;
    // C: to Z: come before A: and B:, so a map with only A: and D: starts on D:.
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                  24, 25, 0, 1}) {
      if (map.Mapped(i)) {
        d = i;
        break;
      }
    }
    if (d < 0) return;
    on = map.root[static_cast<size_t>(d)];
  }
  // A start deeper than DOS can hold starts at the deepest directory it can.
  while (!IsDriveRoot(on, d) && DosPathOf(on).size() > kMaxDirectoryPath) on = ParentOf(on);
  // Only the starting drive gets a deeper directory; the others stay at the roots entered by the
  // loop above.
  s.current_drive = d;
  s.cwd[static_cast<size_t>(d)] = on;
  SyncWorkingDirectory();
}

const DriveMap& Drives() { return S().drives; }

const std::string& UnreachedStartDirectory() { return S().unreached_start; }

// ---- Drives ------------------------------------------------------------------

int CurrentDrive() { return S().current_drive; }

// Takes an index with A: as 0, unlike DiskFree and GetDir, and ignores a drive that is not valid.
void SelectDrive(int drive) {
  if (!DriveValid(drive)) return;
  S().current_drive = drive;
  SyncWorkingDirectory();
}

// Looks at the host each time, so a mapped drive whose root directory has gone away stops being
// valid.
bool DriveValid(int drive) {
  DosState& s = S();
  return s.drives.Mapped(drive) && IsDirectory(s.drives.root[static_cast<size_t>(drive)]);
}

int64_t DiskFree(int drive) {
  int d = DriveArg(drive);
  if (!DriveValid(d)) return -1;
  DosState& s = S();
  // The override is consulted after the validity check, so it cannot make an invalid drive report
  // space.
  if (const auto& o = s.free_space_override[static_cast<size_t>(d)]) return *o;
  struct statvfs vfs {};
  if (statvfs(s.drives.root[static_cast<size_t>(d)].c_str(), &vfs) != 0) return -1;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000. The casts come first so that the product is formed in 64 bits.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t DiskSize(int drive) {
  int d = DriveArg(drive);
  if (!DriveValid(d)) return -1;
  struct statvfs vfs {};
  if (statvfs(S().drives.root[static_cast<size_t>(d)].c_str(), &vfs) != 0) return -1;
  return static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
}

// The index has A: as 0, and nullopt brings back the host's own figure. DiskSize takes no notice
// of the override.
void SetFreeSpaceForTesting(int drive, std::optional<int64_t> bytes) {
  if (drive >= 0 && drive < kDriveCount) S().free_space_override[static_cast<size_t>(drive)] = bytes;
}

// ---- Directories ---------------------------------------------------------------

std::string GetDir(int drive) {
  int d = DriveArg(drive);
  // An index outside the drive range is shown as A:, which keeps the letter valid.
  std::string root_form = std::string(1, static_cast<char>('A' + (d >= 0 && d < kDriveCount ? d : 0))) + ":\\";
  DosState& s = S();
  if (!s.drives.Mapped(d)) return root_form;
  std::string dos = DosPathOf(s.cwd[static_cast<size_t>(d)]);
  return dos.empty() ? root_form : dos;
}

// All checks come before the first write to the state, so a refused change leaves the drive and
// its directory as they were.
int ChDir(std::string_view path) {
  Resolved r;
  int err = Resolve(path, Leaf::kMustExist, r);
  if (err == kErrInvalidDrive) return err;
  if (err != 0 || r.drive < 0 || !IsDirectory(r.host)) return kErrPathNotFound;
  std::string on;
  if (DriveOf(r.host, on) != r.drive) return kErrPathNotFound;
  if (DosPathOf(on).size() > kMaxDirectoryPath) return kErrPathNotFound;
  // Execute permission on a directory is the right to enter it; without it the chdir in
  // SyncWorkingDirectory would fail.
  if (access(on.c_str(), X_OK) != 0) return kErrAccessDenied;
  DosState& s = S();
  s.cwd[static_cast<size_t>(r.drive)] = on;
  // "D:\X" also makes D: current, as does a path not in DOS form; "\X" changes only the directory
  // of the drive it resolves to.
  bool names_drive = !r.dos_form || (path.size() >= 2 && path[1] == ':');
  if (names_drive) s.current_drive = r.drive;
  SyncWorkingDirectory();
  return 0;
}

int MkDir(std::string_view path) {
  FilesChanged();
  Resolved r;
  int err = Resolve(path, Leaf::kMayBeMissing, r);
  // The last name may be missing, so a not-found error here is reported as a bad path.
  if (err == kErrFileNotFound || err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  if (r.exists) return kErrAccessDenied;
  if (r.host.empty()) return kErrPathNotFound;
  if (r.dos_form && IsDeviceName(r.leaf)) return kErrAccessDenied;
  std::string parent_dos = DosPathOf(r.parent);
  // An empty DOS path means the parent has no name on a drive: a DOS-form path is refused, while a
  // host path goes on without the length check.
  if (parent_dos.empty()) {
    if (r.dos_form) return kErrPathNotFound;
  } else {
    // Builds the DOS path the new directory would have, to hold it to the limit before anything is
    // made. A root already ends in a backslash, so "C:\" gives "C:\NEW" and "C:\A" gives
    // "C:\A\NEW".
    std::string made = parent_dos + (parent_dos.back() == '\\' ? "" : "\\") + DosNameIn(r.parent, BaseName(r.host));
    if (made.size() > kMaxDirectoryPath) return kErrPathNotFound;
  }
  if (mkdir(r.host.c_str(), 0777) != 0) return DosErrorOf(errno, kErrPathNotFound);
  return 0;
}

int RmDir(std::string_view path) {
  FilesChanged();
  Resolved r;
  int err = Resolve(path, Leaf::kMustExist, r);
  if (err != 0) return kErrPathNotFound;
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a directory is turned down here.
  if (lstat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  if (r.is_root) return kErrAccessDenied;
  DosState& s = S();
  for (int d = 0; d < kDriveCount; ++d) {
    // Each mapped drive remembers its own directory, so one that is current on D: is refused even
    // while C: is selected.
    if (s.drives.Mapped(d) && s.cwd[static_cast<size_t>(d)] == r.host) return kErrCurrentDirectory;
  }
  if (rmdir(r.host.c_str()) != 0) return DosErrorOf(errno, kErrPathNotFound);
  return 0;
}

// ---- Attributes -----------------------------------------------------------------

int GetFAttr(std::string_view path, uint8_t& attr) {
  Resolved r;
  int err = Resolve(path, Leaf::kMustExist, r);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  EntryInfo info = Inspect(r.host, r.is_root ? "" : r.leaf);
  if (!info.exists) return kErrFileNotFound;
  attr = info.attr;
  return 0;
}

int SetFAttr(std::string_view path, uint8_t attr) {
  FilesChanged();
  Resolved r;
  int err = Resolve(path, Leaf::kMustExist, r);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  if (r.is_root) return kErrAccessDenied;
  struct stat st {};
  if (stat(r.host.c_str(), &st) != 0) return kErrAccessDenied;
  bool is_dir = S_ISDIR(st.st_mode);
  // The directory bit comes from the host entry, not from the caller, and bits outside these four
  // are dropped.
  uint8_t stored = (attr & (kReadOnly | kHidden | kSystem | kArchive)) | (is_dir ? kDirectory : 0);
  bool read_only = (attr & kReadOnly) != 0;

  // The owner's write permission carries read-only; a directory keeps its
  // permissions, since taking its write bit would stop files being made in it.
  // Storing the extended attribute needs write permission, so a read-only
  // file gets it back for the moment.
  if (is_dir) {
    StoreAttributes(r.host, stored);
    return 0;
  }
  mode_t mode = st.st_mode & 07777;
  mode_t want = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  // Setting read-only on mode 0444 goes to 0644, stores, and returns to 0444; on 0644 only the
  // second chmod runs. Clearing it on 0444 needs only the first.
  mode_t writable = mode | S_IWUSR;
  if (writable != mode && chmod(r.host.c_str(), writable) != 0) return kErrAccessDenied;
  StoreAttributes(r.host, stored);
  if (want != writable && chmod(r.host.c_str(), want) != 0) return kErrAccessDenied;
  return 0;
}

int GetFTime(std::string_view path, uint32_t& packed) {
  Resolved r;
  int err = Resolve(path, Leaf::kMustExist, r);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  EntryInfo info = Inspect(r.host, r.leaf);
  if (!info.exists) return kErrFileNotFound;
  packed = info.time;
  return 0;
}

// ---- Environment ------------------------------------------------------------------

std::string GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  // An unset variable and an empty one both give an empty string.
  return v ? v : "";
}

void SetEnv(std::string_view name, std::string_view value) {
  setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

// Looks first in the directory the name gives, or else the current one, and only then along PATH.
std::string SearchPath(std::string_view file_name) {
  SearchRec rec;
  uint8_t ordinary = kReadOnly | kArchive;
  if (FindFirst(file_name, ordinary, rec) == 0) {
    if (file_name.find_first_of("\\/:") != std::string_view::npos) {
      std::string dir, pattern;
      SplitMask(file_name, dir, pattern);
      return dir + rec.name;
    }
    std::string dir = GetDir();
    return dir + (dir.back() == '\\' ? "" : "\\") + rec.name;
  }
  return SearchAlongPath(file_name);
}

// The first directory in PATH order with a match wins. The result is the record's host_path,
// whereas a direct hit in SearchPath is joined from the directory and the found name.
std::string SearchAlongPath(std::string_view file_name) {
  SearchRec rec;
  const uint8_t ordinary = kReadOnly | kArchive;
  for (const std::string& dir : PathDirectories()) {
    if (FindFirst(Join(NormalHostPath(dir), std::string(file_name)), ordinary, rec) != 0) continue;
    return rec.host_path;
  }
  return "";
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  const std::string path = GetEnv("PATH");
  size_t i = 0;
  // Empty and relative entries are skipped: "/bin::bin:/usr" gives "/bin" and "/usr". The last
  // piece sets i past the end, which stops the loop.
  while (i <= path.size()) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    i = j + 1;
    if (!dir.empty() && dir[0] == '/') dirs.push_back(std::move(dir));
  }
  return dirs;
}

// The low byte is the major version and the high byte the minor, the order in which DOS itself
// returns them: 5.0.
uint16_t DosVersion() { return 0x0005; }

}  // namespace molvek::dos
