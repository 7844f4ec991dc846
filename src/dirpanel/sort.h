// Sorting the rows of either panel by a key column: SortRows and the
// directory panel's sort dialog. The archive panel's two dialogs, and the
// order run that stores a sorted archive, are in arcpanel/sort.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace molvek {

// SortRows' codes: 1-4 the directory panel, 5-9 the archive panel.
namespace sortcode {
inline constexpr uint8_t DirName = 1, DirExtension = 2, DirSize = 3, DirDate = 4;
inline constexpr uint8_t ArcName = 5, ArcExtension = 6, ArcSize = 7, ArcDate = 8, ArcRatio = 9;
}  // namespace sortcode

// FileList::SortMode.
namespace sortmode {
inline constexpr uint8_t None = 0, Rows = 1, IntoArchive = 2;
}  // namespace sortmode

// Where each code's key begins in RowLine (directory rows as widened for
// the sort); 0 for a code that is none.
int SortKeyColumn(uint8_t code);

// The classic partition exchange over RowLine[lo..hi] with the middle row
// as pivot, keys compared from `column` to the end of the text by byte
// value; the archive's size key compares RowSize, the exact size, first,
// its date key RowTime, the year with its century. RowLine, RowSize and
// RowTime move.
void QuickSortRows(int lo, int hi, int column);

// Sorts the FileList by a code. Directory codes: the directory rows go
// ahead of the file rows in the order the scan met them, the file rows are
// sorted, every field is rebuilt from the text and the panel is drawn
// again without a scan. Archive codes: every row is sorted and RowName
// rebuilt from the name field; the caller redraws. No row stays tagged.
// More than 100 rows show "   Sorting files..." meanwhile; a sort into the
// archive (SortMode 2) shows " Sorting into ARJ file...".
void SortRows(uint8_t code);

// The directory panel's "S": the dialog, the sort, SortMode back to 0.
void SortDirectoryPanel();

// Reads raw keys, upper-cased, until one of `accepted` or Esc comes.
uint8_t ReadSortKey(std::string_view accepted);

}  // namespace molvek
