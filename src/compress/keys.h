// The directory panel's keys that build archives and show what one holds:
// bound here, where their commands are, into the panel's table
// (dirpanel/keys.h) when the program puts it together (shell/keys.*).
#pragma once

#include <vector>

#include "dirpanel/keys.h"

namespace molvek {

// F7, Ctrl-F1..Ctrl-F4, Ctrl-K, E, J, Ctrl-A, Alt-P and I, with their codes.
void BindCompressKeys(std::vector<DirectoryBinding>& table);

}  // namespace molvek
