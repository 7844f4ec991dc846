// The archive panel's commands still to come (the pull-down menu, the
// information screen) do nothing, like a key whose guard does not hold.
#include "arcpanel/commands.h"

namespace molvek::arccmd {

void ArchiveMenu() {}

void ArchiveInformation() {}

}  // namespace molvek::arccmd
