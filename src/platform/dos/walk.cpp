#include "platform/dos/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/hostfiles.h"

namespace molvek::dos {

namespace {

// The levels nearest the one being read keep their directory open; a level
// further up is opened again through ".." when the walk climbs back to it.
constexpr size_t kOpenLevels = 48;
constexpr int64_t kAskEvery = 64;

struct Level {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  size_t path_length = 0;            // of the host path of this directory
  std::vector<std::string> subdirs;  // still to enter, the next one last
};

// The kernel's record of one entry (getdents64): read straight, one call per
// block of entries, with no copy of the directory stream.
struct KernelEntry {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

bool HasExtension(const std::string& host_name, std::string_view extension) {
  if (host_name.empty() || host_name[0] == '.' || host_name.find('.') == std::string::npos) return false;
  const std::string dos = DosNameOf(host_name);
  const size_t dot = dos.find('.');
  return dot != std::string::npos && std::string_view(dos).substr(dot + 1) == extension;
}

class Walker {
 public:
  Walker(std::string_view extension, const std::function<void(const std::string&)>& found)
      : extension_(extension), found_(found) {}

  // Reads the directory open as `level`: its matches to `found`, its
  // directories of the same file system into level.subdirs.
  void Read(Level& level, const std::string& path) {
    std::vector<std::pair<std::string, std::string>> matches, dirs;  // (DOS name, host name)
    alignas(8) char buf[32768];
    for (;;) {
      const long n = syscall(SYS_getdents64, level.fd, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const KernelEntry*>(buf + at);
        at += e->reclen;
        const std::string name(e->name);
        if (name == "." || name == "..") continue;
        unsigned char type = e->type;
        if (type == DT_UNKNOWN) {
          struct stat st;
          if (fstatat(level.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
          type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        const bool match = HasExtension(name, extension_);
        if (type == DT_DIR) {
          dirs.emplace_back(DosNameOf(name), name);
          if (match) matches.emplace_back(DosNameOf(name), name);
        } else if (type == DT_REG) {
          if (match) matches.emplace_back(DosNameOf(name), name);
        } else if (type == DT_LNK && match) {
          // A link is what it leads to, as a directory search sees it; one
          // that leads nowhere is a system file and not found.
          struct stat st;
          if (fstatat(level.fd, name.c_str(), &st, 0) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            matches.emplace_back(DosNameOf(name), name);
          }
        }
      }
    }
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches) found_(AppendName(path, m.second));
    std::sort(dirs.begin(), dirs.end(), [](const auto& a, const auto& b) { return a > b; });
    level.subdirs.reserve(dirs.size());
    for (auto& d : dirs) level.subdirs.push_back(std::move(d.second));
  }

 private:
  std::string_view extension_;
  const std::function<void(const std::string&)>& found_;
};

}  // namespace

WalkResult WalkDriveFor(int drive, std::string_view extension, const std::function<void(const std::string&)>& found,
                        const std::function<bool(int64_t)>& keep_going) {
  WalkResult r;
  if (!Drives().Mapped(drive)) return r;
  std::string path = Drives().root[static_cast<size_t>(drive)];
  Walker walker(extension, found);
  std::vector<Level> levels(1);
  Level& root = levels[0];
  root.fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (root.fd < 0 || fstat(root.fd, &st) != 0) {
    if (root.fd >= 0) close(root.fd);
    return r;
  }
  const dev_t drive_device = st.st_dev;
  root.dev = st.st_dev;
  root.ino = st.st_ino;
  root.path_length = path.size();
  walker.Read(root, path);
  r.directories = 1;
  if (keep_going && !keep_going(r.directories)) {
    close(root.fd);
    r.stopped = true;
    return r;
  }

  while (!levels.empty()) {
    Level& top = levels.back();
    if (top.subdirs.empty()) {
      // Back to the parent, opened again through ".." when it was closed:
      // it must be the directory the walk came down from.
      if (levels.size() >= 2) {
        Level& parent = levels[levels.size() - 2];
        if (parent.fd < 0) {
          parent.fd = openat(top.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          if (parent.fd < 0 || fstat(parent.fd, &st) != 0 || st.st_dev != parent.dev || st.st_ino != parent.ino) {
            r.stopped = true;
            break;
          }
        }
        path.resize(parent.path_length);
      }
      close(top.fd);
      levels.pop_back();
      continue;
    }
    const std::string name = std::move(top.subdirs.back());
    top.subdirs.pop_back();
    const int fd = openat(top.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (fstat(fd, &st) != 0 || st.st_dev != drive_device) {
      close(fd);
      continue;
    }
    path = AppendName(path, name);
    Level child;
    child.fd = fd;
    child.dev = st.st_dev;
    child.ino = st.st_ino;
    child.path_length = path.size();
    levels.push_back(std::move(child));
    if (levels.size() > kOpenLevels) {
      Level& far = levels[levels.size() - 1 - kOpenLevels];
      if (far.fd >= 0 && &far != &levels[0]) {
        close(far.fd);
        far.fd = -1;
      }
    }
    walker.Read(levels.back(), path);
    ++r.directories;
    if (keep_going && r.directories % kAskEvery == 0 && !keep_going(r.directories)) {
      r.stopped = true;
      break;
    }
  }
  for (Level& l : levels) {
    if (l.fd >= 0) close(l.fd);
  }
  return r;
}

}  // namespace molvek::dos
