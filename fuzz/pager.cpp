// libFuzzer target: the help pager over any text and any keys. The first
// bytes are the keys pressed (a count, then BIOS words), the rest is the
// file's text; the pager must stay on the screen and in the text whatever
// the text's line ends, colour codes and end-of-file marks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console/scripted.h"
#include "ui/pager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek;
  if (size < 3) return 0;
  const size_t keys = data[0] % 16;
  if (size < 1 + 2 * keys + 2) return 0;
  con::ScriptedBackend& b = con::InstallScripted(data[1] & 1);
  // Keys the pager knows, picked by the byte, so the paging is exercised.
  static constexpr uint16_t kKeys[] = {0x4800, 0x5000, 0x4900, 0x5100, 0x4700, 0x4F00,
                                       0x8400, 0x7600, 0x3920, 0x3B00, 0x1C0D};
  for (size_t k = 0; k < keys; ++k) {
    const uint16_t w = static_cast<uint16_t>(data[2 + 2 * k] | data[3 + 2 * k] << 8);
    b.Key(kKeys[w % (sizeof kKeys / sizeof kKeys[0])]);
  }
  b.Key(0x011B);  // Esc ends the pager
  const size_t at = 2 + 2 * keys;
  const uint8_t shape = data[at];
  std::string text(reinterpret_cast<const char*>(data) + at + 1, size - at - 1);
  const int lines = 1 + shape % 20;
  const int first = 1 + (shape >> 5);
  const int last = first + (shape >> 3) % 9;
  try {
    ShowTextPagesOf(text, 17, 4, 64, 20, lines, first, last, (shape & 3) % 3, 7, 0x74, 0x70);
  } catch (const con::ScriptExhausted&) {
  }
  return 0;
}
