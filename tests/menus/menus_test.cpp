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
#include "../dirpanel/panel_fixture.h"
#include "platform/console/console.h"
#include "ui/colors.h"

namespace molvek::testing {
namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;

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
  // Esc in a drop-down goes back to the bar; Esc in the bar leaves nothing.
  EXPECT_TRUE(left_after({Typed('D'), kEsc, kEsc}, false).left.empty());
  EXPECT_TRUE(left_after({kEsc}, true).left.empty());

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

// Every drop-down as drawn: a closed frame with one item on each row inside
// it, each item filling the width between the sides, no empty row, no item
// over the frame, the whole box below the bar and above the status row.
bool IsFrameChar(uint8_t c) { return c >= 0xB3 && c <= 0xDA; }

void ExpectFramesAsDrawn(const PullDownMenu& tree, const std::function<void()>& open) {
  for (size_t b = 0; b < tree.Bar.size(); ++b) {
    const DropDownMenu& d = tree.DropDowns[b];
    const std::string where(tree.Bar[b].Text);
    FreshConsole().Key(Typed(tree.Bar[b].HotLetter));
    DrawDesktop();
    ASSERT_TRUE(RunToEnd(open).exhausted) << where;
    EXPECT_GT(d.Top, 4) << where;
    EXPECT_LT(d.Bottom, 24) << where;
    EXPECT_EQ(d.Bottom - d.Top - 1, static_cast<int>(d.Items.size())) << where << ": one row per item";
    for (int col = d.Left; col <= d.Right; ++col) {
      EXPECT_TRUE(IsFrameChar(con::CharAt(col, d.Top))) << where << " top frame at " << col;
      EXPECT_TRUE(IsFrameChar(con::CharAt(col, d.Bottom))) << where << " bottom frame at " << col;
    }
    for (int row = d.Top; row <= d.Bottom; ++row) {
      EXPECT_TRUE(IsFrameChar(con::CharAt(d.Left, row))) << where << " left side at " << row;
      EXPECT_TRUE(IsFrameChar(con::CharAt(d.Right, row))) << where << " right side at " << row;
    }
    for (size_t i = 0; i < d.Items.size(); ++i) {
      const int row = d.Top + 1 + static_cast<int>(i);
      EXPECT_EQ(con::TextAt(d.Left + 1, row, d.Right - d.Left - 1), d.Items[i].Text) << where << " row " << row;
    }
  }
}

TEST_F(MenuTrees, DropDownFramesAsDrawn) {
  StartIn("proj");
  ExpectFramesAsDrawn(dircmd::DirectoryMenuTree(), [] { dircmd::DirectoryMenu(); });
  ExpectFramesAsDrawn(arccmd::ArchiveMenuTree(), [] { arccmd::ArchiveMenu(); });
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
