#include "ui/keybar.h"

#include "platform/console/console.h"
#include "ui/colors.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

void DrawKeyBarItems(std::span<const KeyBarItem> items) {
  const ColorScheme& c = Colors();
  FullScreenWindow();
  for (const KeyBarItem& item : items) {
    WriteAtAttr(Low(24), item.key_column, c.KeyName, 0, item.key_name);
    WriteAtAttr(Low(24), item.label_column, c.PromptText, 0, item.label);
  }
}

void DrawShiftKeyBar(std::span<const KeyBarItem> plain, std::span<const KeyBarItem> ctrl,
                     std::span<const KeyBarItem> alt) {
  switch (ShiftClass()) {
    case kShiftNone: DrawKeyBarItems(plain); break;
    case kShiftClassCtrl: DrawKeyBarItems(ctrl); break;
    case kShiftClassAlt: DrawKeyBarItems(alt); break;
    default: break;
  }
}

}  // namespace molvek
