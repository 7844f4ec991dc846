// The DOS view of host directories and the DOS attributes of host entries.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "platform/dos/attrib.h"
#include "platform/dos/internal.h"
#include "platform/dos/names.h"

namespace molvek::dos::detail {

namespace {

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A directory changed within the same clock tick as our read may not show a
// new modification time; such a view is read again next time.
bool SettledBefore(const timespec& mtime, const timespec& read_at) {
  return read_at.tv_sec - mtime.tv_sec >= 2;
}

constexpr size_t kMaxViews = 256;

}  // namespace

const DirView* View(const std::string& host_dir) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  DosState& s = S();
  auto it = s.views.find(host_dir);
  if (it != s.views.end()) {
    const DirView& v = it->second;
    if (v.dev == st.st_dev && v.ino == st.st_ino && Same(v.mtime, st.st_mtim) &&
        Same(v.ctime, st.st_ctim) && SettledBefore(v.mtime, v.read_at)) {
      return &v;
    }
  }
  if (s.views.size() >= kMaxViews) s.views.clear();

  DirView v;
  v.dev = st.st_dev;
  v.ino = st.st_ino;
  v.mtime = st.st_mtim;
  v.ctime = st.st_ctim;
  clock_gettime(CLOCK_REALTIME, &v.read_at);
  std::vector<std::string> names;
  if (DIR* d = opendir(host_dir.c_str())) {
    v.readable = true;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    closedir(d);
  }
  std::vector<std::string> dos = AssignDosNames(names);
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dos[a] < dos[b]; });
  for (size_t i : order) {
    v.by_dos[dos[i]] = v.entries.size();
    v.by_host[names[i]] = v.entries.size();
    v.entries.push_back({dos[i], names[i]});
  }
  DirView& slot = s.views[host_dir];
  slot = std::move(v);
  return &slot;
}

EntryInfo Inspect(const std::string& host_path, std::string_view host_name) {
  EntryInfo info;
  struct stat st {};
  bool special = false;
  if (stat(host_path.c_str(), &st) != 0) {
    // A symbolic link that leads nowhere, or into a loop.
    if (lstat(host_path.c_str(), &st) != 0) return info;
    special = true;
  }
  info.exists = true;
  info.is_dir = !special && S_ISDIR(st.st_mode);
  info.regular = !special && S_ISREG(st.st_mode);
  info.time = DosTimeOf(st.st_mtime);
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
  if (!special) {
    if (std::optional<uint8_t> stored = ReadStoredAttributes(host_path)) {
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
