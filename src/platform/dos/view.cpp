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

void Note(const XattrUse& x) {
  if (x.unsupported && !NoXattrs(*x.unsupported)) S().no_xattrs.push_back(*x.unsupported);
}

void Remember(const XattrUse& x) {
  SettleDetails();
  Note(x);
}

// Below this many entries one thread reads a directory's details; above it
// a few share the work, since each entry costs two system calls that mostly
// wait on the file system.
constexpr size_t kParallelFrom = 2000;
constexpr unsigned kMaxWorkers = 4;

size_t HostHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Slots for twice the entries, rounded up to a power of two: at most half
// full, so a probe ends soon; four bytes a slot.
void IndexHostNames(DirView& v) {
  size_t n = 16;
  while (n < 2 * v.entries.size()) n <<= 1;
  v.host_slots.assign(n, 0);
  const size_t mask = n - 1;
  for (size_t i = 0; i < v.entries.size(); ++i) {
    size_t at = HostHash(v.entries[i].host_name) & mask;
    while (v.host_slots[at] != 0) at = (at + 1) & mask;
    v.host_slots[at] = static_cast<uint32_t>(i + 1);
  }
}

}  // namespace

std::optional<size_t> FindDos(const DirView& v, std::string_view dos_name) {
  // entries are in the order of their DOS names.
  auto it = std::lower_bound(v.entries.begin(), v.entries.end(), dos_name,
                             [](const DosEntry& e, std::string_view n) { return std::string_view(e.dos_name) < n; });
  if (it == v.entries.end() || it->dos_name != dos_name) return std::nullopt;
  return static_cast<size_t>(it - v.entries.begin());
}

std::optional<size_t> FindHost(const DirView& v, std::string_view host_name) {
  if (v.host_slots.empty()) return std::nullopt;
  const size_t mask = v.host_slots.size() - 1;
  for (size_t at = HostHash(host_name) & mask; v.host_slots[at] != 0; at = (at + 1) & mask) {
    const size_t i = v.host_slots[at] - 1;
    if (v.entries[i].host_name == host_name) return i;
  }
  return std::nullopt;
}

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
  std::vector<uint8_t> kinds;
  if (DIR* d = opendir(host_dir.c_str())) {
    v.readable = true;
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      names.emplace_back(n);
      kinds.push_back(e->d_type);
    }
    closedir(d);
  }
  std::vector<uint32_t> order(names.size());
  {
    std::vector<std::string> dos = AssignDosNames(names);
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return dos[a] < dos[b]; });
    v.entries.reserve(names.size());
    v.kind.reserve(names.size());
    for (uint32_t i : order) {
      v.entries.push_back({std::move(dos[i]), std::move(names[i])});
      v.kind.push_back(kinds[i]);
    }
  }
  IndexHostNames(v);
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

// The stored attributes of entry i, whose other details are read. An
// entry on another file system than its directory (a mount point, a link)
// is looked at again for that file system's identity.
void CompleteStored(const DirView& v, size_t i, int fd, XattrUse& x) {
  const std::string& name = v.entries[i].host_name;
  const std::string path = Join(v.host_dir, name);
  dev_t dev = v.dev;
  struct stat st {};
  if (!v.info[i].on_view_device && fstatat(fd >= 0 ? fd : AT_FDCWD, fd >= 0 ? name.c_str() : path.c_str(), &st, 0) == 0) {
    dev = st.st_dev;
  }
  StoredAttributesAt(v.info[i], fd, name, path, x, dev);
}

}  // namespace

// Entries are looked up in the open directory: one path component each
// instead of the whole path twice.
const EntryInfo& Details(const DirView& v, size_t i) {
  SettleDetails();
  DosState& s = S();
  if (v.info_generation[i] != s.generation) {
    const int fd = DetailsDirectory(v);
    XattrUse x{&s.no_xattrs, {}};
    const std::string& name = v.entries[i].host_name;
    v.info[i] = InspectAt(fd, name, Join(v.host_dir, name), x, true, v.dev);
    v.info[i].time = DosTimeOf(v.info[i].mtime);
    v.info_generation[i] = s.generation;
    Remember(x);
  } else if (!v.info[i].stored_read) {
    XattrUse x{&s.no_xattrs, {}};
    CompleteStored(v, i, DetailsDirectory(v), x);
    Remember(x);
  }
  return v.info[i];
}

void ReadAllDetails(const DirView& v, const std::function<bool(size_t)>& wanted, bool stored) {
  SettleDetails();
  DosState& s = S();
  std::vector<size_t> todo;
  for (size_t i = 0; i < v.entries.size(); ++i) {
    const bool missing = v.info_generation[i] != s.generation || (stored && !v.info[i].stored_read);
    if (missing && wanted(i)) todo.push_back(i);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = todo.size() < kParallelFrom ? 1 : std::min(kMaxWorkers, cores);
  if (todo.empty() || (workers < 2 && stored)) return;  // Details reads them one by one
  const int fd = DetailsDirectory(v);
  std::vector<XattrUse> seen(workers, XattrUse{&s.no_xattrs, {}});
  auto work = [&](unsigned w) {
    for (size_t k = w; k < todo.size(); k += workers) {
      const size_t i = todo[k];
      if (v.info_generation[i] == s.generation) {
        CompleteStored(v, i, fd, seen[w]);
      } else {
        const std::string& name = v.entries[i].host_name;
        v.info[i] = InspectAt(fd, name, Join(v.host_dir, name), seen[w], stored, v.dev);
      }
    }
  };
  if (workers < 2) {
    work(0);
  } else {
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work, w);
    for (std::thread& t : pool) t.join();
  }
  // Files of one directory mostly share a few time stamps.
  std::time_t last = 0;
  uint32_t packed = DosTimeOf(0);
  for (size_t i : todo) {
    if (v.info_generation[i] == s.generation) continue;
    EntryInfo& info = v.info[i];
    if (info.mtime != last) packed = DosTimeOf(last = info.mtime);
    info.time = packed;
    v.info_generation[i] = s.generation;
  }
  for (const XattrUse& x : seen) Remember(x);
}

void FilesChanged() { ++S().generation; }

void SettleDetails() {
  DetailsPrefetch& p = S().prefetch;
  if (!p.thread.joinable()) return;
  p.thread.join();
  for (const XattrUse& x : p.seen) Note(x);
  p.seen.clear();
  p.view.reset();
}

void PrefetchStored(const std::shared_ptr<const DirView>& view) {
  SettleDetails();
  DosState& s = S();
  const DirView& v = *view;
  std::vector<size_t> todo;
  for (size_t i = 0; i < v.entries.size(); ++i) {
    if (v.info_generation[i] == s.generation && !v.info[i].stored_read) todo.push_back(i);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = std::min(kMaxWorkers, cores);
  if (todo.size() < kParallelFrom || workers < 2) return;  // Details reads them when asked
  const int fd = DetailsDirectory(v);
  DetailsPrefetch& p = s.prefetch;
  p.view = view;
  p.none = s.no_xattrs;
  p.seen.assign(workers, XattrUse{&p.none, {}});
  p.thread = std::thread([&p, &v, fd, workers, todo = std::move(todo)] {
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
      pool.emplace_back([&, w] {
        for (size_t k = w; k < todo.size() && !p.stop; k += workers) CompleteStored(v, todo[k], fd, p.seen[w]);
      });
    }
    for (std::thread& t : pool) t.join();
  });
}

EntryInfo Inspect(const std::string& host_path, std::string_view host_name) {
  XattrUse x{&S().no_xattrs, {}};
  EntryInfo info = InspectAt(-1, std::string(host_name), host_path, x);
  info.time = DosTimeOf(info.mtime);
  Remember(x);
  return info;
}

EntryInfo InspectAt(int dir_fd, const std::string& host_name, const std::string& host_path, XattrUse& xattrs,
                    bool stored, dev_t dir_dev) {
  EntryInfo info;
  struct stat st {};
  bool special = false;
  const int at = dir_fd >= 0 ? dir_fd : AT_FDCWD;
  const char* name = dir_fd >= 0 ? host_name.c_str() : host_path.c_str();
  if (fstatat(at, name, &st, 0) != 0) {
    // A symbolic link that leads nowhere, or into a loop.
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      info.stored_read = true;  // nothing there to read
      return info;
    }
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
  info.dangling = special;
  info.on_view_device = st.st_dev == dir_dev;
  if (stored) StoredAttributesAt(info, dir_fd, host_name, host_path, xattrs, st.st_dev);
  return info;
}

void StoredAttributesAt(EntryInfo& info, int dir_fd, const std::string& host_name, const std::string& host_path,
                        XattrUse& xattrs, dev_t dev) {
  info.stored_read = true;
  const bool skip = xattrs.none != nullptr &&
                    std::find(xattrs.none->begin(), xattrs.none->end(), dev) != xattrs.none->end();
  if (!info.exists || info.dangling || skip) return;
  errno = 0;
  std::optional<uint8_t> stored = ReadStoredAttributesAt(dir_fd, host_name.c_str(), host_path);
  if (!stored && errno == ENOTSUP) xattrs.unsupported = dev;
  if (stored) {
    uint8_t keep = info.attr & (kDirectory | kReadOnly);
    uint8_t from_store = *stored & (kHidden | kSystem | kArchive);
    if (info.is_dir) from_store &= static_cast<uint8_t>(~kArchive);
    if (!info.is_dir && !info.regular) from_store |= kSystem;
    info.attr = keep | from_store;
  }
}

}  // namespace molvek::dos::detail
