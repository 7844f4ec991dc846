// A stand-in interpreter for the exec tests. It takes the inherited tail and
// records what it got in the file named by FAKECMD_RECORD:
//   line 1  working directory
//   line 2  1 when standard input is the null device
//   line 3  1 when MOLVEK_TAIL_FD is still set after taking the tail
//   line 4  1 when the tail descriptor is still open after taking it
//   line 5  1 when a tail was handed over
//   then    "tail:" and the tail's bytes to the end of the file
// With FAKECMD_READY it first writes its pid there and waits until the file
// FAKECMD_GO exists, so a test can look at the running process. It writes
// "out" to standard output and ends with the status in FAKECMD_EXIT.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dos/tail.h"

int main() {
  const char* fd_text = std::getenv("MOLVEK_TAIL_FD");
  int fd = fd_text ? std::atoi(fd_text) : -1;
  if (const char* ready = std::getenv("FAKECMD_READY")) {
    { std::ofstream(ready) << getpid() << "\n"; }
    const char* go = std::getenv("FAKECMD_GO");
    for (int i = 0; go && i < 2000 && access(go, F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::optional<std::string> tail = molvek::dos::TakeInheritedTail();
  bool fd_left = fd >= 0 && fcntl(fd, F_GETFD) != -1;
  struct stat in {}, null {};
  bool stdin_null = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 &&
                    S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
  char cwd[4096] = "";
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  if (const char* rec = std::getenv("FAKECMD_RECORD")) {
    std::ofstream out(rec, std::ios::binary);
    out << cwd << "\n"
        << stdin_null << "\n"
        << (std::getenv("MOLVEK_TAIL_FD") != nullptr) << "\n"
        << fd_left << "\n"
        << tail.has_value() << "\n"
        << "tail:" << tail.value_or("");
  }
  std::fputs("out\n", stdout);
  const char* code = std::getenv("FAKECMD_EXIT");
  return code ? std::atoi(code) : 0;
}
