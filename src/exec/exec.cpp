#include "exec/exec.h"

#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "ui/colors.h"
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr uint8_t kNormalAttr = 0x07;  // the attribute start-up sets
constexpr int kExecuteFieldWidth = 46;

void SetWindow(const con::Rect& w) { con::Window(w.left, w.top, w.right, w.bottom); }

}  // namespace

RunState& Runs() {
  static RunState state;
  return state;
}

void RunCommand(std::string_view program_text, std::string_view arguments_text) {
  const std::string program = Cut255(std::string(program_text));
  const std::string arguments = Cut255(std::string(arguments_text));
  RunState& r = Runs();
  r.CommandRan = program.empty() ? 0 : 1;
  r.LastStatus = 0;
  if (!program.empty()) {
    // The printer is no file: " > LPT1" gets the screen like any other run.
    const bool into_file =
        arguments.find('>') != std::string::npos && arguments.find("LPT1") == std::string::npos;
    const bool screen_run = !into_file;
    dos::ExecOptions options;
    options.screen_run = screen_run;
    if (screen_run) {
      con::SetTextAttr(kNormalAttr);
      SetCursorShape(Program().SavedCursorShape);
      FullScreenWindow();
      con::ClrScr();
      if (r.RunMode == 1) {
        con::Write(std::string(kExitBanner) + "\r\n");
        options.banner = kExitBanner;
      }
      // The pause waits while the program's output is still on the terminal.
      if (r.RunMode == 2) options.pause_text = kPauseText;
    }
    if (dos::ExecInterpreter("/C " + program + " " + arguments, options) != 0) RunFailure();
    r.LastStatus = dos::DosExitCode();
    // A signal that ended the program's wait ends the program now.
    con::CheckEndRequest();
    if (r.RunMode == 2 && !screen_run) {
      con::Write("\r\n" + std::string(kPauseText));
      WaitKey();
    }
  }
  SetCursorShape(con::kCursorHidden);
}

void RunFailure() { Shutdown(true, kRunFailureText); }

bool DosShell() {
  RunState& r = Runs();
  r.RunMode = 1;
  const int drive = dos::CurrentDrive();
  const std::string directory = dos::GetDir(0);
  const con::Rect window = con::ActiveWindow();
  SaveScreen(SaveBuffers().Screen);
  SetCursorShape(Program().SavedCursorShape);
  RunCommand(Config().ShellProgram.view(), "");
  SetCursorShape(con::kCursorHidden);
  FullScreenWindow();
  RestoreScreen(SaveBuffers().Screen);
  SetWindow(window);
  r.RunMode = 0;

  dos::SelectDrive(drive);
  dos::ChDir("\\");
  if (dos::ChDir(directory) == 0) return false;
  // Removed in the shell: the root of its drive is where we are now.
  ProgramState& p = Program();
  p.CurrentDirectory = dos::GetDir(0);
  p.ExtractPath = p.CurrentDirectory;
  p.CopyTargetPath = p.CurrentDirectory;
  return true;
}

void ExecuteDialog() {
  RunState& r = Runs();
  const ColorScheme& c = Colors();
  const con::Rect window = con::ActiveWindow();
  SaveScreen(SaveBuffers().Screen);
  MessageBox(1, "[Execute EXE,COM,BAT Files]");
  std::string start(kExecuteFieldWidth, ' ');
  start.replace(0, static_cast<size_t>(r.LastExecuteName.Length()), r.LastExecuteName.view(),
                0, kExecuteFieldWidth);
  // What the user types replaces the name offered; the arguments keep
  // their blanks, so "ECHO HELLO WORLD" says two words.
  const std::string field = LineInput(12, 12, kExecuteFieldWidth, c.PromptText, c.InputField, kTextMode, 0, 1,
                                      "ENTER NAME : ", start, /*typing_replaces=*/true);
  const size_t from = field.find_first_not_of(' ');
  const size_t to = field.find_last_not_of(' ');
  const std::string text = from == std::string::npos ? std::string() : field.substr(from, to - from + 1);
  const size_t blank = text.find(' ');
  const std::string program = text.substr(0, blank);
  const size_t args = blank == std::string::npos ? std::string::npos : text.find_first_not_of(' ', blank);
  const std::string arguments = args == std::string::npos ? std::string() : text.substr(args);
  r.RunMode = 2;
  if (!program.empty()) RunCommand(program, arguments);
  r.RunMode = 0;
  r.LastExecuteName = program;
  FullScreenWindow();
  RestoreScreen(SaveBuffers().Screen);
  SetWindow(window);
}

}  // namespace molvek
