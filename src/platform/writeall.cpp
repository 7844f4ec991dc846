/*
 * Drains a buffer through repeated write calls and records a failure on descriptor 1 in a flag
 * that stays set.
 */
#include "platform/writeall.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace molvek {

namespace {
volatile sig_atomic_t g_stdout_failed = 0;
}  // namespace

bool StandardOutputFailed() { return g_stdout_failed != 0; }

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        if (::poll(&pf, 1, 200) > 0) continue;
        // A poll that fails, for instance interrupted by a signal, overwrites errno, so the
        // caller's reason is put back.
        errno = EAGAIN;
      }
      if (fd == 1) g_stdout_failed = 1;
      return false;
    }
    if (w == 0) {
      if (fd == 1) g_stdout_failed = 1;
      errno = ENOSPC;
      return false;
    }
    // Of 10 bytes with 4 taken, the next round offers the remaining 6.
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace molvek
