#include "ui/keybar.h"

#include <string_view>

#include "platform/console/console.h"
#include "platform/console/keys.h"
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

namespace {

KeyCode KeyOf(std::string_view name, uint8_t shift_class) {
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = name[1] - '0' + (name.size() == 3 ? 9 : 0);  // F1..F9, F10
    if (n < 1 || n > 10) return 0;
    const KeyCode base = shift_class == kShiftClassCtrl ? key::CtrlF1 : key::F1;
    return static_cast<KeyCode>(base + ((n - 1) << 8));
  }
  if (name.size() != 1) return 0;
  const auto ch = static_cast<uint8_t>(name[0]);
  if (shift_class == kShiftClassAlt) return con::AltWordForChar(ch);
  if (shift_class == kShiftClassCtrl && ch >= 'A' && ch <= 'Z') return static_cast<KeyCode>(ch - 'A' + 1);
  return ch;
}

}  // namespace

KeyCode KeyBarKeyAt(std::span<const KeyBarItem> plain, std::span<const KeyBarItem> ctrl,
                    std::span<const KeyBarItem> alt, int col) {
  const uint8_t shift_class = ShiftClass();
  std::span<const KeyBarItem> items = shift_class == kShiftClassCtrl  ? ctrl
                                      : shift_class == kShiftClassAlt ? alt
                                                                      : plain;
  for (const KeyBarItem& item : items) {
    const int end = item.label_column + static_cast<int>(std::string_view(item.label).size());
    if (col >= item.key_column && col < end) return KeyOf(item.key_name, shift_class);
  }
  return 0;
}

}  // namespace molvek
