// FileList: the one table of panel rows that both panels show, with its
// counters and modes, and the texts of directory and file rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/pstring.h"

namespace molvek {

// The table grows with what it holds; it always has room for rows 1 to
// kMinRows, so a row read before the first scan (row 1 of an empty panel,
// the message of a failed listing) is there.
inline constexpr int kMinRows = 500;
// Past this many rows a scan or a listing keeps the first ones and the panel
// says how many were left out: at about 110 bytes a row, the table then
// takes some 110 MB.
inline constexpr int kRowLimit = 1000000;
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

// One column of the table, kept in blocks of rows: it grows without moving
// what it holds, so a large table never needs room for itself twice, and
// the room beyond the last row is at most one block.
template <class T>
class RowColumn {
 public:
  RowColumn() = default;
  RowColumn(const RowColumn& o) { *this = o; }
  RowColumn& operator=(const RowColumn& o) {
    if (this == &o) return *this;
    Reset(o.size_);
    for (size_t i = 0; i < o.size_; ++i) (*this)[i] = o[i];
    return *this;
  }
  RowColumn(RowColumn&&) noexcept = default;
  RowColumn& operator=(RowColumn&&) noexcept = default;

  T& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  size_t size() const { return size_; }
  // Room for indexes 0 to n - 1; new rows are empty (value-initialised).
  void Grow(size_t n) {
    while (blocks_.size() << kShift < n) blocks_.push_back(std::make_unique<T[]>(kBlock));
    if (n > size_) size_ = n;
  }
  // Empty again with room for n rows; the other blocks are given back.
  void Reset(size_t n) {
    blocks_.clear();
    size_ = 0;
    Grow(n);
  }
  void Fill(const T& value) {
    for (size_t i = 0; i < size_; ++i) (*this)[i] = value;
  }

 private:
  static constexpr size_t kShift = 10, kBlock = size_t{1} << kShift, kMask = kBlock - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// Rows are indexed 1 to RowCount; index 0 is never used. Counters are
// 32-bit: the table holds up to kRowLimit rows.
struct FileList {
  RowColumn<Str<79>> RowLine;  // column 2: the tag mark
  RowColumn<Str<13>> RowName;  // empty for a directory row
  RowColumn<uint8_t> RowTagged;
  // Sizes are 64-bit: today's files do not fit in 32 bits.
  RowColumn<int64_t> RowSize;
  // Directory rows: the packed DOS date and time. Archive rows: the year of
  // the entry's date with its century (0 when unknown), for the date sort.
  RowColumn<uint32_t> RowTime;
  // Archive rows: the row's place in the archiver's listing, from 1, which
  // a sort carries along (rows of one name are told apart by it).
  RowColumn<uint32_t> RowEntry;

  int32_t RowCount = 0;
  int32_t TaggedCount = 0;
  int32_t CurrentRow = 1;
  int32_t BarRow = 1;
  int32_t CurrentPage = 1;
  int32_t PageCount = 0;
  int32_t VisibleRows = 15;
  // Entries a scan or a listing met beyond kRowLimit (RowLimit() in tests),
  // not made into rows; the panel tells the user once and clears it.
  int64_t RowsLeftOut = 0;
  uint8_t SortMode = 0;       // 1 sorting the rows, 2 sorting into the archive
  bool SelectMode = false;    // choosing the members of a new archive
  bool FileListMode = false;  // the "[FILE LIST]" panel is showing
  bool FileListOpen = false;  // a "[FILE LIST]" panel has been opened and not closed
  uint8_t CompressKind = 0;   // compresskind::
  uint8_t PendingAdd = 0;     // the archive panel's add command being served (addno::)
  int32_t DirectoryCount = 0;  // a byte would wrap with more than 255 directories
  bool QuickFindPending = false;  // a quick-find result waits for the code 0xE2
  uint8_t CopyMoveKind = 0;       // dircmd::copymove: the form the codes 0xCD and 0xCE run

  FileList() { ClearRows(); }
  // Every row empty and untagged, the storage back to rows 0 to kMinRows.
  void ClearRows();
  // Room for rows 1 to n (at least kMinRows); new rows are empty.
  void EnsureRows(size_t n);
  // The storage size: the highest index that exists.
  size_t RowsStored() const { return RowLine.size() - 1; }
};

// The most rows a panel holds: kRowLimit, or what a test set.
int32_t RowLimit();
void SetRowLimitForTesting(int32_t limit);  // 0: kRowLimit again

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
