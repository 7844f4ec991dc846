// Running the real arj.
//
// Every run gets its whole argument list in a response file given first
// ("arj @FILE", with "-@" as the file's first line so that each line is one
// token and names keep their blanks), so that a password is on no process's
// argument list, where every user of the machine can read it. The response
// file is an anonymous in-memory file the child inherits and opens as
// /proc/self/fd/N: it never lies on a disk, and it is gone when the run ends.
// Where the kernel has no memfd, a file of mode 0600 in a private directory
// of mode 0700 stands in and is removed after the run.
//
// A watchdog stops a run that spins: the real archiver 3.10 loops at full
// CPU forever on some names (adding a dot file named at the top level,
// extracting a stored name that begins with a dot). A run that uses the CPU
// all the time while it reads and writes nothing for `spin_seconds` is
// killed (at least half of the time, so that a busy machine does not hide
// it). A run that
// waits for an answer uses no CPU and is never stopped.
//
// The real arj writes its listings a few bytes at a time, unbuffered, and
// asks the C library for the local time zone several times per entry. So
// its output goes into a large pipe that is read only now and then, never
// once per write (output shown as it comes is read a moment after it
// begins to come, so that a question still shows at once), and a run
// without TZ gets the zone file that the C
// library would read anyway (TZ=:/etc/localtime), which it then loads once
// instead of checking it again for every date.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace molvek::arj {

struct RunSpec {
  std::vector<std::string> args;  // after "arj": command, switches, names
  std::string working_directory;  // "" = the current one
  // A directory held open, entered by its descriptor (before
  // working_directory): no path of it is looked up again. -1: none.
  int working_directory_fd = -1;
  bool capture = false;           // standard output into RunResult::output
  bool stdin_null = false;        // standard input from the null device
  bool stdout_to_stderr = false;  // the archiver's messages onto standard error
  // Output that is not captured reaches this program's standard output (or
  // error) through a pipe, its control characters made visible (names and
  // comments from an archive must not act on a terminal), each of these
  // texts replaced by the other.
  std::vector<std::pair<std::string, std::string>> rewrite;
  double spin_seconds = 10;
  double timeout_seconds = 0;     // a hard limit (tests); 0 = none
  // A switch that names a file the archiver is to write (such as "-ji",
  // its index of entry names): the switch gets the path of a private
  // in-memory file and goes right after the command; what the archiver
  // wrote comes back in RunResult::file_output.
  std::string file_switch;
  // Where the archiver keeps its temporary file (ARJTEMP.$nn, beside the
  // archive): one that a run ended by a signal or by the watchdog leaves is
  // removed. Empty: nothing is looked at.
  std::string temp_dir;
};

struct RunResult {
  bool started = false;
  int exit_code = -1;   // the archiver's exit status, when it exited
  int signal = 0;       // the signal that ended it, else 0
  bool hung = false;    // the watchdog stopped it
  std::string output;   // with `capture`
  std::string file_output;  // with `file_switch`
};

// The real archiver on PATH ("arj"), never this program itself; "" when
// there is none.
std::string FindRealArj();

RunResult RunRealArj(const RunSpec& spec);

// While a run is under way, SIGTERM, SIGHUP and SIGINT are passed on to the
// child (SIGINT too, so that one sent to this process alone is not lost; the
// archiver stops on it as on a termination), and the layer cleans up once it
// ended; SIGQUIT is left to the child. True once such a signal came.
bool TerminationRequested();
// That signal (the last one that came), or 0.
int TerminationSignal();
// "SIGHUP", "SIGTERM", ...
std::string SignalName(int sig);

}  // namespace molvek::arj
