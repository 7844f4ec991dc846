// libFuzzer target: the terminal input decoder. Any bytes, fed in pieces
// at any times (the first byte of each piece says how long it is and how
// much time passed), must decode without reading outside them; every key is
// a BIOS word, the wait for held bytes is bounded, and a pause long enough
// leaves nothing held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/console/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek::con;
  if (size == 0) return 0;
  KeyDecoder d;
  d.utf8 = data[0] & 1;
  d.backspace_byte = (data[0] & 2) ? 0x08 : 0x7F;
  int64_t now = 0;
  size_t i = 1;
  while (i < size) {
    const uint8_t control = data[i++];
    const size_t n = std::min<size_t>(control & 0x1F, size - i);
    d.Feed(std::string_view(reinterpret_cast<const char*>(data) + i, n), now);
    i += n;
    now += (control >> 5) * 20;
    const int wait = d.MsUntilTimeout(now);
    if (wait > 10 * KeyDecoder::kEscWaitMs) std::abort();
    if (wait >= 0 && (control & 0x80)) d.Timeout(now + wait);
    for (const KeyEvent& e : d.TakeEvents()) {
      if (e.type == KeyEvent::kKey && e.word == 0) std::abort();
    }
  }
  now += 1000;
  d.Timeout(now);
  (void)d.TakeEvents();
  if (d.MsUntilTimeout(now) != -1) std::abort();
  return 0;
}
