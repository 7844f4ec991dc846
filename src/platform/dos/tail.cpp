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

// The child after fork: only async-signal-safe calls until execve.
[[noreturn]] void ChildExec(const char* path, char* const* argv, char* const* envp, int tail_fd,
                            int in_fd, int out_fd, int err_fd, const char* dir,
                            const struct sigaction* old_int, const struct sigaction* old_quit,
                            const struct sigaction* old_term, const struct sigaction* old_hup,
                            const sigset_t* old_mask, int report_fd, bool own_group, int tty) {
  if (own_group) {
    setpgid(0, 0);
    if (tty >= 0) {
      // Taken here as well as by the parent: whichever comes first, the
      // child never reads the terminal from the background.
      struct sigaction ign {}, old {};
      ign.sa_handler = SIG_IGN;
      sigaction(SIGTTOU, &ign, &old);
      tcsetpgrp(tty, getpid());
      sigaction(SIGTTOU, &old, nullptr);
    }
  }
  sigaction(SIGINT, old_int, nullptr);
  sigaction(SIGQUIT, old_quit, nullptr);
  if (!own_group) {
    sigaction(SIGTERM, old_term, nullptr);
    sigaction(SIGHUP, old_hup, nullptr);
  }
  sigprocmask(SIG_SETMASK, old_mask, nullptr);
  int err = 0;
  if (dir != nullptr && chdir(dir) != 0) err = errno;
  if (err == 0 && in_fd >= 0 && dup2(in_fd, 0) < 0) err = errno;
  if (err == 0 && out_fd >= 0 && dup2(out_fd, 1) < 0) err = errno;
  if (err == 0 && err_fd == -2 && dup2(1, 2) < 0) err = errno;
  if (err == 0 && err_fd >= 0 && dup2(err_fd, 2) < 0) err = errno;
  if (err == 0 && fcntl(tail_fd, F_SETFD, 0) != 0) err = errno;
  if (err == 0) {
    execve(path, argv, envp);
    err = errno;
  }
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// A child of our group: SIGTERM and SIGHUP reach it too, or are passed on
// here, and we wait for it rather than end before it (the archiver then
// still cleans up after itself).
volatile sig_atomic_t g_forward_pid = 0;

void PassToChild(int sig) {
  if (g_forward_pid > 0) kill(static_cast<pid_t>(g_forward_pid), sig);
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

}  // namespace

namespace {

std::vector<std::string> InheritedEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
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

}  // namespace

int SpawnWithTail(const std::string& program_host_path, const std::vector<std::string>& argv,
                  const std::string& tail, const SpawnOptions& options) {
  // Everything the child needs is built before fork.
  ChildImage image;
  if (!image.Build(program_host_path, argv, tail,
                   options.environment ? *options.environment : InheritedEnvironment())) {
    return -1;
  }
  const int tail_fd = image.tail_fd;
  char** const argp = image.argp.data();
  char** const envp = image.envp.data();

  int in_fd = -1, out_fd = -1, err_fd = -1;
  auto close_all = [&] {
    int saved = errno;
    for (int fd : {tail_fd, in_fd, out_fd, err_fd}) {
      if (fd >= 0) close(fd);
    }
    errno = saved;
  };
  if (options.stdin_null && (in_fd = OpenHigh("/dev/null", O_RDONLY)) < 0) {
    close_all();
    return -1;
  }
  if (!options.stdout_path.empty()) {
    int flags = O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC);
    if ((out_fd = OpenHigh(options.stdout_path.c_str(), flags, 0666)) < 0) {
      close_all();
      return -1;
    }
  } else if (options.stdout_fd >= 0 && (out_fd = fcntl(options.stdout_fd, F_DUPFD_CLOEXEC, 3)) < 0) {
    close_all();
    return -1;
  }
  if (options.stderr_to == SpawnOptions::Stderr::kNull &&
      (err_fd = OpenHigh("/dev/null", O_WRONLY)) < 0) {
    close_all();
    return -1;
  }
  int err_choice = options.stderr_to == SpawnOptions::Stderr::kStdout ? -2 : err_fd;

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close_all();
    return -1;
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {}, old_quit {}, old_term {}, old_hup {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  struct sigaction pass {};
  pass.sa_handler = PassToChild;
  sigemptyset(&pass.sa_mask);
  if (!options.own_group) {
    sigaction(SIGTERM, &pass, &old_term);
    sigaction(SIGHUP, &pass, &old_hup);
  }
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGCHLD);
  sigprocmask(SIG_BLOCK, &block, &old_mask);

  // The controlling terminal: standard input, else /dev/tty.
  const int ctty = isatty(0) ? 0 : open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  pid_t fg = ctty >= 0 ? tcgetpgrp(ctty) : -1;
  const char* dir = options.working_directory.empty() ? nullptr : options.working_directory.c_str();
  const int tty = options.own_group && options.take_terminal && fg >= 0 && fg == getpgrp() ? ctty : -1;

  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    ChildExec(program_host_path.c_str(), argp, envp, tail_fd, in_fd, out_fd,
              err_choice, dir, &old_int, &old_quit, &old_term, &old_hup, &old_mask, report[1],
              options.own_group, tty);
  }
  int fork_errno = errno;
  if (pid > 0 && !options.own_group) g_forward_pid = pid;
  close(report[1]);
  close_all();
  if (pid > 0 && options.own_group) {
    setpgid(pid, pid);
    if (tty >= 0) {
      struct sigaction ign {}, old {};
      ign.sa_handler = SIG_IGN;
      sigaction(SIGTTOU, &ign, &old);
      tcsetpgrp(tty, pid);
      sigaction(SIGTTOU, &old, nullptr);
    }
    SetChildGroup(pid);
    // A signal that came while the child was being made.
    if (EndSignal() != 0 && EndDeadline() == 0) kill(-pid, EndSignal());
  }

  int status_result = -1;
  int child_errno = 0;
  if (pid < 0) {
    child_errno = fork_errno;
  } else {
    ssize_t got;
    do {
      got = read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof child_errno)) child_errno = 0;
    int status = 0;
    pid_t w = WaitChild(pid, status, options.own_group);
    if (options.own_group) SetChildGroup(0);
    if (child_errno == 0 && w == pid) {
      if (WIFEXITED(status)) {
        status_result = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        status_result = 128 + WTERMSIG(status);
      }
    }
  }
  close(report[0]);

  // An interactive child may have moved the terminal's foreground to its own
  // process group; take it back, or the next key read would stop us.
  if (fg >= 0 && fg == getpgrp() && tcgetpgrp(ctty) != fg) {
    struct sigaction ign_ttou {}, old_ttou {};
    ign_ttou.sa_handler = SIG_IGN;
    sigemptyset(&ign_ttou.sa_mask);
    sigaction(SIGTTOU, &ign_ttou, &old_ttou);
    tcsetpgrp(ctty, fg);
    sigaction(SIGTTOU, &old_ttou, nullptr);
  }
  if (ctty > 0) close(ctty);

  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (!options.own_group) {
    g_forward_pid = 0;
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
  }
  if (child_errno != 0) errno = child_errno;
  return status_result;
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
