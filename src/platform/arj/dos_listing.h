// The DOS archiver's listing, made from the archive's own headers (see
// reader.h) instead of the real arj's text. Same layout as listing.h
// describes, now with every column filled:
//
//   60-67 CRC-32 in eight capital hex digits
//   69-72 attributes: for DOS-family hosts the DOS attribute bits of the
//         access mode (R H S A); for Unix hosts read-only when the owner
//         may not write, hidden for a name that begins with ".", system for
//         anything but a plain file, archive always (the DOS layer's rules)
//   73 "B" backup, 74 type ("T" text, "B" otherwise), 75 "+" with a path,
//   76 method digit, 77 "G" garbled, 78 "V" continued in the next volume
//
// Only files of the chapter the archive shows are listed (not directories,
// volume or chapter labels), as the real archiver lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arj/listing.h"
#include "platform/arj/reader.h"

namespace molvek::arj {

// The DOS names of a reading's files, over every volume read: each path
// once, in the order of its first entry. Within a stored directory the
// names are those of dos::AssignDosNames over the directory's names, as
// AssignEntryNames gives them; across directories a name that a path
// nearer the top (or before it in byte order) already shows is given an
// alias by the same function, with every name shown elsewhere taken, so no
// two paths of the archive share a name, and the names do not depend on
// the order of the entries.
ArchiveNames AssignArchiveNames(const ArchiveReading& reading);

// The entries behind the rows of the listing, in order (row k is
// entries[rows[k - 1]]), where a row can be named by its number: one
// volume, no chapters, every header read. The real arj's number of an
// entry (its -#) is then its place among the headers, from 1. Empty when
// rows cannot be told by number.
std::vector<size_t> NumberedRows(const ArchiveReading& reading);

// A volume after the first (X.A01): the volumes after it are not named from it.
bool IsLaterVolume(std::string_view host_path);

// The names of the archive at host_path as its `l` listing gives them when
// the listing comes from the reader (every volume read, unless the archive
// is a later volume); nothing when the reader refuses the archive or leaves
// it to the real archiver.
std::optional<ArchiveNames> ReadArchiveNames(const std::string& host_path);

struct DosListingLayout {
  std::string_view banner;            // line 1 (kDosBanner)
  std::string_view archive_dos_name;  // "BACKUP.ARJ"; later volumes "BACKUP.A01" ...
  bool all_volumes = false;           // every volume's block and a grand total; else the first
  const std::vector<std::string>* only_paths = nullptr;  // list just these stored paths
};

// The whole listing text, each line ending with "\n". The reading is
// expected to be kOk (the entries of a refused reading list as they are).
std::string FormatDosListing(const ArchiveReading& reading, const ArchiveNames& names,
                             const DosListingLayout& layout);

// One entry line (78 characters).
std::string FormatDosEntryLine(const ArchiveEntry& entry, std::string_view dos_name);

// Columns 69-72 of an entry line ("R--A").
std::string DosAttributes(const ArchiveEntry& entry);

// The ratio compressed / original as the real archiver computes and prints
// it ("0.370"): three decimals, rounded, 0 for an empty file and, by the
// archiver's own rounding step, for a file of one byte.
std::string ArjRatioText(uint64_t original, uint64_t compressed);

}  // namespace molvek::arj
