/*
 * Forks, prepares the child and execs a program, and learns through a close-on-exec pipe whether
 * the exec worked. StartChild builds all arrays before the fork; RunChild then sets group,
 * signals, directory and descriptors, and writes an errno into the pipe if a step fails.
 * SignalGuard keeps the dispositions it replaced, which both its destructor and the child put
 * back. The process-wide g_target ties the parts together: StartChild stores the pid there for a
 * forwarding guard, and PassToChild reads it inside a signal handler.
 */
#include "platform/child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace molvek {

namespace {

// The pid that PassToChild signals, 0 for none. Signal handlers read it while ordinary code writes
// it, hence the type.
volatile sig_atomic_t g_target = 0;

// tcsetpgrp from a process that may not be in the foreground: SIGTTOU
// ignored around it, so that it is not stopped (async-signal-safe).
void GiveForeground(int tty, pid_t group) {
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGTTOU, &ign, &old);
  tcsetpgrp(tty, group);
  sigaction(SIGTTOU, &old, nullptr);
}

// The strings' pointers, as execve takes them.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  // The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
  // until execve.
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// fd as the child's descriptor n, kept across exec (dup2 onto itself
// would leave close-on-exec set).
bool MoveTo(int fd, int n) {
  if (fd == n) return fcntl(n, F_SETFD, 0) == 0;
  return dup2(fd, n) >= 0;
}

// The child after fork: only async-signal-safe calls until execve; what
// went wrong goes to report_fd.
[[noreturn]] void RunChild(const ChildSpec& spec, char* const* argv, char* const* envp, char* const* sh_argv,
                           int report_fd) {
  if (spec.own_group) {
    // Comes before the terminal is handed over, because tcsetpgrp needs a group that already
    // exists.
    setpgid(0, 0);
    // Taken here as well as by the parent: whichever comes first, the child
    // never reads the terminal from the background.
    if (spec.terminal >= 0) GiveForeground(spec.terminal, getpid());
  }
  if (spec.signals != nullptr) spec.signals->RestoreInChild();
  // Done after the restore so that these win over it; a signal left ignored would stay ignored
  // across exec.
  for (int sig : spec.default_signals) signal(sig, SIG_DFL);
  // Holds the first failure. Each later step runs only while it is 0, so the parent gets the
  // original cause.
  int err = 0;
  if (spec.working_directory_fd >= 0 && fchdir(spec.working_directory_fd) != 0) err = errno;
  if (err == 0 && !spec.working_directory.empty() && chdir(spec.working_directory.c_str()) != 0) err = errno;
  if (err == 0 && spec.stdin_fd >= 0 && !MoveTo(spec.stdin_fd, 0)) err = errno;
  if (err == 0 && spec.stdout_fd >= 0 && !MoveTo(spec.stdout_fd, 1)) err = errno;
  // Follows the move of standard output, so that 2 goes to the new 1 and not to the inherited one.
  if (err == 0 && spec.stderr_fd == ChildSpec::kStderrToStdout && dup2(1, 2) < 0) err = errno;
  if (err == 0 && spec.stderr_fd >= 0 && !MoveTo(spec.stderr_fd, 2)) err = errno;
  // The flag is cleared in the child alone; the caller's descriptors remain close-on-exec for
  // other children.
  for (int fd : spec.keep_open) {
    if (err == 0 && fd >= 0 && fcntl(fd, F_SETFD, 0) != 0) err = errno;
  }
  if (err == 0) {
    execve(spec.path.c_str(), argv, envp);
    // Reached only when execve failed, since a successful one does not return.
    err = errno;
    if (err == ENOEXEC && spec.shell_fallback) {
      execve("/bin/sh", sh_argv, envp);
      err = errno;
    }
  }
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  // Not exit, which would run the parent's exit handlers and flush its copied stdio buffers a
  // second time.
  _exit(127);
}

}  // namespace

SignalGuard::SignalGuard() : old_target_(static_cast<pid_t>(g_target)) {}

SignalGuard::~SignalGuard() {
  const int saved_errno = errno;
  if (forwards_) g_target = old_target_;
  // The mask goes back before the dispositions, so a signal that was pending while blocked still
  // meets the guard's handler.
  if (masked_) sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  while (count_ > 0) {
    --count_;
    sigaction(saved_[count_].sig, &saved_[count_].old, nullptr);
  }
  errno = saved_errno;
}

void SignalGuard::Change(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // A signal changed twice keeps its first saved disposition, so the destructor restores the
  // caller's and not the guard's own earlier one.
  for (size_t i = 0; i < count_; ++i) {
    if (saved_[i].sig == sig) {
      sigaction(sig, &sa, nullptr);
      return;
    }
  }
  // With the table full the signal is left unchanged, as its old disposition could not be kept.
  if (count_ == saved_.size()) return;
  saved_[count_].sig = sig;
  sigaction(sig, &sa, &saved_[count_].old);
  ++count_;
}

void SignalGuard::Set(int sig, void (*handler)(int)) { Change(sig, handler); }

void SignalGuard::Forward(int sig, void (*handler)(int)) {
  forwards_ = true;
  Change(sig, handler);
}

void SignalGuard::Block(int sig) {
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old);
  // Only the first call records the mask; a later one would record a mask this guard had already
  // altered.
  if (!masked_) old_mask_ = old;
  masked_ = true;
}

// Needed because ignored signals and the mask survive exec. The saved values are only read, so the
// parent's destructor still works from its own copy.
void SignalGuard::RestoreInChild() const {
  for (size_t i = 0; i < count_; ++i) sigaction(saved_[i].sig, &saved_[i].old, nullptr);
  if (masked_) sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void PassToChild(int sig) {
  // The test matters because kill with pid 0 would signal this process's whole group.
  if (g_target > 0) kill(static_cast<pid_t>(g_target), sig);
}

TerminalForeground::TerminalForeground() {
  tty_ = isatty(0) ? 0 : open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  fg_ = tty_ >= 0 ? tcgetpgrp(tty_) : -1;
}

TerminalForeground::~TerminalForeground() {
  const int saved_errno = errno;
  if (fg_ >= 0 && fg_ == getpgrp() && tcgetpgrp(tty_) != fg_) GiveForeground(tty_, fg_);
  // Descriptor 0 is the borrowed standard input and stays open.
  if (tty_ > 0) close(tty_);
  errno = saved_errno;
}

int TerminalForeground::Terminal() const { return fg_ >= 0 && fg_ == getpgrp() ? tty_ : -1; }

std::vector<std::string> InheritedEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

StartedChild StartChild(const ChildSpec& spec) {
  StartedChild started;
  // Everything the child needs is built before fork.
  std::vector<std::string> args = spec.argv;
  // Guarantees an argv[0], which the begin() + 1 below relies on.
  if (args.empty()) args.push_back(spec.path);
  std::vector<char*> argp = Pointers(args);
  // The /bin/sh fallback: sh, the script, then the arguments after argv[0].
  std::vector<std::string> sh_args{"/bin/sh", spec.path};
  sh_args.insert(sh_args.end(), args.begin() + 1, args.end());
  std::vector<char*> sh_argp = Pointers(sh_args);
  // Declared outside the block because envp points into these strings until the child execs.
  std::vector<std::string> env;
  std::vector<char*> envp;
  if (spec.environment) {
    env = *spec.environment;
    envp = Pointers(env);
  }
  char* const* envv = spec.environment ? envp.data() : environ;

  int report[2];
  // Close-on-exec is what reports success: the exec closes the child's write end and the parent
  // reads end of file.
  if (pipe2(report, O_CLOEXEC) != 0) {
    started.error = errno;
    return started;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    RunChild(spec, argp.data(), envv, sh_argp.data(), report[1]);
  }
  const int fork_errno = errno;
  // While the parent held its own write end, the read below would never see end of file.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    started.error = errno = fork_errno;
    return started;
  }
  started.forked = true;
  // Set before the wait for the exec, so that a signal arriving meanwhile already reaches the
  // child.
  if (spec.signals != nullptr && spec.signals->Forwards()) g_target = pid;
  if (spec.own_group) {
    setpgid(pid, pid);
    if (spec.terminal >= 0) GiveForeground(spec.terminal, pid);
  }
  int child_errno = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole errno means the program did not start; 0 bytes read means the exec took place.
  if (got == static_cast<ssize_t>(sizeof child_errno) && child_errno != 0) {
    // Cleared before the child is reaped, after which its pid may belong to another process.
    if (spec.signals != nullptr && spec.signals->Forwards()) g_target = 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    started.error = errno = child_errno;
    return started;
  }
  started.pid = pid;
  return started;
}

}  // namespace molvek
