// Find first and find next, by DOS's rules.
#include <sys/stat.h>

#include <array>

#include "platform/dos/internal.h"
#include "platform/dos/names.h"

namespace molvek::dos {

using namespace detail;

namespace {

// A name or pattern in the 8 + 3 form of a directory entry: blank padded,
// "*" turned into "?" up to the end of its part.
std::array<char, 11> FcbForm(std::string_view s) {
  std::array<char, 11> f;
  f.fill(' ');
  if (s == "." || s == "..") {
    for (size_t i = 0; i < s.size(); ++i) f[i] = '.';
    return f;
  }
  size_t dot = s.find('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  auto put = [&f](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      char c = part[i];
      if (c == '*') {
        for (size_t k = i; k < width; ++k) f[at + k] = '?';
        return;
      }
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      f[at + i] = c;
    }
  };
  put(base, 0, 8);
  put(ext, 8, 3);
  return f;
}

void Fill(SearchRec& rec) {
  const SearchRec::Found& f = rec.pending[rec.next++];
  rec.name = f.name;
  rec.attr = f.attr;
  rec.time = f.time;
  rec.size = f.size;
  rec.host_name = f.host_name;
  rec.host_path = f.host_path;
}

bool Wanted(uint8_t entry_attr, uint8_t mask) {
  return (entry_attr & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view dos_name) {
  std::array<char, 11> p = FcbForm(pattern), n = FcbForm(dos_name);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

int FindFirst(std::string_view mask, uint8_t attr, SearchRec& rec) {
  rec = SearchRec{};
  std::string dir_part, pattern;
  SplitMask(mask, dir_part, pattern);
  std::string dir;
  bool is_root = false;
  if (dir_part.empty()) {
    DosState& s = S();
    if (!s.drives.Mapped(s.current_drive)) return kErrPathNotFound;
    dir = s.cwd[static_cast<size_t>(s.current_drive)];
    is_root = IsDriveRoot(dir, s.current_drive);
  } else {
    Resolved r;
    if (Resolve(dir_part, Leaf::kMustExist, r) != 0) return kErrPathNotFound;
    dir = r.host;
    is_root = r.is_root;
  }
  if (attr == kVolumeLabel) return kErrNoMoreFiles;  // no volume labels here
  const DirView* v = View(dir);
  if (v == nullptr) return kErrPathNotFound;
  // Copied before Inspect and friends can touch the cache again.
  std::vector<DosEntry> entries = v->entries;

  if (!is_root && (attr & kDirectory)) {
    std::string parent = ParentOf(dir);
    for (const char* dots : {".", ".."}) {
      if (!WildcardMatch(pattern, dots)) continue;
      const std::string& host = dots[1] ? parent : dir;
      EntryInfo info = Inspect(host, "");
      if (!info.exists) continue;
      rec.pending.push_back({dots, "", host, static_cast<uint8_t>(kDirectory), info.time, 0});
    }
  }
  for (const DosEntry& e : entries) {
    if (!WildcardMatch(pattern, e.dos_name)) continue;
    std::string host = Join(dir, e.host_name);
    EntryInfo info = Inspect(host, e.host_name);
    if (!info.exists || !Wanted(info.attr, attr)) continue;
    rec.pending.push_back({e.dos_name, e.host_name, host, info.attr, info.time, info.size});
  }
  if (rec.pending.empty()) return kErrNoMoreFiles;
  Fill(rec);
  return 0;
}

int FindNext(SearchRec& rec) {
  if (rec.next >= rec.pending.size()) return kErrNoMoreFiles;
  Fill(rec);
  return 0;
}

}  // namespace molvek::dos
