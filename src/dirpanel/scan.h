// The directory scans that fill FileList from the current directory.
#pragma once

#include <string_view>

#include "dirpanel/filelist.h"

namespace molvek {

// Directories (with "." and ".." below a root) and the files with the
// archive bit whose name holds ".ARJ", ".A0" or ".A1", in DOS order;
// counts DirectoryCount. Returns the number of rows appended (at most
// RowLimit(); the entries beyond it are counted in RowsLeftOut).
int BrowseScan(FileList& f);
// Every ordinary file matching the mask, in DOS order.
int MaskScan(FileList& f, std::string_view mask);

}  // namespace molvek
