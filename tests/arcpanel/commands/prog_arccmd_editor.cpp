// An editor for the archive commands' tests: appends the line
// "edited by arccmd_editor" to the file its first argument names, as a user
// would type it and save.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream out(argv[1], std::ios::binary | std::ios::app);
  if (!out) return 2;
  out << "edited by arccmd_editor\n";
  return out ? 0 : 2;
}
