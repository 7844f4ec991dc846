// The archive panel's commands still to come (sorting, the information
// screen) do nothing, like a key whose guard does not hold.
#include "arcpanel/commands.h"

namespace molvek::arccmd {

void SortRowsDialog() {}
void SortArchiveDialog() {}

void ArchiveInformation() {}

}  // namespace molvek::arccmd
