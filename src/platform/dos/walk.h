// A walk over the whole directory tree of one drive, for the files of one
// extension: the ARJ file search behind the key F.
//
// The walk stays on the file system of the drive's root (as find -xdev
// does: a drive mapped to "/" does not walk /proc) and never follows a
// symbolic link to a directory, so it cannot loop. It keeps one directory
// open per level only for the levels nearest the one it reads and climbs
// back through "..", checked against the directory it came from, so a tree
// of any depth takes a bounded number of descriptors, and each directory is
// read once: the walk is linear in the size of the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace molvek::dos {

struct WalkResult {
  int64_t directories = 0;  // read, the root included
  bool stopped = false;     // keep_going said no, or the tree moved under the walk
};

// Walks drive (0 = A) from its root, depth first, the entries of each
// directory in the order of their DOS names (the directories below it after
// its matches). `found` gets the absolute host path of every entry that is
// not hidden (a name beginning with ".") whose DOS name has the extension
// `extension` (capitals, "ARJ"): files, links to files and directories.
// `keep_going` is asked after the root and after every 64 directories, with
// the number read so far; false ends the walk with what was found.
WalkResult WalkDriveFor(int drive, std::string_view extension, const std::function<void(const std::string&)>& found,
                        const std::function<bool(int64_t)>& keep_going);

}  // namespace molvek::dos
