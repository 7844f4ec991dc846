#include "ui/keybar.h"

#include <gtest/gtest.h>

#include "platform/console/scripted.h"
#include "ui/windows.h"
#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;

constexpr KeyBarItem kPlain[] = {{1, "F1", 3, "=HELP    "}, {63, "F10", 66, "=DOS   "}, {73, "/", 74, "=MENU  "}};
constexpr KeyBarItem kCtrl[] = {{1, "F1", 3, "=360   "}, {36, "S", 37, "=MAKE DIR  "}};
constexpr KeyBarItem kAlt[] = {{1, "C", 2, "=COPY TAGED FILES  "}, {73, "Q", 74, "=QUIT"}};

class KeyBarTest : public UiTest {};

// The bar stands on the last row but one of the screen in use, and a click on
// a key's name or label is that key, in the bar the shift state shows.
TEST_F(KeyBarTest, OnTheRowAboveTheLastAndItsLabelsAreKeys) {
  for (int rows : {25, 40}) {
    con::SetRows(rows);
    con::M().SetShiftState(0);
    DrawShiftKeyBar(kPlain, kCtrl, kAlt);
    EXPECT_EQ(con::TextAt(1, rows - 1, 7), "F1=HELP") << rows;
    EXPECT_EQ(con::TextAt(63, rows - 1, 7), "F10=DOS") << rows;
  }
  struct Case {
    uint8_t shift;
    int col;
    KeyCode key;
  } cases[] = {
      {0, 1, key::F1},  {0, 5, key::F1},     {0, 63, key::F10},  {0, 72, key::F10}, {0, 20, 0},
      {0, 75, '/'},     {0, 30, 0},          {con::kShiftCtrl, 2, key::CtrlF1},    {con::kShiftCtrl, 40, 0x13},
      {con::kShiftAlt, 1, key::AltC},        {con::kShiftAlt, 76, key::AltQ},      {con::kShiftLeft, 1, key::F1},
  };
  for (const Case& c : cases) {
    con::M().SetShiftState(c.shift);
    EXPECT_EQ(KeyBarKeyAt(kPlain, kCtrl, kAlt, c.col), c.key) << int(c.shift) << " " << c.col;
  }
}

}  // namespace
}  // namespace molvek
