// The archive panel's commands still to come (sorting, the pull-down menu)
// do nothing, like a key whose guard does not hold.
#include "arcpanel/commands.h"

namespace molvek::arccmd {

void SortRowsDialog() {}
void SortArchiveDialog() {}

void ArchiveMenu() {}

}  // namespace molvek::arccmd
