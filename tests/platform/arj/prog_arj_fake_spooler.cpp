// A stand-in print spooler (started as "lp") for the archiver layer's and
// the archive commands' tests: writes exactly the bytes of its standard
// input to the file named by ARJ_SPOOL_OUT.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char* path = std::getenv("ARJ_SPOOL_OUT");
  if (path == nullptr) return 2;
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 2;
  char buf[65536];
  ssize_t n;
  while ((n = read(0, buf, sizeof buf)) > 0) std::fwrite(buf, 1, static_cast<size_t>(n), out);
  std::fclose(out);
  return 0;
}
