// molvek: the program. The machine goes on the terminal, the DOS layer on
// the drive map; everything else is the shell's.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "platform/dos/dos.h"
#include "platform/dos/workdrive.h"
#include "platform/endsignal.h"
#include "shell/shell.h"

int main() {
  // Without a drive map the work drive is this run's own. The one a
  // program that started us handed down is not ours.
  unsetenv(molvek::dos::kWorkDriveVariable);
  if (std::getenv(molvek::dos::kDrivesVariable) == nullptr) {
    const std::string cache = molvek::dos::CacheDirectory();
    if (molvek::dos::MakePrivateWorkDrive(cache).empty()) {
      std::fprintf(stdout, "Cannot make a work directory in \"%s\"\n", cache.empty() ? "~/.cache/molvek" : cache.c_str());
      return 1;
    }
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
  int code = 1;
  std::string failure;
  try {
    molvek::RunMolvek();
  } catch (const molvek::ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  molvek::con::RestoreTerminal();
  molvek::dos::RemovePrivateWorkDrive();
  const std::string& out = molvek::Hooks().output;
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!failure.empty()) std::fprintf(stderr, "molvek: %s\n", failure.c_str());
  std::fflush(stdout);
  // Ended on a signal: the caller learns so, the way it would have.
  if (const int sig = molvek::EndSignal(); sig != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return code;
}
