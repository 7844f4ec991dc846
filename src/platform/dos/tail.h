// The private hand-over of a command tail between the programs of this
// system, as a DOS program got its tail in its program segment.
//
// A tail can hold a password, and every user of the machine can read a
// process's argument list (/proc/PID/cmdline), so the tail never goes on it.
// SpawnWithTail writes the tail into an anonymous in-memory file (a pipe
// where memfd is missing), lets the child inherit that one descriptor and
// names its number in the environment variable MOLVEK_TAIL_FD. The child
// calls TakeInheritedTail once at start: it reads the whole tail, closes the
// descriptor and removes the variable, so nothing passes further down.
//
//   molvek     -> molvek-cmd : tail "/C prog args"
//   molvek-cmd -> molvek-arj : tail "args"
//
// While the child runs the caller ignores SIGINT and SIGQUIT (Ctrl-C on a
// terminal in normal mode belongs to the child); the child starts with the
// dispositions the caller had before. A child that took the terminal's
// foreground (an interactive shell) leaves it back with the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::dos {

inline constexpr const char* kTailFdVariable = "MOLVEK_TAIL_FD";
// Set to 1 by the interpreter for a program of this system whose standard
// output, a pipe of the interpreter's, goes into a file.
inline constexpr const char* kOutputToFileVariable = "MOLVEK_OUTPUT_TO_FILE";
// Set to 1 as well when that standard output is the file itself, given
// without a pipe: the program then answers for the file as the interpreter
// would (a write to it that failed ends the run with
// kStatusOutputNotWritten and kOutputNotWrittenText on standard error).
inline constexpr const char* kOutputCheckedVariable = "MOLVEK_OUTPUT_CHECKED";
inline constexpr int kStatusOutputNotWritten = 39;  // DOS's error number for a full disk
inline constexpr std::string_view kOutputNotWrittenText = "Insufficient disk space";

struct SpawnOptions {
  // Host directory the child starts in; empty: the caller's working directory.
  std::string working_directory;
  // Standard input from /dev/null instead of the caller's.
  bool stdin_null = false;
  // Standard output into this host file (made with mode 0666 & ~umask);
  // empty: the caller's standard output.
  std::string stdout_path;
  bool stdout_append = false;  // append instead of truncate
  // Standard output onto this descriptor of the caller's (a pipe), when no
  // stdout_path is given; -1: none.
  int stdout_fd = -1;
  enum class Stderr { kInherit, kNull, kStdout };
  Stderr stderr_to = Stderr::kInherit;
  // The child's whole environment as "NAME=value" entries; unset: the
  // caller's. MOLVEK_TAIL_FD is replaced either way.
  std::optional<std::vector<std::string>> environment;
  // The child leads a process group of its own, which an end signal
  // (endsignal.h) reaches whole, the programs it starts included; with
  // take_terminal that group is the terminal's foreground while it runs.
  // A signalled group is waited for kEndWaitMs (or until the end's
  // deadline), then killed.
  bool own_group = false;
  bool take_terminal = false;
};

// Starts program_host_path (exactly that file, no PATH search) with argv
// (argv[0] included; an empty argv gives the path as argv[0]) and the tail,
// and waits. Returns the exit status, 128 + the signal number for a child
// ended by a signal, or -1 when the child could not be started (the program
// is missing or not executable, the working directory or the output file
// cannot be used); errno then tells why.
int SpawnWithTail(const std::string& program_host_path, const std::vector<std::string>& argv,
                  const std::string& tail, const SpawnOptions& options = {});

// The same hand-over without a new process: the caller becomes the program
// (execve) with the tail, its own standard descriptors, working directory
// and signal dispositions, the environment's MOLVEK_TAIL_FD replaced. Returns
// -1 with errno only when the program cannot be started; else it does not
// return.
int ExecWithTail(const std::string& program_host_path, const std::vector<std::string>& argv,
                 const std::string& tail);

// The child's side: the tail handed over by SpawnWithTail, or nothing when
// the process was not started that way. Takes it only once.
std::optional<std::string> TakeInheritedTail();

}  // namespace molvek::dos
