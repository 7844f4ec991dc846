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

void DosShell() {
  // The shell may have removed the directory the panel shows.
  if (molvek::DosShell()) RefreshPanel();
}
void ExecuteDialog() { molvek::ExecuteDialog(); }

}  // namespace molvek::dircmd
