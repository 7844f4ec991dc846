/*
 * Packs slot texts into the fixed record and unpacks them into settings; both directions put slot
 * n at n * 81, its length byte first.
 */
#include <algorithm>

#include "program/config.h"
#include "ui/strings.h"

namespace molvek {

ConfigRecord MakeConfigRecord(const std::array<std::string, kConfigSlots>& slots) {
  // Zeroed because the agreement digest covers the whole record: equal texts must give equal
  // bytes.
  ConfigRecord r{};
  for (int n = 0; n < kConfigSlots; ++n) {
    const std::string& s = slots[static_cast<size_t>(n)];
    const size_t len = std::min(s.size(), static_cast<size_t>(kConfigSlotText));
    // Slot 3 starts at 243, with its text from 244 to at most 323.
    const size_t at = static_cast<size_t>(n) * kConfigSlotSize;
    r[at] = static_cast<uint8_t>(len);
    std::copy_n(s.begin(), len, r.begin() + static_cast<std::ptrdiff_t>(at + 1));
  }
  return r;
}

// The caller keeps n within 0 to 9, as nothing checks it here.
std::string ConfigSlot(const ConfigRecord& record, int n) {
  const size_t at = static_cast<size_t>(n) * kConfigSlotSize;
  const size_t len = std::min<size_t>(record[at], kConfigSlotText);
  return std::string(record.begin() + static_cast<std::ptrdiff_t>(at + 1),
                     record.begin() + static_cast<std::ptrdiff_t>(at + 1 + len));
}

// Slots 4 and 5 are not read, and the cut to one character is left to the Str<1> fields.
Configuration ParseConfigRecord(const ConfigRecord& record) {
  auto slot = [&](int n) { return RemoveSpaces(ConfigSlot(record, n)); };
  Configuration c;
  c.ShellProgram = "COMMAND.COM";
  c.ArjProgram = slot(cfgslot::kArj);
  c.ViewerProgram = slot(cfgslot::kViewer);
  c.EditorProgram = slot(cfgslot::kEditor);
  c.VirusCheckProgram = slot(cfgslot::kVirusCheck);
  c.ConvertProgram = slot(cfgslot::kConvert);
  c.ProgramDirectory = slot(cfgslot::kProgramDirectory);
  c.CompressionMethod = slot(cfgslot::kCompressionMethod);
  c.SpareOption = slot(cfgslot::kSpare);
  return c;
}

}  // namespace molvek
