// The terminal backend: the machine on a real tty. Raw mode, the alternate
// screen, the renderer, key decoding, the kitty keyboard protocol where the
// terminal has it, the Linux console's shift state and speaker, and the
// terminal given back on every way out.
#pragma once

#include <memory>
#include <optional>

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/console/render.h"

namespace molvek::con {

// Installs a fresh machine on the terminal of this process (standard input
// and output when both are terminals, else /dev/tty): raw mode, alternate
// screen, colour or monochrome mode from the environment. False, with the
// machine left as it was, when there is no terminal.
bool InstallTerminal();

// The installed terminal backend, or nullptr when another one is in use.
class TerminalBackend;
TerminalBackend* Terminal();

class TerminalBackend final : public Backend {
 public:
  // Opens the terminal on in_fd/out_fd; nullptr when they are not a terminal.
  static std::unique_ptr<TerminalBackend> Open(int in_fd, int out_fd);
  ~TerminalBackend() override;

  // Enters raw mode and the alternate screen and asks for the kitty keyboard
  // protocol; call once the backend belongs to the machine.
  void Start();

  const RenderOptions& render_options() const { return renderer_.options(); }
  bool kitty() const { return kitty_; }
  bool mouse() const { return mouse_; }
  bool linux_console() const { return linux_console_; }
  uint64_t bytes_sent() const { return bytes_sent_; }

  void Poll(int timeout_ms) override;
  void PollIdle(int poll_ms) override;
  void Flush() override;
  void Invalidate() override;
  void Delay(int ms) override;
  void Sound(int hz) override;
  void Bell() override;
  void BeginChildRun(bool screen_run) override;
  void EndChildRun(bool screen_run) override;
  void Restore() override;
  int64_t NowMs() override;

 private:
  friend bool InstallTerminal();
  TerminalBackend(int in_fd, int out_fd, bool own_fd);
  void EnterScreen();
  void LeaveScreen();
  void Send(std::string_view bytes);
  bool ReadInput(int wait_ms);   // true when something arrived or a signal woke us
  bool Deliver();                // true when a key or a shift change reached the machine
  bool HandleSignals();          // true when a resize or a continue was handled
  void UpdateSize();
  bool PollLinuxShift();
  std::optional<Mouse> MouseOf(const KeyEvent& e);
  // The answer to the start-up query, read and dropped, so that it never
  // reaches whoever reads the terminal after us; a short wait at most.
  void AwaitQueryAnswer();

  int in_fd_, out_fd_;
  bool own_fd_;
  Renderer renderer_;
  KeyDecoder decoder_;
  bool started_ = false;
  bool raw_ = false;
  bool in_child_ = false;
  bool kitty_ = false;
  bool query_open_ = false;  // asked, answer not yet known to have come
  bool linux_console_ = false;
  bool too_small_ = false;
  bool message_shown_ = false;
  bool screen_drawn_ = false;
  bool mouse_ = false;  // mouse reports asked for (not with NO_MOUSE=1)
  int64_t last_click_ms_ = -1;
  int last_click_col_ = 0, last_click_row_ = 0;  // a frame went out: the program's layout is in use
  int cols_ = kColumns, rows_ = kRows;
  uint8_t linux_shift_ = 0;
  uint8_t momentary_shift_ = 0;
  int64_t momentary_until_ = 0;
  uint64_t bytes_sent_ = 0;
};

}  // namespace molvek::con
