#include "platform/dos/tail.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/child.h"
#include "platform/endsignal.h"
#include "platform/writeall.h"

extern char** environ;

namespace molvek::dos {

namespace {

// A descriptor at 3 or above that holds the tail, readable from its start,
// close-on-exec (the child clears that flag on its own copy).
int MakeTailFd(const std::string& tail) {
  int fd = memfd_create("molvek-tail", MFD_CLOEXEC);
  if (fd >= 0) {
    if (!WriteAll(fd, tail.data(), tail.size()) || lseek(fd, 0, SEEK_SET) != 0) {
      close(fd);
      return -1;
    }
  } else {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    int cap = fcntl(p[1], F_GETPIPE_SZ);
    if (cap < 0 || tail.size() > static_cast<size_t>(cap) ||
        !WriteAll(p[1], tail.data(), tail.size())) {
      close(p[0]);
      close(p[1]);
      errno = E2BIG;
      return -1;
    }
    close(p[1]);
    fd = p[0];
  }
  if (fd < 3) {
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    close(fd);
    errno = saved;
    fd = high;
  }
  return fd;
}

// Opens at 3 or above, so that dup2 onto 0, 1 or 2 in the child always
// makes a fresh descriptor without close-on-exec.
int OpenHigh(const char* path, int flags, mode_t mode = 0) {
  int fd = open(path, flags | O_CLOEXEC, mode);
  if (fd < 0 || fd >= 3) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  close(fd);
  errno = saved;
  return high;
}

bool HasName(const std::string& entry, const char* name) {
  size_t n = std::strlen(name);
  return entry.size() > n && entry.compare(0, n, name) == 0 && entry[n] == '=';
}

// waitpid, with the end of the program in view: once an end signal came
// (or the end's deadline is set), the child's group gets until the
// deadline, then SIGKILL.
pid_t WaitChild(pid_t pid, int& status, bool own_group) {
  for (;;) {
    if (own_group && (EndSignal() != 0 || EndDeadline() != 0)) break;
    pid_t w = waitpid(pid, &status, 0);
    if (w >= 0 || errno != EINTR) return w;
  }
  const int64_t until = EndDeadline() != 0 ? EndDeadline() : SteadyNowMs() + kEndWaitMs;
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w != 0 && !(w < 0 && errno == EINTR)) return w;
    if (SteadyNowMs() >= until) break;
    usleep(10000);
  }
  kill(-pid, SIGKILL);
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  return w;
}

// The argument list and the environment a started program gets, its tail
// in a fresh descriptor named by MOLVEK_TAIL_FD (any inherited one left
// out). The pointers point into the strings kept here.
struct ChildImage {
  std::vector<std::string> args, env;
  std::vector<char*> argp, envp;
  int tail_fd = -1;

  bool Build(const std::string& program, const std::vector<std::string>& argv, const std::string& tail,
             std::vector<std::string> environment) {
    args = argv;
    if (args.empty()) args.push_back(program);
    env = std::move(environment);
    std::erase_if(env, [](const std::string& e) { return HasName(e, kTailFdVariable); });
    tail_fd = MakeTailFd(tail);
    if (tail_fd < 0) return false;
    env.push_back(std::string(kTailFdVariable) + "=" + std::to_string(tail_fd));
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    return true;
  }
};

// The child's standard descriptors and its tail, opened at 3 or above
// before it is made, closed once it runs.
struct ChildFds {
  int tail = -1, in = -1, out = -1, err = -1;
  explicit ChildFds(int tail_fd) : tail(tail_fd) {}
  ~ChildFds() { Close(); }
  ChildFds(const ChildFds&) = delete;
  ChildFds& operator=(const ChildFds&) = delete;

  // False with errno when one cannot be opened.
  bool Open(const SpawnOptions& options) {
    if (options.stdin_null && (in = OpenHigh("/dev/null", O_RDONLY)) < 0) return false;
    if (!options.stdout_path.empty()) {
      int flags = O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC);
      if ((out = OpenHigh(options.stdout_path.c_str(), flags, 0666)) < 0) return false;
    } else if (options.stdout_fd >= 0 && (out = fcntl(options.stdout_fd, F_DUPFD_CLOEXEC, 3)) < 0) {
      return false;
    }
    if (options.stderr_to == SpawnOptions::Stderr::kNull && (err = OpenHigh("/dev/null", O_WRONLY)) < 0)
      return false;
    return true;
  }

  void Close() {
    int saved = errno;
    for (int* fd : {&tail, &in, &out, &err}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    errno = saved;
  }
};

// While the child runs: Ctrl-C and Ctrl-\ are the child's; SIGTERM and
// SIGHUP reach a child of our group through us (one of its own group gets
// them from the end signal's handler); SIGCHLD waits for waitpid.
void GuardSignals(SignalGuard& guard, bool own_group) {
  guard.Set(SIGINT, SIG_IGN);
  guard.Set(SIGQUIT, SIG_IGN);
  if (!own_group) {
    guard.Forward(SIGTERM, PassToChild);
    guard.Forward(SIGHUP, PassToChild);
  }
  guard.Block(SIGCHLD);
}

ChildSpec SpecFor(const std::string& program, ChildImage& image, const SpawnOptions& options, const ChildFds& fds,
                  const SignalGuard& guard, int tty) {
  ChildSpec spec;
  spec.path = program;
  spec.argv = image.args;
  spec.environment = image.env;
  spec.working_directory = options.working_directory;
  spec.stdin_fd = fds.in;
  spec.stdout_fd = fds.out;
  spec.stderr_fd = options.stderr_to == SpawnOptions::Stderr::kStdout ? ChildSpec::kStderrToStdout : fds.err;
  spec.keep_open = {fds.tail};
  spec.own_group = options.own_group;
  spec.terminal = tty;
  spec.signals = &guard;
  return spec;
}

// A child leading its own group: the end signal reaches the group whole,
// one that came while the child was being made included.
void WatchGroup(pid_t pid) {
  SetChildGroup(pid);
  if (EndSignal() != 0 && EndDeadline() == 0) kill(-pid, EndSignal());
}

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int SpawnWithTail(const std::string& program_host_path, const std::vector<std::string>& argv,
                  const std::string& tail, const SpawnOptions& options) {
  ChildImage image;
  if (!image.Build(program_host_path, argv, tail,
                   options.environment ? *options.environment : InheritedEnvironment())) {
    return -1;
  }
  ChildFds fds(image.tail_fd);
  if (!fds.Open(options)) return -1;
  SignalGuard guard;
  GuardSignals(guard, options.own_group);
  // Given back when it goes: an interactive child may have moved the
  // terminal's foreground to its own group, and the next key read would
  // stop us.
  TerminalForeground terminal;
  const int tty = options.own_group && options.take_terminal ? terminal.Terminal() : -1;
  const StartedChild child = StartChild(SpecFor(program_host_path, image, options, fds, guard, tty));
  fds.Close();
  if (child.pid < 0) return -1;
  if (options.own_group) WatchGroup(child.pid);
  int status = 0;
  pid_t w = WaitChild(child.pid, status, options.own_group);
  if (options.own_group) SetChildGroup(0);
  return w == child.pid ? StatusOf(status) : -1;
}

int ExecWithTail(const std::string& program_host_path, const std::vector<std::string>& argv,
                 const std::string& tail) {
  ChildImage image;
  if (!image.Build(program_host_path, argv, tail, InheritedEnvironment())) return -1;
  if (fcntl(image.tail_fd, F_SETFD, 0) == 0) {
    execve(program_host_path.c_str(), image.argp.data(), image.envp.data());
  }
  int saved = errno;
  close(image.tail_fd);
  errno = saved;
  return -1;
}

std::optional<std::string> TakeInheritedTail() {
  const char* v = std::getenv(kTailFdVariable);
  if (v == nullptr) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long fd_long = std::strtol(v, &end, 10);
  bool valid = errno == 0 && end != v && *end == '\0' && fd_long >= 3 && fd_long < 1 << 20;
  unsetenv(kTailFdVariable);
  if (!valid) return std::nullopt;
  int fd = static_cast<int>(fd_long);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return std::nullopt;
  std::string tail;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    tail.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return tail;
}

}  // namespace molvek::dos
