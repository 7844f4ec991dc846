// The archive panel's commands still to come do nothing, like a key whose
// guard does not hold; the runners end their pending command.
#include "arcpanel/commands.h"

#include "arcpanel/listing.h"
#include "dirpanel/filelist.h"

namespace molvek::arccmd {

void RunPendingArchiveCommand() { Archive().PendingCommand = 0; }
void RunPendingAdd() { Files().PendingAdd = 0; }

void RemovePathsKey() {}
void ToggleOverwriteMode() {}
void PasswordDialog() {}
void ExtractPathDialog() {}

void ViewEntry() {}
void EditEntry() {}
void DeleteHighlightedEntry() {}
void DeleteTaggedEntries() {}
void RenameHighlightedEntry() {}
void RenameTaggedEntries() {}
void RunHighlightedEntry() {}
void CheckForViruses() {}
void CreateArchiveList() {}

void SortRowsDialog() {}
void SortArchiveDialog() {}

void ArchiveMenu() {}

void ArchiveInformation() {}

}  // namespace molvek::arccmd
