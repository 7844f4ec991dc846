// The ARJ file search behind the key F of the directory panel: a walk over
// the current drive's directory tree, every "*.ARJ" in it listed, one picked
// and opened in the archive panel as if Enter had been pressed on it in its
// own directory; afterwards the user may stay there or go back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/picker.h"
#include "ui/pstring.h"

namespace molvek {

// The width of a line of the list of archives: a blank and the path.
inline constexpr int kSearchPathWidth = 60;

// The archive the search chose, now entered.
struct FoundArchive {
  std::string directory;         // the archive's, the current directory now
  std::string return_directory;  // where the search began
  // The drive made for an archive too deep for a current directory (-1:
  // none), given up with the panel, and ExtractPath from before it.
  int drive = -1;
  std::string extract_path;
};

// Key F (and the menu's "Find Arj Files"): runs SearchArjFiles and, when an
// archive was chosen, changes into its directory, sets ExtractPath there
// and stuffs Enter, which the panel reads on the row that now names the
// archive; returns the choice, which the Enter's binding (shell/keys.*)
// takes to ask AskChangeDirectory after the archive's panel. A directory
// deeper than a DOS current directory can be gets a drive of its own
// (dos::SubstDirectory, FoundArchive::drive) for as long as the archive's
// panel is open; the opener then goes back without asking. Does nothing and
// returns nothing while the members of a new archive are being chosen, where
// Enter would build an archive.
std::optional<FoundArchive> FindArjFiles();

// The progress box, the walk, the list of archives and the picker. True when
// an archive was chosen: directory is its whole directory ("C:\" for a
// root), host_directory (when given) the same on the host, and the
// highlighted FileList row holds its file name. The screen under the boxes
// is restored in every case.
bool SearchArjFiles(std::string& directory, std::string* host_directory = nullptr);

// After an archive panel opened from the search: asks whether to stay in the
// archive's directory. Yes: CurrentDirectory becomes it and
// return_directory is emptied, so the opener does not go back. No question
// when return_directory is empty.
void AskChangeDirectory(std::string& return_directory);

// The walk of SearchArjFiles, for tests and measurements: every directory of
// the current drive (dos::WalkDriveFor), the archives as whole DOS paths in
// the order found. keep_going, when given, is asked now and then with the
// number of directories read; false stops the walk, keeping what it found.
struct SearchResult {
  int64_t directories = 0;
  bool stopped = false;
  std::vector<std::string> archives;  // "D:\A\B\X.ARJ"
  std::vector<std::string> hosts;     // the same as the walk found them on the host
};
SearchResult WalkDrive(const std::function<bool(int64_t)>& keep_going = {});

// The picker's line of an archive: a blank and its path, blanks to 60; a
// path too long for it keeps its drive and its end, the rest shown as "...".
std::string SearchListLine(const std::string& dos_path);

}  // namespace molvek
