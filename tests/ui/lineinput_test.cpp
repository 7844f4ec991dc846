#include "ui/lineinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/strings.h"
#include "ui/video.h"
#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;

constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700, kEnd = 0x4F00, kDel = 0x5300,
                   kIns = 0x5200, kCtrlRight = 0x7400, kCtrlLeft = 0x7300, kBackspace = 0x0E08,
                   kCtrlBackspace = 0x0E7F, kEnter = 0x1C0D, kEsc = 0x011B, kF1 = 0x3B00;

// Prompt "P: " at row 12, column 12, so the field starts at column 15.
constexpr int kRow = 12, kColumn = 12, kField = 15;

class LineInputTest : public UiTest {
 protected:
  std::string Edit(int width, int mode, int upper, std::string initial = "") {
    if (initial.empty()) initial = AppendSpaces(0, "", static_cast<uint8_t>(width));
    return LineInput(kRow, kColumn, width, 0x70, 0x0F, mode, 0, upper, "P: ", initial);
  }
  // The end-of-field signals given so far.
  int Signals() const {
    int n = 0;
    const auto& t = con::Scripted().tones;
    for (size_t i = 0; i + 3 < t.size(); ++i)
      if (t[i].hz == 326 && t[i + 1].hz == 0 && t[i + 2].hz == 260 && t[i + 3].hz == 0) ++n;
    return n;
  }
};

TEST_F(LineInputTest, FillingTheFieldSignalsAndRestsOnTheLastCell) {
  Script().SetInsert(false);
  Script().Type("1234").Key(kEnter);
  EXPECT_EQ(Edit(4, kTextMode, 1), "1234");
  EXPECT_EQ(Signals(), 1);
  EXPECT_EQ(con::M().cursor_col, kField + 3);
  EXPECT_EQ(con::M().cursor_row, kRow);
  // The signal: 0 ms, 326 Hz for 75 ms, silence, 260 Hz for 75 ms, silence.
  const auto& d = Script().delays;
  ASSERT_GE(d.size(), 3u);
  EXPECT_EQ(std::vector<int>(d.end() - 3, d.end()), (std::vector<int>{0, 75, 75}));
  const auto& t = Script().tones;
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].at_ms - t[0].at_ms, 75);
  EXPECT_EQ(t[3].at_ms - t[2].at_ms, 75);
  EXPECT_EQ(Script().bells, 1);
}

TEST_F(LineInputTest, TypingOnTheLastCellReplacesIt) {
  for (bool overwrite : {false, true}) {
    Install(false);
    Script().SetInsert(overwrite);
    Script().Type("12345").Key(kEnter);
    EXPECT_EQ(Edit(4, kTextMode, 1), "1235") << overwrite;
    EXPECT_EQ(Signals(), 2) << overwrite;
  }
}

struct TypingCase {
  const char* name;
  int width, mode, upper;
  bool overwrite;
  std::vector<uint16_t> keys;
  const char* initial;
  const char* want;
};

std::vector<uint16_t> Typed(std::string_view s) {
  std::vector<uint16_t> v;
  for (char c : s) v.push_back(static_cast<uint8_t>(c));  // scan codes do not matter here
  return v;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LineInputTest, KeyRules) {
  const TypingCase cases[] = {
      {"numeric minus only first", 6, kNumericMode, 0, false, Typed("-1-A.5"), "", "-1.5  "},
      {"numeric letter ignored", 4, kNumericMode, 1, false, Typed("a1"), "", "1   "},
      {"numeric minus after Home", 4, kNumericMode, 0, false, Typed("12") + std::vector<uint16_t>{kHome} + Typed("-"), "", "-12 "},
      {"text upper", 5, kTextMode, 1, false, Typed("abc"), "", "ABC  "},
      {"text as typed", 5, kTextMode, 0, false, Typed("abc"), "", "abc  "},
      {"text control char", 3, kTextMode, 1, false, {0x2E03}, "", "\x03  "},
      {"nothing typed", 4, kTextMode, 1, false, {}, "", "    "},
      {"backspace first cell", 4, kTextMode, 1, false, {kBackspace}, "ABCD", "ABCD"},
      {"backspace", 4, kTextMode, 1, false, {kRight, kRight, kBackspace}, "ABCD", "ACD "},
      {"del last cell", 4, kTextMode, 1, false, {kEnd, kDel}, "ABCD", "ABC "},
      {"del middle", 4, kTextMode, 1, false, {kRight, kDel}, "ABCD", "ACD "},
      {"insert pushes last off", 4, kTextMode, 0, false, {kRight, 'x'}, "ABCD", "AxBC"},
      {"overwrite", 4, kTextMode, 0, true, {kRight, 'x'}, "ABCD", "AxCD"},
      {"left stops at 0", 4, kTextMode, 0, true, {kLeft, kLeft, 'x'}, "ABCD", "xBCD"},
      {"home", 4, kTextMode, 0, true, {kRight, kRight, kHome, 'x'}, "ABCD", "xBCD"},
      {"ctrl-left", 4, kTextMode, 0, true, {kRight, kRight, kCtrlLeft, 'x'}, "ABCD", "xBCD"},
      {"end then type", 4, kTextMode, 0, true, {kEnd, 'x'}, "ABCD", "ABCx"},
      {"ctrl-right to space", 8, kTextMode, 0, true, {kCtrlRight, 'x'}, "AB CD EF", "ABxCD EF"},
      {"ctrl-right next space", 8, kTextMode, 0, true, {kCtrlRight, kCtrlRight, 'x'}, "AB CD EF", "AB CDxEF"},
      {"ctrl-right no space", 4, kTextMode, 0, true, {kRight, kCtrlRight, 'x'}, "ABCD", "AxCD"},
      {"ctrl-backspace", 4, kTextMode, 0, true, {kRight, kRight, kCtrlBackspace, 'x'}, "ABCD", "x   "},
      {"extended keys ignored", 4, kTextMode, 0, false, {kF1, 0x4800, 'x'}, "    ", "x   "},
      {"ins flips mode", 4, kTextMode, 1, false, {'a', kIns, 'b', kHome, 'c'}, "WXYZ", "CBXY"},
      {"short initial padded", 4, kTextMode, 1, false, {}, "AB", "AB  "},
      {"long initial cut", 4, kTextMode, 1, false, {}, "ABCDEF", "ABCD"},
  };
  for (const auto& c : cases) {
    Install(false);
    Script().SetInsert(c.overwrite);
    for (uint16_t k : c.keys) Script().Key(k);
    Script().Key(kEnter);
    std::string initial = *c.initial ? c.initial : AppendSpaces(0, "", static_cast<uint8_t>(c.width));
    EXPECT_EQ(LineInput(kRow, kColumn, c.width, 0x70, 0x0F, c.mode, 0, c.upper, "P: ", initial), c.want) << c.name;
    EXPECT_EQ(con::TextAt(kField, kRow, c.width), c.want) << c.name;
    EXPECT_EQ(con::TextAttr(), 0x07) << c.name;
  }
}

TEST_F(LineInputTest, EscReturnsEmpty) {
  Script().Type("abc").Key(kEsc);
  EXPECT_EQ(Edit(5, kTextMode, 1), "");
  EXPECT_EQ(con::TextAttr(), 0x07);
}

TEST_F(LineInputTest, BlankStartIgnoresTheInitialText) {
  Script().Key(kEnter);
  EXPECT_EQ(LineInput(kRow, kColumn, 3, 0x70, 0x0F, kTextMode, 1, 1, "P: ", "XYZ"), "   ");
}

TEST_F(LineInputTest, DrawsPromptAndFieldInTheirAttributes) {
  Script().Type("ab").Key(kEnter);
  LineInput(12, 12, 12, 0x70, 0x0F, kTextMode, 0, 1, "RENAME TO: ", AppendSpaces(0, "", 12));
  EXPECT_EQ(con::TextAt(12, 12, 23), "RENAME TO: AB          ");
  EXPECT_EQ(con::AttrAt(12, 12), 0x70);
  EXPECT_EQ(con::AttrAt(22, 12), 0x70);
  EXPECT_EQ(con::AttrAt(23, 12), 0x0F);
  EXPECT_EQ(con::AttrAt(34, 12), 0x0F);
}

TEST_F(LineInputTest, PasswordFieldIsBlackOnBlack) {
  Script().Type("secret").Key(kEnter);
  EXPECT_EQ(LineInput(12, 12, 46, 0x70, 0, kTextMode, 0, 0, "PASSWORD    :", AppendSpaces(0, "", 46)),
            "secret" + std::string(40, ' '));
  EXPECT_EQ(con::AttrAt(25, 12), 0x00);
}

TEST_F(LineInputTest, WidthOneSignalsAfterEveryCharacter) {
  Script().Type("abc").Key(kEnter);
  EXPECT_EQ(Edit(1, kTextMode, 1), "C");
  EXPECT_EQ(Signals(), 3);
  EXPECT_EQ(con::M().cursor_col, kField);
}

TEST_F(LineInputTest, RightAndEndRunIntoTheSignal) {
  Script().Keys({kRight, kRight, kRight, kEnd, kLeft, kEnter});
  EXPECT_EQ(Edit(3, kTextMode, 1), "   ");
  EXPECT_EQ(Signals(), 2);  // Right from the last cell, then End
  EXPECT_EQ(con::M().cursor_col, kField + 1);
}

TEST_F(LineInputTest, CursorShapeFollowsTheInsertToggle) {
  Script().SetInsert(false);
  Script().Type("a").Key(kIns);
  EXPECT_THROW(Edit(4, kTextMode, 1), con::ScriptExhausted);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorBlock);
  EXPECT_EQ(con::M().cursor_col, kField + 1);

  Install(false);
  Script().SetInsert(true);
  Script().Type("a").Key(kIns);
  EXPECT_THROW(Edit(4, kTextMode, 1), con::ScriptExhausted);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorUnderline);
}

}  // namespace
}  // namespace molvek
