// Starts the DOS layer as the helper programs do (the drive map from the
// environment, the start in the working directory) and writes into the host
// file argv[1] the current directory, "|", and the text of the DOS file
// argv[2] ("-" when it cannot be read).
#include <fstream>
#include <string>

#include "platform/dos/dos.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string seen = molvek::dos::Initialize();
  std::string text;
  seen += molvek::dos::GetDir() + "|" + (molvek::dos::ReadWholeFile(argv[2], text) == 0 ? text : "-");
  std::ofstream(argv[1], std::ios::binary) << seen;
  return 0;
}
