// The archive panel's command still to come (the information screen) does
// nothing, like a key whose guard does not hold.
#include "arcpanel/commands.h"

namespace molvek::arccmd {

void ArchiveInformation() {}

}  // namespace molvek::arccmd
