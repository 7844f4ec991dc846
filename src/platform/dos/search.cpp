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
  // Splitting at the dot would leave "." all blank and put the second dot of ".." into the
  // extension, so both are written out directly.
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

// An entry is refused if it has a hidden, system or directory bit that the mask lacks; a hidden
// directory thus needs both bits. Other attribute bits never exclude an entry.
bool Wanted(uint8_t entry_attr, uint8_t mask) {
  return (entry_attr & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

}  // namespace

// "?" also matches the blank padding, so "A?.TXT" finds A.TXT. "*" without a dot leaves the
// extension blank and finds only names without one, while "*.*" finds all.
bool WildcardMatch(std::string_view pattern, std::string_view dos_name) {
  std::array<char, 11> p = FcbForm(pattern), n = FcbForm(dos_name);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

namespace {

// The next entry of the search into rec; 0, or 18 when there is none.
int Advance(SearchRec& rec) {
  if (rec.next_dot < rec.dots.size()) {
    const SearchRec::Found& f = rec.dots[rec.next_dot++];
    rec.name = f.name;
    rec.attr = f.attr;
    rec.time = f.time;
    rec.size = f.size;
    rec.host_name = f.host_name;
    rec.host_path = f.host_path;
    return 0;
  }
  if (!rec.view) return kErrNoMoreFiles;
  const DirView& v = *rec.view;
  while (rec.next < v.entries.size()) {
    const size_t i = rec.next++;
    const DosEntry& e = v.entries[i];
    if (!WildcardMatch(rec.pattern, e.dos_name)) continue;
    // Asked before Details, so a name that keep refuses costs no look at its attributes. Entries
    // for which KnownFile is false are never put to keep.
    if (rec.keep != nullptr && KnownFile(v, i) && !rec.keep(e.dos_name)) continue;
    const EntryInfo& info = Details(v, i);
    if (!info.exists || !Wanted(info.attr, rec.mask)) continue;
    rec.name = e.dos_name;
    rec.attr = info.attr;
    rec.time = info.time;
    rec.size = info.size;
    rec.host_name = e.host_name;
    rec.host_path = Join(v.host_dir, e.host_name);
    return 0;
  }
  // Lets go of the listing; further calls then end at the test for a missing view and give the
  // same code again.
  rec.view.reset();
  return kErrNoMoreFiles;
}

// The host directory a search mask names and its pattern; 0 or 3.
int SearchedDirectory(std::string_view mask, std::string& dir, std::string& pattern, bool& is_root) {
  std::string dir_part;
  SplitMask(mask, dir_part, pattern);
  if (dir_part.empty()) {
    DosState& s = S();
    if (!s.drives.Mapped(s.current_drive)) return kErrPathNotFound;
    dir = s.cwd[static_cast<size_t>(s.current_drive)];
    is_root = IsDriveRoot(dir, s.current_drive);
  } else {
    Resolved r;
    // Whatever the reason, an unmapped drive included, the search reports a missing path.
    if (Resolve(dir_part, Leaf::kMustExist, r) != 0) return kErrPathNotFound;
    dir = r.host;
    is_root = r.is_root;
  }
  return 0;
}

}  // namespace

int FindFirst(std::string_view mask, uint8_t attr, SearchRec& rec) { return FindFirstKeeping(mask, attr, nullptr, rec); }

int FindFirstKeeping(std::string_view mask, uint8_t attr, bool (*keep)(std::string_view dos_name), SearchRec& rec) {
  // Cleared before anything can fail, so a FindNext after a failed start finds no view and reports
  // no more files.
  rec = SearchRec{};
  std::string dir, pattern;
  bool is_root = false;
  if (const int rc = SearchedDirectory(mask, dir, pattern, is_root); rc != 0) return rc;
  // Only the label bit alone ends here; combined with others it is searched as usual. A bad path
  // has already been reported by then.
  if (attr == kVolumeLabel) return kErrNoMoreFiles;  // no volume labels here
  rec.view = View(dir);
  if (!rec.view) return kErrPathNotFound;
  rec.pattern = pattern;
  rec.mask = attr;
  rec.keep = keep;
  const DirView& v = *rec.view;
  // The filter repeats the name tests Advance makes before it asks for details, and must stay in
  // step with them.
  ReadAllDetails(v, [&](size_t i) {
    return WildcardMatch(pattern, v.entries[i].dos_name) &&
           (keep == nullptr || !KnownFile(v, i) || keep(v.entries[i].dos_name));
  });

  if (!is_root && (attr & kDirectory)) {
    std::string parent = ParentOf(dir);
    for (const char* dots : {".", ".."}) {
      if (!WildcardMatch(pattern, dots)) continue;
      // The second character of "." is the terminating zero, so "." takes the directory itself and
      // ".." its parent.
      const std::string& host = dots[1] ? parent : dir;
      EntryInfo info = Inspect(host, "");
      if (!info.exists) continue;
      rec.dots.push_back({dots, "", host, static_cast<uint8_t>(kDirectory), info.time, 0});
    }
  }
  return Advance(rec);
}

int FindNext(SearchRec& rec) { return Advance(rec); }

// Adds up all entries whose name matches, with no attribute mask, so hidden ones count too. A
// directory that cannot be searched gives 0, just like one without a match.
int64_t FileBytes(std::string_view mask) {
  std::string dir, pattern;
  bool is_root = false;
  if (SearchedDirectory(mask, dir, pattern, is_root) != 0) return 0;
  const std::shared_ptr<const DirView> view = View(dir);
  if (!view) return 0;
  const DirView& v = *view;
  // The total of every name is kept with the view, for this generation.
  const bool every = FcbForm(pattern) == FcbForm("*.*");
  SettleDetails();
  if (every && v.bytes_generation == S().generation) return v.bytes;
  auto matches = [&](size_t i) { return WildcardMatch(pattern, v.entries[i].dos_name); };
  ReadAllDetails(v, matches, /*stored=*/false);
  int64_t sum = 0;
  for (size_t i = 0; i < v.entries.size(); ++i) {
    // Sizes need no stored attributes: what ReadAllDetails left is enough.
    if (matches(i)) sum += (v.info_generation[i] == S().generation ? v.info[i] : Details(v, i)).size;
  }
  if (every) {
    v.bytes = sum;
    v.bytes_generation = S().generation;
  }
  // Remembered for ReadAheadAttributes. A total answered from the view returns earlier and leaves
  // this as it was.
  S().sized = view;
  return sum;
}

void ReadAheadAttributes() {
  DosState& s = S();
  // The move empties s.sized, so a second call does nothing until FileBytes has sized a directory
  // again.
  if (std::shared_ptr<const DirView> v = std::move(s.sized)) PrefetchStored(v);
}

}  // namespace molvek::dos
