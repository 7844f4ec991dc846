// molvek: the program. The machine goes on the terminal, the DOS layer on
// the drive map; everything else is the shell's.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "platform/dos/dos.h"
#include "platform/dos/workdrive.h"
#include "platform/endsignal.h"
#include "platform/version.h"
#include "shell/shell.h"

namespace {

constexpr const char* kUsage =
    "usage: molvek [--help | --version]\n"
    "A full-screen shell for ARJ archives; it takes no other arguments and starts in the\n"
    "current directory.\n"
    "\n"
    "Drives: MOLVEK_DRIVES maps DOS drive letters to host directories, as in\n"
    "  MOLVEK_DRIVES='C=/home/me/work;D=/home/me;E=/'\n"
    "  Unset, C: is a work directory of this run's own under ~/.cache/molvek,\n"
    "  D: the home directory and E: the root. C: is the work drive.\n"
    "Configuration: MOLVEK.CFG, looked for in ~/.config/molvek ($XDG_CONFIG_HOME),\n"
    "  the current directory (used only after you agree to the programs it names),\n"
    "  along PATH, beside this program, then in the installation's share/molvek;\n"
    "  write your own with molvek-cfg (into ~/.config/molvek) or molvek-cfg DIR.\n"
    "Keys: F1 help, arrows and PgUp/PgDn move, Space tags, Enter opens a directory or\n"
    "  an archive, Esc goes back or asks to leave, Alt-Q leaves; hold Ctrl or Alt to\n"
    "  see their keys on the key bar (terminals with the kitty keyboard protocol).\n"
    "Help: F1 shows MOLVEK.HLP; man molvek tells more.\n";

}  // namespace

// Set-up runs in a fixed order, drives first and the terminal last, so a drive error can still be
// printed as plain text. Exit codes: 0 for help and version, 2 for wrong arguments, 1 for a failed
// set-up, otherwise what the run or a signal decides.
int main(int argc, char** argv) {
  if (argc > 1) {
    // The count is tested too, so "molvek --help x" is refused with 2 instead of printing the
    // help.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("molvek %s (%s)\n", MOLVEK_VERSION, MOLVEK_TITLE);
      return 0;
    }
    std::fprintf(stderr, "molvek: takes no arguments but --help and --version (got \"%s\")\n", argv[1]);
    return 2;
  }
  // Without a drive map the work drive is this run's own.
  if (const std::string error = molvek::dos::SetUpOwnWorkDrive(); !error.empty()) {
    std::fprintf(stdout, "%s\n", error.c_str());
    return 1;
  }
  const std::string drive_error = molvek::dos::Initialize();
  if (!drive_error.empty()) {
    std::fprintf(stdout, "%s\n", drive_error.c_str());
    return 1;
  }
  if (!molvek::con::InstallTerminal()) {
    std::fprintf(stderr, "molvek: no terminal to run on\n");
    return 1;
  }
  // Stays 1 unless a ProgramExit brings its own code, so a run that ends in a std::exception
  // returns 1.
  int code = 1;
  std::string failure;
  // MainLoop has no return, so a run ends by an exception; catching it here lets the clean-up
  // below happen.
  try {
    molvek::RunMolvek();
  } catch (const molvek::ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // The terminal is given back before anything is printed below.
  molvek::con::RestoreTerminal();
  molvek::dos::RemovePrivateWorkDrive();
  // Holds the lines gathered during the run, such as where NoteKept says changed files went.
  const std::string& out = molvek::Hooks().output;
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!failure.empty()) std::fprintf(stderr, "molvek: %s\n", failure.c_str());
  // A signal's default action ends the process without flushing stdio, so buffered lines would be
  // lost at the raise.
  std::fflush(stdout);
  // Ended on a signal: the caller learns so, the way it would have.
  if (const int sig = molvek::EndSignal(); sig != 0) {
    // With a handler still installed the raise would not end the process; after SIGTERM (15) a
    // shell then reports 143.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return code;
}
