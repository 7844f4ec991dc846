#include "support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/console/cp437.h"

namespace molvek::test {

namespace {

int64_t Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::string> PtyHarness::DefaultEnv(const std::string& home) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  if (!home.empty()) env.push_back("HOME=" + home);
  return env;
}

std::string PtyHarness::KeyBytes(std::string_view name) {
  int shift = 0, alt = 0, ctrl = 0;
  while (true) {
    if (name.size() > 6 && name.substr(0, 6) == "Shift-") {
      shift = 1;
      name.remove_prefix(6);
    } else if (name.size() > 5 && name.substr(0, 5) == "Ctrl-") {
      ctrl = 1;
      name.remove_prefix(5);
    } else if (name.size() > 4 && name.substr(0, 4) == "Alt-") {
      alt = 1;
      name.remove_prefix(4);
    } else {
      break;
    }
  }
  const int m = 1 + shift + 2 * alt + 4 * ctrl;
  const std::string mod = m > 1 ? ";" + std::to_string(m) : "";
  struct Letter {
    const char* name;
    char final_byte;
  };
  static constexpr Letter kLetters[] = {{"F1", 'P'},   {"F2", 'Q'},  {"F3", 'R'},    {"F4", 'S'},
                                        {"Up", 'A'},   {"Down", 'B'}, {"Right", 'C'}, {"Left", 'D'},
                                        {"Home", 'H'}, {"End", 'F'}};
  for (const auto& l : kLetters) {
    if (name != l.name) continue;
    bool function_key = name[0] == 'F' && name.size() == 2;
    if (m == 1) return std::string(function_key ? "\x1bO" : "\x1b[") + l.final_byte;
    return "\x1b[1" + mod + l.final_byte;
  }
  struct Numbered {
    const char* name;
    int n;
  };
  static constexpr Numbered kNumbered[] = {{"F5", 15},  {"F6", 17},  {"F7", 18}, {"F8", 19},   {"F9", 20},
                                           {"F10", 21}, {"F11", 23}, {"F12", 24}, {"Ins", 2},  {"Del", 3},
                                           {"PgUp", 5}, {"PgDn", 6}};
  for (const auto& n : kNumbered) {
    if (name == n.name) return "\x1b[" + std::to_string(n.n) + mod + "~";
  }
  const std::string esc = alt ? "\x1b" : "";
  if (name == "Enter") return esc + "\r";
  if (name == "Esc") return esc + "\x1b";
  if (name == "Tab") return shift ? "\x1b[Z" : esc + "\t";
  if (name == "Backspace") return esc + (ctrl ? "\x08" : "\x7f");
  if (name == "Space") return ctrl ? std::string(1, '\0') : esc + " ";
  if (name.empty()) throw std::invalid_argument("empty key name");
  std::string c(name);
  if (c.size() == 1) {
    char ch = c[0];
    if (ctrl || alt) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      if (shift && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    if (ctrl) {
      if ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') ch = static_cast<char>((ch | 0x20) & 0x1F);
      else if (ch >= '@' && ch <= '_') ch = static_cast<char>(ch & 0x1F);
      else throw std::invalid_argument("no Ctrl form for " + c);
    }
    c = std::string(1, ch);
  }
  return esc + c;
}

PtyHarness::PtyHarness(PtyOptions options)
    : options_(std::move(options)), screen_(options_.cols, options_.rows) {
  if (options_.env.empty()) options_.env = DefaultEnv();
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options_.cols);
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");

  std::vector<std::string> argv_s = {options_.program};
  argv_s.insert(argv_s.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv, envp;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : options_.env) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(slave_) != 0) ::_exit(126);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!options_.cwd.empty() && ::chdir(options_.cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

  screen_.SetReplySink([this](std::string_view reply) { Type(reply); });
}

PtyHarness::~PtyHarness() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtyHarness::Feed(const char* p, size_t n) {
  size_t before = output_.size();
  output_.append(p, n);
  if (options_.kitty) {
    // Look across the boundary with the previous read, too.
    size_t from = before >= 3 ? before - 3 : 0;
    for (size_t at = output_.find("\x1b[?u", from); at != std::string::npos; at = output_.find("\x1b[?u", at + 1)) {
      Type("\x1b[?0u");
    }
  }
  screen_.Feed(std::string_view(p, n));
}

void PtyHarness::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t w = ::write(master_, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        Pump(5);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(w));
  }
}

void PtyHarness::Key(std::string_view name) {
  Type(KeyBytes(name));
  if (name == "Esc") Pump(120);
}

void PtyHarness::Resize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  screen_.Resize(cols, rows);
  ::ioctl(master_, TIOCSWINSZ, &ws);
  options_.cols = cols;
  options_.rows = rows;
}

void PtyHarness::Pump(int ms) {
  const int64_t until = Now() + ms;
  char buf[8192];
  while (true) {
    ssize_t r;
    while ((r = ::read(master_, buf, sizeof buf)) > 0) Feed(buf, static_cast<size_t>(r));
    int64_t left = until - Now();
    if (left <= 0) return;
    pollfd pf{master_, POLLIN, 0};
    ::poll(&pf, 1, static_cast<int>(left));
  }
}

bool PtyHarness::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const int64_t until = Now() + timeout_ms;
  while (true) {
    Pump(0);
    if (done()) return true;
    int64_t left = until - Now();
    if (left <= 0) return false;
    Pump(static_cast<int>(std::min<int64_t>(left, 10)));
  }
}

bool PtyHarness::WaitForText(std::string_view utf8_text, int timeout_ms) {
  return WaitUntil([&] { return ScreenUtf8().find(utf8_text) != std::string::npos; }, timeout_ms);
}

bool PtyHarness::WaitForTextAt(int row, int col, std::string_view utf8_text, int timeout_ms) {
  return WaitUntil(
      [&] {
        std::string s;
        for (int c = col; c <= options_.cols && s.size() < utf8_text.size(); ++c) {
          con::AppendUtf8(s, Cell(c, row).ch);
        }
        return s.rfind(utf8_text, 0) == 0;
      },
      timeout_ms);
}

void PtyHarness::WaitForQuiet(int quiet_ms, int timeout_ms) {
  const int64_t until = Now() + timeout_ms;
  while (Now() < until) {
    size_t before = output_.size();
    Pump(quiet_ms);
    if (output_.size() == before) return;
  }
}

void PtyHarness::Reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int st = 0;
  pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  if (r == pid_) {
    exited_ = true;
    status_ = st;
  }
}

bool PtyHarness::Running() {
  Reap(false);
  return !exited_;
}

bool PtyHarness::WaitForExit(int timeout_ms) {
  bool done = WaitUntil(
      [&] {
        Reap(false);
        return exited_;
      },
      timeout_ms);
  if (done) Pump(20);  // what it wrote last
  return done;
}

int PtyHarness::ExitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
int PtyHarness::TermSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

void PtyHarness::Signal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

termios PtyHarness::Mode() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

std::string PtyHarness::PendingInput() {
  termios saved{};
  if (::tcgetattr(slave_, &saved) != 0) return "";
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &raw);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(slave_, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::tcsetattr(slave_, TCSANOW, &saved);
  return got;
}

}  // namespace molvek::test
