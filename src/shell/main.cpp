// molvek: the program. The machine goes on the terminal, the DOS layer on
// the drive map; everything else is the shell's.
#include <cstdio>
#include <exception>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "platform/dos/dos.h"
#include "shell/shell.h"

int main() {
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
  const std::string& out = molvek::Hooks().output;
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!failure.empty()) std::fprintf(stderr, "molvek: %s\n", failure.c_str());
  std::fflush(stdout);
  return code;
}
