// A print spooler for the archive commands' tests (started as "lp"): appends
// the bytes of its standard input to the file named by ARCCMD_SPOOL_OUT.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char* path = std::getenv("ARCCMD_SPOOL_OUT");
  if (path == nullptr) return 2;
  std::FILE* out = std::fopen(path, "ab");
  if (out == nullptr) return 2;
  char buf[65536];
  ssize_t n;
  while ((n = read(0, buf, sizeof buf)) > 0) std::fwrite(buf, 1, static_cast<size_t>(n), out);
  std::fclose(out);
  return 0;
}
