// The directory panel's commands that hand over to other subsystems.
#include "dirpanel/commands.h"

#include "dirpanel/panel.h"
#include "dirpanel/sort.h"
#include "exec/exec.h"

namespace molvek::dircmd {

void SortPanel() { molvek::SortDirectoryPanel(); }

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
