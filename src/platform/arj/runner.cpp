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
#include "platform/child.h"
#include "platform/writeall.h"

namespace molvek::arj {

namespace {

volatile sig_atomic_t g_terminate = 0;

void PassOn(int sig) {
  g_terminate = sig;
  PassToChild(sig);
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

// The arj found, the private files of one run and its argument list.
struct ArjCall {
  std::string arj;
  PrivateFile side;      // with a file switch
  PrivateFile response;  // the whole argument list
  std::string at;        // "@" and the response file's name

  // False (errno set when no arj was found) when the run cannot be made.
  bool Prepare(const RunSpec& spec) {
    arj = FindRealArj();
    if (arj.empty()) {
      errno = ENOENT;
      return false;
    }
    std::vector<std::string> args = spec.args;
    if (!spec.file_switch.empty()) {
      if (!MakePrivateFile("arj-file", "", side)) return false;
      args.insert(args.begin() + (args.empty() ? 0 : 1), spec.file_switch + side.Path());
    }
    if (!MakePrivateFile("arj-response", ResponseText(args), response)) return false;
    at = "@" + response.Path();
    return true;
  }
};

// The pipe the archiver writes its output into (blocking), read here
// without waiting; a large one, so that the archiver is seldom kept
// waiting while it is read only now and then (see the header).
struct OutputPipe {
  int read_end = -1, write_end = -1;
  int size = 0;
  ~OutputPipe() {
    for (int fd : {read_end, write_end})
      if (fd >= 0) close(fd);
  }
  bool Open() {
    int p[2];
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read_end = p[0];
    write_end = p[1];
    fcntl(write_end, F_SETFL, 0);  // the archiver writes blocking
    size = fcntl(write_end, F_SETPIPE_SZ, 1 << 20);
    if (size < 0) size = fcntl(write_end, F_GETPIPE_SZ);
    return true;
  }
  void CloseWriteEnd() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

// The null device at 3 or above, for the child's standard input; -1 when
// it cannot be opened (the input is then inherited).
int OpenNullInput() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fd >= 3) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return high;
}

// The watchdog (see the header): a run that used the CPU at least half of
// a window of spin_seconds while it read and wrote nothing spins. The
// first figures are taken once the run has lasted a while: most runs end
// long before, and reading them while the child still starts costs.
class SpinWatch {
 public:
  using Clock = std::chrono::steady_clock;
  SpinWatch(pid_t pid, double spin_seconds)
      : pid_(pid), spin_seconds_(spin_seconds), settle_seconds_(std::min(0.1, spin_seconds)) {}

  double Elapsed() const { return Seconds(started_); }

  // Looked at after every wake-up; true once the run spins.
  bool Spins() {
    if (!settled_) {
      if (Elapsed() < settle_seconds_) return false;
      settled_ = true;
      Progress(pid_, cpu0_, io0_);
      window_start_ = Clock::now();
      return false;
    }
    const double elapsed = Seconds(window_start_);
    if (elapsed < spin_seconds_) return false;
    bool spins = false;
    long long cpu = 0, io = 0;
    if (Progress(pid_, cpu, io)) {
      double busy = static_cast<double>(cpu - cpu0_) / static_cast<double>(ticks_);
      spins = cpu0_ >= 0 && busy >= 0.5 * elapsed && io == io0_;
      cpu0_ = cpu;
      io0_ = io;
    }
    window_start_ = Clock::now();
    return spins;
  }

 private:
  static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  }

  const pid_t pid_;
  const double spin_seconds_, settle_seconds_;
  const long ticks_ = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  const Clock::time_point started_ = Clock::now();
  Clock::time_point window_start_ = started_;
  bool settled_ = false;
  long long cpu0_ = -1, io0_ = -1;
};

// Where the output goes while the archiver runs: into the result, or
// (not captured) on to this program's output, made visible.
struct OutputSink {
  bool forward;
  int forward_to;
  VisibleStream& visible;
  RunResult& result;

  // What is in the pipe now; false once it is closed.
  bool Take(int fd) {
    if (!forward) return Drain(fd, result.output);
    std::string piece;
    bool open = Drain(fd, piece);
    if (!piece.empty()) WriteAll(forward_to, visible.Feed(piece));
    return open;
  }
  // Whatever the child left in the pipe once it ended.
  void Finish(int fd) {
    std::string rest;
    for (;;) {
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        rest.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (forward) {
      WriteAll(forward_to, visible.Feed(rest) + visible.Finish());
    } else {
      result.output += rest;
    }
  }
};

// The moment forwarded output gathers for once it began to come: short
// enough that a question shows at once to the reader, long enough that
// the archiver's many small writes reach the pipe before it is read. The
// child's end cuts it short.
constexpr int kGatherMs = 2;

void Gather(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  poll(&p, pidfd >= 0 ? 1 : 0, kGatherMs);
}

// Waits for the child, reading its output meanwhile and stopping it on a
// hang or past the hard limit; its wait status.
int WatchRun(const RunSpec& spec, pid_t pid, const OutputPipe& out, OutputSink& sink, RunResult& result) {
  // Woken when the child ends, not by a clock; without pidfds, by a short one.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  SpinWatch watch(pid, spec.spin_seconds);
  int status = 0;
  bool reading = true;
  for (;;) {
    // A pipe of 1 MiB holds far more than the archiver writes in 5 ms (some
    // 25 KiB); a smaller one, which a user over the kernel's quota gets, is
    // read more often, so that the archiver is not kept waiting.
    const int wait_ms = reading && !sink.forward ? std::clamp(out.size / (200 << 10), 1, 5) : 100;
    if (sink.forward && reading) {
      // Woken by the first byte, then a moment more for what follows it:
      // the archiver writes a line in many small pieces, and each wake-up
      // costs both sides. A question is followed by nothing (the archiver
      // waits), so it shows after that moment, with no line end after it.
      pollfd p[2] = {{out.read_end, POLLIN, 0}, {pidfd, POLLIN, 0}};
      if (poll(p, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? wait_ms : 1) > 0 && (p[0].revents & POLLIN) != 0)
        Gather(pidfd);
    } else if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, wait_ms);
    } else {
      usleep(1000);
    }
    if (reading) reading = sink.Take(out.read_end);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (spec.timeout_seconds > 0 && watch.Elapsed() > spec.timeout_seconds) {
      result.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    // Killed, it is waited for on the next round.
    if (watch.Spins()) {
      result.hung = true;
      kill(pid, SIGKILL);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return status;
}

// The archiver's temporary files a run left that were not there before it:
// a killed archiver cannot clean up after itself (SIGHUP and SIGKILL end it
// before it removes its temporary file); one that was there before belongs
// to another run.
void RemoveLeftTempFiles(const std::string& dir, const std::vector<std::string>& before) {
  for (const std::string& name : ArchiverTempFiles(dir)) {
    if (std::find(before.begin(), before.end(), name) == before.end()) unlink((dir + "/" + name).c_str());
  }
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
  ArjCall call;
  if (!call.Prepare(spec)) return result;
  const std::vector<std::string> temp_before = ArchiverTempFiles(spec.temp_dir);
  // Not captured: forwarded, made visible.
  VisibleStream visible(spec.rewrite);
  OutputSink sink{!spec.capture, spec.stdout_to_stderr ? 2 : 1, visible, result};
  OutputPipe out;
  if (!out.Open()) return result;
  const int null_input = spec.stdin_null ? OpenNullInput() : -1;

  ChildSpec child;
  child.path = call.arj;
  // -+ only keeps ARJ_SW out when it follows the response file on the command line.
  child.argv = {"arj", call.at, "-+"};
  child.environment = ChildEnvironment();
  child.working_directory_fd = spec.working_directory_fd;
  child.working_directory = spec.working_directory;
  child.stdin_fd = null_input;
  child.stdout_fd = out.write_end;
  // The in-memory files stay open across exec, under the numbers their names give.
  child.keep_open = {call.response.fd, call.side.fd};
  SignalGuard guard;
  guard.Forward(SIGTERM, PassOn);
  guard.Forward(SIGHUP, PassOn);
  guard.Forward(SIGINT, PassOn);
  guard.Set(SIGQUIT, SIG_IGN);
  child.signals = &guard;
  child.default_signals = {SIGINT, SIGQUIT};
  const StartedChild started = StartChild(child);
  if (null_input >= 0) close(null_input);
  out.CloseWriteEnd();
  if (!started.forked) return result;
  result.started = true;
  if (started.pid < 0) {
    // It could not enter its directory or run the archiver.
    result.exit_code = 127;
    return result;
  }
  const int status = WatchRun(spec, started.pid, out, sink, result);
  sink.Finish(out.read_end);
  if (!spec.file_switch.empty()) result.file_output = ReadPrivateFile(call.side);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (result.signal != 0 || result.hung) RemoveLeftTempFiles(spec.temp_dir, temp_before);
  return result;
}

}  // namespace molvek::arj
