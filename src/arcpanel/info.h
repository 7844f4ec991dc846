// The archive information screen, "[Compress Info]": the summary of the
// archive's last listing, until a key.
#pragma once

namespace molvek {

// Needs ReadArchiveListing run for ArchiveNameStack[ArchiveLevel]; shows
// nothing when that listing failed.
void ShowArchiveInfo();

}  // namespace molvek
