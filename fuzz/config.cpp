// libFuzzer target: the configuration loader's reading of MOLVEK.CFG. Any
// bytes (cut or padded to the record) must give settings that hold what the
// loader promises: no blank anywhere, each within its maximum, and the fixed
// shell program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "program/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek;
  ConfigRecord record{};
  std::copy_n(data, std::min(size, record.size()), record.begin());
  for (int n = 0; n < kConfigSlots; ++n) {
    if (ConfigSlot(record, n).size() > static_cast<size_t>(kConfigSlotText)) std::abort();
  }
  const Configuration c = ParseConfigRecord(record);
  for (std::string_view v : {c.ArjProgram.view(), c.ViewerProgram.view(), c.EditorProgram.view(),
                             c.VirusCheckProgram.view(), c.ConvertProgram.view(), c.ProgramDirectory.view(),
                             c.CompressionMethod.view(), c.SpareOption.view()}) {
    if (v.find(' ') != std::string_view::npos || v.size() > 80) std::abort();
  }
  if (c.CompressionMethod.view().size() > 1 || c.SpareOption.view().size() > 1) std::abort();
  if (c.ShellProgram.view() != "COMMAND.COM") std::abort();
  return 0;
}
