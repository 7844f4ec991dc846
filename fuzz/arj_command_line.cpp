// libFuzzer target: molvek-arj's reading of its command line (the command
// letter, the DOS archiver's switches and the operands). Whatever the text,
// it is refused with a line or gives a known command and operands without
// blanks, and its parts written again read back as the same parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/arj/switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek::arj;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DosCommandLine line = ParseDosCommandLine(text);
  if (!line.error.empty()) {
    if (line.command != 0 && line.error.rfind("Invalid switch: ", 0) != 0) std::abort();
    return 0;
  }
  if (line.command == 0 || !std::memchr("lvexamufdnorctpswij", line.command, 19)) std::abort();
  for (const std::string& o : line.operands) {
    if (o.empty() || o.find_first_of(" \t") != std::string::npos) std::abort();
  }
  if (line.operands.size() > size) std::abort();
  if (ParseDosCommandLine(WriteArchiverLine(line.parts)).parts != line.parts) std::abort();
  return 0;
}
