// A list of fixed-width lines shown a page at a time inside a window the
// caller has drawn; the user picks one with the cursor keys and Enter.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/pstring.h"

namespace molvek {

// Entry 1 is PickList[0]. Every entry has the length of entry 1 (the caller
// pads them with spaces). The list holds as many entries as the caller has.
using PickList = std::vector<Str<60>>;

// Entries are drawn on rows top+1..top+page_size from column left; count is
// at most the list's size. Returns the chosen entry number, or 0 for Esc.
// Leaves the active window at the full screen, the cursor hidden and the
// current attribute at highlight.
int PickFromList(const PickList& list, int top, int left, int count, int page_size, uint8_t normal,
                     uint8_t highlight);

}  // namespace molvek
