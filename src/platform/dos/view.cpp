// The DOS view of host directories and the DOS attributes of host entries.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <thread>

#include "platform/dos/attrib.h"
#include "platform/dos/internal.h"
#include "platform/dos/names.h"

namespace molvek::dos::detail {

namespace {

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A directory changed within the same tick of the file system's clock as
// our read may not show a new modification time; such a view is read again
// next time. Time stamps with nanoseconds come from the kernel's coarse
// clock (a few milliseconds); whole seconds mean a coarse file system (FAT
// keeps two-second steps).
bool SettledBefore(const timespec& mtime, const timespec& read_at) {
  const int64_t apart_ns = (static_cast<int64_t>(read_at.tv_sec) - mtime.tv_sec) * 1000000000 +
                           (read_at.tv_nsec - mtime.tv_nsec);
  const int64_t tick_ns = mtime.tv_nsec != 0 ? 50'000'000 : 2'000'000'000;
  return apart_ns >= tick_ns;
}

constexpr size_t kMaxViews = 256;

bool NoXattrs(dev_t dev) {
  const std::vector<dev_t>& none = S().no_xattrs;
  return std::find(none.begin(), none.end(), dev) != none.end();
}

void Remember(const XattrUse& x) {
  if (x.unsupported && !NoXattrs(*x.unsupported)) S().no_xattrs.push_back(*x.unsupported);
}

// Below this many entries one thread reads a directory's details; above it
// a few share the work, since each entry costs two system calls that mostly
// wait on the file system.
constexpr size_t kParallelFrom = 2000;
constexpr unsigned kMaxWorkers = 4;

}  // namespace

std::shared_ptr<const DirView> View(const std::string& host_dir) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  DosState& s = S();
  auto it = s.views.find(host_dir);
  if (it != s.views.end()) {
    const DirView& v = *it->second;
    if (v.dev == st.st_dev && v.ino == st.st_ino && Same(v.mtime, st.st_mtim) &&
        Same(v.ctime, st.st_ctim) && SettledBefore(v.mtime, v.read_at)) {
      return it->second;
    }
  }
  if (s.views.size() >= kMaxViews) s.views.clear();

  auto made = std::make_shared<DirView>();
  DirView& v = *made;
  v.host_dir = host_dir;
  v.dev = st.st_dev;
  v.ino = st.st_ino;
  v.mtime = st.st_mtim;
  v.ctime = st.st_ctim;
  clock_gettime(CLOCK_REALTIME, &v.read_at);
  std::vector<std::string> names;
  if (DIR* d = opendir(host_dir.c_str())) {
    v.readable = true;
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      names.emplace_back(n);
    }
    closedir(d);
  }
  std::vector<std::string> dos = AssignDosNames(names);
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dos[a] < dos[b]; });
  v.entries.reserve(names.size());
  for (size_t i : order) v.entries.push_back({std::move(dos[i]), std::move(names[i])});
  // The maps point into entries, which no longer change.
  v.by_dos.reserve(v.entries.size());
  v.by_host.reserve(v.entries.size());
  for (size_t i = 0; i < v.entries.size(); ++i) {
    v.by_dos.emplace(v.entries[i].dos_name, i);
    v.by_host.emplace(v.entries[i].host_name, i);
  }
  v.info.resize(v.entries.size());
  v.info_generation.assign(v.entries.size(), 0);
  s.views[host_dir] = made;
  return made;
}

namespace {

// The open directory whose entries Details looks at, reopened when the view
// is of another directory.
int DetailsDirectory(const DirView& v) {
  DosState& s = S();
  if (s.details_dir.fd >= 0 && s.details_dir.dev == v.dev && s.details_dir.ino == v.ino) return s.details_dir.fd;
  if (s.details_dir.fd >= 0) close(s.details_dir.fd);
  s.details_dir = {};
  int fd = open(v.host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == v.dev && st.st_ino == v.ino) {
    s.details_dir = {fd, v.dev, v.ino};
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

// Entries are looked up in the open directory: one path component each
// instead of the whole path twice.
const EntryInfo& Details(const DirView& v, size_t i) {
  DosState& s = S();
  if (v.info_generation[i] != s.generation) {
    const int fd = DetailsDirectory(v);
    XattrUse x{&s.no_xattrs, {}};
    const std::string& name = v.entries[i].host_name;
    v.info[i] = InspectAt(fd, name, Join(v.host_dir, name), x);
    v.info[i].time = DosTimeOf(v.info[i].mtime);
    v.info_generation[i] = s.generation;
    Remember(x);
  }
  return v.info[i];
}

void ReadAllDetails(const DirView& v, const std::function<bool(size_t)>& wanted) {
  DosState& s = S();
  std::vector<size_t> todo;
  for (size_t i = 0; i < v.entries.size(); ++i) {
    if (v.info_generation[i] != s.generation && wanted(i)) todo.push_back(i);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = std::min(kMaxWorkers, cores);
  if (todo.size() < kParallelFrom || workers < 2) return;  // Details reads them one by one
  const int fd = DetailsDirectory(v);
  std::vector<XattrUse> seen(workers, XattrUse{&s.no_xattrs, {}});
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      for (size_t k = w; k < todo.size(); k += workers) {
        const std::string& name = v.entries[todo[k]].host_name;
        v.info[todo[k]] = InspectAt(fd, name, Join(v.host_dir, name), seen[w]);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  // Files of one directory mostly share a few time stamps.
  std::time_t last = 0;
  uint32_t packed = DosTimeOf(0);
  for (size_t i : todo) {
    EntryInfo& info = v.info[i];
    if (info.mtime != last) packed = DosTimeOf(last = info.mtime);
    info.time = packed;
    v.info_generation[i] = s.generation;
  }
  for (const XattrUse& x : seen) Remember(x);
}

void FilesChanged() { ++S().generation; }

EntryInfo Inspect(const std::string& host_path, std::string_view host_name) {
  XattrUse x{&S().no_xattrs, {}};
  EntryInfo info = InspectAt(-1, std::string(host_name), host_path, x);
  info.time = DosTimeOf(info.mtime);
  Remember(x);
  return info;
}

EntryInfo InspectAt(int dir_fd, const std::string& host_name, const std::string& host_path, XattrUse& xattrs) {
  EntryInfo info;
  struct stat st {};
  bool special = false;
  const int at = dir_fd >= 0 ? dir_fd : AT_FDCWD;
  const char* name = dir_fd >= 0 ? host_name.c_str() : host_path.c_str();
  if (fstatat(at, name, &st, 0) != 0) {
    // A symbolic link that leads nowhere, or into a loop.
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return info;
    special = true;
  }
  info.exists = true;
  info.is_dir = !special && S_ISDIR(st.st_mode);
  info.regular = !special && S_ISREG(st.st_mode);
  info.mtime = st.st_mtime;
  if (info.is_dir) {
    info.attr = kDirectory;
  } else if (info.regular) {
    info.attr = kArchive;
    info.size = static_cast<int64_t>(st.st_size);
  } else {
    info.attr = kSystem;
  }
  if (!special && !(st.st_mode & S_IWUSR)) info.attr |= kReadOnly;
  if (!host_name.empty() && host_name[0] == '.') info.attr |= kHidden;
  const bool skip = xattrs.none != nullptr &&
                    std::find(xattrs.none->begin(), xattrs.none->end(), st.st_dev) != xattrs.none->end();
  if (!special && !skip) {
    errno = 0;
    std::optional<uint8_t> stored = ReadStoredAttributesAt(dir_fd, host_name.c_str(), host_path);
    if (!stored && errno == ENOTSUP) xattrs.unsupported = st.st_dev;
    if (stored) {
      uint8_t keep = info.attr & (kDirectory | kReadOnly);
      uint8_t from_store = *stored & (kHidden | kSystem | kArchive);
      if (info.is_dir) from_store &= static_cast<uint8_t>(~kArchive);
      if (!info.is_dir && !info.regular) from_store |= kSystem;
      info.attr = keep | from_store;
    }
  }
  return info;
}

}  // namespace molvek::dos::detail
