#include "platform/arj/origins.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/arj/leftovers.h"

namespace molvek::arj {

namespace {

// The notes directory, made when missing; "" when it cannot be trusted.
std::string NotesDirectory() {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    dir = std::string(runtime) + "/molvek-arj";
  } else {
    dir = TempDirectory() + "/molvek-arj-" + std::to_string(getuid());
  }
  mkdir(dir.c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return "";
  return dir;
}

std::string Key(const std::string& archive, const std::string& file) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    h ^= 0;
    h *= 1099511628211ull;
  };
  mix(archive);
  mix(file);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

void DropOldNotes(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string p = dir + "/" + e->d_name;
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 7 * 24 * 3600)
      unlink(p.c_str());
  }
  closedir(d);
}

bool ReadNote(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return true;
}

// Which file a path holds: device, inode and, where the file system keeps
// it, the birth time, as text. A file removed and made again often gets
// the freed inode back; its birth time tells it apart.
std::string IdentityOf(const std::string& file) {
  struct stat st;
  if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  std::string id = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                   std::to_string(static_cast<unsigned long long>(st.st_ino));
  struct statx sx {};
  if (statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    id += ":" + std::to_string(static_cast<long long>(sx.stx_btime.tv_sec)) + "." +
          std::to_string(static_cast<unsigned>(sx.stx_btime.tv_nsec));
  }
  return id;
}

}  // namespace

void RecordOrigin(const std::string& archive, const std::string& file, const std::string& stored) {
  std::string dir = NotesDirectory();
  if (dir.empty()) return;
  DropOldNotes(dir);
  std::string identity = IdentityOf(file);
  if (identity.empty()) return;
  std::string path = dir + "/" + Key(archive, file);
  // A new file of a name no one knew beforehand, never one that was there.
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return;
  std::string text = archive + '\0' + file + '\0' + identity + '\0' + stored;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}

std::optional<std::string> LookupOrigin(const std::string& archive, const std::string& file, bool same_file) {
  std::string dir = NotesDirectory();
  if (dir.empty()) return std::nullopt;
  std::string text;
  if (!ReadNote(dir + "/" + Key(archive, file), text)) return std::nullopt;
  // The file the take-out wrote, still there: not one made later under its name.
  std::string expect = archive + '\0' + file + '\0';
  if (text.compare(0, expect.size(), expect) != 0) return std::nullopt;
  size_t end = text.find('\0', expect.size());
  if (end == std::string::npos || end + 1 == text.size()) return std::nullopt;
  if (same_file && text.compare(expect.size(), end - expect.size(), IdentityOf(file)) != 0) return std::nullopt;
  return text.substr(end + 1);
}

void ForgetOrigin(const std::string& archive, const std::string& file) {
  std::string dir = NotesDirectory();
  if (!dir.empty()) unlink((dir + "/" + Key(archive, file)).c_str());
}

}  // namespace molvek::arj
