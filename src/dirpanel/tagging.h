// Tagging the rows of FileList, as both panels do it: a tag is RowTagged and
// the tag mark in one column of the row's text (the directory panel's
// column 2, the archive panel's column 1). Directory rows are never tagged.
// The panels count and redraw for themselves.
#pragma once

#include <cstddef>

#include "dirpanel/filelist.h"

namespace molvek {

// The column of the mark in a row's text.
inline constexpr int kDirectoryMarkColumn = 2, kArchiveMarkColumn = 1;

// Row i tagged or untagged, its mark written in column `mark_column`.
void SetRowMark(FileList& f, size_t i, bool tagged, int mark_column);
// The highlighted row's tag turned over and TaggedCount with it; false (and
// nothing done) in an empty panel and on a directory row.
bool ToggleRowTag(FileList& f, int mark_column);
// Every row but the directory rows tagged or untagged; the number of them.
int MarkAllRows(FileList& f, bool tagged, int mark_column);

}  // namespace molvek
