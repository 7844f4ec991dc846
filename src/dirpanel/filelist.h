// FileList: the one table of panel rows that both panels show, with its
// counters and modes, and the texts of directory and file rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/pstring.h"

namespace molvek {

inline constexpr int kMaxRows = 500;
inline constexpr int kRowTextWidth = 24;  // the inner width of a panel box
inline constexpr uint8_t kTagChar = 0xFB;

// FileList::CompressKind: what the next archive built from the panel is.
namespace compresskind {
inline constexpr uint8_t Plain = 0;
inline constexpr uint8_t Volumes360 = 1, Volumes720 = 2, Volumes1200 = 3, Volumes1440 = 4;
inline constexpr uint8_t Kilobytes = 6;     // volumes of a size entered in kilobytes
inline constexpr uint8_t AddSelection = 7;  // choosing the files of the archive panel's add command
}  // namespace compresskind

// FileList::PendingAdd: the archive panel's add family, None when no add
// command is being served.
namespace addno {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t AddList = 1, MoveList = 2, UpdateList = 3, AddAll = 4, MoveAll = 5, UpdateAll = 6;
inline constexpr uint8_t FreshenAll = 7, FreshenList = 8;
}  // namespace addno

// Rows are indexed 1 to 500; index 0 is never used.
struct FileList {
  std::array<Str<79>, kMaxRows + 1> RowLine;  // column 2: the tag mark
  std::array<Str<13>, kMaxRows + 1> RowName;  // empty for a directory row
  std::array<uint8_t, kMaxRows + 1> RowTagged{};
  // Sizes are 64-bit: today's files do not fit in 32 bits.
  std::array<int64_t, kMaxRows + 1> RowSize{};
  // Directory rows: the packed DOS date and time. Archive rows: the year of
  // the entry's date with its century (0 when unknown), for the date sort.
  std::array<uint32_t, kMaxRows + 1> RowTime{};
  // Archive rows: the row's place in the archiver's listing, from 1, which
  // a sort carries along (rows of one name are told apart by it).
  std::array<uint16_t, kMaxRows + 1> RowEntry{};

  uint16_t RowCount = 0;
  uint16_t TaggedCount = 0;
  uint16_t CurrentRow = 1;
  uint16_t BarRow = 1;
  uint16_t CurrentPage = 1;
  uint16_t PageCount = 0;
  uint16_t VisibleRows = 15;
  uint8_t SortMode = 0;       // 1 sorting the rows, 2 sorting into the archive
  bool SelectMode = false;    // choosing the members of a new archive
  bool FileListMode = false;  // the "[FILE LIST]" panel is showing
  bool FileListOpen = false;  // a "[FILE LIST]" panel has been opened and not closed
  uint8_t CompressKind = 0;   // compresskind::
  uint8_t PendingAdd = 0;     // the archive panel's add command being served (addno::)
  uint16_t DirectoryCount = 0;  // 16-bit: a byte would wrap with more than 255 directories
  bool QuickFindPending = false;  // a quick-find result waits for the code 0xE2
  uint8_t CopyMoveKind = 0;       // dircmd::copymove: the form the codes 0xCD and 0xCE run
};

FileList& Files();

// A directory row: two blanks, "<", name, ">", blanks to 24 characters.
std::string DirectoryRowText(std::string_view name);
// A file row: two blanks, the base padded to 8, three blanks, the extension
// padded to 3, eight blanks.
std::string FileRowText(std::string_view name);
// A directory row is the only row whose text holds "<".
inline bool IsDirectoryRow(std::string_view row_line) { return row_line.find('<') != std::string_view::npos; }

// n in decimal with "," between groups of three digits from the right.
std::string FormatThousands(int64_t n);
// The same within `width` characters: a size too wide is shown scaled to K,
// M, G or T (units of 1024, rounded), as the archive rows show theirs.
std::string FormatThousandsIn(int64_t n, size_t width);

}  // namespace molvek
