// Storing an archive in the order of its sorted rows (Ctrl-S in the
// archive panel). The sort itself is SortRows (dirpanel/sort.h).
#pragma once

#include <string>

namespace molvek {

// "o " + password + overwrite + " " + archive + " !" + L.L + " > " + T.L.
std::string ArchiveOrderCommandLine();
// Every row into L.L in row order, the order command, L.L and T.L deleted;
// no row stays tagged.
void WriteArchiveOrder();

}  // namespace molvek
