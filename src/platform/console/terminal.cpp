#include "platform/console/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/endsignal.h"
#include "platform/writeall.h"

namespace molvek::con {

namespace {

// What a signal handler needs to give the terminal back. Signal handlers can
// reach nothing else, so this is the one piece of state at namespace scope.
struct TtyRescue {
  int in_fd = -1, out_fd = -1;
  termios saved{};
  volatile sig_atomic_t active = 0;    // raw mode and the alternate screen are in force
  volatile sig_atomic_t in_child = 0;  // an outside program has the terminal
  volatile sig_atomic_t resized = 0, continued = 0;
  char leave[160] = {};
  size_t leave_len = 0;
  int wake[2] = {-1, -1};
};
TtyRescue g_rescue;

// Async-signal-safe: write() and tcsetattr() only.
void RescueTerminal() {
  if (!g_rescue.active) return;
  g_rescue.active = 0;
  WriteAll(g_rescue.out_fd, g_rescue.leave, g_rescue.leave_len);
  ::tcsetattr(g_rescue.in_fd, TCSANOW, &g_rescue.saved);
}

void Wake() {
  if (g_rescue.wake[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t r = ::write(g_rescue.wake[1], &c, 1);
  }
}

void SetHandler(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ::sigaction(sig, &sa, nullptr);
}

void OnEndSignal(int sig) {
  // While an outside program runs in the normal mode, Ctrl-C and Ctrl-\ are its business.
  if (g_rescue.in_child && (sig == SIGINT || sig == SIGQUIT)) return;
  int saved_errno = errno;
  // The first of these ends the program the usual way, once the outside
  // program it was passed to has ended; a second one at once.
  if ((sig == SIGTERM || sig == SIGHUP) && NoteEndSignal(sig)) {
    Wake();
    errno = saved_errno;
    return;
  }
  RescueTerminal();
  SetHandler(sig, SIG_DFL);
  ::raise(sig);
  errno = saved_errno;
}

void OnCrash(int sig) {
  RescueTerminal();
  SetHandler(sig, SIG_DFL);
  ::raise(sig);
}

void OnWinch(int) {
  int saved_errno = errno;
  g_rescue.resized = 1;
  Wake();
  errno = saved_errno;
}

void OnCont(int);

void OnTstp(int) {
  int saved_errno = errno;
  if (!g_rescue.in_child) RescueTerminal();
  SetHandler(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  errno = saved_errno;
}

void OnCont(int) {
  int saved_errno = errno;
  SetHandler(SIGTSTP, OnTstp);
  g_rescue.continued = 1;
  Wake();
  errno = saved_errno;
}

void InstallHandlers() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) SetHandler(sig, OnEndSignal);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) SetHandler(sig, OnCrash);
  SetHandler(SIGWINCH, OnWinch);
  SetHandler(SIGTSTP, OnTstp);
  SetHandler(SIGCONT, OnCont);
}

constexpr int kKittyFlags = 1 | 2 | 4 | 8 | 16;  // disambiguate, events, alternates, all keys, text
constexpr int kMomentaryMs = 60;
// The Linux console tells the shift state only when asked: often enough that
// the key bar follows a held Ctrl or Alt without a visible lag.
constexpr int kLinuxShiftPollMs = 50;
constexpr int64_t kMinuteMs = 60000;
// How long a terminal may take to answer the start-up query before the
// program gives the terminal to someone else (the shell, a child).
constexpr int kQueryAnswerMs = 500;

// Presses, releases and the wheel, reported as SGR sequences.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// Two left presses on one cell this close together are a double click.
constexpr int kDoubleClickMs = 400;

std::string EnterString(bool kitty, bool mouse) {
  std::string s = "\x1b[?1049h\x1b[?7l\x1b[?25l";
  if (kitty) s += "\x1b[>" + std::to_string(kKittyFlags) + "u";
  if (mouse) s += kMouseOn;
  return s;
}

std::string LeaveString(bool kitty, bool mouse) {
  std::string s = "\x1b[0m\x1b(B\x1b[?7h\x1b[0 q\x1b[?25h";
  if (mouse) s += kMouseOff;
  if (kitty) s += "\x1b[<u";
  s += "\x1b[?1049l";
  return s;
}

void SetLeaveString(bool kitty, bool mouse) {
  std::string s = LeaveString(kitty, mouse);
  g_rescue.leave_len = std::min(s.size(), sizeof g_rescue.leave);
  std::memcpy(g_rescue.leave, s.data(), g_rescue.leave_len);
}

termios RawMode(const termios& t) {
  termios r = t;
  r.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  r.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  r.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  r.c_cflag |= CS8;
  r.c_cc[VMIN] = 0;
  r.c_cc[VTIME] = 0;
  return r;
}

uint8_t ShiftBitsOfMods(uint8_t mods) {
  uint8_t b = 0;
  if (mods & kModShift) b |= kShiftLeft;
  if (mods & kModCtrl) b |= kShiftCtrl;
  if (mods & kModAlt) b |= kShiftAlt;
  return b;
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::Open(int in_fd, int out_fd) {
  if (!::isatty(in_fd) || !::isatty(out_fd)) return nullptr;
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(in_fd, out_fd, false));
}

TerminalBackend::TerminalBackend(int in_fd, int out_fd, bool own_fd)
    : in_fd_(in_fd), out_fd_(out_fd), own_fd_(own_fd) {}

TerminalBackend::~TerminalBackend() {
  Restore();
  if (own_fd_) ::close(in_fd_);
}

bool InstallTerminal() {
  std::unique_ptr<TerminalBackend> b = TerminalBackend::Open(STDIN_FILENO, STDOUT_FILENO);
  if (!b) {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    b = TerminalBackend::Open(fd, fd);
    if (!b) {
      ::close(fd);
      return false;
    }
    b->own_fd_ = true;
  }
  TerminalBackend& ref = *b;
  Install(std::move(b));
  ref.Start();
  return true;
}

TerminalBackend* Terminal() { return dynamic_cast<TerminalBackend*>(M().backend.get()); }

void TerminalBackend::Start() {
  if (started_) return;
  termios saved{};
  if (::tcgetattr(in_fd_, &saved) != 0) return;
  RenderOptions o = ChooseRenderOptions(TerminalEnvFromProcess());
  renderer_.set_options(o);
  decoder_.utf8 = o.utf8;
  cc_t erase = saved.c_cc[VERASE];
  decoder_.backspace_byte = erase == 0x08 ? 0x08 : 0x7F;
  int kb_type = 0;
  linux_console_ = ::ioctl(out_fd_, KDGKBTYPE, &kb_type) == 0;
  M().SetMonochrome(o.monochrome);
  const char* no_mouse = std::getenv("NO_MOUSE");
  mouse_ = no_mouse == nullptr || std::string_view(no_mouse) != "1";

  g_rescue.in_fd = in_fd_;
  g_rescue.out_fd = out_fd_;
  g_rescue.saved = saved;
  if (g_rescue.wake[0] < 0 && ::pipe2(g_rescue.wake, O_NONBLOCK | O_CLOEXEC) != 0) g_rescue.wake[0] = g_rescue.wake[1] = -1;
  SetLeaveString(false, mouse_);
  InstallHandlers();
  started_ = true;
  UpdateSize();
  EnterScreen();

  // The kitty keyboard protocol, where the terminal answers for it. The
  // answer is taken whenever it comes (Deliver), so the first screen does
  // not wait for a round trip to the terminal; the device-attributes request
  // behind it is answered by every terminal and tells that none is coming.
  if (!linux_console_) {
    Send("\x1b[?u\x1b[c");
    query_open_ = true;
  }
}

void TerminalBackend::AwaitQueryAnswer() {
  // Cleared first: ReadInput gives the terminal back itself when it is gone.
  if (!query_open_) return;
  query_open_ = false;
  const int64_t until = NowMs() + kQueryAnswerMs;
  while (!decoder_.device_answered()) {
    const int64_t left = until - NowMs();
    if (left <= 0) break;
    ReadInput(static_cast<int>(left));
  }
}

void TerminalBackend::EnterScreen() {
  termios raw = RawMode(g_rescue.saved);
  ::tcsetattr(in_fd_, TCSANOW, &raw);
  Send(EnterString(kitty_, mouse_));
  raw_ = true;
  g_rescue.active = 1;
  renderer_.Invalidate();
  message_shown_ = false;
}

void TerminalBackend::LeaveScreen() {
  if (!raw_) return;
  raw_ = false;
  g_rescue.active = 0;
  Send(LeaveString(kitty_, mouse_));
  ::tcsetattr(in_fd_, TCSANOW, &g_rescue.saved);
}

void TerminalBackend::Send(std::string_view bytes) {
  WriteAll(out_fd_, bytes.data(), bytes.size());
  bytes_sent_ += bytes.size();
}

void TerminalBackend::UpdateSize() {
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
  }
  too_small_ = cols_ < kColumns || rows_ < kRows;
  // The program changes its text mode where it can draw its screen again;
  // at the start there is no screen yet.
  Machine& m = M();
  m.wanted_rows = std::clamp(rows_, kRows, kMaxRows);
  if (!screen_drawn_) SetRows(m.wanted_rows);
  renderer_.Invalidate();
  message_shown_ = false;
}

void TerminalBackend::Flush() {
  if (!started_ || !raw_ || in_child_) return;
  if (g_rescue.resized) {
    g_rescue.resized = 0;
    UpdateSize();
  }
  if (too_small_) {
    if (message_shown_) return;
    std::string m = "\x1b[0m\x1b[?25l\x1b[H\x1b[2JMOLVEK needs 80 x 25.\r\nThis terminal: " + std::to_string(cols_) +
                    " x " + std::to_string(rows_) + ".\r\nPlease make it larger.";
    Send(m);
    message_shown_ = true;
    return;
  }
  Machine& m = M();
  renderer_.set_placement(Placement{m.rows, cols_, rows_, m.margin_attr});
  std::string out;
  renderer_.Render(m.video, m.cursor_col, m.cursor_row, m.cursor_shape, out, &m.host_text);
  screen_drawn_ = true;
  if (!out.empty()) Send(out);
}

void TerminalBackend::Invalidate() {
  renderer_.Invalidate();
  message_shown_ = false;
}

bool TerminalBackend::HandleSignals() {
  bool woke = false;
  if (g_rescue.continued) {
    g_rescue.continued = 0;
    if (started_ && !in_child_) {
      raw_ = false;
      EnterScreen();
      Flush();
    }
    woke = true;
  }
  if (g_rescue.resized) {
    g_rescue.resized = 0;
    UpdateSize();
    Flush();
    woke = true;
  }
  return woke;
}

bool TerminalBackend::ReadInput(int wait_ms) {
  pollfd pf[2] = {{in_fd_, POLLIN, 0}, {g_rescue.wake[0], POLLIN, 0}};
  int n = ::poll(pf, g_rescue.wake[0] >= 0 ? 2 : 1, wait_ms);
  if (n <= 0) return n < 0 && errno == EINTR;
  if (g_rescue.wake[0] >= 0 && (pf[1].revents & POLLIN)) {
    char drain[64];
    while (::read(g_rescue.wake[0], drain, sizeof drain) > 0) {
    }
  }
  if (pf[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[4096];
    ssize_t r = ::read(in_fd_, buf, sizeof buf);
    if (r > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(r)), NowMs());
    } else if ((r < 0 && errno == EIO) || (r == 0 && (pf[0].revents & (POLLHUP | POLLERR)))) {
      // The terminal is gone: end as a hangup ends us, in order where the
      // program ends in order.
      if (NoteEndSignal(SIGHUP)) return true;
      Restore();
      SetHandler(SIGHUP, SIG_DFL);
      ::raise(SIGHUP);
      ::_exit(129);
    }
  }
  return true;
}

bool TerminalBackend::Deliver() {
  // The program waits while the terminal is too small to show it: keys
  // typed meanwhile are held until it has grown.
  if (too_small_) return false;
  if (!kitty_ && decoder_.kitty_answered()) {
    kitty_ = true;
    Send("\x1b[>" + std::to_string(kKittyFlags) + "u");
    SetLeaveString(true, mouse_);
  }
  Machine& m = M();
  bool any = false;
  for (const KeyEvent& e : decoder_.TakeEvents()) {
    any = true;
    if (e.type == KeyEvent::kShiftState) {
      m.SetShiftState(e.shift);
      continue;
    }
    if (e.type == KeyEvent::kMouse) {
      if (!mouse_) continue;  // not asked for: as before there was a mouse
      if (const std::optional<Mouse> mouse = MouseOf(e)) m.MouseArrived(*mouse);
      continue;
    }
    // Without a report of the modifier keys, what a sequence says of them
    // holds only for a moment.
    if (!kitty_ && !linux_console_) {
      uint8_t bits = ShiftBitsOfMods(e.mods);
      if (bits != momentary_shift_) m.SetShiftState(bits);
      momentary_shift_ = bits;
      momentary_until_ = NowMs() + kMomentaryMs;
    }
    m.KeyArrived(e.word);
  }
  return any;
}

std::optional<Mouse> TerminalBackend::MouseOf(const KeyEvent& e) {
  // Presses and the wheel; releases, motion and the middle button mean nothing here.
  const int button = e.button & ~(4 | 8 | 16);
  if (!e.press || (button & 32) != 0) return std::nullopt;
  Mouse m;
  switch (button) {
    case 0: m.kind = Mouse::kLeft; break;
    case 2: m.kind = Mouse::kRight; break;
    case 64: m.kind = Mouse::kWheelUp; break;
    case 65: m.kind = Mouse::kWheelDown; break;
    default: return std::nullopt;
  }
  // The screen stands centred across a wider terminal.
  const int off = cols_ > kColumns ? (cols_ - kColumns) / 2 : 0;
  m.col = e.col - off;
  m.row = e.row;
  if (m.col < 1 || m.col > kColumns || m.row > M().rows) m.col = m.row = 0;
  if (m.kind == Mouse::kLeft) {
    const int64_t now = NowMs();
    m.double_click = last_click_ms_ >= 0 && now - last_click_ms_ <= kDoubleClickMs && e.col == last_click_col_ &&
                     e.row == last_click_row_;
    // A third press starts again.
    last_click_ms_ = m.double_click ? -1 : now;
    last_click_col_ = e.col;
    last_click_row_ = e.row;
  }
  return m;
}

bool TerminalBackend::PollLinuxShift() {
  char arg = TIOCL_GETSHIFTSTATE;
  if (::ioctl(in_fd_, TIOCLINUX, &arg) != 0) return false;
  auto s = static_cast<uint8_t>(arg);
  uint8_t bits = 0;
  if (s & (1 << KG_SHIFTL)) bits |= kShiftLeft;
  if (s & (1 << KG_SHIFTR)) bits |= kShiftRight;
  if ((s & (1 << KG_SHIFT)) && !(bits & (kShiftLeft | kShiftRight))) bits |= kShiftLeft;
  if (s & ((1 << KG_CTRL) | (1 << KG_CTRLL) | (1 << KG_CTRLR))) bits |= kShiftCtrl;
  if (s & ((1 << KG_ALT) | (1 << KG_ALTGR))) bits |= kShiftAlt;
  if (bits == linux_shift_) return false;
  linux_shift_ = bits;
  M().SetShiftState(bits);
  return true;
}

void TerminalBackend::Poll(int timeout_ms) {
  if (!started_) return;
  const int64_t start = NowMs();
  bool read_once = false;
  while (true) {
    bool woke = HandleSignals();
    decoder_.Timeout(NowMs());
    woke |= Deliver();
    if (momentary_shift_ != 0 && NowMs() >= momentary_until_) {
      momentary_shift_ = 0;
      M().SetShiftState(0);
      woke = true;
    }
    if (linux_console_) woke |= PollLinuxShift();
    // An end signal is the program's to act on at once.
    if (woke || EndSignal() != 0) return;
    const int64_t now = NowMs();
    int wait = -1;
    if (timeout_ms >= 0) {
      int64_t left = start + timeout_ms - now;
      if (left <= 0) {
        if (read_once) return;
        left = 0;
      }
      wait = static_cast<int>(left);
    }
    auto cap = [&wait](int64_t ms) {
      ms = std::max<int64_t>(ms, 0);
      if (wait < 0 || ms < wait) wait = static_cast<int>(ms);
    };
    if (int esc = decoder_.MsUntilTimeout(now); esc >= 0) cap(esc);
    if (momentary_shift_ != 0) cap(momentary_until_ - now);
    if (linux_console_) cap(kLinuxShiftPollMs);
    ReadInput(wait);
    read_once = true;
  }
}

void TerminalBackend::PollIdle(int) {
  // Nothing the program shows can change before input comes, a signal
  // arrives or the clock turns to the next minute (a time on the screen).
  // The Linux console's shift state is still looked at, inside Poll.
  using namespace std::chrono;
  const int64_t wall = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  Poll(static_cast<int>(kMinuteMs - wall % kMinuteMs) + 1);
}

void TerminalBackend::Delay(int ms) {
  if (!started_) {
    ::usleep(static_cast<useconds_t>(std::max(ms, 0)) * 1000);
    return;
  }
  // Keys typed meanwhile go into the keyboard buffer, as they did on the PC.
  const int64_t until = NowMs() + std::max(ms, 0);
  while (true) {
    HandleSignals();
    decoder_.Timeout(NowMs());
    Deliver();
    int64_t left = until - NowMs();
    if (left <= 0 || EndSignal() != 0) return;
    int wait = static_cast<int>(left);
    if (int esc = decoder_.MsUntilTimeout(NowMs()); esc >= 0) wait = std::min(wait, std::max(esc, 0));
    ReadInput(wait);
  }
}

void TerminalBackend::Sound(int hz) {
  if (!linux_console_) return;  // elsewhere only the bell can sound
  ::ioctl(out_fd_, KIOCSOUND, hz > 0 ? 1193180 / hz : 0);
}

void TerminalBackend::Bell() {
  if (started_) Send("\a");
}

void TerminalBackend::BeginChildRun(bool screen_run) {
  if (!started_ || !screen_run) return;
  AwaitQueryAnswer();
  LeaveScreen();
  Send("\x1b[H\x1b[2J");
  in_child_ = true;
  g_rescue.in_child = 1;
}

void TerminalBackend::EndChildRun(bool screen_run) {
  if (!started_) return;
  if (screen_run && in_child_) {
    in_child_ = false;
    g_rescue.in_child = 0;
    // The child's output does not stay behind on the normal screen, where
    // the user would find it again after the program ends.
    Send("\x1b[H\x1b[2J");
    EnterScreen();
    UpdateSize();
  }
  // Whatever the program wrote (a redirected one may still use the error
  // channel) is painted over.
  Invalidate();
}

void TerminalBackend::Restore() {
  if (!started_) return;
  AwaitQueryAnswer();
  if (linux_console_) ::ioctl(out_fd_, KIOCSOUND, 0);
  LeaveScreen();
  started_ = false;
}

int64_t TerminalBackend::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace molvek::con
