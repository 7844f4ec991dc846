// The two panels' pull-down menus: a bar, a drop-down under each bar item
// and at most one third level, as constant tables. A choice never runs a
// command: it leaves Esc for every open level and then the item's code in
// the keyboard buffer, the levels read their Escs and close, and the
// panel's key loop reads the code as if it had been typed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "ui/video.h"

namespace molvek {

enum class MenuAction : uint8_t {
  kCode,     // Esc per open level, then the code
  kCredits,  // the about box, then Esc, Esc
  kQuit,     // ends the program at once
  kSubmenu,  // opens the third level
};

struct PullDownItem {
  std::string_view Text, StatusText;
  uint8_t HotOffset;
  char HotLetter;  // as drawn; the hot key is its upper-case code
  KeyCode Code = 0;
  MenuAction Action = MenuAction::kCode;
};

struct DropDownMenu {
  uint8_t Left, Top, Right, Bottom;  // the window
  uint8_t Column, FirstRow;          // of the first item; one item per row
  std::span<const PullDownItem> Items;
  uint8_t AreaRight = 80, AreaBottom = 18;  // RunMenu's area, from (1, 2)
};

struct BarItem {
  uint8_t Column;
  std::string_view Text, StatusText;
  uint8_t HotOffset;
  char HotLetter;
};

struct PullDownMenu {
  uint8_t Left, Top, Right, Bottom;  // the bar's window; items on row 3
  std::span<const BarItem> Bar;
  std::span<const DropDownMenu> DropDowns;  // one per bar item
  const DropDownMenu* ThirdLevel = nullptr;
};

// The hot key of a letter as RunMenu compares it: its upper-case code.
constexpr KeyCode HotKeyOf(char letter) {
  return static_cast<KeyCode>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
}

// Runs the menu until Esc closes the bar. credits shows the about box;
// quit ends the program (it does not return).
void RunPullDownMenu(const PullDownMenu& menu, const std::function<void()>& credits,
                     const std::function<void()>& quit);

}  // namespace molvek
