// Drives over single directories, as SUBST made them: the way into a
// directory deeper than a DOS current directory can be.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace molvek::dos {

using namespace detail;

namespace {

// Clear of the low numbers a child's standard descriptors are moved onto.
constexpr int kLowestHeld = 10;

// The lent drives as the programs started next read them.
void LendDrives() {
  DosState& s = S();
  std::string text;
  for (int d = 0; d < kDriveCount; ++d) {
    if (s.subst_fd[static_cast<size_t>(d)] < 0) continue;
    if (!text.empty()) text += ";";
    text += std::string(1, static_cast<char>('A' + d)) + "=" + s.drives.root[static_cast<size_t>(d)];
  }
  if (text.empty()) {
    unsetenv(kLentDrivesVariable);
  } else {
    setenv(kLentDrivesVariable, text.c_str(), 1);
  }
}

}  // namespace

int SubstDirectory(const std::string& host_dir) {
  DosState& s = S();
  const int from = DriveOfHostPath(s.drives, host_dir);
  if (from < 0 || host_dir.empty() || host_dir[0] != '/') return -1;
  int letter = -1;
  for (int d = kDriveCount - 1; d >= 0 && letter < 0; --d) {
    if (!s.drives.Mapped(d)) letter = d;
  }
  if (letter < 0) return -1;
  const std::string& root = s.drives.root[static_cast<size_t>(from)];
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string_view rest(host_dir);
  rest.remove_prefix(root == "/" ? 0 : root.size());
  while (fd >= 0 && !rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string part(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part.empty()) continue;
    // Never above the drive's root, never through a link.
    const int next = part == "." || part == ".." ? -1
                                                 : openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd < 0) return -1;
  // Inherited by the programs started later, which reach it by the same name.
  const int held = fcntl(fd, F_DUPFD, kLowestHeld);
  close(fd);
  if (held < 0) return -1;
  const std::string name = "/proc/self/fd/" + std::to_string(held);
  struct stat by_fd {}, by_name {};
  if (fstat(held, &by_fd) != 0 || stat(name.c_str(), &by_name) != 0 || by_fd.st_dev != by_name.st_dev ||
      by_fd.st_ino != by_name.st_ino) {
    close(held);
    return -1;
  }
  const auto i = static_cast<size_t>(letter);
  s.drives.root[i] = name;
  s.real_root[i] = name;
  s.cwd[i] = name;
  s.subst_fd[i] = held;
  LendDrives();
  return letter;
}

void DropSubstDrive(int drive) {
  DosState& s = S();
  if (drive < 0 || drive >= kDriveCount || s.subst_fd[static_cast<size_t>(drive)] < 0) return;
  const auto i = static_cast<size_t>(drive);
  close(s.subst_fd[i]);
  s.subst_fd[i] = -1;
  s.drives.root[i].clear();
  s.real_root[i].clear();
  s.cwd[i].clear();
  if (s.current_drive == drive) {
    for (int d = 0; d < kDriveCount; ++d) {
      if (s.drives.Mapped(d)) {
        s.current_drive = d;
        break;
      }
    }
    SyncWorkingDirectory();
  }
  LendDrives();
}

}  // namespace molvek::dos
