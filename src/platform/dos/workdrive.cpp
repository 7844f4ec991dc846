#include "platform/dos/workdrive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos/internal.h"
#include "platform/writeall.h"

namespace molvek::dos {

using namespace detail;

namespace {

constexpr std::string_view kWorkPrefix = "work-";
constexpr std::string_view kNewPrefix = "new-";
// A "new-" directory is given this long to get its lock and its name.
constexpr std::time_t kNewGraceSeconds = 60;

struct Held {
  int fd = -1;
  std::string root;
  std::string private_parent;
};
Held& Hold() {
  static Held held;
  return held;
}

std::string ParentPath(const std::string& p) {
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string LastName(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Only our own programs' directories, never one a link points to.
int OpenOwnDirectory(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

bool RemoveAt(int dirfd, const std::string& name, dev_t dev);

bool EmptyDirectoryFd(int fd, dev_t dev) {
  int copy = dup(fd);
  if (copy < 0) return false;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  bool ok = true;
  for (const std::string& n : names) ok = RemoveAt(fd, n, dev) && ok;
  return ok;
}

bool RemoveAt(int dirfd, const std::string& name, dev_t dev) {
  struct stat st {};
  if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dirfd, name.c_str(), 0) == 0 || errno == ENOENT;
  if (st.st_dev != dev) return false;  // a mount point: what is there is not ours
  // A read-only directory keeps its entries; it gives up the attribute first.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(dirfd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
  int fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat again {};
  bool ok = fstat(fd, &again) == 0 && again.st_dev == st.st_dev && again.st_ino == st.st_ino &&
            EmptyDirectoryFd(fd, dev);
  close(fd);
  return unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

void WalkFiles(int fd, dev_t dev, const std::string& prefix, std::vector<std::string>& out) {
  int copy = dup(fd);
  if (copy < 0) return;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  for (const std::string& n : names) {
    struct stat st {};
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      out.push_back(prefix + n);
    } else if (S_ISDIR(st.st_mode) && st.st_dev == dev) {
      int sub = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      WalkFiles(sub, dev, prefix + n + "/", out);
      close(sub);
    }
  }
}

bool MakeParents(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeParents(ParentPath(path))) return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool CopyThenRemove(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, buf, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  close(in);
  // The original goes only once the copy is known to be on the disk.
  ok = ok && fsync(out) == 0;
  ok = close(out) == 0 && ok;
  if (!ok) {
    unlink(to.c_str());
    return false;
  }
  unlink(from.c_str());
  return true;
}

}  // namespace

std::string MakePrivateWorkDrive(const std::string& cache_dir) {
  if (cache_dir.empty()) return "";
  std::string tmpl = cache_dir + "/" + std::string(kNewPrefix) + "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return "";
  // Left open for the children: see the header.
  int fd = open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    rmdir(tmpl.c_str());
    return "";
  }
  const std::string made = cache_dir + "/" + std::string(kWorkPrefix) + LastName(tmpl).substr(kNewPrefix.size());
  if (rename(tmpl.c_str(), made.c_str()) != 0) {
    close(fd);
    rmdir(tmpl.c_str());
    return "";
  }
  Held& h = Hold();
  if (h.fd >= 0) close(h.fd);
  h.fd = fd;
  h.root = made;
  h.private_parent = cache_dir;
  setenv(kWorkDriveVariable, made.c_str(), 1);
  return made;
}

std::string SetUpOwnWorkDrive() {
  unsetenv(kWorkDriveVariable);
  if (std::getenv(kDrivesVariable) != nullptr) return "";
  const std::string cache = CacheDirectory();
  if (!MakePrivateWorkDrive(cache).empty()) return "";
  return "Cannot make a work directory in \"" + (cache.empty() ? std::string("~/.cache/molvek") : cache) + "\"";
}

void RemovePrivateWorkDrive() {
  Held& h = Hold();
  if (h.private_parent.empty()) return;
  RemoveNoFollow(h.root);
  if (h.fd >= 0) close(h.fd);
  h = Held{};
}

std::string PrivateWorkDriveParent() {
  const Held& h = Hold();
  const DosState& s = S();
  return !h.private_parent.empty() && s.drives.root[2] == h.root ? h.private_parent : "";
}

std::string HoldWorkDrive(int drive) {
  const DosState& s = S();
  if (!s.drives.Mapped(drive)) return "";
  const std::string& root = s.drives.root[static_cast<size_t>(drive)];
  Held& h = Hold();
  if (h.fd >= 0 && h.root == root) return "";
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return "";  // nothing to hold; the drive's own checks tell
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return std::string("The work drive ") + static_cast<char>('A' + drive) + ": (" + root +
           ") is in use by another running MOLVEK";
  }
  if (h.fd >= 0) close(h.fd);
  h.fd = fd;
  h.root = root;
  h.private_parent.clear();
  return "";
}

std::vector<AbandonedWorkDrive> TakeAbandonedWorkDrives(const std::string& cache_dir) {
  std::vector<AbandonedWorkDrive> out;
  DIR* d = opendir(cache_dir.c_str());
  if (d == nullptr) return out;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  const std::time_t now = std::time(nullptr);
  for (const std::string& n : names) {
    const bool work = n.rfind(kWorkPrefix, 0) == 0;
    const bool fresh = n.rfind(kNewPrefix, 0) == 0;
    if (!work && !fresh) continue;
    const std::string path = cache_dir + "/" + n;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (fresh && now - st.st_mtime < kNewGraceSeconds) continue;
    int fd = OpenOwnDirectory(path);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    out.push_back({path, fd});
  }
  return out;
}

void Release(AbandonedWorkDrive& drive) {
  if (drive.lock_fd >= 0) close(drive.lock_fd);
  drive.lock_fd = -1;
}

bool RemoveNoFollow(const std::string& host_path) {
  const std::string parent = ParentPath(host_path);
  int pfd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (pfd < 0) return errno == ENOENT;
  struct stat pst {};
  bool ok = fstat(pfd, &pst) == 0 && RemoveAt(pfd, LastName(host_path), pst.st_dev);
  close(pfd);
  FilesChanged();
  return ok;
}

bool MakeWorkDirectory(const std::string& host_path) {
  struct stat st {};
  if (lstat(host_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    if (!RemoveNoFollow(host_path)) return false;
  }
  FilesChanged();
  return mkdir(host_path.c_str(), 0700) == 0;
}

int WriteFreshFile(const std::string& host_path, std::string_view data) {
  struct stat st {};
  if (lstat(host_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (unlink(host_path.c_str()) != 0) return errno;
  }
  FilesChanged();
  int fd = open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = WriteAll(fd, data.data(), data.size()) ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

FileStamp StampOf(const std::string& host_path) {
  FileStamp f;
  struct stat st {};
  if (lstat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return f;
  f.exists = true;
  f.ino = st.st_ino;
  f.size = st.st_size;
  f.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return f;
}

bool PathExists(const std::string& host_path) {
  struct stat st {};
  return lstat(host_path.c_str(), &st) == 0;
}

bool IsRealDirectory(const std::string& host_path) {
  struct stat st {};
  return lstat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FilesBelow(const std::string& host_dir) {
  std::vector<std::string> out;
  int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st {};
  if (fstat(fd, &st) == 0) WalkFiles(fd, st.st_dev, "", out);
  close(fd);
  return out;
}

bool MoveInto(const std::string& host_file, const std::string& dir, const std::string& relative) {
  std::string target = dir + "/" + relative;
  if (!MakeParents(ParentPath(target))) return false;
  struct stat st {};
  for (int n = 1; lstat(target.c_str(), &st) == 0; ++n) target = dir + "/" + relative + "." + std::to_string(n);
  FilesChanged();
  if (rename(host_file.c_str(), target.c_str()) == 0) return true;
  return errno == EXDEV && CopyThenRemove(host_file, target);
}

}  // namespace molvek::dos
