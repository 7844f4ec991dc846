#include "platform/arj/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace molvek::arj {

namespace {

// The process id that follows `prefix` in `name`, up to `end`; 0 when the
// name is not of that form.
long PidAfter(std::string_view name, std::string_view prefix, char end) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  long pid = 0;
  size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (name[i] - '0');
  if (i == prefix.size() || i >= name.size() || name[i] != end || name.size() - i - 1 != 6) return 0;
  return pid;
}

bool Gone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A directory of this user's, looked at without following a link.
bool OwnDirectory(int dir_fd, const char* name) {
  struct stat st;
  return fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Everything below the directory open on fd, then fd closed.
void EmptyAndClose(int fd) {
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (unlinkat(fd, e->d_name, 0) == 0) continue;
    int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
      EmptyAndClose(sub);
      unlinkat(fd, e->d_name, AT_REMOVEDIR);
    }
  }
  closedir(d);
}

// A directory that has no directory in it, known without reading it: on
// the file systems that count a directory's links as 2 plus its
// subdirectories (a large directory need not be read a second time at
// the start for leftovers that can only be directories).
bool WithoutSubdirectories(int dir_fd) {
  struct stat st;
  struct statfs fs;
  if (fstat(dir_fd, &st) != 0 || st.st_nlink != 2 || fstatfs(dir_fd, &fs) != 0) return false;
  constexpr long kExt = 0xEF53, kXfs = 0x58465342, kTmpfs = 0x01021994;
  return fs.f_type == kExt || fs.f_type == kXfs || fs.f_type == kTmpfs;
}

}  // namespace

std::string TempDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? tmp : "/tmp";
}

std::string MakePrivateDir(std::string_view stem) {
  std::string templ = TempDirectory() + "/" + std::string(stem) + "." + std::to_string(getpid()) + ".XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void RemoveDeadRunsDirectories(std::string_view stem) {
  const std::string prefix = std::string(stem) + ".";
  int dir_fd = open(TempDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  std::vector<std::string> dead;
  if (DIR* d = fdopendir(dup(dir_fd))) {
    while (dirent* e = readdir(d)) {
      if (Gone(PidAfter(e->d_name, prefix, '.')) && OwnDirectory(dir_fd, e->d_name)) dead.emplace_back(e->d_name);
    }
    closedir(d);
  }
  for (const auto& n : dead) {
    int fd = openat(dir_fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    EmptyAndClose(fd);
    unlinkat(dir_fd, n.c_str(), AT_REMOVEDIR);
  }
  close(dir_fd);
}

std::vector<std::string> LeftExtractionDirectories(const std::string& dir) {
  std::vector<std::string> left;
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return left;
  if (WithoutSubdirectories(dir_fd)) {
    close(dir_fd);
    return left;
  }
  if (DIR* d = fdopendir(dup(dir_fd))) {
    while (dirent* e = readdir(d)) {
      if (Gone(PidAfter(e->d_name, ".molvek-arj-", '-')) && OwnDirectory(dir_fd, e->d_name)) left.emplace_back(e->d_name);
    }
    closedir(d);
  }
  close(dir_fd);
  return left;
}

}  // namespace molvek::arj
