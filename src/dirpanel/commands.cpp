// The directory panel's commands. Those not yet written do nothing, like a
// key whose guard does not hold.
#include "dirpanel/commands.h"

#include "dirpanel/panel.h"
#include "dirpanel/search.h"
#include "compress/compress.h"
#include "exec/exec.h"

namespace molvek::dircmd {

void ViewHighlightedFile() {}
void EditHighlightedFile() {}
void DeleteHighlightedFile() {}
void DeleteTaggedFiles() {}
void HideHighlightedFile() {}
void RenameHighlightedFile() {}
void QuickFileFind() {}
void ChangeDrive() {}
void MakeSubdirectory() {}
void DeleteSubdirectory() {}
void RunHighlightedProgram() {}
void StartCopyMove(uint8_t) {}
void CopyMoveHighlighted() {}
void CopyMoveTagged() {}
void InformationKey() {}
void ShowDirectoryInfo() {}

void CompressDialog() { molvek::CompressDialog(); }
void ArchiveOptionPath() { molvek::ArchiveOptionPath(); }
void FindArjFiles() { molvek::FindArjFiles(); }

void OpenOrCompress() { molvek::OpenOrCompress(); }

void DosShell() {
  // The shell may have removed the directory the panel shows.
  if (molvek::DosShell()) RefreshPanel();
}
void ExecuteDialog() { molvek::ExecuteDialog(); }

}  // namespace molvek::dircmd
