#include "platform/arj/runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/arj/leftovers.h"
#include "platform/arj/visible.h"
#include "platform/writeall.h"

namespace molvek::arj {

namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_terminate = 0;

void PassOn(int sig) {
  g_terminate = sig;
  if (g_child > 0) kill(static_cast<pid_t>(g_child), sig);
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// CPU time (clock ticks) and bytes read and written so far.
bool Progress(pid_t pid, long long& cpu, long long& io) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::ifstream st(path);
  std::string text((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atoll(f.c_str());
    if (i == 15) stime = std::atoll(f.c_str());
  }
  cpu = utime + stime;
  io = -1;
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  std::ifstream iof(path);
  std::string key;
  long long value, sum = 0;
  bool any = false;
  while (iof >> key >> value) {
    if (key == "rchar:" || key == "wchar:") {
      sum += value;
      any = true;
    }
  }
  if (any) io = sum;
  return true;
}

// The response: "-@" and one token per line.
std::string ResponseText(const std::vector<std::string>& args) {
  std::string text = "-@\n";
  for (const auto& a : args) text += a + "\n";
  return text;
}

// A private file the child reads or writes: an anonymous in-memory file
// that it reaches as /proc/self/fd/N, else a file of mode 0600 in a
// directory of mode 0700 that is removed afterwards.
struct PrivateFile {
  int fd = -1;
  std::string file;
  std::string dir;
  ~PrivateFile() {
    if (fd >= 0) close(fd);
    if (!file.empty()) unlink(file.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
  // The name the child opens it by.
  std::string Path() const { return fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : file; }
};

bool MakePrivateFile(const char* name, const std::string& text, PrivateFile& r) {
  r.fd = memfd_create(name, MFD_CLOEXEC);
  if (r.fd >= 0) {
    if (WriteAll(r.fd, text) && lseek(r.fd, 0, SEEK_SET) == 0) return true;
    close(r.fd);
    r.fd = -1;
  }
  r.dir = MakePrivateDir("molvek-arj");
  if (r.dir.empty()) return false;
  r.file = r.dir + "/" + name;
  int fd = open(r.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  close(fd);
  return ok;
}

std::string ReadPrivateFile(const PrivateFile& f) {
  std::string out;
  int fd = f.fd >= 0 ? f.fd : open(f.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      at += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (fd != f.fd) close(fd);
  return out;
}

// The child's environment: this one, with the time zone pinned when none is set.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  if (std::getenv("TZ") == nullptr && access("/etc/localtime", R_OK) == 0) env.emplace_back("TZ=:/etc/localtime");
  return env;
}

// Everything that is in the pipe now, without waiting; false once the
// writing end is closed. A short read means the pipe is empty: the reader
// does not chase an archiver that is still writing.
bool Drain(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof buf) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// The archiver's temporary files in dir: ARJTEMP.$ and two digits.
std::vector<std::string> ArchiverTempFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (dir.empty()) return names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() == 11 && n.substr(0, 9) == "ARJTEMP.$") names.emplace_back(n);
  }
  closedir(d);
  return names;
}

}  // namespace

bool TerminationRequested() { return g_terminate != 0; }

int TerminationSignal() { return static_cast<int>(g_terminate); }

std::string SignalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    default: return "signal " + std::to_string(sig);
  }
}

std::string FindRealArj() {
  const char* path = std::getenv("PATH");
  std::string self = RealPath("/proc/self/exe");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(pos, colon - pos);
    pos = colon + 1;
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/arj";
    struct stat st;
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (access(candidate.c_str(), X_OK) != 0) continue;
    if (!self.empty() && RealPath(candidate) == self) continue;
    return candidate;
  }
  return "";
}

RunResult RunRealArj(const RunSpec& spec) {
  RunResult result;
  std::string arj = FindRealArj();
  if (arj.empty()) {
    errno = ENOENT;
    return result;
  }
  PrivateFile side;
  std::vector<std::string> args = spec.args;
  if (!spec.file_switch.empty()) {
    if (!MakePrivateFile("arj-file", "", side)) return result;
    args.insert(args.begin() + (args.empty() ? 0 : 1), spec.file_switch + side.Path());
  }
  PrivateFile response;
  if (!MakePrivateFile("arj-response", ResponseText(args), response)) return result;
  const std::vector<std::string> temp_before = ArchiverTempFiles(spec.temp_dir);
  // -+ only keeps ARJ_SW out when it follows the response file on the command line.
  const std::string at = "@" + response.Path();
  const char* argv[] = {"arj", at.c_str(), "-+", nullptr};
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2] = {-1, -1};
  int pipe_size = 0;
  // Not captured: forwarded, made visible.
  const bool forward = !spec.capture;
  const int forward_to = spec.stdout_to_stderr ? 2 : 1;
  VisibleStream visible(spec.rewrite);
  if (forward) {
    if (pipe2(out_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return result;
    fcntl(out_pipe[1], F_SETFL, 0);
  } else if (spec.capture) {
    if (pipe2(out_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return result;
    fcntl(out_pipe[1], F_SETFL, 0);  // the archiver writes blocking
    pipe_size = fcntl(out_pipe[1], F_SETPIPE_SZ, 1 << 20);
    if (pipe_size < 0) pipe_size = fcntl(out_pipe[1], F_GETPIPE_SZ);
  }

  struct sigaction pass {}, old_term {}, old_hup {}, ign {}, old_int {}, old_quit {};
  pass.sa_handler = PassOn;
  sigemptyset(&pass.sa_mask);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGTERM, &pass, &old_term);
  sigaction(SIGHUP, &pass, &old_hup);
  sigaction(SIGINT, &pass, &old_int);
  sigaction(SIGQUIT, &ign, &old_quit);

  pid_t pid = fork();
  if (pid == 0) {
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    if (spec.working_directory_fd >= 0 && fchdir(spec.working_directory_fd) != 0) _exit(127);
    if (!spec.working_directory.empty() && chdir(spec.working_directory.c_str()) != 0) _exit(127);
    if (spec.stdin_null) {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) {
        dup2(null, 0);
        if (null != 0) close(null);
      }
    }
    if (out_pipe[1] >= 0) dup2(out_pipe[1], 1);
    // The in-memory files stay open across exec, under the numbers their names give.
    for (int fd : {response.fd, side.fd})
      if (fd >= 0) fcntl(fd, F_SETFD, 0);
    execve(arj.c_str(), const_cast<char* const*>(argv), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    if (out_pipe[0] >= 0) close(out_pipe[0]), close(out_pipe[1]);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return result;
  }
  g_child = pid;
  result.started = true;
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  // Woken when the child ends, not by a clock; without pidfds, by a short one.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));

  using Clock = std::chrono::steady_clock;
  const long ticks = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  auto window_start = Clock::now();
  const auto started = window_start;
  // The first figures are taken once the run has lasted a while: most runs
  // end long before, and reading them while the child still starts costs.
  const double settle_seconds = std::min(0.1, spec.spin_seconds);
  bool settled = false;
  long long cpu0 = -1, io0 = -1;
  int status = 0;
  bool reading = out_pipe[0] >= 0;
  for (;;) {
    // A pipe of 1 MiB holds far more than the archiver writes in 5 ms (some
    // 25 KiB); a smaller one, which a user over the kernel's quota gets, is
    // read more often, so that the archiver is not kept waiting.
    const int wait_ms = reading && !forward ? std::clamp(pipe_size / (200 << 10), 1, 5) : 100;
    if (forward && reading) {
      // Shown as soon as it comes: a question has no line end after it.
      pollfd p[2] = {{out_pipe[0], POLLIN, 0}, {pidfd, POLLIN, 0}};
      poll(p, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? wait_ms : 1);
    } else if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, wait_ms);
    } else {
      usleep(1000);
    }
    if (reading && forward) {
      std::string piece;
      reading = Drain(out_pipe[0], piece);
      if (!piece.empty()) WriteAll(forward_to, visible.Feed(piece));
    } else if (reading) {
      reading = Drain(out_pipe[0], result.output);
    }
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (spec.timeout_seconds > 0 &&
        std::chrono::duration<double>(Clock::now() - started).count() > spec.timeout_seconds) {
      result.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    if (!settled) {
      if (std::chrono::duration<double>(Clock::now() - started).count() < settle_seconds) continue;
      settled = true;
      Progress(pid, cpu0, io0);
      window_start = Clock::now();
      continue;
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - window_start).count();
    if (elapsed >= spec.spin_seconds) {
      long long cpu = 0, io = 0;
      if (Progress(pid, cpu, io)) {
        double busy = static_cast<double>(cpu - cpu0) / static_cast<double>(ticks);
        if (cpu0 >= 0 && busy >= 0.5 * elapsed && io == io0) {
          result.hung = true;
          kill(pid, SIGKILL);
        }
        cpu0 = cpu;
        io0 = io;
      }
      window_start = Clock::now();
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (out_pipe[0] >= 0) {
    // Whatever the child left in the pipe.
    std::string rest;
    for (;;) {
      char buf[65536];
      ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n > 0) {
        rest.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    close(out_pipe[0]);
    if (forward) {
      WriteAll(forward_to, visible.Feed(rest) + visible.Finish());
    } else {
      result.output += rest;
    }
  }
  if (!spec.file_switch.empty()) result.file_output = ReadPrivateFile(side);
  g_child = 0;
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // A killed archiver cannot clean up after itself (SIGHUP and SIGKILL end
  // it before it removes its temporary file); one that was there before
  // belongs to another run.
  if (result.signal != 0 || result.hung) {
    for (const std::string& name : ArchiverTempFiles(spec.temp_dir)) {
      if (std::find(temp_before.begin(), temp_before.end(), name) == temp_before.end()) {
        unlink((spec.temp_dir + "/" + name).c_str());
      }
    }
  }
  return result;
}

}  // namespace molvek::arj
