// The about box both menus show for Credits.
#pragma once

namespace molvek {

// A small box over the panel with the program's name and version; it
// waits for a key and restores what it covered.
void ShowCredits();

}  // namespace molvek
