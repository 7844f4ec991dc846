/*
 * Starts real programs through StartChild and checks what they print, how they end and which
 * signal settings they inherit. RunCaught takes a ChildSpec, often built by Shell, puts a pipe on
 * its standard output, reads to end of file and then collects the wait status into a Ran. Tests of
 * failed starts, process groups and forwarding call StartChild directly and reap a running child
 * themselves. The SignalGuard tests change dispositions of the test process itself, so the guard
 * has to outlive each start whose spec points to it.
 */
#include "platform/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace molvek {
namespace {

namespace fs = std::filesystem;

// A fresh directory, removed again.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "molvek-child-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Everything the child writes to its standard output, and its wait status.
struct Ran {
  std::string out;
  // Stays -1 when the pipe or the start fails. On Linux WIFEXITED(-1) is false, so a child that
  // never ran cannot pass as exit 0.
  int status = -1;
};

// Runs spec with its standard output into a pipe, waited for with a
// deadline (SIGKILL after it), so that a broken starter cannot hang the test.
Ran RunCaught(ChildSpec spec) {
  Ran r;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return r;
  spec.stdout_fd = p[1];
  StartedChild c = StartChild(spec);
  // The parent's copy of the write end has to go before the read loop: while it is open, read
  // never returns 0, even after the child has exited.
  close(p[1]);
  if (c.pid < 0) {
    close(p[0]);
    return r;
  }
  char buf[4096];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(p[0]);
  // Polls up to 1000 times, 10 ms apart, about ten seconds. Once waitpid has reaped the child, the
  // probe with signal 0 fails and the kill is skipped.
  for (int i = 0; i < 1000 && waitpid(c.pid, &r.status, WNOHANG) == 0; ++i) usleep(10000);
  if (kill(c.pid, 0) == 0) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &r.status, 0);
  }
  return r;
}

ChildSpec Shell(const std::string& script) {
  ChildSpec spec;
  spec.path = "/bin/sh";
  spec.argv = {"sh", "-c", script};
  return spec;
}

// Bit sig of a mask line of /proc/PID/status ("SigIgn:\t0000000000000001").
bool InMask(const std::string& status, const std::string& field, int sig) {
  size_t at = status.find(field + ":\t");
  if (at == std::string::npos) return false;
  // Skips the name, colon and tab, then reads hex. Signal n sits in bit n - 1: SIGTERM is 15, so a
  // mask of 4000 shifted right by 14 gives 1.
  unsigned long long mask = std::strtoull(status.c_str() + at + field.size() + 2, nullptr, 16);
  return (mask >> (sig - 1)) & 1;
}

// Only its address matters, as a handler that is neither SIG_DFL nor SIG_IGN; exec resets such a
// caught signal to the default.
void NoteInt(int) {}

TEST(StartChild, ArgumentsEnvironmentAndDirectoryByDescriptor) {
  Scratch dir;
  int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // What follows the script in argv becomes $0 and then $1. grep -c prints 0 but exits with 1 when
  // nothing matches, hence the || true.
  ChildSpec spec = Shell("pwd; printf '%s|%s|%s\\n' \"$0\" \"$1\" \"$MOLVEK_CHILD_TEST\"; env | grep -c '^HOME=' || true");
  spec.argv.push_back("zero one");
  spec.argv.push_back("a b");
  spec.environment = std::vector<std::string>{"MOLVEK_CHILD_TEST=value with blanks", "PATH=/usr/bin:/bin"};
  spec.working_directory_fd = fd;
  Ran r = RunCaught(spec);
  close(fd);
  EXPECT_EQ(r.out, fs::canonical(dir.path).string() + "\nzero one|a b|value with blanks\n0\n");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
}

TEST(StartChild, DirectoryByPathAfterTheDescriptorAndKeptDescriptors) {
  Scratch dir;
  fs::create_directory(dir.path / "sub");
  int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int kept = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Both /dev/null descriptors are close-on-exec, so seeing kept shows that keep_open carries it
  // through exec, while other must be gone.
  ChildSpec spec = Shell("pwd; [ -e /proc/self/fd/" + std::to_string(kept) + " ] && echo kept; [ -e /proc/self/fd/" +
                         std::to_string(other) + " ] && echo other; true");
  spec.working_directory_fd = fd;
  // A relative path, taken from the directory that the descriptor has already entered; looked up
  // from the test's own directory it would not lead to dir/sub.
  spec.working_directory = "sub";
  spec.keep_open = {kept};
  Ran r = RunCaught(spec);
  close(fd);
  close(kept);
  close(other);
  EXPECT_EQ(r.out, fs::canonical(dir.path / "sub").string() + "\nkept\n");
}

TEST(StartChild, NotStarted) {
  struct Case {
    const char* path;
    const char* dir;
    int error;
  } cases[] = {
      {"/nonexistent/program", "", ENOENT},
      {"/bin/sh", "/nonexistent/dir", ENOENT},
      {"/dev/null", "", EACCES},
  };
  for (const Case& c : cases) {
    ChildSpec spec;
    spec.path = c.path;
    spec.working_directory = c.dir;
    errno = 0;
    StartedChild s = StartChild(spec);
    EXPECT_EQ(s.pid, -1) << c.path;
    EXPECT_TRUE(s.forked) << c.path;
    EXPECT_EQ(s.error, c.error) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
}

TEST(StartChild, AScriptWithoutInterpreterLineRunsUnderShOnlyWhenAsked) {
  Scratch dir;
  const fs::path script = dir.path / "script";
  // The temporary stream closes at the end of this statement; a file still open for writing would
  // fail to run with ETXTBSY, not ENOEXEC.
  std::ofstream(script) << "echo \"script $1\"\n";
  fs::permissions(script, fs::perms::owner_all);
  ChildSpec spec;
  spec.path = script.string();
  spec.argv = {"script", "arg"};
  EXPECT_EQ(StartChild(spec).error, ENOEXEC);
  spec.shell_fallback = true;
  EXPECT_EQ(RunCaught(spec).out, "script arg\n");
}

// The guard puts back every disposition and the mask it changed; a child
// started under it gets them back before it runs, then its defaults.
TEST(SignalGuard, RestoresEveryHandlerInTheCallerAndTheChild) {
  struct sigaction note {}, ign {}, before_int {}, before_term {}, before_hup {};
  note.sa_handler = NoteInt;
  sigemptyset(&note.sa_mask);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &note, &before_int);
  sigaction(SIGTERM, &ign, &before_term);
  sigaction(SIGHUP, &ign, &before_hup);
  sigset_t before_mask;
  sigprocmask(SIG_SETMASK, nullptr, &before_mask);
  std::string in_child, in_child_defaults;
  {
    SignalGuard guard;
    guard.Set(SIGINT, SIG_IGN);
    guard.Forward(SIGTERM, PassToChild);
    guard.Set(SIGHUP, SIG_DFL);
    guard.Set(SIGHUP, NoteInt);  // a second change of one signal: still the first one's back
    guard.Block(SIGUSR1);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, PassToChild);
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGUSR1));
    ChildSpec spec;
    spec.path = "/bin/cat";
    spec.argv = {"cat", "/proc/self/status"};
    spec.signals = &guard;
    in_child = RunCaught(spec).out;
    // Takes effect after the guard's old settings are restored, so SIGTERM turns from ignored to
    // default while SIGHUP, not listed, stays ignored.
    spec.default_signals = {SIGTERM};
    in_child_defaults = RunCaught(spec).out;
  }
  // The child: SIGTERM and SIGHUP ignored, as before the guard (a caught
  // SIGINT is the default after exec); nothing blocked.
  EXPECT_FALSE(InMask(in_child, "SigIgn", SIGINT));
  EXPECT_TRUE(InMask(in_child, "SigIgn", SIGTERM));
  EXPECT_TRUE(InMask(in_child, "SigIgn", SIGHUP));
  EXPECT_FALSE(InMask(in_child, "SigBlk", SIGUSR1));
  EXPECT_FALSE(InMask(in_child_defaults, "SigIgn", SIGTERM));
  EXPECT_TRUE(InMask(in_child_defaults, "SigIgn", SIGHUP));
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, NoteInt);
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigset_t after_mask;
  sigprocmask(SIG_SETMASK, nullptr, &after_mask);
  EXPECT_EQ(sigismember(&after_mask, SIGUSR1), sigismember(&before_mask, SIGUSR1));
  sigaction(SIGINT, &before_int, nullptr);
  sigaction(SIGTERM, &before_term, nullptr);
  sigaction(SIGHUP, &before_hup, nullptr);
}

// A forwarded signal reaches the running child, and no child once the
// guard is gone.
TEST(SignalGuard, ForwardsToTheChildItStarted) {
  int status = 0;
  {
    SignalGuard guard;
    guard.Forward(SIGUSR2, PassToChild);
    ChildSpec spec = Shell("sleep 30");
    spec.signals = &guard;
    StartedChild c = StartChild(spec);
    ASSERT_GT(c.pid, 0);
    // raise returns only after the handler has run, so the signal is passed on before the polling
    // starts. The sleep of 30 seconds outlasts the ten seconds of polling and cannot end by itself
    // first.
    raise(SIGUSR2);
    for (int i = 0; i < 1000 && waitpid(c.pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (!WIFSIGNALED(status)) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      FAIL() << "the signal did not reach the child";
    }
  }
  EXPECT_EQ(WTERMSIG(status), SIGUSR2);
  // Gone with the guard: the handler no longer reaches the (reaped) pid.
  struct sigaction now {};
  sigaction(SIGUSR2, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(StartChild, OwnGroup) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  ChildSpec spec;
  spec.path = "/bin/cat";
  spec.argv = {"cat"};
  spec.stdin_fd = p[0];
  spec.own_group = true;
  StartedChild c = StartChild(spec);
  close(p[0]);
  ASSERT_GT(c.pid, 0);
  EXPECT_EQ(getpgid(c.pid), c.pid);
  EXPECT_NE(getpgid(c.pid), getpgrp());
  // cat waits for input while this end is open, which keeps its pid valid for the getpgid calls.
  // Closing it gives cat end of file; without O_CLOEXEC cat would hold a write end itself and the
  // waitpid below would never return.
  close(p[1]);
  int status = 0;
  waitpid(c.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
}  // namespace molvek
