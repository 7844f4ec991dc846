// The pull-down menu engine: one menu bar or drop-down whose window the
// caller has drawn. It draws the item texts, moves the highlight, shows the
// highlighted item's description on a status row and reports the choice.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/video.h"

namespace molvek {

inline constexpr int kMenuItems = 10;

struct MenuItem {
  uint8_t Row = 0, Column = 0;
  std::string Text;        // as shown; its length is the bar's width
  std::string StatusText;  // centred on the status row while highlighted
  uint8_t HotOffset = 0;   // 0-based offset of the hot letter in Text
  std::string HotLetter;   // the letter drawn at Column + HotOffset
  KeyCode HotKey = 0;      // upper-case code that selects the item at once
};

struct MenuDescription {
  // The rectangle saved after drawing the items and restored before every
  // redraw of the highlight; it holds every item.
  uint8_t AreaLeft = 1, AreaTop = 2, AreaRight = 80, AreaBottom = 18;
  uint8_t Orientation = 0;  // RunMenu sets it: 0 bar, 1 drop-down
  uint8_t Count = 0;        // 1 to 10
  uint8_t StatusRow = 24;
  uint8_t DropDown = 0;  // 1: Left and Right close a vertical menu
  uint8_t NormalAttr = 0x70, HighlightAttr = 0x0F, StatusAttr = 0x70, HotAttr = 0x74;
  std::array<MenuItem, kMenuItems> Items{};
};

inline constexpr uint8_t kMenuHorizontal = 0;
inline constexpr uint8_t kMenuVertical = 1;

// 1..Count: the item chosen (Enter, its hot key, Down in a bar); 0 Esc;
// 0x3B00 F1; 0x4B00 / 0x4D00 Left / Right in a drop-down with DropDown 1,
// and there key::Mouse for a click on no item of its own.
// Leaves the current attribute at HighlightAttr and the last highlight on
// the screen.
uint16_t RunMenu(MenuDescription& menu);

}  // namespace molvek
