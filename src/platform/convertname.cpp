/*
 * Strips known archive extensions from the end of a name, one per pass, until the last one is
 * unknown or only a leading dot is left, then drops trailing dots and spaces and appends the ARJ
 * extension in the case of what remains.
 */
#include "platform/convertname.h"

#include <array>

#include "platform/text.h"

namespace molvek {

namespace {

// The extensions of the formats the converter reads and of their compressions.
constexpr std::array<std::string_view, 28> kArchiveExtensions = {
    "zip", "tar", "gz",  "tgz", "taz", "z",   "bz2", "tbz", "tbz2", "tb2", "xz",  "txz", "lzma", "tlz",
    "lz",  "zst", "tzst", "lz4", "7z", "rar", "cab", "lha", "lzh",  "iso", "cpio", "a", "ar",  "xar"};

bool IsArchiveExtension(std::string_view ext) {
  for (std::string_view known : kArchiveExtensions) {
    if (known.size() != ext.size()) continue;
    bool same = true;
    for (size_t i = 0; i < ext.size() && same; ++i) same = LowerAscii(ext[i]) == known[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

std::string ConvertedArchiveName(std::string_view name) {
  std::string_view stem = name;
  for (;;) {
    size_t dot = stem.rfind('.');
    // The test for position 0 keeps a name like ".zip" whole, giving ".zip.arj"; "a.tar.gz" loses
    // "gz" and then "tar".
    if (dot == std::string_view::npos || dot == 0 || !IsArchiveExtension(stem.substr(dot + 1))) break;
    stem = stem.substr(0, dot);
  }
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
  if (stem.empty()) return "";
  // An upper-case name gets an upper-case extension.
  bool upper = false, lower = false;
  for (char c : stem) {
    upper = upper || (c >= 'A' && c <= 'Z');
    lower = lower || (c >= 'a' && c <= 'z');
  }
  // A stem without letters, such as "123", gets the lower-case form.
  return std::string(stem) + (upper && !lower ? ".ARJ" : ".arj");
}

}  // namespace molvek
