// The archive panel's commands still to come do nothing, like a key whose
// guard does not hold; the runners end their pending command.
#include "arcpanel/commands.h"

#include "arcpanel/listing.h"
#include "dirpanel/filelist.h"

namespace molvek::arccmd {

void SortRowsDialog() {}
void SortArchiveDialog() {}

void ArchiveMenu() {}

void ArchiveInformation() {}

}  // namespace molvek::arccmd
