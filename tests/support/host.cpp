#include "support/host.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

namespace molvek::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

bool ProgramBuilt(std::string_view name) { return fs::exists(fs::path(MOLVEK_BIN_DIR) / name); }

std::string ShellOutput(const std::string& line, int* status) {
  std::string text;
  FILE* p = popen(line.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return text;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int end = pclose(p);
  if (status) *status = end;
  return text;
}

bool RealArj(const fs::path& dir, const std::string& args, std::string* output) {
  int status = -1;
  std::string text = ShellOutput("cd '" + dir.string() + "' && arj " + args + " </dev/null 2>&1", &status);
  if (output) *output = std::move(text);
  return status == 0;
}

std::string WithPrivateMounts(const std::function<bool()>& mounts, const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return "no child process";
  if (pid == 0) {
    bool ok = false;
    if (geteuid() == 0) {
      ok = unshare(CLONE_NEWNS) == 0;
    } else {
      const uid_t uid = geteuid();
      const gid_t gid = getegid();
      ok = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
      auto put = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY);
        const bool done = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return done;
      };
      ok = ok && put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    ok = ok && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && mounts();
    if (!ok) _exit(77);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "no mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test body failed (see above)";
  return "";
}

bool BindReadOnly(const fs::path& dir) {
  return mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool MountSmallTmpfs(const fs::path& dir, const std::string& size) {
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

}  // namespace molvek::test
