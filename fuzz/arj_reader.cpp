// libFuzzer target: the ARJ header reader and the DOS listing made from
// what it read, over arbitrary bytes. Whatever the input, the reader must
// not read outside it, and every entry it keeps must hold what the listing
// relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/arj/dos_listing.h"
#include "platform/arj/reader.h"

namespace {

uint16_t U16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}

// Random bytes seldom carry a sound header CRC, which would keep the
// fuzzer at the first header; half the inputs have theirs made right, so
// the fields behind the CRC are exercised too.
void FixHeaderCrcs(std::string& d) {
  size_t pos = d.find("\x60\xea");
  for (bool first = true; pos != std::string::npos && pos + 4 <= d.size(); first = false) {
    if (static_cast<uint8_t>(d[pos]) != 0x60 || static_cast<uint8_t>(d[pos + 1]) != 0xEA) return;
    size_t size = U16(d, pos + 2);
    if (size == 0 || pos + 8 + size > d.size()) return;
    uint32_t crc = molvek::arj::Crc32(d.data() + pos + 4, size);
    for (int i = 0; i < 4; ++i) d[pos + 4 + size + i] = static_cast<char>(crc >> (8 * i));
    size_t next = pos + 8 + size;
    for (;;) {
      if (next + 2 > d.size()) return;
      size_t ext = U16(d, next);
      next += 2;
      if (ext == 0) break;
      if (next + ext + 4 > d.size()) return;
      uint32_t c = molvek::arj::Crc32(d.data() + next, ext);
      for (int i = 0; i < 4; ++i) d[next + ext + i] = static_cast<char>(c >> (8 * i));
      next += ext + 4;
    }
    if (!first && size >= 16) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data() + pos + 4 + 12);
      next += static_cast<size_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<size_t>(p[3]) << 24;
    }
    pos = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek::arj;
  if (size == 0) return 0;
  std::string copy(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) FixHeaderCrcs(copy);
  std::string_view bytes(copy);
  size = copy.size();
  ArchiveReading r = ReadArchiveBytes(bytes, "FUZZ.ARJ");
  for (const ArchiveEntry& e : r.entries) {
    if (e.path.empty() || e.volume >= r.volumes.size()) std::abort();
    if (e.data_offset > size || e.header_offset >= e.data_offset) std::abort();
    for (unsigned char c : e.path)
      if (c < 0x20 || c == 0x7f) std::abort();
  }
  if ((r.status == ReadStatus::kFallback || r.status == ReadStatus::kNotArchive) && !r.entries.empty()) std::abort();
  ArchiveNames names = AssignArchiveNames(r);
  std::string text = FormatDosListing(r, names, {"fuzz", "FUZZ.ARJ", true});
  if (text.empty()) std::abort();
  (void)ComplaintText(r, "FUZZ.ARJ");
  return 0;
}
