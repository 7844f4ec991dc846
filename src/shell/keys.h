// The panels' key tables put together: each panel's own bindings, the
// directory panel's keys that build archives (compress/keys.*), and the two
// that cross from the directory panel to the archive panel, bound here
// above both: Enter, which opens the highlighted archive, and F, the
// search, whose chosen archive the Enter it stuffs opens.
#pragma once

namespace molvek {

// Both tables made afresh, as the program starts (ResetOwners).
void BindKeys();

}  // namespace molvek
