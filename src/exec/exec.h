// Running outside programs: every one goes through RunCommand, which hands
// "/C " + program + " " + arguments to the interpreter COMSPEC names (by
// default molvek-cmd) and waits. Built on it: the DOS shell (F10) and the
// dialog that runs a program by name (Alt-E), which both panels offer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version.h"
#include "ui/pstring.h"

namespace molvek {

inline constexpr std::string_view kExitBanner = "Type EXIT to return to " MOLVEK_TITLE;
inline constexpr std::string_view kPauseText = "Press any key to return to " MOLVEK_TITLE;
inline constexpr std::string_view kRunFailureText = "Out of memory !";

struct RunState {
  // 0 nothing, 1 the EXIT banner before the run, 2 the pause after it. A
  // caller that wants 1 or 2 sets it just before its RunCommand call and
  // back to 0 just after.
  uint8_t RunMode = 0;
  // 1 when the last RunCommand had a program to run, 0 when it had none.
  uint8_t CommandRan = 0;
  // The interpreter's exit status after the last RunCommand that ran (128 +
  // n for signal n); 0 after one that had no program.
  int LastStatus = 0;
  // The program name last accepted by ExecuteDialog.
  Str<53> LastExecuteName;
};

RunState& Runs();

// Runs program with arguments through the interpreter and waits. A run whose
// arguments hold ">" but not "LPT1" (both case-sensitive) goes into a file
// and keeps the screen, window and cursor as they are; every other run gets
// the terminal cleared, with the cursor shown. Saves and restores nothing on
// the screen; the cursor is hidden afterwards. When the interpreter cannot
// be started the program ends (RunFailure). An empty program runs nothing.
// Both texts are cut to 255 characters.
void RunCommand(std::string_view program, std::string_view arguments);

// A run of the archiver or the converter: RunCommand, with what the run
// writes on the screen also kept. A run that ends with a status other than 0
// or says it left entries out leaves its result on the screen: the
// "[ERROR MESSAGE]" box with ArchiverFailureLines until a key. A run into a
// file keeps the screen; it fails by its status, and its box shows what the
// file got. True when it succeeded.
bool RunArchiverCommand(std::string_view program, std::string_view arguments);
// The same in two steps, for a caller that has more to say: the run, and
// for the last one that failed the box, with the caller's lines after the
// archiver's (the caller's kept when they do not all fit).
bool RunArchiverKeeping(std::string_view program, std::string_view arguments);
void ShowArchiverFailure(const std::vector<std::string>& more = {});

// The lines of the box after a failed archiver run: the lines as the
// terminal showed them (carriage returns and backspaces applied, other
// control characters and blank lines left out). When entries were refused
// ("Not extracted, ...") beside others that were extracted ("Extracting ...
// OK"), a count of both first and then the refused ones. A run that said
// nothing gets a line with its status.
std::vector<std::string> ArchiverFailureLines(std::string_view output, int status);

// The end after a failed start: Shutdown back in the start directory with
// the last line "Out of memory !".
[[noreturn]] void RunFailure();

// F10: the user's shell with the EXIT banner; afterwards the screen, the
// text window and the current drive and directory are as they were, whatever
// the user did in the shell. Returns true when the directory could not be
// entered again (it was removed in the shell): the root of its drive is
// current then, with CurrentDirectory, ExtractPath and CopyTargetPath
// following, and the caller's panel must scan it.
bool DosShell();

// Alt-E: asks for a program name and arguments ("ENTER NAME : ", 46
// characters, upper case), runs it with the pause and restores the screen.
// The field offers LastExecuteName, which a typed entry replaces. The text,
// its outer blanks dropped, is split at its first blank: the program part
// and the arguments as typed, blanks between words kept. The program part
// becomes LastExecuteName (Esc empties it).
void ExecuteDialog();

}  // namespace molvek
