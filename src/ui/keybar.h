// The key bar on row 24: key names in KeyName, labels in PromptText, each
// text at its own column, one set of items for each shift state.
#pragma once

#include <span>

#include "ui/video.h"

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
// The key whose name or label covers column `col` of the bar DrawShiftKeyBar
// shows (F1 of the Ctrl bar is Ctrl-F1, its letters Ctrl and the letter, the
// Alt bar's letters Alt and the letter); 0 for none.
KeyCode KeyBarKeyAt(std::span<const KeyBarItem> plain, std::span<const KeyBarItem> ctrl,
                    std::span<const KeyBarItem> alt, int col);

}  // namespace molvek
