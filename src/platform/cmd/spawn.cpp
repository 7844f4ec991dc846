#include "platform/cmd/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace molvek::cmd {

namespace {

struct SignalState {
  bool saved = false;
  struct sigaction old_int {}, old_quit {};
};

SignalState& Signals() {
  static SignalState s;
  return s;
}

// After fork: async-signal-safe calls only.
[[noreturn]] void Child(const char* path, char* const* argv, char* const* sh_argv, int stdin_fd,
                        int report_fd) {
  const SignalState& s = Signals();
  if (s.saved) {
    sigaction(SIGINT, &s.old_int, nullptr);
    sigaction(SIGQUIT, &s.old_quit, nullptr);
  }
  int err = 0;
  if (stdin_fd >= 0 && dup2(stdin_fd, 0) < 0) err = errno;
  if (err == 0) {
    execve(path, argv, environ);
    err = errno;
    if (err == ENOEXEC) {
      execve("/bin/sh", sh_argv, environ);
      err = errno;
    }
  }
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

}  // namespace

void IgnoreTerminalSignals() {
  SignalState& s = Signals();
  if (s.saved) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &s.old_int);
  sigaction(SIGQUIT, &ignore, &s.old_quit);
  s.saved = true;
}

pid_t StartProgram(const std::string& host_path, const std::vector<std::string>& argv,
                   int stdin_fd) {
  std::vector<std::string> args = argv;
  if (args.empty()) args.push_back(host_path);
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  // The /bin/sh fallback: sh, the script, then the arguments after argv[0].
  std::string sh = "/bin/sh", script = host_path;
  std::vector<char*> sh_argp{sh.data(), script.data()};
  for (size_t i = 1; i < args.size(); ++i) sh_argp.push_back(args[i].data());
  sh_argp.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    Child(host_path.c_str(), argp.data(), sh_argp.data(), stdin_fd, report[1]);
  }
  int fork_errno = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    errno = fork_errno;
    return -1;
  }
  int child_errno = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_errno) && child_errno != 0) {
    WaitProgram(pid);
    errno = child_errno;
    return -1;
  }
  return pid;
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
