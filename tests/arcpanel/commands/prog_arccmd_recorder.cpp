// A stand-in interpreter (COMSPEC) for the byte checks of the archive
// commands. The interpreter that really runs (molvek-cmd) trims the outer
// blanks of an argument text and takes the redirection out, so the exact
// line can only be seen here, where the program hands it over. Appends every
// tail it is given, one per line, to the file named by ARCCMD_RECORD, and
// hands the tails whose argument text (after the program word) begins with
// one of the prefixes in ARCCMD_PASS (separated by "|", e.g. "l |e ") on to
// the molvek-cmd beside it, so that those commands really run.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/tail.h"

namespace {

bool Passed(std::string_view arguments) {
  const char* pass = std::getenv("ARCCMD_PASS");
  if (pass == nullptr) return false;
  std::string_view list = pass;
  while (!list.empty()) {
    const size_t bar = list.find('|');
    const std::string_view prefix = list.substr(0, bar);
    if (!prefix.empty() && arguments.substr(0, prefix.size()) == prefix) return true;
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  if (std::optional<std::string> tail = molvek::dos::TakeInheritedTail()) {
    text = *tail;
  } else {
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  }
  if (const char* record = std::getenv("ARCCMD_RECORD")) {
    std::ofstream(record, std::ios::binary | std::ios::app) << text << '\n';
  }
  std::string_view command = text;
  if (command.substr(0, 3) == "/C ") command.remove_prefix(3);
  const size_t blank = command.find(' ');
  const std::string_view arguments = blank == std::string_view::npos ? "" : command.substr(blank + 1);
  if (!Passed(arguments)) return 0;
  const std::string cmd = molvek::dos::ExecutableDirectory() + "/molvek-cmd";
  const int status = molvek::dos::SpawnWithTail(cmd, {cmd}, text);
  return status < 0 ? 1 : status;
}
