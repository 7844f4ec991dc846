// End-to-end harness: runs a real program in a pseudo-terminal and reads the
// screen back through a real terminal emulator (libvterm), as a user's
// terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/vt_screen.h"

namespace molvek::test {

struct PtyOptions {
  std::string program;             // path of the executable
  std::vector<std::string> args;   // argv[1..]
  // The whole environment ("NAME=value"); see PtyHarness::DefaultEnv.
  std::vector<std::string> env = {};
  std::string cwd;                 // empty: the test's own
  int cols = 80, rows = 25;
  // Answer the kitty keyboard query ("CSI ? u") as a kitty-protocol
  // terminal would, so that tests can then type kitty sequences.
  bool kitty = false;
};

class PtyHarness {
 public:
  // TERM=xterm-256color, LANG=C.UTF-8, the test's PATH, HOME set to `home`
  // when given (tests must not see the user's home).
  static std::vector<std::string> DefaultEnv(const std::string& home = "");
  // The bytes an xterm sends for a named key: "F1".."F12", "Up", "Down",
  // "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "Enter",
  // "Esc", "Tab", "Backspace", "Space", a single character, and these with
  // "Shift-", "Ctrl-" and "Alt-" in front ("Alt-Q", "Ctrl-F3", "Ctrl-PgDn",
  // "Ctrl-A", "Ctrl-Backspace").
  static std::string KeyBytes(std::string_view name);

  explicit PtyHarness(PtyOptions options);  // starts the program
  ~PtyHarness();                            // kills it if it still runs
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // ---- typing ----
  void Type(std::string_view bytes);
  // A named key as KeyBytes gives it. Esc is followed by a pause long enough
  // for the program to take it as Esc rather than the start of a sequence.
  void Key(std::string_view name);
  void Resize(int cols, int rows);

  // ---- the screen (rows and columns 1-based) ----
  // Reads what the program wrote for up to ms milliseconds.
  void Pump(int ms);
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms);
  bool WaitForText(std::string_view utf8_text, int timeout_ms);  // anywhere on the screen
  bool WaitForTextAt(int row, int col, std::string_view utf8_text, int timeout_ms);
  // Until nothing has arrived for quiet_ms (at most timeout_ms).
  void WaitForQuiet(int quiet_ms, int timeout_ms);
  const VtScreen& screen() const { return screen_; }
  std::string RowUtf8(int row) const { return screen_.RowUtf8(row); }
  std::string RowText(int row) const { return screen_.RowText(row); }  // CP437 bytes
  std::string ScreenUtf8() const { return screen_.ScreenUtf8(); }
  TermCell Cell(int col, int row) const { return screen_.Cell(col, row); }
  int CursorRow() const { return screen_.CursorRow(); }
  int CursorCol() const { return screen_.CursorCol(); }
  bool CursorVisible() const { return screen_.CursorVisible(); }
  int CursorShape() const { return screen_.CursorShape(); }  // 1 block, 2 underline, 3 bar
  bool AltScreen() const { return screen_.AltScreen(); }
  int Bells() const { return screen_.Bells(); }

  // ---- the byte stream ----
  size_t BytesReceived() const { return output_.size(); }
  const std::string& Output() const { return output_; }  // everything the program wrote

  // ---- the process ----
  pid_t pid() const { return pid_; }
  bool Running();
  bool WaitForExit(int timeout_ms);
  bool Exited() const { return exited_; }
  int ExitCode() const;    // the exit status, -1 when killed by a signal or running
  int TermSignal() const;  // the signal that ended it, 0 if none
  void Signal(int sig);
  // The terminal mode the program left on the pseudo-terminal.
  termios Mode() const;
  // What waits in the terminal's input for whoever reads it next (the
  // shell, once the program has ended), read without waiting for a line.
  std::string PendingInput();

 private:
  void Feed(const char* p, size_t n);
  void Reap(bool block);

  PtyOptions options_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
  VtScreen screen_;
};

}  // namespace molvek::test
