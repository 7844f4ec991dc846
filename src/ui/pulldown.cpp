#include "ui/pulldown.h"

#include <memory>

#include "ui/colors.h"
#include "ui/menu.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr int kStatusRow = 24;
constexpr int kBarRow = 3;

MenuDescription Describe(uint8_t area_right, uint8_t area_bottom, uint8_t drop_down) {
  const ColorScheme& c = Colors();
  MenuDescription m;
  m.AreaLeft = 1;
  m.AreaTop = 2;
  m.AreaRight = area_right;
  m.AreaBottom = area_bottom;
  m.StatusRow = static_cast<uint8_t>(Low(kStatusRow));
  m.DropDown = drop_down;
  m.NormalAttr = c.PromptText;
  m.HighlightAttr = c.InputField;
  m.StatusAttr = c.PromptText;
  m.HotAttr = c.KeyName;
  return m;
}

MenuItem ItemAt(int row, int column, std::string_view text, std::string_view status, uint8_t offset, char hot) {
  MenuItem it;
  it.Row = static_cast<uint8_t>(row);
  it.Column = static_cast<uint8_t>(column);
  it.Text = std::string(text);
  it.StatusText = std::string(status);
  it.HotOffset = offset;
  it.HotLetter = std::string(1, hot);
  it.HotKey = HotKeyOf(hot);
  return it;
}

void OpenMenuWindow(int left, int top, int right, int bottom) {
  const ColorScheme& c = Colors();
  OpenWindow(left, top, right, bottom, c.DialogBackground, c.ShadowAttr, 3);
}

uint16_t ShowDropDown(const DropDownMenu& d) {
  OpenMenuWindow(d.Left, d.Top, d.Right, d.Bottom);
  MenuDescription m = Describe(d.AreaRight, d.AreaBottom, 1);
  m.Orientation = kMenuVertical;
  m.Count = static_cast<uint8_t>(d.Items.size());
  for (size_t i = 0; i < d.Items.size() && i < kMenuItems; ++i) {
    const PullDownItem& it = d.Items[i];
    m.Items[i] = ItemAt(d.FirstRow + static_cast<int>(i), d.Column, it.Text, it.StatusText, it.HotOffset,
                        it.HotLetter);
  }
  return RunMenu(m);
}

void StuffChoice(int levels, KeyCode code) {
  for (int i = 0; i < levels; ++i) StuffKey(key::Esc);
  StuffKey(code);
}

// The third level: its own save of the whole screen; Left and Right do
// nothing here.
void ThirdLevelLoop(const DropDownMenu& third) {
  auto whole = std::make_unique<SaveBuffer>();
  SaveScreen(*whole);
  for (;;) {
    const uint16_t r = ShowDropDown(third);
    if (r == 0) {
      RestoreScreen(*whole);
      return;
    }
    if (r >= 1 && r <= third.Items.size()) StuffChoice(3, third.Items[r - 1].Code);
  }
}

}  // namespace

void RunPullDownMenu(const PullDownMenu& menu, const std::function<void()>& credits,
                     const std::function<void()>& quit) {
  auto rows = std::make_unique<SaveBuffer>();
  const size_t count = menu.Bar.size();
  for (;;) {
    OpenMenuWindow(menu.Left, menu.Top, menu.Right, menu.Bottom);
    MenuDescription bar = Describe(80, 18, 0);
    bar.Orientation = kMenuHorizontal;
    bar.Count = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count && i < kMenuItems; ++i) {
      const BarItem& b = menu.Bar[i];
      bar.Items[i] = ItemAt(kBarRow, b.Column, b.Text, b.StatusText, b.HotOffset, b.HotLetter);
    }
    const uint16_t chosen = RunMenu(bar);
    if (chosen == 0) return;
    if (chosen > count) continue;  // F1
    SaveRect(1, 2, 80, 25, *rows);
    const size_t k = chosen - 1;
    const DropDownMenu& d = menu.DropDowns[k];
    for (;;) {
      const uint16_t r = ShowDropDown(d);
      if (r == 0) {
        RestoreRect(1, 2, 80, 25, *rows);
        break;
      }
      if (r == key::Mouse) {
        // A click on another item of the bar opens that one's drop-down.
        const con::Mouse m = con::MouseEvent();
        size_t other = count;
        for (size_t i = 0; i < count; ++i) {
          const BarItem& b = menu.Bar[i];
          if (i != k && m.row == kBarRow && m.col >= b.Column && m.col < b.Column + static_cast<int>(b.Text.size()))
            other = i;
        }
        if (other == count) continue;
        RestoreRect(1, 2, 80, 25, *rows);
        StuffKey(HotKeyOf(menu.Bar[other].HotLetter));
        break;
      }
      if (r == key::Left || r == key::Right) {
        RestoreRect(1, 2, 80, 25, *rows);
        const size_t next = r == key::Left ? (k + count - 1) % count : (k + 1) % count;
        StuffKey(HotKeyOf(menu.Bar[next].HotLetter));
        break;
      }
      if (r < 1 || r > d.Items.size()) continue;  // F1
      const PullDownItem& it = d.Items[r - 1];
      switch (it.Action) {
        case MenuAction::kCode: StuffChoice(2, it.Code); break;
        case MenuAction::kCredits:
          credits();
          StuffKey(key::Esc);
          StuffKey(key::Esc);
          break;
        case MenuAction::kQuit: quit(); return;
        case MenuAction::kSubmenu:
          if (menu.ThirdLevel != nullptr) ThirdLevelLoop(*menu.ThirdLevel);
          break;
      }
    }
  }
}

}  // namespace molvek
