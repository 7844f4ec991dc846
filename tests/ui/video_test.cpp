#include "ui/video.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/colors.h"
#include "ui_fixture.h"
#include "ui/windows.h"

namespace molvek {
namespace {

using testing_ui::UiTest;
using VideoTest = UiTest;

struct KeyCase {
  uint16_t bios_word;
  KeyCode cooked, raw;
};

TEST_F(VideoTest, ReadKeyCodeTurnsBiosWordsIntoKeyCodes) {
  const KeyCase cases[] = {
      {0x1E61, 0x41, 0x61},        // "a"
      {0x1E41, 0x41, 0x41},        // "A"
      {0x3B00, 0x3B00, 0x3B00},    // F1
      {0x00C8, 0xC8, 0xC8},        // Alt with 2, 0, 0 on the numeric pad
      {0x0081, 0x81, 0x81},        // codes from 128 up are not letters
      {0x2E03, 3, 3},              // Ctrl-C / Ctrl-Break
      {0x1000, key::AltQ, key::AltQ},
      {0x011B, key::Esc, key::Esc},
      {0x1C0D, key::Enter, key::Enter},
      {0x157A, 'Z', 'z'},
  };
  for (const auto& c : cases) {
    Script().Key(c.bios_word).Key(c.bios_word);
    EXPECT_EQ(ReadKeyCode(), c.cooked) << std::hex << c.bios_word;
    EXPECT_EQ(ReadKeyCodeRaw(), c.raw) << std::hex << c.bios_word;
  }
}

TEST_F(VideoTest, StuffedKeysReadBackInOrder) {
  StuffKey(key::Esc);
  StuffKey(key::Esc);
  StuffKey(0xBE);
  StuffKey(key::Down);
  EXPECT_EQ(ReadKeyCode(), key::Esc);
  EXPECT_EQ(ReadKeyCode(), key::Esc);
  EXPECT_EQ(ReadKeyCode(), 0xBE);
  EXPECT_EQ(ReadKeyCode(), key::Down);
}

TEST_F(VideoTest, StuffKeyWrapsAtTheLastWord) {
  con::Machine& m = con::M();
  m.PokeWord(con::bda::kKbdHead, 0x003C);
  m.PokeWord(con::bda::kKbdTail, 0x003C);
  StuffKey(27);
  EXPECT_EQ(m.PeekWord(0x003C), 27);
  EXPECT_EQ(m.PeekWord(con::bda::kKbdTail), 0x001E);
  EXPECT_EQ(ReadKeyCode(), 27);
}

TEST_F(VideoTest, StuffKeyNeverLooksAtTheHead) {
  con::Machine& m = con::M();
  m.PokeWord(con::bda::kKbdHead, 0x0030);
  m.PokeWord(con::bda::kKbdTail, 0x0024);
  StuffKey(0x4800);
  EXPECT_EQ(m.PeekWord(0x0024), 0x4800);
  EXPECT_EQ(m.PeekWord(con::bda::kKbdTail), 0x0026);
  EXPECT_EQ(m.PeekWord(con::bda::kKbdHead), 0x0030);
}

TEST_F(VideoTest, FlushKeyboardDropsWaitingKeys) {
  Script().TypeAhead(0x1E61);
  Script().TypeAhead(0x3B00);
  FlushKeyboard();
  EXPECT_FALSE(con::BiosKeyWaiting());
}

TEST_F(VideoTest, FlushKeyboardDropsKeysThatArrivedTogether) {
  Script().TypeTogether("a paste longer than the buffer").Key(0x3B00);
  ASSERT_EQ(ReadKeyCode(), 'A');  // the paste has arrived
  FlushKeyboard();
  EXPECT_FALSE(con::BiosKeyWaiting());
  EXPECT_EQ(ReadKeyCode(), key::F1) << "a key sent later is kept";
}

TEST_F(VideoTest, AStuffedKeyComesBeforeKeysThatArrivedWithTheOneRead) {
  // Space tags and stuffs a move down: sent together, Space Space tags two rows.
  Script().Together({0x3920, 0x3920, 0x1E61});
  ASSERT_EQ(ReadKeyCode(), ' ');
  StuffKey(key::Down);
  EXPECT_EQ(ReadKeyCode(), key::Down);
  EXPECT_EQ(ReadKeyCode(), ' ');
  StuffKey(key::Down);
  StuffKey(0xC8);
  EXPECT_EQ(ReadKeyCode(), key::Down);
  EXPECT_EQ(ReadKeyCode(), 0xC8);
  EXPECT_EQ(ReadKeyCode(), 'A');
}

struct ShiftCase {
  uint8_t flags;
  uint8_t shift_class;
};

TEST_F(VideoTest, ShiftClassPrecedence) {
  const ShiftCase cases[] = {
      {0, 0},
      {con::kShiftCtrl, 1},
      {con::kShiftAlt, 2},
      {con::kShiftLeft, 3},
      {con::kShiftRight, 4},
      {con::kShiftCtrl | con::kShiftAlt, 1},
      {con::kShiftLeft | con::kShiftRight, 3},
      {con::kShiftAlt | con::kShiftRight, 2},
      {con::kShiftInsert, 0},
  };
  for (const auto& c : cases) {
    con::M().PokeByte(con::bda::kShiftFlags, c.flags);
    EXPECT_EQ(ShiftClass(), c.shift_class) << int(c.flags);
  }
}

// Bit 7 of the shift flags at 0040:0017 is the Insert toggle.
TEST_F(VideoTest, InsertToggle) {
  con::M().PokeByte(0x17, 0x80);
  EXPECT_TRUE(InsertModeOn());
  con::M().PokeByte(0x17, 0x7F);
  EXPECT_FALSE(InsertModeOn());
}

TEST_F(VideoTest, CursorShapes) {
  SetCursorShape(con::kCursorHidden);
  EXPECT_EQ(GetCursorShape(), 0x2000);
  SetUnderlineCursor();
  EXPECT_EQ(GetCursorShape(), 0x0B0C);
}

TEST_F(VideoTest, DisplayKindChoosesTheScheme) {
  EXPECT_TRUE(IsColourDisplay());
  EXPECT_EQ(Colors().InputField, 0x0F);
  EXPECT_EQ(WindowAreaSegment(), 0xB800);
  EXPECT_EQ(ShadowSegment(), 0xB800);
  Install(true);
  EXPECT_FALSE(IsColourDisplay());
  EXPECT_EQ(Colors().InputField, 0x07);
  EXPECT_EQ(Colors().DialogTitle, 0x70);
  EXPECT_EQ(Colors().PanelBackground, 1);
  EXPECT_EQ(WindowAreaSegment(), 0xB000);
  EXPECT_EQ(ShadowSegment(), 0xB000);
}

TEST_F(VideoTest, ShadowSetsOnlyAttributesBelowAndRight) {
  FillPattern();
  ShadowRect(10, 11, 71, 13, 7);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const bool shaded = row >= 12 && row <= 14 && col >= 12 && col <= 73;
      const con::ScreenCell& cell = con::M().Cell(col, row);
      ASSERT_EQ(cell.ch, PatternAt(col, row).ch) << col << "," << row;
      ASSERT_EQ(cell.attr, shaded ? 7 : 0x1E) << col << "," << row;
    }
  }
}

TEST_F(VideoTest, SaveAndRestoreTheActiveWindow) {
  FillPattern();
  std::vector<con::ScreenCell> buf(80 * 24 + 1, con::ScreenCell{'#', 0x55});
  con::Window(1, 2, 80, 25);
  SaveWindowArea(buf);
  con::Window(1, 1, 80, 25);
  EXPECT_EQ(buf[0], PatternAt(1, 2));
  EXPECT_EQ(buf[80 * 24 - 1], PatternAt(80, 25));
  EXPECT_EQ(buf[80 * 24], (con::ScreenCell{'#', 0x55}));  // 3840 bytes exactly
  for (auto& c : con::M().video) c = con::ScreenCell{' ', 0};
  con::Window(1, 2, 80, 25);
  RestoreWindowArea(buf);
  con::Window(1, 1, 80, 25);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(con::M().Cell(col, row), (row == 1 ? con::ScreenCell{' ', 0} : PatternAt(col, row))) << col << "," << row;
}

TEST_F(VideoTest, SaveStopsAtTheEndOfASmallBuffer) {
  FillPattern();
  std::vector<con::ScreenCell> small(10);
  SaveWindowArea(small);  // the whole screen into ten cells
  EXPECT_EQ(small[9], PatternAt(10, 1));
  for (auto& c : small) c = con::ScreenCell{'*', 0x70};
  RestoreWindowArea(small);
  EXPECT_EQ(con::M().Cell(10, 1), (con::ScreenCell{'*', 0x70}));
  EXPECT_EQ(con::M().Cell(11, 1), PatternAt(11, 1));
}

TEST_F(VideoTest, MonochromeSaveRestoreRoundTrip) {
  Install(true);
  FillPattern();
  SaveBuffer buf{};
  SaveRect(5, 5, 20, 10, buf);
  FillRect(5, 5, 20, 10, 0x70, 'X');
  RestoreRect(5, 5, 20, 10, buf);
  for (int row = 5; row <= 10; ++row)
    for (int col = 5; col <= 20; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
}

}  // namespace
}  // namespace molvek
