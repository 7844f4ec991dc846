#include "platform/cmd/spawn.h"

#include <sys/wait.h>

#include <cerrno>

#include "platform/child.h"

namespace molvek::cmd {

namespace {

// Ctrl-C and Ctrl-\ ignored from the first child on, for as long as the
// interpreter runs; every child gets the dispositions from before.
SignalGuard*& Signals() {
  static SignalGuard* guard = nullptr;
  return guard;
}

}  // namespace

void IgnoreTerminalSignals() {
  SignalGuard*& guard = Signals();
  if (guard != nullptr) return;
  static SignalGuard kept;
  kept.Set(SIGINT, SIG_IGN);
  kept.Set(SIGQUIT, SIG_IGN);
  guard = &kept;
}

pid_t StartProgram(const std::string& host_path, const std::vector<std::string>& argv,
                   int stdin_fd) {
  ChildSpec spec;
  spec.path = host_path;
  spec.argv = argv;
  spec.stdin_fd = stdin_fd;
  spec.signals = Signals();
  spec.shell_fallback = true;
  return StartChild(spec).pid;
}

int WaitProgram(pid_t pid) {
  int status = 0;
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (w != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunProgram(const std::string& host_path, const std::vector<std::string>& argv) {
  pid_t pid = StartProgram(host_path, argv);
  if (pid < 0) return -1;
  return WaitProgram(pid);
}

}  // namespace molvek::cmd
