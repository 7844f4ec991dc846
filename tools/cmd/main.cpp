// molvek-cmd: the command interpreter that COMSPEC names (see
// platform/cmd/interpreter.h). molvek hands it the tail "/C program
// arguments" privately; started by hand, it takes its arguments as the tail.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/cmd/interpreter.h"
#include "platform/dos/dos.h"
#include "platform/dos/tail.h"

int main(int argc, char** argv) {
  std::optional<std::string> tail = molvek::dos::TakeInheritedTail();
  std::string text;
  if (tail) {
    text = *tail;
  } else {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) text += ' ';
      text += argv[i];
    }
  }
  // The DOS layer moves to a directory DOS can hold; the program runs
  // where it was started all the same.
  char cwd[PATH_MAX];
  bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
  std::string error = molvek::dos::Initialize();
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (have_cwd && chdir(cwd) != 0) {
    std::fprintf(stderr, "%s\n", "Invalid directory");
    return 1;
  }
  return molvek::cmd::RunTail(text, /*replace_self=*/true);
}
