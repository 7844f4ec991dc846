// keyshow: the console layer on a real terminal. Draws the kind 1 message
// box and shows the KeyCode of every key typed (as ReadKeyCode gives it), the
// shift class while waiting, and the Insert toggle. "x" ends it; "!" hands
// the terminal to a shell command for a moment, as a program run does.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace {

std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

void RunChild(const char* script) {
  char sh[] = "/bin/sh", c[] = "-c";
  std::string text = script;
  char* argv[] = {sh, c, text.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

}  // namespace

int main() {
  using namespace molvek;
  if (!con::InstallTerminal()) {
    std::fputs("keyshow needs a terminal\n", stderr);
    return 2;
  }
  ChooseColorScheme();
  con::SetCheckBreak(false);
  SetCursorShape(con::kCursorHidden);
  SetTextAttr(0x07);
  ClearRect(1, 1, 80, 25);
  MessageBox(1, "[KEY CODES]");
  WriteAtAttr(12, 12, Colors().PromptText, 0, "KeyCode:      (x ends)");
  std::string history;
  while (true) {
    int last_state = -1;
    while (!con::KeyPressed()) {
      int c = ShiftClass();
      int state = c | (InsertModeOn() ? 0x10 : 0);
      if (state != last_state) {
        WriteAtAttr(20, 1, 0x07, 0, "ShiftClass: " + std::to_string(c) + (InsertModeOn() ? "  Insert" : "        "));
        last_state = state;
      }
    }
    KeyCode k = ReadKeyCode();
    WriteAtAttr(12, 21, Colors().PromptText, 0, Hex4(k));
    history = Hex4(k) + " " + history;
    if (history.size() > 80) history.resize(80);
    WriteAtAttr(22, 1, 0x07, 0, history);
    if (k == 'X') break;
    if (k == '!') {
      molvek::con::BeginChildRun(true);
      RunChild("echo child ran; sleep 0.3");
      molvek::con::EndChildRun(true);
    }
  }
  SetTextAttr(0x07);
  ClearRect(1, 1, 80, 25);
  con::Flush();
  con::RestoreTerminal();
  return 0;
}
