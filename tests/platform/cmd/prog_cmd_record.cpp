// A program for the interpreter's tests that records how it was started.
// Into the file named by CMD_RECORD it writes, each field ended by a NUL
// byte: the working directory, "1" or "0" for a tail handed over privately,
// the tail, "1" or "0" for standard input being the null device, then every
// argument, argv[0] first. It copies its standard input to standard output
// when CMD_RECORD_ECHO is set, else writes "record-out", and ends with the
// status in CMD_RECORD_EXIT. With CMD_RECORD_PARENT it writes its parent's
// process id into that file; with CMD_RECORD_SIGNALS, its own and its
// parent's ignored signals (the SigIgn lines of /proc/PID/status).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/tail.h"

int main(int argc, char** argv) {
  std::optional<std::string> tail = molvek::dos::TakeInheritedTail();
  struct stat in {}, null {};
  bool stdin_null = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 &&
                    S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
  char cwd[4096] = "";
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  if (const char* rec = std::getenv("CMD_RECORD")) {
    std::ofstream out(rec, std::ios::binary);
    out << cwd << '\0' << (tail ? "1" : "0") << '\0' << tail.value_or("") << '\0'
        << (stdin_null ? "1" : "0") << '\0';
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
  }
  if (const char* parent = std::getenv("CMD_RECORD_PARENT")) {
    std::ofstream(parent) << getppid();
  }
  if (const char* signals = std::getenv("CMD_RECORD_SIGNALS")) {
    std::ofstream out(signals);
    for (const std::string& who : {std::string("self"), std::to_string(getppid())}) {
      std::ifstream status("/proc/" + who + "/status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0) out << line << "\n";
    }
  }
  if (std::getenv("CMD_RECORD_ECHO") != nullptr) {
    int c;
    while ((c = std::getchar()) != EOF) std::putchar(c);
  } else {
    std::puts("record-out");
  }
  const char* code = std::getenv("CMD_RECORD_EXIT");
  return code ? std::atoi(code) : 0;
}
