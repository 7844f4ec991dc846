#include "support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/console/cp437.h"

namespace molvek::test {

namespace {

constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int64_t Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int DosColour(int index, bool rgb, uint32_t value, int fallback) {
  if (rgb) {
    for (int i = 0; i < 16; ++i) {
      if (kVga[i] == value) return i;
    }
    return fallback;
  }
  if (index < 0 || index > 15) return fallback;
  return kDosOfAnsi[index & 7] | (index & 8);
}

}  // namespace

uint8_t TermCell::DosAttr() const {
  int f = DosColour(fg, fg_rgb, fg_value, 7);
  int b = DosColour(bg, bg_rgb, bg_value, 0) & 7;
  if (reverse) std::swap(f, b);
  return static_cast<uint8_t>((f & 15) | (b & 7) << 4 | (blink ? 0x80 : 0));
}

struct PtyHarness::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  ~Emulator() {
    if (vt) vterm_free(vt);
  }
};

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

PtyHarness::PtyHarness(PtyOptions options) : options_(std::move(options)), emu_(std::make_unique<Emulator>()) {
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

  emu_->vt = vterm_new(options_.rows, options_.cols);
  vterm_set_utf8(emu_->vt, 1);
  vterm_output_set_callback(
      emu_->vt,
      [](const char* s, size_t len, void* user) {
        auto* self = static_cast<PtyHarness*>(user);
        while (len > 0) {
          ssize_t w = ::write(self->master_, s, len);
          if (w <= 0) {
            if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return;
          }
          s += w;
          len -= static_cast<size_t>(w);
        }
      },
      this);
  emu_->screen = vterm_obtain_screen(emu_->vt);
  emu_->callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
    auto* self = static_cast<PtyHarness*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = val->number;
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = val->boolean != 0;
    return 1;
  };
  emu_->callbacks.bell = [](void* user) -> int {
    ++static_cast<PtyHarness*>(user)->bells_;
    return 1;
  };
  vterm_screen_set_callbacks(emu_->screen, &emu_->callbacks, this);
  vterm_screen_enable_altscreen(emu_->screen, 1);
  vterm_screen_reset(emu_->screen, 1);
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
  vterm_input_write(emu_->vt, p, n);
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
  vterm_set_size(emu_->vt, rows, cols);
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

TermCell PtyHarness::Cell(int col, int row) const {
  TermCell t;
  VTermScreenCell c{};
  if (row < 1 || col < 1 || row > options_.rows || col > options_.cols) return t;
  vterm_screen_get_cell(emu_->screen, VTermPos{row - 1, col - 1}, &c);
  t.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  t.cp437 = t.ch == U' ' ? ' ' : con::UnicodeToCp437(t.ch);
  auto colour = [](const VTermColor& v, bool is_fg, int& index, bool& rgb, uint32_t& value) {
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&v) : VTERM_COLOR_IS_DEFAULT_BG(&v)) {
      index = -1;
    } else if (VTERM_COLOR_IS_INDEXED(&v)) {
      index = v.indexed.idx;
    } else {
      rgb = true;
      value = static_cast<uint32_t>(v.rgb.red) << 16 | static_cast<uint32_t>(v.rgb.green) << 8 | v.rgb.blue;
    }
  };
  colour(c.fg, true, t.fg, t.fg_rgb, t.fg_value);
  colour(c.bg, false, t.bg, t.bg_rgb, t.bg_value);
  t.bold = c.attrs.bold;
  t.underline = c.attrs.underline != 0;
  t.blink = c.attrs.blink;
  t.reverse = c.attrs.reverse;
  return t;
}

std::string PtyHarness::RowUtf8(int row) const {
  std::string s;
  for (int c = 1; c <= options_.cols; ++c) con::AppendUtf8(s, Cell(c, row).ch);
  return s;
}

std::string PtyHarness::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= options_.cols; ++c) {
    int code = Cell(c, row).cp437;
    s.push_back(code < 0 ? '?' : static_cast<char>(code));
  }
  return s;
}

std::string PtyHarness::ScreenUtf8() const {
  std::string s;
  for (int r = 1; r <= options_.rows; ++r) s += RowUtf8(r) + '\n';
  return s;
}

int PtyHarness::CursorRow() const {
  VTermPos p{};
  vterm_state_get_cursorpos(vterm_obtain_state(emu_->vt), &p);
  return p.row + 1;
}

int PtyHarness::CursorCol() const {
  VTermPos p{};
  vterm_state_get_cursorpos(vterm_obtain_state(emu_->vt), &p);
  return p.col + 1;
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

}  // namespace molvek::test
