// The directory panel's commands. Those not yet written do nothing, like a
// key whose guard does not hold.
#include "dirpanel/commands.h"

#include "dirpanel/panel.h"
#include "dirpanel/search.h"
#include "compress/compress.h"
#include "exec/exec.h"

namespace molvek::dircmd {

void SortPanel() {}

void CompressDialog() { molvek::CompressDialog(); }
void CompressVolumes(uint8_t) {}
void KilobyteArchives() {}
void MakeSelfExtractingArchive() {}
void JoinArchives() {}
void ConvertArchive() {}
void ArchiveOptionPath() { molvek::ArchiveOptionPath(); }
void FindArjFiles() { molvek::FindArjFiles(); }

void OpenOrCompress() { molvek::OpenOrCompress(); }

void DosShell() {
  // The shell may have removed the directory the panel shows.
  if (molvek::DosShell()) RefreshPanel();
}
void ExecuteDialog() { molvek::ExecuteDialog(); }

void DirectoryMenu() {}

}  // namespace molvek::dircmd
