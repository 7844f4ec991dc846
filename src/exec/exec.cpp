/*
 * Runs command lines through the interpreter and gives the screen, window and cursor the state
 * each kind of run needs. The shell, the dialog and the archiver runs all end in
 * RunCommandKeeping, which reads RunMode from the shared RunState and writes CommandRan and
 * LastStatus back. An archiver run is then judged by its status and its text. A failed one is held
 * in a second shared state, with the screen from before the run, until ShowArchiverFailure shows
 * it and empties that state.
 */
#include "exec/exec.h"

#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/text.h"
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

namespace {

// The text as a terminal shows it, line by line: a carriage return goes
// back to the line's start, a backspace one column.
std::vector<std::string> ShownLines(std::string_view output) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  // Trailing blanks are cut here, so a line of blanks alone counts as empty and is dropped.
  auto end_line = [&] {
    const size_t used = line.find_last_not_of(' ');
    if (used != std::string::npos) lines.push_back(line.substr(0, used + 1));
    line.clear();
    column = 0;
  };
  for (const char ch : output) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '\n') {
      end_line();
    } else if (ch == '\r') {
      column = 0;
    } else if (ch == '\b') {
      if (column > 0) --column;
    } else if (ch == '\t') {
      // Moves to the next multiple of 8, even from a tab stop: column 3 goes to 8, column 8 to 16.
      // The line is padded but never shortened, since text from before a carriage return may reach
      // further.
      column = (column / 8 + 1) * 8;
      if (line.size() < column) line.resize(column, ' ');
    } else if (u >= 0x20 && u != 0x7F) {
      // After a carriage return or backspace the old text is overwritten in place, not erased:
      // "abc", a carriage return and "X" leave "Xbc".
      if (column < line.size()) line[column] = ch;
      else {
        line.resize(column, ' ');
        line.push_back(ch);
      }
      ++column;
    }
  }
  // Output may end without a newline; its last line is still wanted.
  end_line();
  return lines;
}

// What the archiver says of an entry or a file it did not process.
bool RefusalLine(std::string_view line) {
  for (std::string_view head : {"Not extracted, ", "Not added, ", "Left out, ", "Hidden file not added: ", "Can't find "})
    if (StartsWith(line, head)) return true;
  return false;
}

}  // namespace

std::vector<std::string> ArchiverFailureLines(std::string_view output, int status) {
  const std::vector<std::string> lines = ShownLines(output);
  std::vector<std::string> refused;
  size_t extracted = 0;
  for (const std::string& line : lines) {
    if (StartsWith(line, "Not extracted, ")) refused.push_back(line);
    // The length test keeps n - 2 from wrapping below zero in the comparison with "OK".
    const size_t n = line.size();
    if (StartsWith(line, "Extracting ") && n >= 2 && line.compare(n - 2, 2, "OK") == 0) ++extracted;
  }
  // The short form needs both kinds. With 3 lines ending in OK and 2 refusals the box starts "3
  // file(s) extracted, 2 not extracted:"; when nothing was extracted, all lines are shown as they
  // came.
  if (!refused.empty() && extracted > 0) {
    std::vector<std::string> box = {std::to_string(extracted) + " file(s) extracted, " +
                                    std::to_string(refused.size()) + " not extracted:"};
    box.insert(box.end(), refused.begin(), refused.end());
    return box;
  }
  if (lines.empty()) return {"The archiver ended with status " + std::to_string(status) + "."};
  return lines;
}

namespace {

void RunCommandKeeping(std::string_view program_text, std::string_view arguments_text, bool keep_output);

}  // namespace

void RunCommand(std::string_view program_text, std::string_view arguments_text) {
  RunCommandKeeping(program_text, arguments_text, false);
}

namespace {

// The last archiver run that failed: what it said and the screen it was
// started from, which its box goes over.
struct ArchiverFailure {
  std::unique_ptr<SaveBuffer> screen;
  std::string output;
  int status = 0;
};

ArchiverFailure& LastFailure() {
  static ArchiverFailure failure;
  return failure;
}

}  // namespace

bool RunArchiverKeeping(std::string_view program, std::string_view arguments) {
  // Saved before the run, because a run on the screen clears it. The buffer is held by pointer so
  // that a failure can take it over without a copy.
  auto before = std::make_unique<SaveBuffer>();
  SaveScreen(*before);
  RunCommandKeeping(program, arguments, true);
  const RunState& r = Runs();
  // An empty program counts as success and leaves an earlier failure in place.
  if (r.CommandRan == 0) return true;
  std::string output = dos::LastOutput();
  const size_t redirect = arguments.rfind('>');
  // The same test as into_file in RunCommandKeeping; the two must agree, or the output would be
  // looked for in the wrong place.
  if (redirect != std::string_view::npos && arguments.find("LPT1") == std::string_view::npos) {
    // Into a file: what it said is there.
    if (r.LastStatus == 0) return true;
    output.clear();
    // The file name is whatever follows the last ">", without its blanks: "> OUT.TXT" gives
    // "OUT.TXT".
    dos::ReadWholeFile(RemoveSpaces(arguments.substr(redirect + 1)), output);
  }
  bool failed = r.LastStatus != 0;
  // Status 0 is not enough for a run on the screen: one refusal line makes it a failure.
  for (const std::string& line : ShownLines(output)) failed = failed || RefusalLine(line);
  if (!failed) return true;
  LastFailure() = {std::move(before), std::move(output), r.LastStatus};
  return false;
}

void ShowArchiverFailure(const std::vector<std::string>& more) {
  ArchiverFailure& f = LastFailure();
  // No saved screen means no failure is waiting, so a second call does nothing.
  if (!f.screen) return;
  std::vector<std::string> lines = ArchiverFailureLines(f.output, f.status);
  lines.insert(lines.end(), more.begin(), more.end());
  const con::Rect window = con::ActiveWindow();
  FullScreenWindow();
  RestoreScreen(*f.screen);
  // The failure is emptied only after its text and screen have been used; f refers to the shared
  // state itself, not to a copy.
  f = ArchiverFailure{};
  ShowLinesMessage("[ERROR MESSAGE]", lines);
  SetWindow(window);
}

bool RunArchiverCommand(std::string_view program, std::string_view arguments) {
  if (RunArchiverKeeping(program, arguments)) return true;
  ShowArchiverFailure();
  return false;
}

namespace {

void RunCommandKeeping(std::string_view program_text, std::string_view arguments_text, bool keep_output) {
  const std::string program = Cut255(std::string(program_text));
  const std::string arguments = Cut255(std::string(arguments_text));
  RunState& r = Runs();
  // Both results are set even when there is no program, so that a caller never reads those of an
  // earlier run.
  r.CommandRan = program.empty() ? 0 : 1;
  r.LastStatus = 0;
  if (!program.empty()) {
    // The printer is no file: " > LPT1" gets the screen like any other run.
    const bool into_file =
        arguments.find('>') != std::string::npos && arguments.find("LPT1") == std::string::npos;
    const bool screen_run = !into_file;
    dos::ExecOptions options;
    options.screen_run = screen_run;
    options.keep_output = keep_output;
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
    // RunFailure does not return, so the status below belongs to an interpreter that did start.
    if (dos::ExecInterpreter("/C " + program + " " + arguments, options) != 0) RunFailure();
    r.LastStatus = dos::DosExitCode();
    // A signal that ended the program's wait ends the program now.
    con::CheckEndRequest();
    // A run on the screen got its pause through the options; only a run into a file still has to
    // wait here.
    if (r.RunMode == 2 && !screen_run) {
      con::Write("\r\n" + std::string(kPauseText));
      WaitKey();
    }
  }
  SetCursorShape(con::kCursorHidden);
}

}  // namespace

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
  // The root is entered first, so that a failed change to the old directory leaves the drive at
  // its root and not where the shell left it.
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
  // The name is laid over 46 blanks, so the offered text keeps the field's width: a name of 5
  // characters is followed by 41 blanks, and a longer one than 46 is cut.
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
  // For "ECHO  A B" the first blank is at 4 and the arguments start at 6, giving "ECHO" and "A B".
  // Without a blank the whole text is the program and the arguments are empty.
  const size_t args = blank == std::string::npos ? std::string::npos : text.find_first_not_of(' ', blank);
  const std::string arguments = args == std::string::npos ? std::string() : text.substr(args);
  r.RunMode = 2;
  if (!program.empty()) RunCommand(program, arguments);
  r.RunMode = 0;
  // Stored even when empty, so leaving the field blank also clears the name offered next time.
  r.LastExecuteName = program;
  FullScreenWindow();
  RestoreScreen(SaveBuffers().Screen);
  SetWindow(window);
}

}  // namespace molvek
