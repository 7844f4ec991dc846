// Where a file taken out with "e" came from, so that putting it back puts
// it back in its place.
//
// The program takes single entries out with "e" (no paths; an entry with a
// long name lands under its alias, so that the program finds it by the name
// it shows), lets the user view or edit them, and stores an edited file or
// an opened inner archive back with "m -e" or "u -e -d". Without help the
// file would come back at the top level under its host name, beside the
// unchanged original. The layer notes, for every such file, the archive
// and the stored path it came from; an add of that same file to that same
// archive stores it under the stored path again. The layer asks only for
// the program's own put-back lines (see Layer::Add); the note knows which
// file the take-out wrote (its device and inode, whatever was written into
// it since), so a file gone and made again under the name is a new file.
//
// The notes are small files in a directory of the user's own (mode 0700):
// $XDG_RUNTIME_DIR/molvek-arj, else $TMPDIR/molvek-arj-UID. Notes older than
// a week are dropped.
#pragma once

#include <optional>
#include <string>

namespace molvek::arj {

void RecordOrigin(const std::string& archive_real_path, const std::string& file_real_path,
                  const std::string& stored_path);
// With same_file, only while the file is the one the take-out wrote.
std::optional<std::string> LookupOrigin(const std::string& archive_real_path,
                                        const std::string& file_real_path, bool same_file);
void ForgetOrigin(const std::string& archive_real_path, const std::string& file_real_path);

}  // namespace molvek::arj
