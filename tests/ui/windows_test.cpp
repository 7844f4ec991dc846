#include "ui/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;
using WindowsTest = UiTest;

std::string Times(uint8_t ch, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(ch)); }

TEST_F(WindowsTest, OpenWindowDrawsShadowInteriorAndFrame) {
  FillPattern();
  OpenWindow(10, 11, 71, 13, 7, 7, 4);
  EXPECT_EQ(con::TextAt(10, 11, 62), "\xD6" + Times(0xC4, 60) + "\xB7");
  EXPECT_EQ(con::TextAt(10, 12, 62), "\xBA" + Times(' ', 60) + "\xBA");
  EXPECT_EQ(con::TextAt(10, 13, 62), "\xD3" + Times(0xC4, 60) + "\xBD");
  for (int row = 11; row <= 13; ++row)
    for (int col = 10; col <= 71; ++col) ASSERT_EQ(con::AttrAt(col, row), 0x70) << col << "," << row;
  // What stays of the shadow: two columns at the right, one row below, the
  // old characters readable in attribute 7.
  for (int row = 12; row <= 14; ++row)
    for (int col = 72; col <= 73; ++col) EXPECT_EQ(con::M().Cell(col, row), (con::ScreenCell{PatternAt(col, row).ch, 7}));
  for (int col = 12; col <= 73; ++col) EXPECT_EQ(con::M().Cell(col, 14), (con::ScreenCell{PatternAt(col, 14).ch, 7}));
  EXPECT_EQ(con::M().Cell(11, 14), PatternAt(11, 14));
  EXPECT_EQ(con::M().Cell(74, 12), PatternAt(74, 12));
  EXPECT_EQ(con::M().Cell(72, 11), PatternAt(72, 11));
  EXPECT_EQ(con::TextAttr(), 0x70);
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{1, 1, 80, 25}));
}

TEST_F(WindowsTest, OpenWindowOnCyan) {
  OpenWindow(4, 6, 29, 22, 3, 7, 4);
  EXPECT_EQ(con::AttrAt(4, 6), 0x30);
  EXPECT_EQ(con::AttrAt(15, 15), 0x30);
  EXPECT_EQ(con::TextAttr(), 0x30);
}

TEST_F(WindowsTest, TwoRowWindowHasNoSides) {
  FillPattern();
  con::SetTextAttr(0x70);
  DrawFrame(20, 5, 30, 6, 1);
  EXPECT_EQ(con::TextAt(20, 5, 11), "\xDA" + Times(0xC4, 9) + "\xBF");
  EXPECT_EQ(con::TextAt(20, 6, 11), "\xC0" + Times(0xC4, 9) + "\xD9");
  EXPECT_EQ(con::M().Cell(20, 7), PatternAt(20, 7));
  EXPECT_EQ(con::M().Cell(20, 4), PatternAt(20, 4));
}

struct FrameCase {
  int style;
  const char* top;
  const char* middle;
  const char* bottom;
};

TEST_F(WindowsTest, FrameStyles) {
  const FrameCase cases[] = {
      {1, "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"},
      {2, "\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
      {3, "\xD5\xCD\xCD\xB8", "\xB3  \xB3", "\xD4\xCD\xCD\xBE"},
      {4, "\xD6\xC4\xC4\xB7", "\xBA  \xBA", "\xD3\xC4\xC4\xBD"},
      {5, "\xDB\xDF\xDF\xDB", "\xDB  \xDB", "\xDB\xDC\xDC\xDB"},
  };
  for (const auto& c : cases) {
    ClearRect(1, 1, 80, 25);
    con::SetTextAttr(0x1F);
    DrawFrame(5, 5, 8, 7, c.style);
    EXPECT_EQ(con::TextAt(5, 5, 4), c.top) << c.style;
    EXPECT_EQ(con::TextAt(5, 6, 4), c.middle) << c.style;
    EXPECT_EQ(con::TextAt(5, 7, 4), c.bottom) << c.style;
    EXPECT_EQ(con::AttrAt(8, 7), 0x1F);
  }
  FillPattern();
  DrawFrame(5, 5, 8, 7, 6);
  EXPECT_EQ(con::M().Cell(5, 5), PatternAt(5, 5));
}

struct CursorCase {
  uint8_t mode;
  uint16_t before, after;
};

TEST_F(WindowsTest, WriteAtAttrCursorModes) {
  const CursorCase cases[] = {
      {1, con::kCursorHidden, con::kCursorUnderline},
      {0, con::kCursorUnderline, con::kCursorHidden},
      {2, con::kCursorBlock, con::kCursorBlock},
      {2, con::kCursorHidden, con::kCursorHidden},
  };
  for (const auto& c : cases) {
    con::BiosSetCursorShape(c.before);
    con::SetTextAttr(0x4E);
    WriteAtAttr(12, 12, 0x74, c.mode, "HELLO");
    EXPECT_EQ(con::BiosGetCursorShape(), c.after) << int(c.mode);
    EXPECT_EQ(con::TextAt(12, 12, 5), "HELLO");
    EXPECT_EQ(con::AttrAt(16, 12), 0x74);
    EXPECT_EQ(con::TextAttr(), 0x07);
    EXPECT_EQ(con::M().cursor_col, 17);
    EXPECT_EQ(con::M().cursor_row, 12);
  }
}

TEST_F(WindowsTest, WriteAtHidesTheCursorAndUsesTheCurrentAttribute) {
  SetUnderlineCursor();
  SetTextAttr(0x3F);
  WriteAt(6, 5, "ROW");
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  EXPECT_EQ(con::AttrAt(7, 6), 0x3F);
  EXPECT_EQ(con::M().cursor_col, 8);
  // Past column 80 the text goes on at column 1 of the next row.
  WriteAt(3, 79, "ABC");
  EXPECT_EQ(con::TextAt(79, 3, 2), "AB");
  EXPECT_EQ(con::CharAt(1, 4), 'C');
}

TEST_F(WindowsTest, FillAndClearRectangles) {
  FillPattern();
  FillRect(3, 5, 2, 6, 0x70, 'X');  // right < left: nothing changes
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
  FillRect(3, 5, 6, 6, 0x70, 0xB0);
  EXPECT_EQ(con::TextAt(2, 5, 6), std::string(1, PatternAt(2, 5).ch) + "\xB0\xB0\xB0\xB0" + std::string(1, PatternAt(7, 5).ch));
  EXPECT_EQ(con::AttrAt(6, 6), 0x70);
  EXPECT_EQ(con::M().Cell(3, 7), PatternAt(3, 7));
  SetTextAttr(0x10);
  ClearRect(2, 2, 79, 23);
  EXPECT_EQ(con::M().Cell(2, 2), (con::ScreenCell{' ', 0x10}));
  EXPECT_EQ(con::M().Cell(79, 23), (con::ScreenCell{' ', 0x10}));
  EXPECT_EQ(con::M().Cell(1, 2), PatternAt(1, 2));
  EXPECT_EQ(con::M().Cell(80, 23), PatternAt(80, 23));
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{1, 1, 80, 25}));
}

TEST_F(WindowsTest, SaveScreenRestoresEveryCell) {
  FillPattern();
  SaveScreen(SaveBuffers().Screen);
  OpenWindow(1, 1, 78, 24, 7, 7, 2);
  con::Window(3, 3, 10, 10);  // RestoreScreen uses the active window, SaveScreen resets it
  SaveScreen(SaveBuffers().Dialog);
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{1, 1, 80, 25}));
  RestoreScreen(SaveBuffers().Screen);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
  static_assert(sizeof(SaveBuffer) == 2 * con::kColumns * con::kMaxRows);  // the tallest screen
}

TEST_F(WindowsTest, SaveRectRoundTrip) {
  FillPattern();
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  OpenWindow(10, 11, 71, 14, 7, 7, 4);
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{1, 1, 80, 25}));
}

}  // namespace
}  // namespace molvek
