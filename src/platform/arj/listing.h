// Listings: what the real arj's verbose listing says about an archive, and
// the DOS archiver's column layout that the program's listing reader takes.
//
// The real archiver's "l" shows only the last part of each stored name and
// breaks long names onto lines of their own. The layer reads it together
// with the index of full stored paths that the archiver writes on request
// ("-ji"), or, where that pair cannot be read in one way only, "v" (one
// "NNN) full/path" line, then a data line with the sizes and flags), and
// prints the DOS layout itself:
//
//   line 1    banner
//   line 2    empty
//   line 3    Processing archive: NAME
//   line 4    Archive date      : YYYY-MM-DD HH:MM:SS
//   line 5    Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX
//   line 6    ------------ ---------- ---------- ----- ----------------- -------- -----------
//   entries   1-12 name, 14-23 original, 25-34 compressed, 36-40 ratio,
//             42-58 YY-MM-DD HH:MM:SS, 60-67 CRC-32 (blank: the real
//             archiver never shows it), 69-72 attributes, 73 backup, 74 type,
//             75 path, 76 method, 77 "G" garbled, 78 "V" continued
//   closing   ------------ ---------- ---------- -----
//   totals    1-5 count, 7-11 "files", 13-23 original, 25-35 compressed, 37-41 ratio
//
// An archive of N entries therefore takes exactly N + 8 lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace molvek::arj {

struct RealEntry {
  std::string path;              // the full stored path
  uint64_t original = 0;         // of this piece, for a file split over volumes
  uint64_t compressed = 0;
  std::string ratio;             // "0.459" as printed
  std::string date_time;         // "YY-MM-DD HH:MM:SS", two-digit year
  std::string unix_attributes;   // "-rw-r--r--", "drwxr-xr-x", "c---------" ...
  bool backup = false;
  bool has_path = false;
  bool garbled = false;
  char method = ' ';
  char volume_mark = ' ';        // '>' first piece, '*' middle piece, '<' last piece

  bool IsDirectory() const { return !unix_attributes.empty() && unix_attributes[0] == 'd'; }
  bool IsChapterLabel() const { return !unix_attributes.empty() && unix_attributes[0] == 'c'; }
  // Directories and chapter labels are not files the DOS archiver listed.
  bool IsFile() const { return !IsDirectory() && !IsChapterLabel(); }
  bool ContinuesInNextVolume() const { return volume_mark == '>' || volume_mark == '*'; }
};

struct RealVolume {
  std::string modified;  // "YYYY-MM-DD HH:MM:SS"
  std::vector<RealEntry> entries;
};

enum class ListingError {
  kNone,
  kMissing,      // "Can't find"
  kNotArchive,   // "is not an ARJ archive"
  kTruncated,    // "Can't read file or unexpected end of file"
  kDamaged,      // a CRC error or another complaint after the entries began
};

struct RealListing {
  std::vector<RealVolume> volumes;
  ListingError error = ListingError::kNone;
  std::vector<std::string> complaints;  // the archiver's own error lines, in order

  bool MultiVolume() const;
  size_t FileCount() const;
};

// Reads the output of "arj v -ja1" (with -v, every volume's block in turn).
RealListing ParseVerboseListing(std::string_view text);

// Reads the output of "arj l -ja1 -jiFILE" (with -v -y, every volume's
// block in turn) together with the index that the archiver wrote into
// FILE: a line per volume, then the full stored path of each of its
// entries. The plain listing costs the real archiver far fewer writes than
// the verbose one and says the same about each entry, except the path,
// which the index gives. The result is that of ParseVerboseListing on the
// same archive. Nothing comes back (and the verbose listing must be read
// instead) unless the two texts can be read in one way only: every line as
// expected, no control characters, the counts and sums of every block as
// its totals line says, and each path's last part exactly the name the
// listing shows for it. Errors and empty archives never read this way.
std::optional<RealListing> ParseListWithIndex(std::string_view list_text, std::string_view index_text);

// The distinct stored paths of an archive (files only, first occurrence
// order across volumes) and the name each shows under.
struct ArchiveNames {
  std::vector<std::string> paths;
  std::vector<std::string> dos_names;
  std::unordered_map<std::string, size_t> index;  // path -> its position

  // The DOS name of a stored path ("" when the path is not in the archive).
  const std::string& DosNameOf(std::string_view path) const;
  // True when the DOS name is not the stored last part in capitals.
  bool IsAlias(size_t i) const;
};

inline std::string_view LastPart(std::string_view stored_path) {
  const size_t slash = stored_path.rfind('/');
  return slash == std::string_view::npos ? stored_path : stored_path.substr(slash + 1);
}
// "" at the top level.
inline std::string_view DirectoryPart(std::string_view stored_path) {
  const size_t slash = stored_path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : stored_path.substr(0, slash);
}

// Names as the DOS archiver showed them: the last part of the stored path,
// in capitals when it is a valid 8.3 name, else an alias made the way the
// DOS view makes them for host names. Aliases are given per stored
// directory over the set of names in it, so the same archive always shows
// the same aliases, and two entries of one directory never share a name.
ArchiveNames AssignEntryNames(const RealListing& listing);

// Indices into names.paths of the entries a DOS name or pattern selects:
// matched against the DOS names without regard to case, with DOS's
// wildcard rules ("*.*" is every name, "README." the name without an
// extension). A pattern with a "\" or "/" matches the directory part too.
std::vector<size_t> MatchEntries(const ArchiveNames& names, std::string_view dos_pattern);

// The DOS layout. `volumes_from` picks the blocks: all volumes when
// `all_volumes`, else the first. The banner must hold none of the texts the
// reader takes for errors.
std::string FormatDosListing(const RealListing& listing, const ArchiveNames& names,
                             std::string_view archive_dos_name, bool all_volumes,
                             const std::vector<std::string>* only_paths = nullptr);

// One entry line of the DOS layout (78 characters).
std::string FormatDosEntryLine(const RealEntry& entry, std::string_view dos_name);

extern const char* const kDosBanner;

// The columns of the DOS listing, for both of its writers: left-aligned in
// `width` bytes and cut to it, and a number right-aligned in at least
// `width` bytes.
inline void AppendField(std::string& out, std::string_view s, size_t width) {
  s = s.substr(0, width);
  out += s;
  out.append(width - s.size(), ' ');
}
inline void AppendNumber(std::string& out, uint64_t v, size_t width) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (n < width) out.append(width - n, ' ');
  while (n) out += digits[--n];
}

// "README.TXT" -> "README.A01": the archive's DOS name with volume k's
// extension.
inline std::string VolumeDosName(std::string_view archive_dos_name, size_t k) {
  if (k == 0) return std::string(archive_dos_name);
  std::string base(archive_dos_name);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string ext = std::to_string(k);
  if (ext.size() < 2) ext.insert(0, 1, '0');
  return base + ".A" + ext;
}

}  // namespace molvek::arj
