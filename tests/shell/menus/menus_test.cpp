// Both pull-down menus walked item by item: every item, chosen with Enter
// and with its hot key, leaves exactly its code for the panel (the Escs are
// read by the menu's own levels), Credits leaves nothing, Quit ends the
// program; and the directory panel then does for a code what it does for
// the item's own key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcpanel/codes.h"
#include "arcpanel/commands.h"
#include "arcpanel/keys.h"
#include "arcpanel/menu.h"
#include "dirpanel/codes.h"
#include "dirpanel/commands.h"
#include "dirpanel/keys.h"
#include "dirpanel/menu.h"
#include "dirpanel/panel_fixture.h"
#include "platform/console/console.h"
#include "ui/colors.h"
#include "ui/strings.h"

namespace molvek::testing {
namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00, kF1 = 0x3B00;

// The BIOS word of a typed letter or digit (the scan code does not matter
// to the menus, which read the character).
uint16_t Typed(char c) { return static_cast<uint16_t>(static_cast<unsigned char>(c)); }

struct Outcome {
  RunEnd end;
  std::vector<KeyCode> left;  // what the panel would read next
};

Outcome RunMenuOf(const std::function<void()>& menu) {
  Outcome o;
  o.end = RunToEnd(menu);
  if (!o.end.exited && !o.end.exhausted) {
    while (con::KeyPressed()) o.left.push_back(ReadKeyCode());
  }
  return o;
}

// The item a hot key picks: the last one that has it.
size_t PickedBy(const DropDownMenu& d, char letter) {
  size_t picked = 0;
  for (size_t i = 0; i < d.Items.size(); ++i) {
    if (HotKeyOf(d.Items[i].HotLetter) == HotKeyOf(letter)) picked = i;
  }
  return picked;
}

class MenuTrees : public PanelTest {};

// Every cell of the screen, character and attribute.
std::string Cells() {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      out += static_cast<char>(con::CharAt(col, row));
      out += static_cast<char>(con::AttrAt(col, row));
    }
  }
  return out;
}

// What each item leaves, drop-down by drop-down: a code, or one of these.
constexpr int kCredits = -1, kQuit = -2, kSubmenu = -3;
using Expected = std::vector<std::vector<int>>;

const Expected kDirectoryCodes = {
    {0x96, 0x97, 0xB4, 0xD3, 'F', 'I', 'N'},
    {'D', 0x82, 'H'},
    {'R', 'C', 0x84, 'M', 0x85, 'S', 0xA7, 0x87, 0x83, 0xAB},
    {0x9C, 0x9D, 0x9E, 0xA0, 0xA1, 'J', 0x86, 0xAA, 'E', kSubmenu},
    {kCredits, 0x9B, 0xFF, kQuit},
};
const Expected kArchiveCodes = {
    {'E', 0x9C, 0x9F, 0x9A},
    {0x96, 0x97, 0xCC, 0xCD, 0xCE, 0x9E, 'N'},
    {'A', 'M', 'U', 'F', 0xA0, 0xA1, 0xA2, 0xD3},
    {' ', 0x8D, 0x8E, 'D', 0x98, 'R', 0x99, 'S'},
    {'T', 'W', 0xD4, 0x9B, 'O', 'I', 0xA5, 0xA7, 0xA6, 'L'},
    {'C', 0xD6, 0x9D, 0xD5, 0xC9, 0xCA, 0xCB},
    {kCredits, 0xA4, 0xFF, kQuit},
};

void WalkTree(const PullDownMenu& tree, const Expected& codes, const std::function<void()>& open) {
  ASSERT_EQ(tree.Bar.size(), codes.size());
  for (size_t b = 0; b < tree.Bar.size(); ++b) {
    const DropDownMenu& d = tree.DropDowns[b];
    ASSERT_EQ(d.Items.size(), codes[b].size()) << tree.Bar[b].Text;
    for (size_t i = 0; i < d.Items.size(); ++i) {
      const PullDownItem& it = d.Items[i];
      if (codes[b][i] == kSubmenu) {
        EXPECT_EQ(it.Action, MenuAction::kSubmenu) << it.Text;
        continue;
      }
      for (bool by_hot_key : {false, true}) {
        con::ScriptedBackend& keys = FreshConsole();
        DrawDesktop();
        keys.Key(Typed(tree.Bar[b].HotLetter));
        const int want = codes[b][by_hot_key ? PickedBy(d, it.HotLetter) : i];
        if (by_hot_key) {
          keys.Key(Typed(it.HotLetter));
        } else {
          for (size_t k = 0; k < i; ++k) keys.Key(kDown);
          keys.Key(kEnter);
        }
        if (want == kCredits) keys.Key(kEsc);  // the about box
        const std::string where = std::string(tree.Bar[b].Text) + "/" + std::string(it.Text) +
                                  (by_hot_key ? " by its hot key" : " by Enter");
        Outcome o = RunMenuOf(open);
        if (want == kCredits) {
          EXPECT_FALSE(o.end.exhausted || o.end.exited) << where;
          EXPECT_TRUE(o.left.empty()) << where;
        } else if (want == kQuit) {
          EXPECT_TRUE(o.end.exited) << where;
          EXPECT_EQ(o.end.code, 1) << where;
        } else {
          EXPECT_FALSE(o.end.exhausted || o.end.exited) << where;
          EXPECT_EQ(o.left, std::vector<KeyCode>{static_cast<KeyCode>(want)}) << where;
        }
      }
    }
  }
}

TEST_F(MenuTrees, EveryDirectoryItemLeavesItsCode) {
  StartIn("proj");
  WalkTree(dircmd::DirectoryMenuTree(), kDirectoryCodes, [] { dircmd::DirectoryMenu(); });
}

TEST_F(MenuTrees, EveryArchiveItemLeavesItsCode) {
  StartIn("proj");
  WalkTree(arccmd::ArchiveMenuTree(), kArchiveCodes, [] { arccmd::ArchiveMenu(); });
}

// The texts the screen shows, and the codes behind the edge cases.
TEST_F(MenuTrees, CodesAndScreensOfTheEdgeCases) {
  StartIn("proj");
  auto left_after = [&](std::vector<uint16_t> keys, bool archive) {
    con::ScriptedBackend& script = FreshConsole();
    DrawDesktop();
    for (uint16_t k : keys) script.Key(k);
    return RunMenuOf([archive] { archive ? arccmd::ArchiveMenu() : dircmd::DirectoryMenu(); });
  };
  EXPECT_EQ(left_after({Typed('O'), Typed('d'), Typed('2')}, false).left, std::vector<KeyCode>{0xE7});
  EXPECT_EQ(left_after({Typed('O'), Typed('d'), kDown, kDown, kDown, kEnter}, false).left,
            std::vector<KeyCode>{0x0C});
  EXPECT_EQ(left_after({Typed('V'), Typed('a')}, false).left, std::vector<KeyCode>{'F'});
  EXPECT_EQ(left_after({Typed('F'), Typed('a')}, false).left, std::vector<KeyCode>{0xAB});
  EXPECT_EQ(left_after({Typed('O'), Typed('P')}, true).left, std::vector<KeyCode>{0xD4});
  EXPECT_EQ(left_after({Typed('O'), Typed('e')}, true).left, std::vector<KeyCode>{0x9B});
  EXPECT_EQ(left_after({Typed('F'), Typed('t')}, true).left, std::vector<KeyCode>{0x20});
  EXPECT_TRUE(left_after({Typed('V'), kLeft, Typed('Q')}, false).end.exited);   // View -> Exit
  EXPECT_EQ(left_after({Typed('V'), kRight, kEnter}, false).left, std::vector<KeyCode>{'D'});
  EXPECT_EQ(left_after({Typed('E'), kRight, kEnter}, false).left, std::vector<KeyCode>{0x96});
  EXPECT_EQ(left_after({Typed('E'), kLeft, kDown, kEnter}, true).left, std::vector<KeyCode>{0xA4});
  EXPECT_EQ(left_after({Typed('X'), kRight, kEnter}, true).left, std::vector<KeyCode>{'E'});
  EXPECT_EQ(left_after({Typed('T'), kLeft, kEnter}, true).left, std::vector<KeyCode>{'T'});
  // The third level: Left and Right change nothing, Esc goes back to the
  // Option drop-down (whose first item Enter then picks).
  EXPECT_EQ(left_after({Typed('O'), Typed('d'), kLeft, kRight, Typed('7')}, false).left,
            std::vector<KeyCode>{0x0A});
  EXPECT_EQ(left_after({Typed('O'), Typed('d'), kEsc, kEnter}, false).left, std::vector<KeyCode>{0x9C});
  // F1 changes nothing on the bar, in a drop-down or on the third level.
  EXPECT_EQ(left_after({kF1, Typed('V'), kF1, kEnter}, false).left, std::vector<KeyCode>{0x96});
  EXPECT_EQ(left_after({Typed('X'), kF1, kDown, kEnter}, true).left, std::vector<KeyCode>{0xA4});
  EXPECT_EQ(left_after({Typed('O'), Typed('d'), kF1, kEnter}, false).left,
            std::vector<KeyCode>{dircode::Volumes360});
  // Esc in a drop-down goes back to the bar; Esc in the bar leaves nothing.
  EXPECT_TRUE(left_after({Typed('D'), kEsc, kEsc}, false).left.empty());
  EXPECT_TRUE(left_after({kEsc}, true).left.empty());
  // Left and Right put back what each drop-down covered before the next
  // one saves the screen: leaving, the panels are as they were, cell for
  // cell (the bar and the status row stay for the panel to redraw).
  for (bool archive : {false, true}) {
    auto cells = [] {
      std::vector<con::ScreenCell> all;
      for (int row = 6; row <= 23; ++row)
        for (int col = 1; col <= 80; ++col) all.push_back(con::M().Cell(col, row));
      return all;
    };
    con::ScriptedBackend& script = FreshConsole();
    DrawDesktop();
    const std::vector<con::ScreenCell> before = cells();
    for (uint16_t k : {Typed('V'), kRight, kRight, kLeft, kEsc, kEsc}) script.Key(k);
    EXPECT_TRUE(RunMenuOf([archive] { archive ? arccmd::ArchiveMenu() : dircmd::DirectoryMenu(); }).left.empty());
    EXPECT_TRUE(cells() == before) << (archive ? "archive" : "directory") << " menu";
  }

  // "/" "D": the Delete drop-down at once, its first item highlighted and
  // its status text on row 24.
  FreshConsole().Key(Typed('D'));
  DrawDesktop();
  RunEnd end = RunToEnd([] { dircmd::DirectoryMenu(); });
  ASSERT_TRUE(end.exhausted);
  EXPECT_EQ(con::TextAt(21, 6, 32), " Delete highlighted file      D ");
  EXPECT_EQ(con::AttrAt(21, 6), Colors().InputField);
  EXPECT_EQ(con::TextAt(28, 24, 24), " Delete higlighted file ");
  EXPECT_EQ(con::AttrAt(28, 24), Colors().PromptText);
  EXPECT_EQ(con::TextAt(22, 7, 1), "D");
  EXPECT_EQ(con::AttrAt(29, 7), Colors().KeyName) << "the hot letter \"a\" of ALT-D's item";
  EXPECT_EQ(con::TextAt(5, 3, 8), " View   ");
}

// A left click on another item of the bar, while a drop-down is open, opens
// that item's drop-down; a click on no bar item (beside it, one column past
// its end, below the bar) leaves the open drop-down as it was. Leaving by
// Esc, Esc after such a change, the panels are as they were, cell for cell.
TEST_F(MenuTrees, AClickOnTheBarFromADropDownOpensThatItemsDropDown) {
  StartIn("proj");
  constexpr uint16_t kClick = 0;
  struct Step {
    uint16_t key;
    int col = 0, row = 0;  // where a click (key kClick) lands
  };
  auto run = [](const std::vector<Step>& steps, bool archive) {
    con::ScriptedBackend& script = FreshConsole();
    DrawDesktop();
    for (const Step& s : steps) {
      if (s.key != kClick) {
        script.Key(s.key);
        continue;
      }
      con::M().mice.push_back({con::Mouse::kLeft, s.col, s.row});
      script.Key(con::kMouseWord);
    }
    return RunMenuOf([archive] { archive ? arccmd::ArchiveMenu() : dircmd::DirectoryMenu(); });
  };
  struct Case {
    const char* what;
    bool archive;
    std::vector<Step> steps;
    KeyCode left;  // the one code Enter then leaves
  };
  // The directory bar: View at 5-12, Delete at 20-27, File at 35-42; the
  // archive bar: Extract at 3-11, View at 15-22, Update at 26-33.
  const Case cases[] = {
      {"View, a click on Delete", false, {{Typed('V')}, {kClick, 20, 3}, {kEnter}}, 'D'},
      {"Delete, a click on View's first column", false, {{Typed('D')}, {kClick, 5, 3}, {kEnter}}, 0x96},
      {"View, a click on Delete's last column", false, {{Typed('V')}, {kClick, 27, 3}, {kEnter}}, 'D'},
      {"View, a click one past Delete", false, {{Typed('V')}, {kClick, 28, 3}, {kEnter}}, 0x96},
      {"View, a click below Delete", false, {{Typed('V')}, {kClick, 22, 20}, {kEnter}}, 0x96},
      {"View, a click on row 4 under Delete", false, {{Typed('V')}, {kClick, 22, 4}, {kEnter}}, 0x96},
      {"Delete, a click on File, then one on View", false,
       {{Typed('D')}, {kClick, 35, 3}, {kClick, 12, 3}, {kEnter}}, 0x96},
      {"archive View, a click on Extract", true, {{Typed('V')}, {kClick, 3, 3}, {kEnter}}, 'E'},
      {"archive View, a click on Update", true, {{Typed('V')}, {kClick, 33, 3}, {kEnter}}, 'A'},
      {"archive View, a click left of Update", true, {{Typed('V')}, {kClick, 25, 3}, {kEnter}}, 0x96},
      // On the bar itself a click on no item keeps the highlight where it is.
      {"the bar on File, a click below it", false, {{kRight}, {kRight}, {kClick, 40, 20}, {kEnter}, {kEnter}}, 'R'},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.steps, c.archive);
    EXPECT_FALSE(o.end.exhausted || o.end.exited) << c.what;
    EXPECT_EQ(o.left, std::vector<KeyCode>{c.left}) << c.what;
  }
  for (bool archive : {false, true}) {
    auto cells = [] {
      std::vector<con::ScreenCell> all;
      for (int row = 1; row <= 23; ++row)
        for (int col = 1; col <= 80; ++col) all.push_back(con::M().Cell(col, row));
      return all;
    };
    // The bar alone as the menu draws it first.
    FreshConsole();
    DrawDesktop();
    ASSERT_TRUE(RunToEnd([archive] { archive ? arccmd::ArchiveMenu() : dircmd::DirectoryMenu(); }).exhausted);
    const std::vector<con::ScreenCell> bar_alone = cells();
    // Extract (archive) reaches column 2 and View (directory) row 13: a
    // restore of the whole area one column or row off shows there.
    const std::vector<Step> steps =
        archive ? std::vector<Step>{{Typed('E')}, {kClick, 15, 3}, {kClick, 38, 3}, {kEsc}}
                : std::vector<Step>{{Typed('V')}, {kClick, 35, 3}, {kClick, 20, 3}, {kEsc}};
    EXPECT_TRUE(run(steps, archive).end.exhausted);
    EXPECT_TRUE(cells() == bar_alone) << (archive ? "archive" : "directory") << " menu";
  }
}

// The menus and the key tables agree: every code an item stuffs runs the
// binding that names that item, every binding that names an item has one
// that stuffs its code, and no key is bound twice (the second binding
// would never run).
template <class Key>
void ExpectItemsAndBindingsAgree(const PullDownMenu& tree, const std::vector<KeyBinding<Key>>& table) {
  std::vector<KeyCode> codes;
  std::vector<const DropDownMenu*> levels;
  for (const DropDownMenu& d : tree.DropDowns) levels.push_back(&d);
  if (tree.ThirdLevel != nullptr) levels.push_back(tree.ThirdLevel);
  for (const DropDownMenu* d : levels) {
    for (const PullDownItem& it : d->Items) {
      if (it.Action != MenuAction::kCode) continue;
      codes.push_back(it.Code);
      const KeyBinding<Key>* b = BindingOf(table, it.Code);
      ASSERT_NE(b, nullptr) << it.Text << ": no binding";
      EXPECT_EQ(b->menu_code, it.Code) << it.Text << ": the binding names another item";
    }
  }
  for (const KeyBinding<Key>& b : table) {
    ASSERT_FALSE(b.keys.empty());
    for (KeyCode k : b.keys) EXPECT_EQ(BindingOf(table, k), &b) << "key " << k << " bound twice";
    EXPECT_NE(b.command, nullptr) << "key " << b.keys.front();
    if (b.menu_code == 0) continue;
    EXPECT_NE(std::find(b.keys.begin(), b.keys.end(), b.menu_code), b.keys.end())
        << "key " << b.keys.front() << ": its item's code runs another binding";
    EXPECT_NE(std::find(codes.begin(), codes.end(), b.menu_code), codes.end())
        << "key " << b.keys.front() << ": no item stuffs " << b.menu_code;
  }
}

TEST_F(MenuTrees, EveryItemHasItsBindingAndEveryBindingOfAnItemItsItem) {
  ExpectItemsAndBindingsAgree(dircmd::DirectoryMenuTree(), DirectoryBindings());
  ExpectItemsAndBindingsAgree(arccmd::ArchiveMenuTree(), ArchiveBindings());
}

// The guards of the keys bound from above the panel, on what the panel saw
// when the key came, and the volume keys' kinds.
TEST_F(MenuTrees, TheKeysBoundFromAboveKeepTheirGuards) {
  StartIn("proj");
  struct Case {
    KeyCode key;
    const char* name;
    bool add_selection, no_file, file_list_open;
    bool runs;
  };
  const Case cases[] = {
      {'E', "A.ARJ", false, false, false, true},       {'E', "A.ARJ", true, false, false, false},
      {'E', "A.TXT", false, false, false, false},      {'J', "A.ARJ", false, false, false, true},
      {'J', "A.ARJ", true, false, false, false},       {'J', "A.TXT", false, false, false, false},
      {plain::CtrlA, "A.ZIP", false, false, false, true}, {plain::CtrlA, "A.ZIP", true, false, false, false},
      {plain::CtrlA, "A.ZIP", false, true, false, false}, {key::AltP, "A.TXT", false, false, false, true},
      {key::AltP, "A.TXT", true, false, false, false},  {key::AltP, "A.TXT", false, false, true, false},
      {plain::CtrlK, "A.TXT", false, false, false, true}, {plain::CtrlK, "A.TXT", true, false, false, false},
      {'F', "A.TXT", false, false, false, true},       {'F', "A.TXT", true, false, false, false},
  };
  for (const Case& c : cases) {
    molvek::Files().FileListOpen = c.file_list_open;
    DirectoryKey k{ActivePanel(), "", c.name};
    k.add_selection = c.add_selection;
    k.no_file = c.no_file;
    const DirectoryBinding* b = BindingOf(DirectoryBindings(), c.key);
    ASSERT_NE(b, nullptr) << c.key;
    ASSERT_NE(b->guard, nullptr) << c.key;
    EXPECT_EQ(b->guard(k), c.runs) << "key " << c.key << " on " << c.name << (c.add_selection ? ", add selection" : "")
                                   << (c.no_file ? ", no file" : "") << (c.file_list_open ? ", file list open" : "");
  }
  molvek::Files().FileListOpen = false;
  const std::pair<KeyCode, uint8_t> volumes[] = {
      {key::CtrlF1, 1}, {dircode::Volumes360, 1}, {key::CtrlF2, 2}, {dircode::Volumes720, 2},
      {key::CtrlF3, 3}, {dircode::Volumes1200, 3}, {key::CtrlF4, 4}, {dircode::Volumes1440, 4},
  };
  for (const auto& [code, kind] : volumes) {
    molvek::Files().CompressKind = compresskind::Plain;
    DirectoryKey k{ActivePanel(), "", ""};
    ASSERT_TRUE(RunBinding(DirectoryBindings(), code, k)) << code;
    EXPECT_EQ(molvek::Files().CompressKind, kind) << code;
    ASSERT_TRUE(con::KeyPressed()) << code;
    EXPECT_EQ(ReadKeyCode(), dircode::Compress) << code << ": the dialog follows";
  }
}

// Every drop-down as drawn: a closed frame (double lines across, single
// down the sides) with one item on each row inside it, each item filling the
// width between the sides, no empty row, no item over the frame, the whole
// box below the bar and above the status row.
// The frame from (left, top) to (right, bottom), character for character.
void ExpectFrameAt(int left, int top, int right, int bottom, const std::string& where) {
  for (int col = left; col <= right; ++col) {
    const uint8_t top_char = col == left ? 0xD5 : col == right ? 0xB8 : 0xCD;
    const uint8_t bottom_char = col == left ? 0xD4 : col == right ? 0xBE : 0xCD;
    EXPECT_EQ(con::CharAt(col, top), top_char) << where << " top frame at " << col;
    EXPECT_EQ(con::CharAt(col, bottom), bottom_char) << where << " bottom frame at " << col;
  }
  for (int row = top + 1; row < bottom; ++row) {
    EXPECT_EQ(con::CharAt(left, row), 0xB3) << where << " left side at " << row;
    EXPECT_EQ(con::CharAt(right, row), 0xB3) << where << " right side at " << row;
  }
}

void ExpectDropDownAsDrawn(const DropDownMenu& d, const std::string& where) {
  EXPECT_GT(d.Top, 4) << where;
  EXPECT_LT(d.Bottom, 24) << where;
  EXPECT_EQ(d.Bottom - d.Top - 1, static_cast<int>(d.Items.size())) << where << ": one row per item";
  ExpectFrameAt(d.Left, d.Top, d.Right, d.Bottom, where);
  for (size_t i = 0; i < d.Items.size(); ++i) {
    const int row = d.Top + 1 + static_cast<int>(i);
    EXPECT_EQ(con::TextAt(d.Left + 1, row, d.Right - d.Left - 1), d.Items[i].Text) << where << " row " << row;
  }
}

// bar_left: the bar's window from there to column 78, rows 2 to 4.
void ExpectFramesAsDrawn(const PullDownMenu& tree, int bar_left, const std::function<void()>& open) {
  for (size_t b = 0; b < tree.Bar.size(); ++b) {
    const DropDownMenu& d = tree.DropDowns[b];
    const std::string where(tree.Bar[b].Text);
    FreshConsole().Key(Typed(tree.Bar[b].HotLetter));
    DrawDesktop();
    ASSERT_TRUE(RunToEnd(open).exhausted) << where;
    ExpectFrameAt(bar_left, 2, 78, 4, where + " under the bar");
    ExpectDropDownAsDrawn(d, where);
  }
}

// Each drop-down as the user sees it, item by item: the bar (its hot letters
// in brackets, the open item without them), every item's row inside the
// frame with its hot letter in brackets (seen while another item is
// highlighted) and, while it is highlighted, row 24 with its status text
// centred. Literal: the screen's own texts, spellings included.
struct ShownDropDown {
  const char* bar;
  std::vector<std::pair<const char*, const char*>> items;  // row, status text
};

// A row as drawn between two columns; a cell in the hot letters' colour in
// brackets, a character outside printable ASCII (a frame) as "#".
std::string Marked(int row, int from = 1, int to = 80) {
  std::string s;
  for (int col = from; col <= to; ++col) {
    const uint8_t ch = con::CharAt(col, row);
    const bool hot = con::AttrAt(col, row) == Colors().KeyName;
    if (hot) s += '[';
    s += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '#';
    if (hot) s += ']';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void ExpectShownAsListed(const PullDownMenu& tree, const std::vector<ShownDropDown>& shown,
                         const std::function<void()>& open) {
  ASSERT_EQ(tree.Bar.size(), shown.size());
  for (size_t b = 0; b < tree.Bar.size(); ++b) {
    const DropDownMenu& d = tree.DropDowns[b];
    ASSERT_EQ(d.Items.size(), shown[b].items.size()) << shown[b].bar;
    for (size_t i = 0; i < d.Items.size(); ++i) {
      const std::string where = std::string(shown[b].bar) + " item " + std::to_string(i + 1);
      FreshConsole().Key(Typed(tree.Bar[b].HotLetter));
      for (size_t k = 0; k < i; ++k) con::Scripted().Key(kDown);
      DrawDesktop();
      ASSERT_TRUE(RunToEnd(open).exhausted) << where;
      EXPECT_EQ(Marked(3), shown[b].bar) << where;
      std::string status_row = con::TextAt(1, 24, 80);
      status_row.erase(status_row.find_last_not_of(' ') + 1);
      EXPECT_EQ(status_row, shown[b].items[i].second) << where;
      // Every other row with its hot letter: row 1 is seen while item 2 is highlighted.
      for (size_t j = 0; j < d.Items.size(); ++j) {
        const bool seen = (i == 0 && j != 0) || (i == 1 && j == 0);
        if (!seen) continue;
        EXPECT_EQ(Marked(d.FirstRow + static_cast<int>(j), d.Left + 1, d.Right - 1), shown[b].items[j].first)
            << where << ", row of item " << j + 1;
      }
    }
  }
}

const std::vector<ShownDropDown> kDirectoryShown = {
  {" #   View           [D]elete         [F]ile           [O]ption         [E]xit        #",
   {
       {" [V]iew Highlighted File       F2",
        "                                   File View"},
       {" [E]dit Highligted  File       F3",
        "                                   File Edit"},
       {" View [D]irectory              F6",
        "                                View directory"},
       {" Directory [I]nfo           ALT_I",
        "                                Directory Info"},
       {" Find [A]rj Files               A",
        "                                Find arj files"},
       {" [F]ile Info                    I",
        "                                   File Info"},
       {" [Q]uick File Find              N",
        "                                Quick File Find"},
   }},
  {" #   [V]iew           Delete         [F]ile           [O]ption         [E]xit        #",
   {
       {" [D]elete highlighted file      D",
        "                            Delete higlighted file"},
       {" Delete [a]ll tagged files  ALT-D",
        "                           Delete all tagged files"},
       {" [H]ide highlighted files       H",
        "                            Hihe highlighted file"},
   }},
  {" #   [V]iew           [D]elete         File           [O]ption         [E]xit        #",
   {
       {" [R]ename highlighted file      R",
        "                           Rename highlighted file"},
       {" [C]opy highlighted file        C",
        "                            Copy highlighted file"},
       {" Copy [t]aged files         ALT-C",
        "                              Copy taged files"},
       {" Move [h]ighlighted file        M",
        "                            Move highlighted file"},
       {" [M]ove taged files         ALT-M",
        "                              Move taged files"},
       {" [S]ort files                   S",
        "                                  Sort files"},
       {" Ru[n] highlighted file    CTRL-R",
        "                             Run highlighted file"},
       {" Ma[k]e subdirectories     CTRL-S",
        "                             Make subdirectories"},
       {" [D]elete subdirectories   CTRL-D",
        "                            Delete subdirectories"},
       {" Convert file to [A]RJ     CTRL-C",
        "                          Convert archive file to ARJ"},
   }},
  {" #   [V]iew           [D]elete         [F]ile           Option         [E]xit        #",
   {
       {" Tag/Untag [f]ile            SPACE",
        "                               Tag/Untag file"},
       {" [T]ag all files               INS",
        "                               Tag all files"},
       {" [U]ntag all files             DEL",
        "                              Untag all files"},
       {" [S]tart compress               F7",
        "                               Start compress"},
       {" [C]hange drive                 F9",
        "                                Change drive"},
       {" [J]oin archives                 J",
        "                                 Join archives"},
       {" [E]nter extract path        ALT-P",
        "                             Enter extract path"},
       {" Make archive in [k]bytes   CTRL-K",
        "                           Make archive in kbytes"},
       {" [M]ake self-extract archive     E",
        "                           Make self-extract archive"},
       {" Compress for [d]iskette      many",
        "                             Compress for diskette"},
   }},
  {" #   [V]iew           [D]elete         [F]ile           [O]ption         Exit        #",
   {
       {" [C]redits                      C",
        "                                 About MOLVEK"},
       {" [D]OS Shell                  F10",
        "                                  DOS Shell"},
       {" [E]xecute highlighted file ALT-E",
        "                                 Execute file"},
       {" [Q]uit                     ALT-Q",
        "                                  Exit to DOS"},
   }},
};

const std::vector<ShownDropDown> kArchiveShown = {
  {"#  Extract     [V]iew       [U]pdate      [F]ile        [O]ption     O[t]her      E[x]it #",
   {
       {" Extract [h]ighlighted file       E",
        "                            Extract highlighted file"},
       {" Extract [t]aged files       CTRL-E",
        "                               Extract taged files"},
       {" Extract [a]ll files          ALT-X",
        "                                Extract all files"},
       {" Extract [p]ath               ALT-P",
        "                                  Extract path"},
   }},
  {"#  [E]xtract     View       [U]pdate      [F]ile        [O]ption     O[t]her      E[x]it #",
   {
       {" [V]iew highlighted file                F2",
        "                             View highlighted file"},
       {" [E]dit tagged files                    F3",
        "                              Edit tagged files"},
       {" Show [h]ighlighted file to screen  ALT-F1",
        "                        Show highlighted file to screen"},
       {" Show [t]aged files to screen       ALT-F2",
        "                           Show taged files to screen"},
       {" Show [a]ll file to screen          ALT-F3",
        "                            Show all file to screen"},
       {" View [c]omments of compress file    ALT-V",
        "                        View comments of compress file"},
       {" [Q]uick File Find                       N",
        "                               Quick File Find"},
   }},
  {"#  [E]xtract     [V]iew       Update      [F]ile        [O]ption     O[t]her      E[x]it #",
   {
       {" [A]dd all files                A",
        "                                Add all files"},
       {" [M]ove all files               M",
        "                                Move all files"},
       {" [U]pdate all files             U",
        "                               Update all files"},
       {" [F]reshen all files            F",
        "                              Freshen all files"},
       {" A[d]d files from list      ALT-A",
        "                              Add files from list"},
       {" M[o]ve files from list     ALT-M",
        "                             Move files from list"},
       {" U[p]date files from list   ALT-U",
        "                            Update files from list"},
       {" F[r]eshen files from list  ALT-F",
        "                            Freshen files from list"},
   }},
  {"#  [E]xtract     [V]iew       [U]pdate      File        [O]ption     O[t]her      E[x]it #",
   {
       {" [T]ag/Untag file           SPACE",
        "                               Tag/Untag file"},
       {" Tag [a]ll files              INS",
        "                                Tag all files"},
       {" [U]ntag all files            DEL",
        "                               Untag all files"},
       {" Delete [h]ighlighted file      D",
        "                           Delete highlighted file"},
       {" [D]elete taged files       ALT-D",
        "                              Delete taged files"},
       {" [R]ename highlighted file      R",
        "                           Rename highlighted file"},
       {" Rename taged [f]iles       ALT-R",
        "                             Rename taged files"},
       {" File [s]ort                    S",
        "                                  File sort"},
   }},
  {"#  [E]xtract     [V]iew       [U]pdate      [F]ile        Option     O[t]her      E[x]it #",
   {
       {" [T]est integriti of compress file       T",
        "                       Test integriti of compress file"},
       {" [W]here are string in archive           W",
        "                          Where are string in archive"},
       {" Remove [p]ath from filenames           F8",
        "                          Remove path from filenames"},
       {" [E]nter password for compress file      P",
        "                       Enter password for compress file"},
       {" Togle decompress [o]verwrite mode       O",
        "                        Togle decompress overwrite mode"},
       {" [I]nfo about compress file              I",
        "                           Info about compress file"},
       {" [S]ort into compress file          CTRL-S",
        "                           Sort into compress file"},
       {" [R]un highlighted file             CTRL-R",
        "                            Run highlighted file"},
       {" Check for [v]iruses                CTRL-V",
        "                             Check for viruses"},
       {" Create [l]ist of archive                L",
        "                           Create list of archive"},
   }},
  {"#  [E]xtract     [V]iew       [U]pdate      [F]ile        [O]ption     Other      E[x]it #",
   {
       {" Add comments to [h]ighlighted file      C",
        "                       Add comments to highlighted file"},
       {" Add comments to [t]aged files       ALT-C",
        "                        Add comments to taged files"},
       {" Add comments to [a]ll files        ALT-F4",
        "                          Add comments to all files"},
       {" Check [i]ntegrity of ARJ.EXE        ALT-I",
        "                         Check integrity of ARJ.EXE"},
       {" [P]rint highlighted file               F4",
        "                           Print highlighted file"},
       {" P[r]int taged files                CTRL-P",
        "                              Print taged files"},
       {" Pri[n]t all file                       F5",
        "                               Print all file"},
   }},
  {"#  [E]xtract     [V]iew       [U]pdate      [F]ile        [O]ption     O[t]her      Exit #",
   {
       {" [C]redits                      C",
        "                                 About MOLVEK"},
       {" [D]os Shell                  F10",
        "                                   DOS Shell"},
       {" [E]xecute highlighted file ALT-E",
        "                                 Execute file"},
       {" [Q]uit                     ALT-Q",
        "                                  Exit to DOS"},
   }},

};

TEST_F(MenuTrees, EveryItemAndStatusTextAsShown) {
  StartIn("proj");
  ExpectShownAsListed(dircmd::DirectoryMenuTree(), kDirectoryShown, [] { dircmd::DirectoryMenu(); });
  ExpectShownAsListed(arccmd::ArchiveMenuTree(), kArchiveShown, [] { arccmd::ArchiveMenu(); });
}

// The bar alone, each item highlighted in turn with Right: row 24 with the
// item's status text.
TEST_F(MenuTrees, EachBarItemsStatusText) {
  StartIn("proj");
  struct Tree {
    const PullDownMenu& tree;
    std::function<void()> open;
    std::vector<const char*> status;
  } trees[] = {
      {dircmd::DirectoryMenuTree(),
       [] { dircmd::DirectoryMenu(); },
       {"                                     View",
        "                                    Delete",
        "                                     File",
        "                                    Option",
        "                                     Exit"}},
      {arccmd::ArchiveMenuTree(),
       [] { arccmd::ArchiveMenu(); },
       {"                                    Extract",
        "                                     View",
        "                                    Update",
        "                                     File",
        "                                    Option",
        "                                     Other",
        "                                     Exit"}},
  };
  for (const Tree& t : trees) {
    ASSERT_EQ(t.tree.Bar.size(), t.status.size());
    for (size_t b = 0; b < t.tree.Bar.size(); ++b) {
      con::ScriptedBackend& keys = FreshConsole();
      for (size_t k = 0; k < b; ++k) keys.Key(kRight);
      DrawDesktop();
      ASSERT_TRUE(RunToEnd(t.open).exhausted);
      std::string status_row = con::TextAt(1, 24, 80);
      status_row.erase(status_row.find_last_not_of(' ') + 1);
      EXPECT_EQ(status_row, t.status[b]) << b;
    }
    // A drop-down closed with Esc gives back the screen of the bar alone.
    FreshConsole();
    DrawDesktop();
    ASSERT_TRUE(RunToEnd(t.open).exhausted);
    const std::string bar_alone = Cells();
    FreshConsole().Key(Typed(t.tree.Bar[0].HotLetter)).Key(kEsc);
    DrawDesktop();
    ASSERT_TRUE(RunToEnd(t.open).exhausted);
    EXPECT_EQ(Cells(), bar_alone);
  }
}

// The directory menu's third level (Option, Compress for diskette): each
// size as shown, its hot letter in brackets and its status text on row 24,
// and the code each leaves when chosen with Enter.
TEST_F(MenuTrees, TheThirdLevelAsShownAndItsCodes) {
  StartIn("proj");
  const DropDownMenu& third = *dircmd::DirectoryMenuTree().ThirdLevel;
  struct Size {
    const char* row;
    const char* status;
    KeyCode code;
  } sizes[] = {
      {" Make  [3]60 Kbytes archives  CTRL-F1", "                           Make 360  Kbytes archives", dircode::Volumes360},
      {" Make  [7]20 Kbytes archives  CTRL-F2", "                           Make 720  Kbytes archives", dircode::Volumes720},
      {" Make 1[2]00 Kbytes archives  CTRL-F3", "                           Make 1200 Kbytes archives", dircode::Volumes1200},
      {" Make 1[4]40 Kbytes archives  CTRL-F4", "                           Make 1440 Kbytes archives", dircode::Volumes1440},
  };
  ASSERT_EQ(third.Items.size(), std::size(sizes));
  auto open_third = [](size_t downs) {
    con::ScriptedBackend& keys = FreshConsole();
    keys.Key(Typed('O'));
    for (int k = 0; k < 9; ++k) keys.Key(kDown);
    keys.Key(kEnter);
    for (size_t k = 0; k < downs; ++k) keys.Key(kDown);
    DrawDesktop();
    return &keys;
  };
  for (size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(sizes[i].row);
    open_third(i);
    ASSERT_TRUE(RunToEnd([] { dircmd::DirectoryMenu(); }).exhausted);
    std::string status_row = con::TextAt(1, 24, 80);
    status_row.erase(status_row.find_last_not_of(' ') + 1);
    EXPECT_EQ(status_row, sizes[i].status);
    for (size_t j = 0; j < std::size(sizes); ++j) {
      const bool seen = (i == 0 && j != 0) || (i == 1 && j == 0);
      if (seen) {
        EXPECT_EQ(Marked(third.FirstRow + static_cast<int>(j), third.Left + 1, third.Right - 1), sizes[j].row) << j;
      }
    }
    open_third(i)->Key(kEnter);
    const Outcome o = RunMenuOf([] { dircmd::DirectoryMenu(); });
    EXPECT_FALSE(o.end.exhausted || o.end.exited);
    EXPECT_EQ(o.left, std::vector<KeyCode>{sizes[i].code});
  }
}

TEST_F(MenuTrees, DropDownFramesAsDrawn) {
  StartIn("proj");
  ExpectFramesAsDrawn(dircmd::DirectoryMenuTree(), 2, [] { dircmd::DirectoryMenu(); });
  ExpectFramesAsDrawn(arccmd::ArchiveMenuTree(), 1, [] { arccmd::ArchiveMenu(); });
  // The directory menu's third level (Option, Compress for diskette), over
  // the Option drop-down, from column 10 to 47 and row 16 to 21.
  const DropDownMenu& third = *dircmd::DirectoryMenuTree().ThirdLevel;
  con::ScriptedBackend& keys = FreshConsole();
  keys.Key(Typed('O'));
  for (int k = 0; k < 9; ++k) keys.Key(kDown);
  keys.Key(kEnter);
  DrawDesktop();
  ASSERT_TRUE(RunToEnd([] { dircmd::DirectoryMenu(); }).exhausted);
  ExpectFrameAt(10, 16, 47, 21, "the third level in its place");
  ExpectDropDownAsDrawn(third, "the third level");
}

// The panel runs for a code what it runs for the item's own key: the
// screens after "/", the item, and after the key itself are the same, cell
// for cell, and so is the panel's state.
TEST_F(MenuTrees, TheDirectoryPanelTreatsEachCodeAsItsKey) {
  Dirs("proj", {"sub"});
  Files("proj", {"alpha.txt", "beta.txt"});
  Archives("proj", 2);
  struct Case {
    char bar, item;
    uint16_t own_key;
  } cases[] = {
      {'V', 'D', 0x4000},  // F6
      {'V', 'I', 0x1700},  // Alt-I
      {'V', 'F', Typed('I')},
      {'V', 'Q', Typed('N')},
      {'D', 'a', 0x2000},  // Alt-D
      {'F', 'S', Typed('S')},
      {'F', 'k', 0x1F13},  // Ctrl-S
      {'F', 'D', 0x2004},  // Ctrl-D
      {'O', 'f', 0x3920},  // Space
      {'O', 'T', Typed('+')},
      {'O', 'U', Typed('-')},
      {'O', 'S', 0x4100},  // F7
      {'O', 'C', 0x4300},  // F9
      {'O', 'E', 0x1900},  // Alt-P
      {'O', 'k', 0x250B},  // Ctrl-K
  };
  for (const Case& c : cases) {
    std::string by_menu, by_key;
    FileList after_menu, after_key;
    for (bool menu : {true, false}) {
      script_ = &FreshConsole();
      StartIn("proj");
      if (menu) {
        Keys().Keys({Typed('/'), Typed(c.bar), Typed(c.item)});
      } else {
        Keys().Key(c.own_key);
      }
      RunPanel();
      (menu ? by_menu : by_key) = Cells();
      (menu ? after_menu : after_key) = molvek::Files();
    }
    const std::string where = std::string(1, c.bar) + " " + std::string(1, c.item);
    EXPECT_EQ(by_menu, by_key) << where << "\n" << con::ScreenText();
    EXPECT_EQ(after_menu.TaggedCount, after_key.TaggedCount) << where;
    EXPECT_EQ(after_menu.CurrentRow, after_key.CurrentRow) << where;
  }
}

}  // namespace
}  // namespace molvek::testing
