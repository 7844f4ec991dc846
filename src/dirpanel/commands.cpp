// Commands not yet written do nothing, like a key whose guard does not hold.
#include "dirpanel/commands.h"

#include "dirpanel/filelist.h"

namespace molvek::dircmd {

void ViewHighlightedFile() {}
void EditHighlightedFile() {}
void DeleteHighlightedFile() {}
void DeleteTaggedFiles() {}
void HideHighlightedFile() {}
void RenameHighlightedFile() {}
void QuickFileFind() {}
void SortPanel() {}
void ChangeDrive() {}
void MakeSubdirectory() {}
void DeleteSubdirectory() {}
void RunHighlightedProgram() {}
void StartCopyMove(uint8_t) {}
void CopyMoveHighlighted() {}
void CopyMoveTagged() {}
void InformationKey() {}
void ShowDirectoryInfo() {}

void CompressDialog() {}
void CompressVolumes(uint8_t) {}
void KilobyteArchives() {}
void MakeSelfExtractingArchive() {}
void JoinArchives() {}
void ConvertArchive() {}
void ArchiveOptionPath() {}
void FindArjFiles() {}

void OpenOrCompress() {
  FileList& f = Files();
  if (!f.SelectMode) {
    // Whatever the row, Enter leaves the "[FILE LIST]" panel.
    f.FileListMode = false;
    f.FileListOpen = false;
  }
}

void DosShell() {}
void ExecuteDialog() {}

void DirectoryMenu() {}

}  // namespace molvek::dircmd
