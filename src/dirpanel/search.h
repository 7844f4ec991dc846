// The ARJ file search behind the key F of the directory panel: a walk over
// the current drive's directory tree, every "*.ARJ" in it listed, one picked
// and opened in the archive panel as if Enter had been pressed on it in its
// own directory; afterwards the user may stay there or go back.
#pragma once

#include <array>

#include "ui/picker.h"
#include "ui/pstring.h"

namespace molvek {

inline constexpr int kSearchDirectories = 100;  // the root and 99 directories
inline constexpr int kSearchPathWidth = 60;

using SearchDirectoryList = std::array<Str<kSearchPathWidth>, kSearchDirectories>;

// Key F (and the menu's "Find Arj Files"): remembers where the search
// started, runs SearchArjFiles and, when an archive was chosen, changes into
// its directory, sets ExtractPath there and stuffs Enter, which the panel
// reads on the row that now names the archive. The opener then calls
// AskChangeDirectory (CompressState). Does nothing while the members of a
// new archive are being chosen, where Enter would build an archive.
void FindArjFiles();

// The progress box, the walk, the list of archives and the picker. True when
// an archive was chosen: directory is its directory ("C:\" for a root) and
// the highlighted FileList row holds its file name. The screen under the
// boxes is restored in every case.
bool SearchArjFiles(Str<80>& directory);

// After an archive panel opened from the search: asks whether to stay in the
// archive's directory. Yes: CurrentDirectory becomes it and
// SearchReturnDirectory is emptied, so the opener does not go back.
void AskChangeDirectory();

// The walk and the list of SearchArjFiles, for tests and measurements.
// Walks the current drive from its root with the marker directory T$$ made
// there, and lists the archives (" " + full path, blanks to 60; at most
// 101) of every directory in the order of the directory list, whose entry 1
// (dirs[0]) is the root. The current directory is the same afterwards.
struct SearchResult {
  int directories;
  int archives;
};
SearchResult WalkDrive(SearchDirectoryList& dirs, PickList& list);

}  // namespace molvek
