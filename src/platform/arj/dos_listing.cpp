/*
 * Turns the headers of an archive that has been read into the DOS archiver's listing, and gives
 * each listed path a DOS name of its own. AssignArchiveNames builds the names first, per directory
 * and then across directories; FormatDosListing looks them up by stored path while it writes one
 * block per volume. Both pass entries through the same Shown test, so the names cover the rows
 * that are listed. The column widths are fixed, and readers of the text depend on them.
 */
#include "platform/arj/dos_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/names.h"

namespace molvek::arj {

namespace {

constexpr std::string_view kHeaderLine =
    "Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n";
constexpr std::string_view kOpeningRule =
    "------------ ---------- ---------- ----- ----------------- -------- -----------\n";
constexpr std::string_view kClosingRule = "------------ ---------- ---------- -----\n";

// The type bits of the Unix mode as the real arj 3.10 stores it.
constexpr uint16_t kUnixTypeMask = 0170000;
constexpr uint16_t kUnixRegular = 0010000;
constexpr uint16_t kUnixOwnerWrite = 0200;

// The entries the DOS listing shows.
bool Shown(const ArchiveReading& r, const ArchiveEntry& e) {
  // The volume number is checked before it is used as an index. The chapter compared is that of
  // the entry's own volume.
  return e.IsFile() && e.volume < r.volumes.size() && e.InChapter(r.volumes[e.volume].last_chapter);
}

void AppendTwo(std::string& out, int v) {
  // Only the last two digits survive, so the year 2024 is written as 24.
  unsigned u = static_cast<unsigned>(v < 0 ? -v : v) % 100;
  out += static_cast<char>('0' + u / 10);
  out += static_cast<char>('0' + u % 10);
}

// "YY-MM-DD HH:MM:SS": the year in two digits (2100 shows as 00).
void AppendShortTime(std::string& out, const std::tm& t) {
  AppendTwo(out, t.tm_year + 1900);
  out += '-';
  AppendTwo(out, t.tm_mon + 1);
  out += '-';
  AppendTwo(out, t.tm_mday);
  out += ' ';
  AppendTwo(out, t.tm_hour);
  out += ':';
  AppendTwo(out, t.tm_min);
  out += ':';
  AppendTwo(out, t.tm_sec);
}

std::string LongTime(const std::tm& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

void AppendHex8(std::string& out, uint32_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

// The widths and single blanks add up to 78 characters, with the CRC starting at column 60 and the
// attributes at 69. Changing one width shifts every column after it. The line end is left to the
// caller.
void AppendEntryLine(std::string& out, const ArchiveEntry& e, std::string_view dos_name) {
  AppendField(out, dos_name, 12);
  out += ' ';
  AppendNumber(out, e.original, 10);
  out += ' ';
  AppendNumber(out, e.compressed, 10);
  out += ' ';
  AppendField(out, ArjRatioText(e.original, e.compressed), 5);
  out += ' ';
  AppendShortTime(out, StampTime(e.stamp, e.host_os));
  out += ' ';
  AppendHex8(out, e.crc32);
  out += ' ';
  out += DosAttributes(e);
  out += e.Backup() ? 'B' : ' ';
  out += e.type == EntryType::kText ? 'T' : 'B';
  out += e.HasPath() ? '+' : ' ';
  // The remainder keeps the method to one character, so the flags after it stay in their columns.
  out += static_cast<char>('0' + e.method % 10);
  out += e.Garbled() ? 'G' : ' ';
  out += e.ContinuesInNextVolume() ? 'V' : ' ';
}

void AppendTotals(std::string& out, uint64_t count, uint64_t original, uint64_t compressed) {
  AppendNumber(out, count, 5);
  out += " files ";
  AppendNumber(out, original, 11);
  out += ' ';
  AppendNumber(out, compressed, 11);
  out += ' ';
  out += ArjRatioText(original, compressed);
  out += '\n';
}

}  // namespace

std::string ArjRatioText(uint64_t original, uint64_t compressed) {
  // Three decimal places: the numerator is scaled up while it has room, the
  // denominator scaled down once it has not; then rounded, with the
  // archiver's halving step, which leaves nothing of a denominator of 1.
  uint64_t partial = compressed, total = original;
  // For 370 of 1000 bytes the numerator grows to 370000, and (370000 + 500) / 1000 gives 370,
  // printed as "0.370". For 500000000 of 1000000000 the denominator shrinks to 1000000 instead,
  // and the result is 500.
  for (int i = 0; i < 3; ++i) {
    // 0x19999999 is the largest value that still fits in 32 bits after multiplying by 10.
    if (partial <= 0x19999999u) {
      partial *= 10;
    } else {
      total /= 10;
    }
  }
  // Halving both when the rounding term is nothing leaves a denominator of 0 for 0 or 1.
  const uint64_t permille = total / 2 == 0 ? 0 : (partial + total / 2) / total;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu.%03llu", static_cast<unsigned long long>(permille / 1000),
                static_cast<unsigned long long>(permille % 1000));
  return buf;
}

std::string DosAttributes(const ArchiveEntry& e) {
  std::string out = "----";
  const uint16_t m = e.access_mode;
  // The same mode bits mean different things by host, so the DOS case returns before the Unix
  // rules. A DOS mode of 0x21 gives "R--A".
  if (IsDosFamilyHost(e.host_os)) {
    if (m & 0x01) out[0] = 'R';
    if (m & 0x02) out[1] = 'H';
    if (m & 0x04) out[2] = 'S';
    if (m & 0x20) out[3] = 'A';
    return out;
  }
  if (!(m & kUnixOwnerWrite)) out[0] = 'R';
  std::string_view last = LastPart(e.path);
  if (!last.empty() && last[0] == '.') out[1] = 'H';
  uint16_t type = m & kUnixTypeMask;
  // A mode without type bits counts as a plain file.
  if (e.type == EntryType::kUnixSpecial || (type != 0 && type != kUnixRegular)) out[2] = 'S';
  out[3] = 'A';
  return out;
}

std::vector<size_t> NumberedRows(const ArchiveReading& reading) {
  std::vector<size_t> rows;
  if (!reading.ok() || reading.MultiVolume() || reading.volumes.size() != 1 || reading.volumes[0].last_chapter != 0)
    return rows;
  for (size_t i = 0; i < reading.entries.size(); ++i) {
    const ArchiveEntry& e = reading.entries[i];
    // One entry with a chapter makes the whole result empty, not just shorter, since the numbers
    // of the remaining rows could no longer be relied on.
    if (e.type == EntryType::kChapterLabel || e.first_chapter != 0 || e.last_chapter != 0) return {};
    // Entries that are not listed take no row but keep their index: a file, a directory and a file
    // give rows 0 and 2.
    if (Shown(reading, e)) rows.push_back(i);
  }
  return rows;
}

ArchiveNames AssignArchiveNames(const ArchiveReading& reading) {
  ArchiveNames out;
  // A path stored more than once is entered only the first time. The index value is the path's
  // position in both paths and dos_names.
  for (const ArchiveEntry& e : reading.entries)
    if (Shown(reading, e) && out.index.emplace(e.path, out.paths.size()).second) out.paths.push_back(e.path);
  const size_t n = out.paths.size();
  out.dos_names.resize(n);

  // One DOS directory view per stored directory, over its distinct names.
  std::unordered_map<std::string_view, std::vector<size_t>> by_dir;
  // These are views into out.paths, as are the directory keys, so the paths must not be changed or
  // added to from here on.
  std::vector<std::string_view> lasts(n);
  for (size_t i = 0; i < n; ++i) {
    by_dir[DirectoryPart(out.paths[i])].push_back(i);
    lasts[i] = LastPart(out.paths[i]);
  }
  std::vector<std::string> names;
  for (auto& [dir, members] : by_dir) {
    // Sorting makes the names passed on independent of the order of the entries, and puts equal
    // names side by side so that repeats can be dropped.
    std::sort(members.begin(), members.end(), [&](size_t a, size_t b) { return lasts[a] < lasts[b]; });
    names.clear();
    for (size_t i : members)
      if (names.empty() || names.back() != lasts[i]) names.emplace_back(lasts[i]);
    std::vector<std::string> dos = dos::AssignDosNames(names);
    // Members and names are in the same order, so k only moves forward, and dos[k] is the DOS name
    // of names[k].
    size_t k = 0;
    for (size_t i : members) {
      while (names[k] != lasts[i]) ++k;
      std::string d = dos[k];
      // "." and ".." and empty names keep no meaning as entry names.
      if (d.empty() || d == "." || d == "..") d = "_";
      out.dos_names[i] = std::move(d);
    }
  }

  // Across directories: the path nearest the top (then the first in byte
  // order) to show a name keeps it; the others get aliases, as names
  // colliding in one directory view do, with every name kept taken. The
  // names depend on the stored paths alone, not on where their entries
  // stand: a delete or a new order moves no alias of the paths that stay.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // The number of slashes is the depth: "README" comes before "a/README" and so keeps the name.
  auto depth = [&](size_t i) { return std::count(out.paths[i].begin(), out.paths[i].end(), '/'); };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const auto da = depth(a), db = depth(b);
    return da != db ? da < db : out.paths[a] < out.paths[b];
  });
  std::unordered_set<std::string> first_seen;
  std::vector<size_t> keepers, later;
  // In this order the first path to show a DOS name becomes its keeper; each further one goes to
  // later.
  for (size_t i : order) (first_seen.insert(out.dos_names[i]).second ? keepers : later).push_back(i);
  if (later.empty()) return out;
  std::vector<std::string> hosts;
  hosts.reserve(n);
  // Keepers go in with the DOS names they already have, later paths with their stored names. The
  // result has the same layout: later[j] is found at keepers.size() + j.
  for (size_t i : keepers) hosts.push_back(out.dos_names[i]);
  for (size_t i : later) hosts.emplace_back(lasts[i]);
  std::vector<std::string> dos = dos::AssignDosNames(hosts);
  // A kept name that an identical later name took instead goes back to its keeper.
  std::unordered_map<std::string, size_t> where;
  // Tells which position holds a name now, so that a keeper can swap with the one that took its
  // name. The map is updated after each swap for the keepers that follow.
  for (size_t j = 0; j < dos.size(); ++j) where.emplace(dos[j], j);
  for (size_t j = 0; j < keepers.size(); ++j) {
    if (dos[j] == hosts[j]) continue;
    auto it = where.find(hosts[j]);
    if (it == where.end()) continue;
    size_t other = it->second;
    std::swap(dos[j], dos[other]);
    where[dos[other]] = other;
    where[dos[j]] = j;
  }
  // Only the later paths are written back; the keepers' entries in dos_names already hold their
  // names.
  for (size_t j = 0; j < later.size(); ++j) {
    std::string d = dos[keepers.size() + j];
    if (d.empty() || d == "." || d == "..") d = "_";
    out.dos_names[later[j]] = std::move(d);
  }
  return out;
}

bool IsLaterVolume(std::string_view host) {
  std::string_view last = LastPart(host);
  size_t dot = last.rfind('.');
  // "X.A01" passes: four characters from the dot on, the last two of them digits. "X.ARJ" fails at
  // the "R".
  return dot != std::string_view::npos && last.size() - dot == 4 && std::isdigit(static_cast<unsigned char>(last[dot + 2])) &&
         std::isdigit(static_cast<unsigned char>(last[dot + 3]));
}

std::optional<ArchiveNames> ReadArchiveNames(const std::string& host_path) {
  const ArchiveReading r = ReadArchive(host_path, {.all_volumes = !IsLaterVolume(host_path)});
  // A set with a volume missing still gets names, from the volumes that were read.
  if (r.status != ReadStatus::kOk && r.status != ReadStatus::kMissingVolume) return std::nullopt;
  return AssignArchiveNames(r);
}

std::string FormatDosEntryLine(const ArchiveEntry& e, std::string_view dos_name) {
  std::string out;
  AppendEntryLine(out, e, dos_name);
  return out;
}

std::string FormatDosListing(const ArchiveReading& r, const ArchiveNames& names, const DosListingLayout& layout) {
  std::unordered_set<std::string_view> only;
  // A null pointer lists everything, while an empty list of paths lists nothing.
  if (layout.only_paths)
    for (const std::string& p : *layout.only_paths) only.insert(p);
  // Static because the lambda returns a reference; a path without a name gets an empty one.
  static const std::string kNoName;
  auto dos_name = [&](const std::string& path) -> const std::string& {
    auto it = names.index.find(path);
    return it == names.index.end() ? kNoName : names.dos_names[it->second];
  };
  std::string out;
  out.reserve(80 * (r.entries.size() + 8 * r.volumes.size() + 4));
  out += layout.banner;
  out += "\n\n";
  uint64_t grand_original = 0, grand_compressed = 0, grand_count = 0;
  // Without all_volumes at most one block is written, and none when the reading has no volumes.
  size_t blocks = layout.all_volumes ? r.volumes.size() : std::min<size_t>(1, r.volumes.size());
  for (size_t k = 0; k < blocks; ++k) {
    const ArchiveVolume& v = r.volumes[k];
    out += "Processing archive: " + VolumeDosName(layout.archive_dos_name, k) + "\n";
    out += "Archive date      : " + LongTime(StampTime(v.modified, v.host_os));
    if (v.last_chapter != 0) {
      char chapter[32];
      std::snprintf(chapter, sizeof chapter, " Chapter %3u", static_cast<unsigned>(v.last_chapter));
      out += chapter;
    }
    out += '\n';
    out += kHeaderLine;
    out += kOpeningRule;
    uint64_t original = 0, compressed = 0, count = 0;
    // The end is held to the entries that exist, whatever count the volume gives.
    const size_t end = std::min(r.entries.size(), v.first_entry + v.entry_count);
    for (size_t i = v.first_entry; i < end; ++i) {
      const ArchiveEntry& e = r.entries[i];
      if (!Shown(r, e)) continue;
      if (layout.only_paths && !only.count(e.path)) continue;
      AppendEntryLine(out, e, dos_name(e.path));
      out += '\n';
      // Only rows that were written are added, so with only_paths the totals are those of the
      // selection.
      original += e.original;
      compressed += e.compressed;
      ++count;
    }
    out += kClosingRule;
    AppendTotals(out, count, original, compressed);
    grand_original += original;
    grand_compressed += compressed;
    grand_count += count;
  }
  // With a single block the grand total would just repeat its totals.
  if (blocks > 1) AppendTotals(out, grand_count, grand_original, grand_compressed);
  return out;
}

}  // namespace molvek::arj
