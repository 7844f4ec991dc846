// The directory panel's commands that hand over to other subsystems.
#include "dirpanel/commands.h"

#include "dirpanel/panel.h"
#include "dirpanel/search.h"
#include "compress/compress.h"
#include "exec/exec.h"

namespace molvek::dircmd {

void CompressDialog() { molvek::CompressDialog(); }
void ArchiveOptionPath() { molvek::ArchiveOptionPath(); }
void FindArjFiles() { molvek::FindArjFiles(); }

void OpenOrCompress() { molvek::OpenOrCompress(); }

// What ran may have made, changed or removed files (or the directory the
// panel shows): the directory is scanned again.
void DosShell() {
  // Removed in the shell, the directory is the root of its drive now.
  if (molvek::DosShell()) RefreshPanel();
  else RefreshPanelKeepingRow();
}
void ExecuteDialog() {
  molvek::ExecuteDialog();
  RefreshPanelKeepingRow();
}

}  // namespace molvek::dircmd
