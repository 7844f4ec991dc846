// The mouse as a terminal reports it (SGR, mode 1006): in the panels, on
// the key bar and in the menus; and without it (NO_MOUSE=1) nothing is asked
// of the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/host.h"
#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";

// A press and its release of button b at (col, row), as xterm sends them.
std::string Click(int col, int row, int b = 0) {
  char s[64];
  std::snprintf(s, sizeof s, "\x1b[<%d;%d;%dM\x1b[<%d;%d;%dm", b, col, row, b, col, row);
  return s;
}

std::string Wheel(int col, int row, bool down) {
  char s[32];
  std::snprintf(s, sizeof s, "\x1b[<%d;%d;%dM", down ? 65 : 64, col, row);
  return s;
}

class MouseRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.InstallAndConfigure());
    WriteFile(m_.proj() / "notes.txt", "notes\n");
    ASSERT_TRUE(RealArj(m_.proj(), "a -y pack.arj notes.txt"));
    for (const char* n : {"b1.arj", "b2.arj", "b3.arj", "b4.arj", "b5.arj"}) WriteFile(m_.proj() / n, "x");
    fs::create_directories(m_.proj() / "docs");
  }
  bool BarOn(PtyHarness& t, int row) {
    return t.WaitUntil([&] { return t.Cell(7, row).DosAttr() == 0x0F; }, 3000);
  }
  MolvekInstall m_{"molvek-mouse"};
};

// Rows: 7 <.>, 8 <..>, 9 B1, 10 B2, 11 B3, 12 B4, 13 B5, 14 <DOCS>, 15 PACK.
TEST_F(MouseRoad, ClicksTheWheelRightClicksAndADoubleClickInThePanel) {
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  EXPECT_NE(t.Output().find(kMouseOn), std::string::npos);
  t.Type(Click(10, 10));
  ASSERT_TRUE(BarOn(t, 10)) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(7, 7).DosAttr(), 0x3F);
  t.Type(Wheel(10, 10, true));
  ASSERT_TRUE(BarOn(t, 13)) << t.ScreenUtf8();
  t.Type(Wheel(10, 10, false));
  ASSERT_TRUE(BarOn(t, 10)) << t.ScreenUtf8();
  // A right click tags the row it is on; the bar goes on, as after Space.
  t.Type(Click(10, 12, 2));
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(6, 12).cp437 == 0xFB; }, 3000)) << t.ScreenUtf8();
  ASSERT_TRUE(BarOn(t, 13)) << t.ScreenUtf8();
  // Keys and clicks in one write keep their order: Down after the click.
  t.Type(Click(10, 9) + "\x1b[B");
  ASSERT_TRUE(BarOn(t, 10)) << t.ScreenUtf8();
  // A click below the last row does nothing; a double click is Enter.
  t.Type(Click(10, 19));
  t.Type(Click(10, 15) + Click(10, 15));
  ASSERT_TRUE(t.WaitForText("NOTES    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  // In the archive panel the key bar's labels are keys too: "/=MENU".
  t.Type(Click(77, 24));
  ASSERT_TRUE(t.WaitForText("Extract", 3000)) << t.ScreenUtf8();
  t.Key("Esc");
  t.WaitForQuiet(300, 3000);
  t.Key("Esc");
  WaitForPanel(t);
  Quit(t);
}

TEST_F(MouseRoad, AClickOnTheMenuBarAndOnADropDownItemChoosesThem) {
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Type(Click(75, 24));  // "/=MENU"
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(3).find("Option") != std::string::npos; }, 3000))
      << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Type(Click(52, 3));  // "Option" on the bar
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(6).size() > 0 && t.Cell(24, 5).cp437 == 0xD5; }, 3000))
      << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Type(Click(67, 3));  // "Exit" on the bar, from the open drop-down
  ASSERT_TRUE(t.WaitForText("Quit", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Type(Click(50, 9));  // its "Quit" item
  ASSERT_TRUE(t.WaitForExit(5000)) << t.ScreenUtf8();
  EXPECT_EQ(t.ExitCode(), 1);
  EXPECT_FALSE(t.AltScreen());
}

TEST_F(MouseRoad, AClickOutsideAMessageThatWaitsForAKeyIsThatKey) {
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  ASSERT_TRUE(BarOn(t, 9));
  t.Key("Enter");  // B1.ARJ is no archive: its error waits for a key
  ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Type(Click(40, 12));  // inside the box: nothing
  t.WaitForQuiet(300, 3000);
  EXPECT_NE(t.ScreenUtf8().find("[ERROR MESSAGE]"), std::string::npos);
  t.Type(Click(5, 23));
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[ERROR MESSAGE]") == std::string::npos; }, 5000))
      << t.ScreenUtf8();
  WaitForPanel(t);
  Quit(t);
}

TEST_F(MouseRoad, WithNoMouseTheTerminalIsNotAskedAndClicksAreNothing) {
  PtyHarness t = m_.Start({"NO_MOUSE=1"});
  WaitForPanel(t);
  EXPECT_EQ(t.Output().find("\x1b[?1000h"), std::string::npos);
  t.Type(Click(10, 10) + "\x1b[B");
  ASSERT_TRUE(BarOn(t, 8)) << t.ScreenUtf8();
  t.WaitForQuiet(200, 3000);
  EXPECT_EQ(t.Cell(7, 10).DosAttr(), 0x3F);
  Quit(t);
}

}  // namespace
