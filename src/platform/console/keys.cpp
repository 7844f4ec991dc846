#include "platform/console/keys.h"

#include <array>

namespace molvek::con {

namespace {

constexpr std::array<uint8_t, 128> MakeScanTable() {
  std::array<uint8_t, 128> t{};
  auto row = [&t](const char* keys, uint8_t first) {
    for (uint8_t s = first; *keys; ++keys, ++s) {
      if (*keys != ' ') t[static_cast<uint8_t>(*keys)] = s;
    }
  };
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", 0x2B);
  row("|ZXCVBNM<>?", 0x2B);
  t[' '] = 0x39;
  t[0x1B] = 0x01;
  t[0x08] = 0x0E;
  t[0x7F] = 0x0E;  // Ctrl-Backspace
  t[0x09] = 0x0F;
  t[0x0D] = 0x1C;
  // Ctrl with a letter, and the other control bytes a Ctrl combination gives.
  for (uint8_t c = 1; c <= 26; ++c) {
    if (c != 0x08 && c != 0x09 && c != 0x0D) t[c] = t['a' + c - 1];
  }
  t[0x1C] = 0x2B;  // Ctrl-backslash
  t[0x1D] = 0x1B;  // Ctrl-]
  t[0x1E] = 0x07;  // Ctrl-6
  t[0x1F] = 0x0C;  // Ctrl-minus
  return t;
}

constexpr auto kScan = MakeScanTable();

}  // namespace

uint8_t ScanForChar(uint8_t ch) { return ch < 0x80 ? kScan[ch] : 0; }

uint16_t WordForChar(uint8_t ch) { return static_cast<uint16_t>(ScanForChar(ch) << 8 | ch); }

}  // namespace molvek::con
