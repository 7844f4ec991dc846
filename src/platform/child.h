// Starting a child program: the one place that forks and execs. The
// callers differ in what they do while the child runs (the archiver is
// watched for a hang, a DOS program waits with the end of the program in
// view, the interpreter just waits), not in how it is started:
//
// - SignalGuard changes signal dispositions (and blocks signals) for as
//   long as it lives and puts back every one it changed when it goes; a
//   child started under it gets them back before it runs the program, so
//   it starts with what the caller had.
// - A signal the guard forwards reaches the child that runs now (its pid,
//   not its group), through the caller's handler calling PassToChild.
// - TerminalForeground notes the controlling terminal's foreground group
//   and gives the terminal back to it when it goes, should a child (an
//   interactive shell) have kept it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace molvek {

class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // sig gets handler (a function, SIG_IGN or SIG_DFL; no SA_RESTART). A
  // guard changes at most kMaxSignals signals.
  static constexpr size_t kMaxSignals = 8;
  void Set(int sig, void (*handler)(int));
  // sig gets handler, which passes it on with PassToChild; the child that
  // StartChild starts under this guard is the one it reaches.
  void Forward(int sig, void (*handler)(int));
  // sig blocked.
  void Block(int sig);
  bool Forwards() const { return forwards_; }

  // In a child after fork (async-signal-safe): the dispositions and the
  // mask as they were before the guard.
  void RestoreInChild() const;

 private:
  struct Saved {
    int sig = 0;
    struct sigaction old {};
  };
  void Change(int sig, void (*handler)(int));

  std::array<Saved, kMaxSignals> saved_{};
  size_t count_ = 0;
  bool masked_ = false;
  sigset_t old_mask_{};
  bool forwards_ = false;
  pid_t old_target_ = 0;
};

// For a signal handler (async-signal-safe): sig to the child a guard
// forwards to, if one runs.
void PassToChild(int sig);

// The controlling terminal (standard input, else /dev/tty) and its
// foreground group when the guard was made. When it goes, a terminal this
// process's group had in the foreground is taken back from a child that
// kept it.
class TerminalForeground {
 public:
  TerminalForeground();
  ~TerminalForeground();
  TerminalForeground(const TerminalForeground&) = delete;
  TerminalForeground& operator=(const TerminalForeground&) = delete;
  // The terminal, when this process's group is its foreground; else -1.
  int Terminal() const;

 private:
  int tty_ = -1;
  pid_t fg_ = -1;
};

struct ChildSpec {
  std::string path;               // exactly this file, no PATH search
  std::vector<std::string> argv;  // argv[0] included; empty: the path
  // The whole environment as "NAME=value" entries; unset: the caller's.
  std::optional<std::vector<std::string>> environment;
  // Entered by its descriptor first, then by working_directory (which may
  // be relative to it); -1 and "": the caller's.
  int working_directory_fd = -1;
  std::string working_directory;
  // Descriptors of the caller's that become the child's 0, 1 and 2; -1:
  // inherited. stderr_fd kStderrToStdout: 2 goes where 1 goes.
  static constexpr int kStderrToStdout = -2;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  // Close-on-exec descriptors the child keeps open, under their numbers.
  std::vector<int> keep_open;
  // The child leads a process group of its own; with a terminal >= 0
  // (TerminalForeground::Terminal) that group is its foreground.
  bool own_group = false;
  int terminal = -1;
  // Dispositions the child gets back (the guard's), then these signals
  // reset to their default.
  const SignalGuard* signals = nullptr;
  std::vector<int> default_signals;
  // A file the kernel cannot execute (a script without "#!") runs under
  // /bin/sh, as shells do.
  bool shell_fallback = false;
};

struct StartedChild {
  pid_t pid = -1;       // running the program; -1: not started
  bool forked = false;  // a child was made (and, when not started, waited for)
  int error = 0;        // why it was not started
};

// Starts the child and returns once it runs the program, or once it is
// known that it could not (errno is then set too).
StartedChild StartChild(const ChildSpec& spec);

// The caller's environment as entries.
std::vector<std::string> InheritedEnvironment();

}  // namespace molvek
