/*
 * Keeps a row's tag flag and the mark drawn in its text in step, for one row, the current row or
 * every row that is no directory.
 */
#include "dirpanel/tagging.h"

#include "ui/strings.h"

namespace molvek {

void SetRowMark(FileList& f, size_t i, bool tagged, int mark_column) {
  f.RowTagged[i] = tagged ? 1 : 0;
  f.RowLine[i] = SetCharAt(f.RowLine[i].view(), tagged ? kTagChar : ' ', mark_column);
}

bool ToggleRowTag(FileList& f, int mark_column) {
  const size_t i = f.CurrentRow;
  if (f.RowCount == 0 || IsDirectoryRow(f.RowLine[i].view())) return false;
  if (f.RowTagged[i]) {
    --f.TaggedCount;
    SetRowMark(f, i, false, mark_column);
  } else {
    ++f.TaggedCount;
    SetRowMark(f, i, true, mark_column);
  }
  return true;
}

// TaggedCount stays untouched here; the count returned includes rows that already had the wanted
// state.
int MarkAllRows(FileList& f, bool tagged, int mark_column) {
  int count = 0;
  // Rows count from 1.
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    if (IsDirectoryRow(f.RowLine[i].view())) continue;
    SetRowMark(f, i, tagged, mark_column);
    ++count;
  }
  return count;
}

}  // namespace molvek
