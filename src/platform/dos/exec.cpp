// The exec service: the interpreter COMSPEC names, run with a private tail.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <thread>

#include "platform/console/console.h"
#include "platform/dos/internal.h"
#include "platform/dos/tail.h"
#include "platform/endsignal.h"
#include "platform/writeall.h"

namespace molvek::dos {

using namespace detail;

void WaitKeyOnTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios saved {};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  tcflush(fd, TCIFLUSH);
  char c;
  while (read(fd, &c, 1) < 0 && errno == EINTR && EndSignal() == 0) {
  }
  pollfd p{fd, POLLIN, 0};
  char rest[64];
  while (poll(&p, 1, 30) > 0 && read(fd, rest, sizeof rest) > 0) {
  }
  tcsetattr(fd, TCSANOW, &saved);
  close(fd);
}

namespace {

void WriteTerminal(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

std::string ExecutableBeside(const char* name) {
  const std::string dir = ExecutableDirectory();
  return dir.empty() ? "" : dir + "/" + name;
}

// The path of execve, taken before anything changes the working directory
// that a relative one is relative to.
std::string LaunchPathAtStart() {
  const char* fn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (fn == nullptr || *fn == '\0') return "";
  std::string p = fn;
  if (p[0] != '/') {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return "";
    p = std::string(buf) + "/" + p;
  }
  return p;
}

const std::string g_launch_path = LaunchPathAtStart();
std::optional<std::string> g_launch_directory_override;

// The child's standard output and error on their way to the terminal:
// copied as they come (a question has no line end after it), the last part
// kept for the caller.
class OutputTee {
 public:
  static constexpr size_t kKept = 64 << 10;

  bool Start() {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    read_end_ = p[0];
    write_end_ = p[1];
    copier_ = std::thread([this] { Copy(); });
    return true;
  }
  int WriteEnd() const { return write_end_; }
  // Once the child ended: the rest of the pipe. Something the child left
  // running with the pipe open is not waited for once the pipe has been
  // quiet for a moment.
  std::string Finish() {
    if (write_end_ >= 0) close(write_end_);
    write_end_ = -1;
    if (copier_.joinable()) {
      done_ = true;
      copier_.join();
    }
    if (read_end_ >= 0) close(read_end_);
    read_end_ = -1;
    return kept_.size() > kKept ? kept_.substr(kept_.size() - kKept) : kept_;
  }
  ~OutputTee() { Finish(); }

 private:
  void Copy() {
    // Signals are the main thread's; a blocked SIGTTOU also lets this thread
    // write while the child holds the terminal's foreground.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    char buf[16384];
    for (;;) {
      pollfd p{read_end_, POLLIN, 0};
      const int ready = poll(&p, 1, 100);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        if (done_) return;
        continue;
      }
      const ssize_t n = read(read_end_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      WriteAll(STDOUT_FILENO, buf, static_cast<size_t>(n));
      kept_.append(buf, static_cast<size_t>(n));
      if (kept_.size() > 2 * kKept) kept_.erase(0, kept_.size() - kKept);
    }
  }

  int read_end_ = -1, write_end_ = -1;
  std::thread copier_;
  std::atomic<bool> done_{false};
  std::string kept_;
};

std::string& KeptOutput() {
  static std::string kept;
  return kept;
}

}  // namespace

std::string LaunchDirectory() {
  if (g_launch_directory_override) return *g_launch_directory_override;
  return g_launch_path.empty() ? "" : ParentOf(NormalHostPath(g_launch_path));
}

void SetLaunchDirectoryForTesting(std::optional<std::string> dir) { g_launch_directory_override = std::move(dir); }

const std::string& LastOutput() { return KeptOutput(); }

std::string ExecutableDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return ParentOf(std::string(buf, static_cast<size_t>(n)));
}

std::string InterpreterPath() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec == nullptr) return ExecutableBeside("molvek-cmd");
  std::string host;
  if (comspec[0] == '\0' || HostPathOf(comspec, host) != 0) return "";
  return host;
}

int Exec(std::string_view program, std::string_view tail, const ExecOptions& options) {
  std::string host;
  if (program.empty()) return kErrFileNotFound;
  int err = HostPathOf(program, host);
  if (err != 0) return err == kErrFileNotFound ? kErrFileNotFound : kErrPathNotFound;
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return kErrFileNotFound;
  if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) return kErrAccessDenied;

  DosState& s = S();
  SettleDetails();  // no worker of ours runs while the child is forked
  SpawnOptions spawn;
  spawn.own_group = true;
  spawn.take_terminal = options.screen_run;
  if (s.drives.Mapped(s.current_drive)) spawn.working_directory = s.cwd[static_cast<size_t>(s.current_drive)];
  if (!options.screen_run) {
    spawn.stdin_null = true;
    spawn.stdout_path = "/dev/null";
    spawn.stderr_to = SpawnOptions::Stderr::kNull;
  }

  KeptOutput().clear();
  OutputTee tee;
  if (options.screen_run && options.keep_output && tee.Start()) {
    spawn.stdout_fd = tee.WriteEnd();
    spawn.stderr_to = SpawnOptions::Stderr::kStdout;
  }

  con::BeginChildRun(options.screen_run);
  if (options.screen_run && !options.banner.empty()) WriteTerminal(options.banner + "\n");
  int status = SpawnWithTail(host, {BaseName(host)}, std::string(tail), spawn);
  int spawn_errno = errno;
  KeptOutput() = tee.Finish();
  FilesChanged();  // whatever the child did to the files
  if (status >= 0) {
    s.exit_code = status;
    if (options.screen_run && !options.pause_text.empty() && EndSignal() == 0) {
      WriteTerminal("\n" + options.pause_text + "\n");
      WaitKeyOnTerminal();
    }
  }
  con::EndChildRun(options.screen_run);
  if (status >= 0) return 0;
  switch (spawn_errno) {
    case ENOENT: return kErrFileNotFound;
    case EACCES: case ENOEXEC: case EPERM: case ETXTBSY: return kErrAccessDenied;
    default: return kErrNotEnoughMemory;
  }
}

int ExecInterpreter(std::string_view tail, const ExecOptions& options) {
  std::string interpreter = InterpreterPath();
  if (interpreter.empty()) return kErrFileNotFound;
  return Exec(interpreter, tail, options);
}

int DosExitCode() { return S().exit_code; }

}  // namespace molvek::dos
