// Over 600 lines on purpose: the reader of the real listings and the writer
// of the DOS one share the column rules and the totals line, so they stay
// in one file.
#include "platform/arj/listing.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/text.h"

namespace molvek::arj {

const char* const kDosBanner = "ARJ.EXE command lines over the Linux arj (molvek-arj)";

namespace {

constexpr std::string_view kOpeningRule =
    "------------ ---------- ---------- ----- ----------------- --------------";
constexpr std::string_view kClosingRule = "------------ ---------- ---------- -----";

constexpr std::string_view kCreatedPrefix = "Archive created: ";
constexpr std::string_view kProcessingPrefix = "Processing archive: ";

bool Contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A right-aligned decimal field: blanks, then at least one digit.
bool ParseNumberField(std::string_view f, uint64_t& value) {
  size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i == f.size()) return false;
  value = 0;
  for (; i < f.size(); ++i) {
    if (!IsDigit(f[i])) return false;
    value = value * 10 + static_cast<uint64_t>(f[i] - '0');
  }
  return true;
}

bool Matches(std::string_view s, std::string_view pattern) {  // '9' digit, others literal
  if (s.size() != pattern.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (pattern[i] == '9' ? !IsDigit(s[i]) : s[i] != pattern[i]) return false;
  }
  return true;
}

// "Archive created: ..., modified: ...": what follows "modified: ".
std::string ModifiedDate(std::string_view line) {
  size_t m = line.find(", modified: ");
  return std::string(TrimRight(m == std::string_view::npos ? line.substr(kCreatedPrefix.size()) : line.substr(m + 12)));
}

// The data line of an entry: the columns of the real "v" layout, which "l"
// shares from column 14 on.
bool ParseDataLine(std::string_view raw, RealEntry& e) {
  std::string_view trimmed = TrimRight(raw);
  if (trimmed.size() < 69) return false;
  char line[79];
  std::fill(std::copy_n(trimmed.begin(), std::min<size_t>(trimmed.size(), sizeof line), line), line + sizeof line, ' ');
  std::string_view s(line, sizeof line);
  if (!ParseNumberField(s.substr(13, 10), e.original)) return false;
  if (!ParseNumberField(s.substr(24, 10), e.compressed)) return false;
  if (!Matches(s.substr(35, 5), "9.999")) return false;
  e.ratio = std::string(s.substr(35, 5));
  // Years from 2100 on take three digits and run into column 41.
  if (Matches(s.substr(40, 18), "999-99-99 99:99:99")) {
    e.date_time = std::string(s.substr(41, 17));
  } else if (s[40] == ' ' && Matches(s.substr(41, 17), "99-99-99 99:99:99")) {
    e.date_time = std::string(s.substr(41, 17));
  } else {
    return false;
  }
  if (s[58] != ' ') return false;
  // Blank for an archive made on DOS, whose attributes the real arj does not show.
  e.unix_attributes = std::string(TrimRight(s.substr(59, 10)));
  if (!e.unix_attributes.empty() && e.unix_attributes.size() != 10) return false;
  e.backup = s[74] != ' ';
  e.has_path = s[75] == '+';
  e.method = s[76];
  e.garbled = s[77] != ' ';
  e.volume_mark = s[78];
  return true;
}

// "001) path": the sequence number has three digits or more.
bool ParsePathLine(std::string_view line, std::string& path) {
  size_t i = 0;
  while (i < line.size() && IsDigit(line[i])) ++i;
  if (i < 3 || line.substr(i, 2) != ") ") return false;
  path = std::string(line.substr(i + 2));
  return true;
}

// "<<< 002 - 003 >>>": the chapters an entry of a chapter archive is in.
bool IsChapterRange(std::string_view line) { return Matches(TrimRight(line), "<<< 999 - 999 >>>"); }

bool IsTotalsLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t digits = i;
  while (i < line.size() && IsDigit(line[i])) ++i;
  return i > digits && line.substr(i, 6) == " files";
}

// Lines that carry no news: the archiver's counts and its error tally.
bool IsNoise(std::string_view line) {
  std::string_view t = TrimRight(line);
  if (t.empty()) return true;
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  size_t digits = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  if (i > digits && t.substr(i) == " file(s)") return true;
  if (StartsWith(t, "Found ") && Contains(t, "error(s)!")) return true;
  if (StartsWith(t, "Error (")) return true;  // errno text before the real complaint
  if (StartsWith(t, "ARJ32 v ") || StartsWith(t, "ARJ v ")) return true;
  return false;
}

bool IsComplaint(std::string_view line) {
  static constexpr std::string_view kTexts[] = {
      "is not an ARJ archive", "Can't find", "Can't read file", "CRC error", "Can't open",
      "Bad file data", "Unexpected end", "Out of memory", "Not enough memory", "corrupt",
  };
  for (auto t : kTexts)
    if (Contains(line, t)) return true;
  return false;
}

std::string DosAttributes(const RealEntry& e, std::string_view path) {
  const std::string& a = e.unix_attributes;
  std::string out = "----";
  if (a.size() >= 3 && a[2] != 'w') out[0] = 'R';
  if (!LastPart(path).empty() && LastPart(path)[0] == '.') out[1] = 'H';
  if (!a.empty() && a[0] != '-') out[2] = 'S';  // links and special files
  out[3] = 'A';
  return out;
}

std::string RatioText(uint64_t original, uint64_t compressed) {
  if (original == 0) return "0.000";
  uint64_t permille = (compressed * 1000 + original / 2) / original;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%" PRIu64 ".%03" PRIu64, permille / 1000, permille % 1000);
  return buf;
}

std::string TotalsLine(size_t count, uint64_t original, uint64_t compressed) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%5zu files %11" PRIu64 " %11" PRIu64 " %s", count, original,
                compressed, RatioText(original, compressed).c_str());
  return buf;
}

}  // namespace

bool RealListing::MultiVolume() const {
  for (const auto& v : volumes)
    for (const auto& e : v.entries)
      if (e.volume_mark == '>' || e.volume_mark == '*' || e.volume_mark == '<') return true;
  return volumes.size() > 1;
}

size_t RealListing::FileCount() const {
  size_t n = 0;
  for (const auto& v : volumes)
    for (const auto& e : v.entries) n += e.IsFile() ? 1 : 0;
  return n;
}

RealListing ParseVerboseListing(std::string_view text) {
  RealListing out;
  std::vector<std::string_view> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }

  enum class State { kPreamble, kEntries, kAfterEntries } state = State::kPreamble;
  bool have_path = false;      // a path line waits for its data line
  std::string path;
  std::vector<std::string_view> between;  // lines between the path line and the data line
  auto current = [&]() -> RealVolume& {
    if (out.volumes.empty()) out.volumes.emplace_back();
    return out.volumes.back();
  };
  // Only the archiver's known complaints count, so that nothing an archive
  // holds (a comment, a name) can pass for one; what else stands outside
  // the entry blocks is kept aside in case no block comes at all.
  std::vector<std::string> other;
  auto complain = [&](std::string_view line) {
    if (IsNoise(line)) return;
    (IsComplaint(line) ? out.complaints : other).emplace_back(TrimRight(line));
  };

  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (state != State::kEntries) {
      if (StartsWith(line, kProcessingPrefix)) {
        out.volumes.emplace_back();
        state = State::kPreamble;
        continue;
      }
      if (state == State::kPreamble) {
        if (StartsWith(line, kCreatedPrefix)) {
          current().modified = ModifiedDate(line);
          continue;
        }
        if (StartsWith(line, "Sequence/Pathname") || StartsWith(line, "Rev/Host OS")) continue;
        if (StartsWith(line, kOpeningRule)) {
          current();
          state = State::kEntries;
          continue;
        }
      }
      if (IsTotalsLine(line)) continue;
      complain(line);
      continue;
    }

    // Inside the entry block.
    if (TrimRight(line) == kClosingRule) {
      state = State::kAfterEntries;
      have_path = false;
      continue;
    }
    if (have_path) {
      RealEntry e;
      if (ParseDataLine(line, e)) {
        // Lines between the path and the data: the chapters of the entry
        // come last; a comment ends with an empty line; without one they
        // are the rest of a name that held a newline.
        if (!between.empty() && IsChapterRange(between.back())) between.pop_back();
        if (between.empty() || !TrimRight(between.back()).empty())
          for (auto b : between) path += "\n" + std::string(b);
        e.path = path;
        current().entries.push_back(std::move(e));
        have_path = false;
        between.clear();
      } else {
        between.push_back(line);
      }
      continue;
    }
    std::string p;
    if (ParsePathLine(line, p)) {
      path = p;
      have_path = true;
      between.clear();
    } else if (IsComplaint(line)) {
      complain(line);
    }
    // Anything else is an extra line of the entry before (DTA, DTC, SymLink, chapters).
  }
  // A listing cut off after a path line: what followed it may be the archiver's complaint.
  for (auto b : between)
    if (IsComplaint(b)) complain(b);

  for (const auto& c : out.complaints) {
    if (Contains(c, "is not an ARJ archive")) {
      out.error = ListingError::kNotArchive;
      break;
    }
    if (StartsWith(c, "Can't find")) {
      out.error = ListingError::kMissing;
      break;
    }
    if (Contains(c, "Can't read file or unexpected end of file")) {
      out.error = ListingError::kTruncated;
      break;
    }
    out.error = ListingError::kDamaged;
  }
  if (out.volumes.empty() && out.error == ListingError::kNone) {
    out.error = ListingError::kDamaged;
    out.complaints = other;
  }
  return out;
}

namespace {

constexpr std::string_view kListHeader =
    "Filename       Original Compressed Ratio DateTime modified Attributes/GUA BPMGS";
constexpr std::string_view kFullOpeningRule =
    "------------ ---------- ---------- ----- ----------------- -------------- -----";
constexpr std::string_view kIndexHeader = "File Date  Time       Position Filename";

// The lines of a text that ends with a line end; false when it does not.
bool SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  if (text.empty() || text.back() != '\n') return false;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return true;
}

bool HasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

struct Totals {
  uint64_t count = 0, original = 0, compressed = 0;
  bool operator==(const Totals&) const = default;
};

// "     6 files        12        12 1.000 " (" [Chapters ON]" after the ratio).
bool ParseTotals(std::string_view line, Totals& t) {
  std::string_view s = TrimRight(line);
  if (s.size() < 40 || s.substr(6, 6) != " files") return false;
  if (!ParseNumberField(s.substr(0, 6), t.count)) return false;
  if (s[12] != ' ' || s[23] != ' ' || s[34] != ' ') return false;
  if (!ParseNumberField(s.substr(13, 10), t.original) || !ParseNumberField(s.substr(24, 10), t.compressed))
    return false;
  if (!Matches(s.substr(35, 5), "9.999")) return false;
  std::string_view tail = s.substr(40);
  return tail.empty() || tail == " [Chapters ON]";
}

struct ListedEntry {
  RealEntry entry;
  std::string_view shown;  // the name as "l" shows it: a padded 12-byte field, or a line of its own
  bool own_line = false;
};

struct ListedBlock {
  std::string_view archive;
  std::string modified;
  std::vector<ListedEntry> entries;
};

bool ParsePlainListing(std::string_view text, std::vector<ListedBlock>& blocks) {
  std::vector<std::string_view> lines;
  if (!SplitLines(text, lines)) return false;
  size_t i = 0, n = lines.size();
  if (n < 2 || !(StartsWith(lines[0], "ARJ32 v ") || StartsWith(lines[0], "ARJ v ")) || !lines[1].empty())
    return false;
  i = 2;
  Totals running;
  while (i < n) {
    ListedBlock b;
    if (!StartsWith(lines[i], kProcessingPrefix)) return false;
    b.archive = lines[i++].substr(kProcessingPrefix.size());
    if (i >= n || !StartsWith(lines[i], kCreatedPrefix)) return false;
    b.modified = ModifiedDate(lines[i++]);
    if (i + 1 >= n || TrimRight(lines[i]) != kListHeader || TrimRight(lines[i + 1]) != kFullOpeningRule)
      return false;
    i += 2;
    std::optional<std::string_view> pending;  // a name on a line of its own
    Totals sums;
    for (;; ++i) {
      if (i >= n) return false;
      std::string_view line = lines[i];
      if (HasControl(line)) return false;
      if (TrimRight(line) == kClosingRule) break;
      ListedEntry le;
      if (line.size() >= 13 && line[12] == ' ' && ParseDataLine(line, le.entry)) {
        std::string_view field = line.substr(0, 12);
        if (TrimRight(field).empty()) {
          if (!pending) return false;
          le.shown = *pending;
          le.own_line = true;
          pending.reset();
        } else {
          if (pending) return false;
          le.shown = field;
        }
        sums.count += 1;
        sums.original += le.entry.original;
        sums.compressed += le.entry.compressed;
        b.entries.push_back(std::move(le));
        continue;
      }
      // A name of more than 12 bytes, and the blank after it.
      if (pending || line.size() < 14 || line.back() != ' ') return false;
      pending = line.substr(0, line.size() - 1);
    }
    if (pending) return false;
    ++i;
    Totals t;
    if (i >= n || !ParseTotals(lines[i++], t) || !(t == sums)) return false;
    running.count += t.count;
    running.original += t.original;
    running.compressed += t.compressed;
    // From the second volume on, the total so far.
    if (!blocks.empty()) {
      Totals r;
      if (i >= n || !ParseTotals(lines[i++], r) || !(r == running)) return false;
    }
    blocks.push_back(std::move(b));
  }
  return !blocks.empty();
}

// The name "l" shows for a stored path: its last part, padded to 12 bytes,
// or on a line of its own when longer.
bool ShownAs(const ListedEntry& le, std::string_view path) {
  std::string_view last = LastPart(path);
  if (last.empty() || HasControl(path)) return false;
  if (le.own_line) return last.size() > 12 && le.shown == last;
  if (last.size() > 12 || le.shown.substr(0, last.size()) != last) return false;
  for (char c : le.shown.substr(last.size()))
    if (c != ' ') return false;
  return true;
}

}  // namespace

std::optional<RealListing> ParseListWithIndex(std::string_view list_text, std::string_view index_text) {
  std::vector<ListedBlock> blocks;
  if (!ParsePlainListing(list_text, blocks)) return std::nullopt;
  std::vector<std::string_view> index;
  if (!SplitLines(index_text, index) || index.empty() || index[0] != kIndexHeader) return std::nullopt;
  size_t at = 1;
  RealListing out;
  for (ListedBlock& b : blocks) {
    // "2026-12-22 04:17:06      49279 mv.a02": the volume, then its entries.
    if (at >= index.size()) return std::nullopt;
    std::string_view v = index[at++];
    uint64_t position = 0;
    if (v.size() < 32 || !Matches(v.substr(0, 20), "9999-99-99 99:99:99 ") ||
        !ParseNumberField(v.substr(20, 10), position) || v[30] != ' ' || v.substr(31) != b.archive)
      return std::nullopt;
    if (index.size() - at < b.entries.size()) return std::nullopt;
    RealVolume volume;
    volume.modified = b.modified;
    volume.entries.reserve(b.entries.size());
    for (ListedEntry& le : b.entries) {
      std::string_view path = index[at++];
      if (!ShownAs(le, path)) return std::nullopt;
      if (le.entry.has_path != (path.find('/') != std::string_view::npos)) return std::nullopt;
      le.entry.path = std::string(path);
      volume.entries.push_back(std::move(le.entry));
    }
    out.volumes.push_back(std::move(volume));
  }
  if (at != index.size()) return std::nullopt;
  return out;
}

const std::string& ArchiveNames::DosNameOf(std::string_view path) const {
  static const std::string kNone;
  auto it = index.find(std::string(path));
  return it == index.end() ? kNone : dos_names[it->second];
}

bool ArchiveNames::IsAlias(size_t i) const {
  return dos_names[i] != UpperAscii(LastPart(paths[i]));
}

ArchiveNames AssignEntryNames(const RealListing& listing) {
  ArchiveNames out;
  for (const auto& v : listing.volumes)
    for (const auto& e : v.entries)
      if (e.IsFile() && out.index.emplace(e.path, out.paths.size()).second) out.paths.push_back(e.path);

  // One DOS directory view per stored directory, over its distinct names.
  std::unordered_map<std::string_view, std::vector<size_t>> by_dir;
  std::vector<std::string_view> lasts;
  lasts.reserve(out.paths.size());
  for (size_t i = 0; i < out.paths.size(); ++i) {
    by_dir[DirectoryPart(out.paths[i])].push_back(i);
    lasts.push_back(LastPart(out.paths[i]));
  }
  out.dos_names.resize(out.paths.size());
  std::vector<std::string> names;
  for (auto& [dir, members] : by_dir) {
    auto last = [&](size_t i) { return lasts[i]; };
    std::sort(members.begin(), members.end(), [&](size_t a, size_t b) { return last(a) < last(b); });
    names.clear();
    for (size_t i : members)
      if (names.empty() || names.back() != last(i)) names.emplace_back(last(i));
    std::vector<std::string> dos = dos::AssignDosNames(names);
    size_t k = 0;
    for (size_t i : members) {
      while (names[k] != last(i)) ++k;
      std::string d = dos[k];
      // "." and ".." and empty names keep no meaning as entry names.
      if (d.empty() || d == "." || d == "..") d = "_";
      out.dos_names[i] = std::move(d);
    }
  }
  return out;
}

std::vector<size_t> MatchEntries(const ArchiveNames& names, std::string_view pattern) {
  std::vector<size_t> out;
  std::string dir_pattern;
  std::string_view name_pattern = pattern;
  size_t sep = pattern.find_last_of("\\/");
  if (sep != std::string_view::npos) {
    dir_pattern = UpperAscii(pattern.substr(0, sep));
    std::replace(dir_pattern.begin(), dir_pattern.end(), '\\', '/');
    while (!dir_pattern.empty() && dir_pattern.front() == '/') dir_pattern.erase(0, 1);
    name_pattern = pattern.substr(sep + 1);
  }
  for (size_t i = 0; i < names.paths.size(); ++i) {
    if (sep != std::string_view::npos && UpperAscii(DirectoryPart(names.paths[i])) != dir_pattern) continue;
    if (dos::WildcardMatch(UpperAscii(name_pattern), names.dos_names[i])) out.push_back(i);
  }
  return out;
}

namespace {

void AppendEntryLine(std::string& out, const RealEntry& e, std::string_view dos_name) {
  AppendField(out, dos_name, 12);
  out += ' ';
  AppendNumber(out, e.original, 10);
  out += ' ';
  AppendNumber(out, e.compressed, 10);
  out += ' ';
  AppendField(out, e.ratio, 5);
  out += ' ';
  AppendField(out, e.date_time, 17);
  out.append(10, ' ');  // the CRC-32, which the real archiver never shows
  out += DosAttributes(e, e.path);
  out += e.backup ? 'B' : ' ';
  out += 'B';
  out += e.has_path ? '+' : ' ';
  out += e.method;
  out += e.garbled ? 'G' : ' ';
  out += e.ContinuesInNextVolume() ? 'V' : ' ';
}

}  // namespace

std::string FormatDosEntryLine(const RealEntry& e, std::string_view dos_name) {
  std::string out;
  AppendEntryLine(out, e, dos_name);
  return out;
}

std::string FormatDosListing(const RealListing& listing, const ArchiveNames& names,
                             std::string_view archive_dos_name, bool all_volumes,
                             const std::vector<std::string>* only_paths) {
  std::unordered_set<std::string> only;
  if (only_paths) only.insert(only_paths->begin(), only_paths->end());
  std::string out;
  size_t rows = 0;
  for (const auto& v : listing.volumes) rows += v.entries.size() + 8;
  out.reserve(80 * (rows + 4));
  out += kDosBanner;
  out += "\n\n";
  uint64_t grand_original = 0, grand_compressed = 0;
  size_t grand_count = 0;
  size_t blocks = all_volumes ? listing.volumes.size() : std::min<size_t>(1, listing.volumes.size());
  for (size_t k = 0; k < blocks; ++k) {
    const RealVolume& v = listing.volumes[k];
    out += "Processing archive: " + VolumeDosName(archive_dos_name, k) + "\n";
    out += "Archive date      : " + v.modified + "\n";
    out += "Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n";
    out += "------------ ---------- ---------- ----- ----------------- -------- -----------\n";
    uint64_t original = 0, compressed = 0;
    size_t count = 0;
    for (const auto& e : v.entries) {
      if (!e.IsFile()) continue;
      if (only_paths && !only.count(e.path)) continue;
      AppendEntryLine(out, e, names.DosNameOf(e.path));
      out += '\n';
      original += e.original;
      compressed += e.compressed;
      ++count;
    }
    out += std::string(kClosingRule) + "\n";
    out += TotalsLine(count, original, compressed) + "\n";
    grand_original += original;
    grand_compressed += compressed;
    grand_count += count;
  }
  if (blocks > 1) out += TotalsLine(grand_count, grand_original, grand_compressed) + "\n";
  return out;
}

}  // namespace molvek::arj
