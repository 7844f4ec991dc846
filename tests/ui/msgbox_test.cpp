#include "ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/windows.h"
#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;
using MsgBoxTest = UiTest;

TEST_F(MsgBoxTest, KindOneBox) {
  FillPattern();
  MessageBox(1, "[ERROR MESSAGE]");
  EXPECT_EQ(con::TextAt(10, 11, 23), "\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  EXPECT_EQ(con::TextAt(33, 11, 15), "[ERROR MESSAGE]");
  EXPECT_EQ(con::CharAt(32, 11), 0xC4);
  EXPECT_EQ(con::AttrAt(33, 11), 0x74);
  EXPECT_EQ(con::AttrAt(47, 11), 0x74);
  EXPECT_EQ(con::AttrAt(48, 11), 0x70);
  EXPECT_EQ(con::TextAt(31, 13, 19), "Press ESC to cancel");
  EXPECT_EQ(con::AttrAt(31, 13), 0x70);
  EXPECT_EQ(con::CharAt(10, 13), 0xD3);
  EXPECT_EQ(con::CharAt(71, 13), 0xBD);
  EXPECT_EQ(con::TextAt(10, 12, 3), "\xBA  ");
  EXPECT_EQ(con::M().Cell(20, 14).attr, 0x07);  // shadow
  EXPECT_EQ(con::M().Cell(20, 15), PatternAt(20, 15));
  EXPECT_EQ(con::TextAttr(), 0x07);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
}

TEST_F(MsgBoxTest, KindTwoBox) {
  MessageBox(2, "[Change Directory]");
  EXPECT_EQ(con::TextAt(31, 11, 18), "[Change Directory]");
  EXPECT_EQ(con::TextAt(31, 14, 19), "Press key to cancel");
  EXPECT_EQ(con::CharAt(10, 14), 0xD3);
  EXPECT_EQ(con::CharAt(10, 13), 0xBA);
  EXPECT_EQ(con::CharAt(10, 12), 0xBA);
}

TEST_F(MsgBoxTest, MonochromeTitle) {
  Install(true);
  MessageBox(1, "[MESSAGE]");
  EXPECT_EQ(con::TextAt(36, 11, 9), "[MESSAGE]");
  EXPECT_EQ(con::AttrAt(36, 11), 0x70);
}

TEST_F(MsgBoxTest, OtherKindsDrawNothing) {
  FillPattern();
  for (int kind : {0, 3, 255}) MessageBox(kind, "[MESSAGE]");
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
}

struct AnswerCase {
  uint16_t bios_word;
  bool yes;
};

TEST_F(MsgBoxTest, QuestionAnswers) {
  const AnswerCase cases[] = {
      {0x1579, true}, {0x1559, true}, {0x1C0D, true},  {0x314E, false},
      {0x011B, false}, {0x3920, false}, {0x3B00, false}, {0x1000, false},
  };
  for (const auto& c : cases) {
    FillPattern();
    Script().Key(c.bios_word);
    EXPECT_EQ(AskYesNo(kPanelArea, 1, "[Delete Highlighted File]", "DELETE HIGHLIGHTED FILE (Y/N):"), c.yes)
        << std::hex << c.bios_word;
    EXPECT_EQ(con::TextAt(12, 12, 30), "DELETE HIGHLIGHTED FILE (Y/N):");
    EXPECT_EQ(con::AttrAt(12, 12), 0x70);
    EXPECT_EQ(con::TextAt(28, 11, 25), "[Delete Highlighted File]");
    RestoreDialogArea(kPanelArea);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
  }
}

TEST_F(MsgBoxTest, ResultLineAndPause) {
  Script().Key(0x1579);
  ASSERT_TRUE(AskYesNo(kWholeScreen, 1, "[Delete Highlighted File]", "DELETE HIGHLIGHTED FILE (Y/N):"));
  ShowResultLine(13, "FOO.TXT DELETED...", 800);
  EXPECT_EQ(con::TextAt(12, 13, 18), "FOO.TXT DELETED...");
  EXPECT_EQ(con::AttrAt(12, 13), 0x74);
  ASSERT_FALSE(Script().delays.empty());
  EXPECT_EQ(Script().delays.back(), 800);
}

TEST_F(MsgBoxTest, MessageWaitsForAnyKeyAndRestores) {
  FillPattern();
  // No key yet: the box stays up with its title and text.
  EXPECT_THROW(ShowMessage(kPanelArea, 1, "[ERROR MESSAGE]", "SOMETHING WENT WRONG"), con::ScriptExhausted);
  EXPECT_EQ(con::TextAt(33, 11, 15), "[ERROR MESSAGE]");
  EXPECT_EQ(con::TextAt(12, 12, 20), "SOMETHING WENT WRONG");
  EXPECT_EQ(con::AttrAt(12, 12), 0x70);
  RestoreDialogArea(kPanelArea);
  Script().Key(0x3B00);
  ShowMessage(kPanelArea, 1, "[ERROR MESSAGE]", "SOMETHING WENT WRONG");
  EXPECT_EQ(Script().Pending(), 0u);
  EXPECT_EQ(con::M().Cell(40, 12), PatternAt(40, 12));
}

}  // namespace
}  // namespace molvek
