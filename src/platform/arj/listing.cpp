#include "platform/arj/listing.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace molvek::arj {

const char* const kDosBanner = "ARJ.EXE command lines over the Linux arj (molvek-arj)";

namespace {

constexpr std::string_view kOpeningRule =
    "------------ ---------- ---------- ----- ----------------- --------------";
constexpr std::string_view kClosingRule = "------------ ---------- ---------- -----";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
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

// The data line under "NNN) path": the columns of the real "v" layout.
bool ParseDataLine(std::string_view raw, RealEntry& e) {
  std::string line(TrimRight(raw));
  if (line.size() < 69) return false;
  line.resize(79, ' ');
  std::string_view s(line);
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

std::string Upper(std::string_view s) { return dos::UpperAscii(s); }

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

// The DOS name of volume k: the archive's base with the real volume's extension.
std::string VolumeDosName(std::string_view archive_dos_name, size_t k) {
  if (k == 0) return std::string(archive_dos_name);
  std::string base(archive_dos_name);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  char ext[32];
  std::snprintf(ext, sizeof ext, ".A%02zu", k);
  return base + ext;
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
      if (StartsWith(line, "Processing archive: ")) {
        out.volumes.emplace_back();
        state = State::kPreamble;
        continue;
      }
      if (state == State::kPreamble) {
        if (StartsWith(line, "Archive created: ")) {
          size_t m = line.find(", modified: ");
          current().modified =
              std::string(TrimRight(m == std::string_view::npos ? line.substr(17) : line.substr(m + 12)));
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
        // Lines between the path and the data: a comment ends with an empty
        // line; without one they are the rest of a name that held a newline.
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

std::string_view LastPart(std::string_view stored_path) {
  size_t slash = stored_path.rfind('/');
  return slash == std::string_view::npos ? stored_path : stored_path.substr(slash + 1);
}

std::string_view DirectoryPart(std::string_view stored_path) {
  size_t slash = stored_path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : stored_path.substr(0, slash);
}

const std::string& ArchiveNames::DosNameOf(std::string_view path) const {
  static const std::string kNone;
  auto it = index.find(std::string(path));
  return it == index.end() ? kNone : dos_names[it->second];
}

bool ArchiveNames::IsAlias(size_t i) const {
  return dos_names[i] != Upper(LastPart(paths[i]));
}

ArchiveNames AssignEntryNames(const RealListing& listing) {
  ArchiveNames out;
  for (const auto& v : listing.volumes)
    for (const auto& e : v.entries)
      if (e.IsFile() && out.index.emplace(e.path, out.paths.size()).second) out.paths.push_back(e.path);

  // One DOS directory view per stored directory, over its distinct names.
  std::map<std::string, std::vector<std::string>> by_dir;
  for (const auto& p : out.paths) by_dir[std::string(DirectoryPart(p))].emplace_back(LastPart(p));
  for (auto& [dir, names] : by_dir) {  // the distinct names of each directory
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
  }
  std::map<std::pair<std::string, std::string>, std::string> assigned;
  for (auto& [dir, names] : by_dir) {
    std::vector<std::string> dos = dos::AssignDosNames(names);
    for (size_t i = 0; i < names.size(); ++i) {
      std::string d = dos[i];
      // "." and ".." and empty names keep no meaning as entry names.
      if (d.empty() || d == "." || d == "..") d = "_";
      assigned[{dir, names[i]}] = d;
    }
  }
  for (const auto& p : out.paths)
    out.dos_names.push_back(assigned[{std::string(DirectoryPart(p)), std::string(LastPart(p))}]);
  return out;
}

std::vector<size_t> MatchEntries(const ArchiveNames& names, std::string_view pattern) {
  std::vector<size_t> out;
  std::string dir_pattern;
  std::string_view name_pattern = pattern;
  size_t sep = pattern.find_last_of("\\/");
  if (sep != std::string_view::npos) {
    dir_pattern = Upper(pattern.substr(0, sep));
    std::replace(dir_pattern.begin(), dir_pattern.end(), '\\', '/');
    while (!dir_pattern.empty() && dir_pattern.front() == '/') dir_pattern.erase(0, 1);
    name_pattern = pattern.substr(sep + 1);
  }
  for (size_t i = 0; i < names.paths.size(); ++i) {
    if (sep != std::string_view::npos && Upper(DirectoryPart(names.paths[i])) != dir_pattern) continue;
    if (dos::WildcardMatch(Upper(name_pattern), names.dos_names[i])) out.push_back(i);
  }
  return out;
}

std::string FormatDosEntryLine(const RealEntry& e, std::string_view dos_name) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-12.12s %10" PRIu64 " %10" PRIu64 " %-5.5s %-17.17s %8s %-4.4s%c%c%c%c%c%c",
                std::string(dos_name).c_str(), e.original, e.compressed, e.ratio.c_str(),
                e.date_time.c_str(), "", DosAttributes(e, e.path).c_str(), e.backup ? 'B' : ' ',
                'B', e.has_path ? '+' : ' ', e.method, e.garbled ? 'G' : ' ',
                e.ContinuesInNextVolume() ? 'V' : ' ');
  return buf;
}

std::string FormatDosListing(const RealListing& listing, const ArchiveNames& names,
                             std::string_view archive_dos_name, bool all_volumes,
                             const std::vector<std::string>* only_paths) {
  std::unordered_set<std::string> only;
  if (only_paths) only.insert(only_paths->begin(), only_paths->end());
  std::string out;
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
      out += FormatDosEntryLine(e, names.DosNameOf(e.path)) + "\n";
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
