// The key bar on row 24: key names in KeyName, labels in PromptText, each
// text at its own column, one set of items for each shift state.
#pragma once

#include <span>

namespace molvek {

struct KeyBarItem {
  int key_column;
  const char* key_name;
  int label_column;
  const char* label;
};

// Writes the items on row 24 with the whole screen as the output window.
void DrawKeyBarItems(std::span<const KeyBarItem> items);
// The set for the state ShiftClass reports. While Shift alone is held
// nothing is drawn, so the bar shown before stays.
void DrawShiftKeyBar(std::span<const KeyBarItem> plain, std::span<const KeyBarItem> ctrl,
                     std::span<const KeyBarItem> alt);

}  // namespace molvek
