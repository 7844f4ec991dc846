#include "support/host.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

namespace molvek::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

bool ProgramBuilt(std::string_view name) { return fs::exists(fs::path(MOLVEK_BIN_DIR) / name); }

std::string ShellOutput(const std::string& line, int* status) {
  std::string text;
  FILE* p = popen(line.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return text;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int end = pclose(p);
  if (status) *status = end;
  return text;
}

bool RealArj(const fs::path& dir, const std::string& args, std::string* output) {
  int status = -1;
  std::string text = ShellOutput("cd '" + dir.string() + "' && arj " + args + " </dev/null 2>&1", &status);
  if (output) *output = std::move(text);
  return status == 0;
}

}  // namespace molvek::test
