#include "ui/menu.h"

#include <string_view>

#include "platform/console/console.h"
#include "ui/pstring.h"
#include "ui/windows.h"

namespace molvek {

uint16_t RunMenu(MenuDescription& menu) {
  const int count = menu.Count < 1 ? 1 : (menu.Count > kMenuItems ? kMenuItems : menu.Count);
  std::array<MenuItem, kMenuItems> items;
  std::array<int, kMenuItems> status_column{};
  for (size_t i = 0; i < items.size(); ++i) {
    items[i] = menu.Items[i];
    items[i].Text = Cut255(items[i].Text);
    items[i].StatusText = Cut255(items[i].StatusText);
    items[i].HotLetter = Cut255(items[i].HotLetter);
    status_column[i] = 40 - static_cast<int>(items[i].StatusText.size()) / 2;
  }
  const bool horizontal = items[0].Row == items[1].Row;
  menu.Orientation = horizontal ? kMenuHorizontal : kMenuVertical;
  int current = 1;

  con::SetTextAttr(menu.NormalAttr);
  for (int i = 0; i < count; ++i) WriteAt(items[i].Row, items[i].Column, items[i].Text);
  con::SetTextAttr(menu.HotAttr);
  for (int i = 0; i < count; ++i) WriteAt(items[i].Row, items[i].Column + items[i].HotOffset, items[i].HotLetter);
  con::SetTextAttr(menu.StatusAttr);
  WriteAt(menu.StatusRow, 1, std::string(80, ' '));
  WriteAt(menu.StatusRow, status_column[0], items[0].StatusText);
  SaveBuffer area{};
  SaveRect(menu.AreaLeft, menu.AreaTop, menu.AreaRight, menu.AreaBottom, area);
  con::SetTextAttr(menu.HighlightAttr);
  WriteAt(items[0].Row, items[0].Column, items[0].Text);

  uint16_t result = 0;
  bool done = false;
  bool fixed_result = false;
  while (!done) {
    KeyCode k;
    {
      const MouseScope mouse;
      k = ReadKeyCode();
    }
    auto finish = [&](uint16_t r) {
      result = r;
      fixed_result = true;
      done = true;
    };
    if (k == key::Mouse) {
      // A click on an item chooses it; a drop-down leaves a click elsewhere
      // to the menu around it (MouseEvent() still tells where).
      const con::Mouse m = con::MouseEvent();
      bool hit = false;
      for (int i = 0; i < count && m.kind == con::Mouse::kLeft; ++i) {
        const MenuItem& it = items[static_cast<size_t>(i)];
        if (m.row == it.Row && m.col >= it.Column && m.col < it.Column + static_cast<int>(it.Text.size())) {
          current = i + 1;
          done = hit = true;
        }
      }
      if (!hit && m.kind == con::Mouse::kLeft && menu.DropDown == 1) finish(key::Mouse);
    }
    switch (k) {
      case key::Right:
        if (horizontal) ++current;
        else if (menu.DropDown == 1) finish(key::Right);
        break;
      case key::PgDn:
        ++current;
        break;
      case key::Left:
        if (horizontal) --current;
        else if (menu.DropDown == 1) finish(key::Left);
        break;
      case key::PgUp:
        --current;
        break;
      case key::Down:
        if (horizontal) done = true;
        else ++current;
        break;
      case key::Up:
        if (!horizontal) --current;
        break;
      case key::F1:
        finish(key::F1);
        break;
      case key::Home:
      case key::CtrlPgUp:
        current = 1;
        break;
      case key::End:
      case key::CtrlPgDn:
        current = count;
        break;
      case key::Enter:
        done = true;
        break;
      case key::Esc:
        finish(0);
        break;
      default:
        break;
    }
    for (int i = 0; i < kMenuItems; ++i)
      if (k == items[i].HotKey) current = i + 1;

    if (current < 1) current = count;
    if (current > count) current = 1;

    const MenuItem& it = items[static_cast<size_t>(current - 1)];
    RestoreRect(menu.AreaLeft, menu.AreaTop, menu.AreaRight, menu.AreaBottom, area);
    con::SetTextAttr(menu.HighlightAttr);
    WriteAt(it.Row, it.Column, it.Text);
    con::SetTextAttr(menu.StatusAttr);
    WriteAt(menu.StatusRow, status_column[static_cast<size_t>(current - 1)], it.StatusText);
    con::SetTextAttr(menu.HighlightAttr);
    if (k == it.HotKey) {
      con::Delay(2);
      done = true;
    }
  }
  return fixed_result ? result : static_cast<uint16_t>(current);
}

}  // namespace molvek
