#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;

constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00, kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900,
                   kPgDn = 0x5100, kHome = 0x4700, kEnd = 0x4F00, kCtrlPgUp = 0x8400, kCtrlPgDn = 0x7600,
                   kEnter = 0x1C0D, kEsc = 0x011B, kF1 = 0x3B00;

MenuItem Item(int row, int col, std::string text, std::string status, int hot_offset, char hot) {
  MenuItem it;
  it.Row = static_cast<uint8_t>(row);
  it.Column = static_cast<uint8_t>(col);
  it.Text = std::move(text);
  it.StatusText = std::move(status);
  it.HotOffset = static_cast<uint8_t>(hot_offset);
  it.HotLetter = std::string(1, hot);
  it.HotKey = static_cast<KeyCode>(hot >= 'a' && hot <= 'z' ? hot - 32 : hot);
  return it;
}

MenuDescription Bar() {
  MenuDescription m;
  m.Orientation = 0;
  m.Count = 5;
  m.DropDown = 0;
  m.Items[0] = Item(3, 3, " View ", "    File View    ", 1, 'V');
  m.Items[1] = Item(3, 12, " Tag ", "  Tag files      ", 1, 'T');
  m.Items[2] = Item(3, 20, " Dir ", " View directory  ", 1, 'D');
  m.Items[3] = Item(3, 28, " Sort ", "  Sort the list  ", 1, 'S');
  m.Items[4] = Item(3, 37, " Quit ", "    Quit MOLVEK  ", 1, 'Q');
  return m;
}

MenuDescription DropDown(int count, uint8_t flag) {
  MenuDescription m;
  m.Orientation = 1;
  m.Count = static_cast<uint8_t>(count);
  m.DropDown = flag;
  const char* texts[] = {" View Highlighted File       F2 ", " Delete all tagged files  ALT-D ",
                         " Rename file                    ", " Copy file                      "};
  const char hot[] = {'V', 'a', 'R', 'C'};
  const int offset[] = {1, 14, 1, 1};
  for (int i = 0; i < count; ++i)
    m.Items[static_cast<size_t>(i)] = Item(5 + i, 4, texts[i], " status " + std::to_string(i + 1) + "  ", offset[i], hot[i]);
  return m;
}

struct MenuCase {
  const char* name;
  bool bar;
  int count;
  uint8_t flag;
  std::vector<uint16_t> keys;
  uint16_t want;
};

class MenuTest : public UiTest {};

TEST_F(MenuTest, Results) {
  const MenuCase cases[] = {
      {"bar right wraps", true, 5, 0, {kEnd, kRight, kEnter}, 1},
      {"bar left wraps", true, 5, 0, {kLeft, kEnter}, 5},
      {"bar down chooses", true, 5, 0, {kRight, kRight, kDown}, 3},
      {"bar pgdn pgup", true, 5, 0, {kPgDn, kPgDn, kPgUp, kEnter}, 2},
      {"bar up does nothing", true, 5, 0, {kRight, kUp, kEnter}, 2},
      {"bar home end", true, 5, 0, {kEnd, kEnter}, 5},
      {"bar ctrl keys", true, 5, 0, {kCtrlPgDn, kCtrlPgUp, kEnter}, 1},
      {"bar hot key lower case", true, 5, 0, {'d'}, 3},
      {"bar hot key v", true, 5, 0, {'v'}, 1},
      {"bar esc", true, 5, 0, {kRight, kEsc}, 0},
      {"bar f1", true, 5, 0, {kF1}, 0x3B00},
      {"bar Z ignored", true, 5, 0, {kRight, 'Z', kEnter}, 2},
      {"drop left returns", false, 4, 1, {kLeft}, 0x4B00},
      {"drop right returns", false, 4, 1, {kDown, kRight}, 0x4D00},
      {"drop flag 0 ignores left", false, 4, 0, {kLeft, kRight, kEnter}, 1},
      {"drop down up", false, 4, 0, {kDown, kDown, kUp, kEnter}, 2},
      {"drop up wraps", false, 4, 0, {kUp, kEnter}, 4},
      {"drop pgdn", false, 4, 0, {kPgDn, kEnter}, 2},
      {"drop hot lower a", false, 4, 1, {'a'}, 2},
      {"drop esc", false, 4, 1, {kEsc}, 0},
      {"drop f1", false, 4, 1, {kDown, kF1}, 0x3B00},
      {"one item", false, 1, 0, {kDown, kUp, kPgUp, kPgDn, kEnter}, 1},
  };
  for (const auto& c : cases) {
    Install(false);
    for (uint16_t k : c.keys) Script().Key(k);
    MenuDescription m = c.bar ? Bar() : DropDown(c.count, c.flag);
    EXPECT_EQ(RunMenu(m), c.want) << c.name;
    EXPECT_EQ(Script().Pending(), 0u) << c.name;
    EXPECT_EQ(m.Orientation, c.bar ? kMenuHorizontal : kMenuVertical) << c.name;
    EXPECT_EQ(con::TextAttr(), m.HighlightAttr) << c.name;
  }
}

TEST_F(MenuTest, HotKeyPausesAndLaterItemWins) {
  MenuDescription m = Bar();
  m.Items[3].HotKey = 'V';
  Script().Type("v");
  EXPECT_EQ(RunMenu(m), 4);
  ASSERT_FALSE(Script().delays.empty());
  EXPECT_EQ(Script().delays.back(), 2);
}

TEST_F(MenuTest, DrawsItemsHotLettersHighlightAndStatus) {
  FillPattern();
  MenuDescription m = Bar();
  Script().Keys({kRight, kRight, kEsc});
  EXPECT_EQ(RunMenu(m), 0);
  // The highlight stays on item 3 as the last redraw left it.
  EXPECT_EQ(con::TextAt(20, 3, 5), " Dir ");
  for (int c = 20; c < 25; ++c) EXPECT_EQ(con::AttrAt(c, 3), 0x0F) << c;
  EXPECT_EQ(con::TextAt(3, 3, 6), " View ");
  EXPECT_EQ(con::AttrAt(3, 3), 0x70);
  EXPECT_EQ(con::AttrAt(4, 3), 0x74);  // hot letter V
  EXPECT_EQ(con::AttrAt(5, 3), 0x70);
  EXPECT_EQ(con::AttrAt(13, 3), 0x74);  // T of " Tag ", no longer highlighted
  // Status row: cleared once, then each text centred on column 40.
  EXPECT_EQ(con::TextAt(40 - 17 / 2, 24, 17), " View directory  ");
  EXPECT_EQ(con::AttrAt(40 - 17 / 2, 24), 0x70);
  EXPECT_EQ(con::TextAt(1, 24, 5), "     ");
  EXPECT_EQ(con::TextAt(76, 24, 5), "     ");
  EXPECT_EQ(con::M().Cell(50, 3), PatternAt(50, 3));
}

TEST_F(MenuTest, ShorterStatusLeavesTheEndsOfTheLonger) {
  MenuDescription m = DropDown(2, 1);
  m.Items[0].StatusText = "LONG STATUS TEXT";
  m.Items[1].StatusText = "short";
  Script().Keys({kDown, kEsc});
  RunMenu(m);
  EXPECT_EQ(con::TextAt(32, 24, 16), "LONG Sshort TEXT");
}

TEST_F(MenuTest, HighlightMovesInADropDown) {
  MenuDescription m = DropDown(4, 1);
  Script().Keys({kDown, kDown, kEsc});
  RunMenu(m);
  EXPECT_EQ(con::AttrAt(5, 7), 0x0F);  // item 3
  EXPECT_EQ(con::AttrAt(6, 5), 0x70);  // item 1 back to normal
  EXPECT_EQ(con::AttrAt(5, 5), 0x74);  // with its hot letter
  EXPECT_EQ(con::AttrAt(18, 6), 0x74);  // the lower-case "a" of item 2
  EXPECT_EQ(con::CharAt(18, 6), 'a');
}

}  // namespace
}  // namespace molvek
