/*
 * Host file system helpers: they name and inspect paths, build and remove directory trees, and
 * write files. CopyFile and ReplaceWithCopy share the loop in CopyInto, and both write only to
 * files they have just created exclusively. Failure shows in the return value (an empty string,
 * false or -1), except in RemoveTree, which reports nothing.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/arj/layer_private.h"
#include "platform/dos/attrib.h"
#include "platform/dos/dos.h"

namespace molvek::arj {

// Runs of blanks separate once and outer ones yield nothing: " a\t b " gives "a" and "b".
std::vector<std::string> SplitBlanks(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st;
  // lstat describes a symbolic link itself, not its target. If it fails, the fields keep their
  // defaults.
  if (lstat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.ino = st.st_ino;
    s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = st.st_size;
  }
  return s;
}

std::string RealPathOf(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf)) return std::string(buf);
  // Deeper than the host names whole: reached through a drive lent over its
  // directory ("/proc/self/fd/N", the same descriptor in every program the
  // drive is lent to), and named by that way.
  struct stat st;
  // errno must be tested first, while it still holds realpath's error; lstat may overwrite it.
  if (errno != ENAMETOOLONG || !StartsWith(p, kLentRoot) || lstat(p.c_str(), &st) != 0) return "";
  return dos::NormalHostPath(p);
}

std::string DirectoryOnLentDrive(int fd) {
  struct stat here, root;
  if (fstat(fd, &here) != 0) return "";
  for (const std::string& r : dos::Drives().root) {
    // stat follows the descriptor link to the directory behind it, so device and inode can be
    // matched with those of fd.
    if (StartsWith(r, kLentRoot) && stat(r.c_str(), &root) == 0 && root.st_dev == here.st_dev &&
        root.st_ino == here.st_ino)
      return r;
  }
  return "";
}

// "/a/b" gives "/a"; "/a", "/" and a name without a slash all give "/".
std::string Parent(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host.substr(0, slash);
}

bool HiddenOnHost(const std::string& dir, const std::string& name) {
  if (!name.empty() && name[0] == '.') return true;
  const std::optional<uint8_t> attr = dos::ReadStoredAttributes(Join(dir, name));
  return attr && (*attr & dos::kHidden) != 0;
}

void RemoveTree(const std::string& path) {
  struct stat st;
  // With lstat, a link to a directory is unlinked below and its target is never walked.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool MakeDirs(const std::string& path) {
  if (IsDirectory(path)) return true;
  if (!MakeDirs(Parent(path))) return false;
  // The second check accepts a directory that someone else made in the meantime.
  return mkdir(path.c_str(), 0700) == 0 || IsDirectory(path);
}

namespace {

bool CopyInto(const std::string& from, int out) {
  int in = OpenArchiveFile(from);
  if (in < 0) return false;
  char buf[65536];
  ssize_t n;
  bool ok = true;
  while ((n = read(in, buf, sizeof buf)) > 0) {
    if (!WriteAll(out, buf, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (n < 0) ok = false;
  close(in);
  return ok;
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) return false;
  bool ok = CopyInto(from, out);
  // Some file systems report a failed write only at close.
  if (close(out) != 0) ok = false;
  return ok;
}

int CreateNewFile(int dir_fd, const std::string& stem, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string letters;
    if (!AddRandomLetters(letters, 8)) return -1;
    name = stem + letters;
    int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Only a name clash is worth new letters; any other error returns at once with errno intact.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The temporary file sits in the same directory, so the rename stays within one file system and
// name never shows a half-written copy.
bool ReplaceWithCopy(int dir_fd, const std::string& name, const std::string& from, mode_t mode) {
  std::string tmp;
  int fd = CreateNewFile(dir_fd, name + ".molvek-arj-", mode, tmp);
  if (fd < 0) return false;
  bool ok = CopyInto(from, fd);
  if (close(fd) != 0) ok = false;
  if (ok && renameat(dir_fd, tmp.c_str(), dir_fd, name.c_str()) == 0) return true;
  unlinkat(dir_fd, tmp.c_str(), 0);
  return false;
}

// Judged by text alone: "a/../b" counts as leaving, "a..b" does not.
bool LeavesTarget(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return true;
  size_t start = 0;
  // Running i up to size() also checks the last component: in "a/..", i == 4 compares the two
  // characters from 2.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (path.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace molvek::arj
