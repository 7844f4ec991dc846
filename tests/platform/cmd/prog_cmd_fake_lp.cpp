// A stand-in print spooler: appends its standard input to the file named by
// FAKE_LP_OUT, after a line with the name it was started under.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int, char** argv) {
  const char* path = std::getenv("FAKE_LP_OUT");
  if (path == nullptr) return 2;
  std::FILE* out = std::fopen(path, "ab");
  if (out == nullptr) return 2;
  std::string name = argv[0];
  std::fprintf(out, "[%s]\n", name.substr(name.rfind('/') + 1).c_str());
  int c;
  while ((c = std::getchar()) != EOF) std::fputc(c, out);
  std::fclose(out);
  return 0;
}
