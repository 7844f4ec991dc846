#include "arcpanel/runlink.h"

#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "shell/shell.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek::arcrun {

namespace {

struct RunLinkState {
  uint8_t run_mode = 0;
  bool command_ran = false;
};

RunLinkState& State() {
  static RunLinkState s;
  return s;
}

}  // namespace

void RunCommand(std::string_view program, std::string_view arguments) {
  RunLinkState& s = State();
  s.command_ran = !program.empty();
  if (program.empty()) {
    SetCursorShape(con::kCursorHidden);
    return;
  }
  const bool to_file = arguments.find('>') != std::string_view::npos && arguments.find("LPT1") == std::string_view::npos;
  dos::ExecOptions options;
  options.screen_run = !to_file;
  if (options.screen_run) {
    SetTextAttr(0x07);
    SetCursorShape(Program().SavedCursorShape);
    con::Window(1, 1, con::kColumns, con::kRows);
    con::ClrScr();
    if (s.run_mode == 1) options.banner = "Type EXIT to return to MOLVEK v 5.00";
    if (s.run_mode == 2) options.pause_text = "Press any key to return to MOLVEK v 5.00";
  }
  const std::string tail = "/C " + std::string(program) + " " + std::string(arguments);
  if (dos::ExecInterpreter(tail, options) != 0) Shutdown(true, "Out of memory !");
  SetCursorShape(con::kCursorHidden);
}

bool CommandRan() { return State().command_ran; }

void SetRunMode(uint8_t mode) { State().run_mode = mode; }

void DosShell() {}

void ExecuteDialog() {}

}  // namespace molvek::arcrun
