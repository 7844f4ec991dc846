// The directory panel's keys for sorting and for the volume,
// self-extracting, join and convert operations.
#include "dirpanel/commands.h"

#include "compress/volumes.h"
#include "dirpanel/sort.h"

namespace molvek::dircmd {

void SortPanel() { molvek::SortDirectoryPanel(); }
void CompressVolumes(uint8_t kind) { molvek::CompressVolumes(kind); }
void KilobyteArchives() { molvek::KilobyteArchives(); }
void MakeSelfExtractingArchive() { molvek::MakeSelfExtractingArchive(); }
void JoinArchives() { molvek::JoinArchives(); }
void ConvertArchive() { molvek::ConvertArchive(); }

}  // namespace molvek::dircmd
