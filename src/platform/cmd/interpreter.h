// molvek-cmd, the command interpreter that COMSPEC names: it takes the tail
// "/C program arguments" and runs that one program, directly, never through
// a shell, so nothing in a name or a typed command can start anything else.
//
//   - Redirection: "> target" and ">> target" into a DOS or host path;
//     "> LPT1" and "> PRN" (any case) to the system's spooler (lp, else lpr,
//     from PATH) or, without one, appended to LPT1.PRN in the directory
//     the program was started in (MOLVEK_START_DIRECTORY, a host path; else
//     the interpreter's own), or in $XDG_DATA_HOME/molvek
//     (~/.local/share/molvek) when that cannot be written, with a line on
//     the terminal that names the file; "> NUL" to the null device;
//     "< source" for input.
//   - Internal commands: COPY, EXIT; COMMAND.COM (or COMMAND) is the user's
//     interactive shell ($SHELL, else /bin/sh).
//   - The programs of this system (molvek-arj, molvek-convert) get the
//     argument text off their argument list, the way the interpreter got its
//     tail (platform/dos/tail.h); other programs get an ordinary argument
//     list, translated by TranslateArgument.
//   - The exit status is the program's; 1 for what cannot run;
//     kStatusOutputNotWritten when the file of a "> target" or ">> target"
//     could not take all of the output (a full disk), with "Insufficient
//     disk space" on standard error. The file is written by the interpreter
//     from a pipe, since the program writing into it would not tell.
//
// The interpreter's own messages go to standard output after redirection,
// so in a redirected run they land in the file, where the caller looks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::cmd {

inline constexpr const char* kStartDirectoryVariable = "MOLVEK_START_DIRECTORY";
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kDiskFull = "Insufficient disk space";
// DOS's error number for a full disk.
inline constexpr int kStatusOutputNotWritten = 39;

// The whole interpreter over one tail. The DOS layer must be initialized.
// Returns the exit status. With replace_self, a program of this system that
// leaves nothing to finish after it (no printer) replaces the interpreter,
// as a shell runs the last command of -c, so the caller waits on one
// process instead of two; RunTail then returns only when it cannot start.
int RunTail(std::string_view tail, bool replace_self = false);

// A token that names a DOS path: a drive letter and a colon at its start, or
// a backslash anywhere.
bool IsDosPath(std::string_view word);

// An argument for an ordinary program: a DOS path (also behind one leading
// "!", which stays) becomes the host path; a word that is the DOS name of an
// entry of the current directory becomes that entry's host name; a host
// path that does not exist as written becomes the one existing path that
// matches it without regard to case, when exactly one does (Alt-E types
// capitals); anything else stays as it is.
std::string TranslateArgument(std::string_view word);

struct FoundProgram {
  std::string host_path;
  bool batch = false;   // a .BAT file, run under /bin/sh
  bool system = false;  // molvek-arj or molvek-convert: the tail goes off the list
  // molvek-arj: given the file of a "> target" itself, it tells a write that
  // failed as the interpreter would (platform/dos/tail.h).
  bool answers_for_output = false;
};

// Finds the program a command names:
//   - a DOS path or a host path ("/" in it) as given, a host path also
//     without regard to case when it matches one existing path alone;
//   - a bare name with the extension .COM, .EXE or .BAT in the current
//     directory first (by its DOS name), then along PATH; other bare names
//     only along PATH, so a file lying in the browsed directory can never
//     stand in for a configured tool;
//   - a bare name beginning "molvek-" beside the interpreter itself before
//     PATH, so a build never runs an installation's programs;
//   - along PATH (its absolute directories): the name exactly as given in
//     any directory first; only when none has it, a name that differs in
//     case (Alt-E types capitals), and then only when the first directory
//     holding any such program holds exactly one;
//   - a name without an extension also as name.BAT, name.COM, name.EXE.
// A candidate must be a regular file that may be executed, or a .BAT file.
std::optional<FoundProgram> FindProgram(std::string_view name);

// `line` and a line end on the descriptor `fd`: the interpreter's messages.
void Say(int fd, std::string_view line);

// The internal COPY over its words; messages on `out` (a descriptor).
// Returns 0 when at least one file was copied and nothing failed, else 1.
int CopyCommand(const std::vector<std::string>& words, int out);

}  // namespace molvek::cmd
