// A viewer (and virus checker) for the archive commands' tests: appends
// "ARG " + each argument and then the bytes of the file its first argument
// names (when it can be read) to the file named by ARCCMD_VIEW_LOG. With
// ARCCMD_VIEW_WAIT set it also shows the file on the terminal between two
// marker lines and waits for a line on its input, as a pager waits for q.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  std::string content;
  bool readable = false;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    readable = static_cast<bool>(in);
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (const char* log = std::getenv("ARCCMD_VIEW_LOG")) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) out << "ARG " << argv[i] << '\n';
    if (readable) out << content;
    out << "END\n";
  }
  if (std::getenv("ARCCMD_VIEW_WAIT") != nullptr) {
    std::cout << "== viewer: " << (argc > 1 ? argv[1] : "") << " ==\r\n";
    for (char c : content) {
      if (c == '\n') std::cout << '\r';
      std::cout << c;
    }
    std::cout << "\r\n== end of view, press Enter ==" << std::flush;
    std::string line;
    std::getline(std::cin, line);
  }
  return 0;
}
