// F10 and Alt-E in the real program, in a real terminal emulator: the DOS
// shell through molvek-cmd and the user's shell, and a program run by name
// with the pause after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

class Outside : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_.proj() / "docs");
    WriteFile(m_.proj() / "backup.arj", std::string(100, 'x'));
    ASSERT_TRUE(m_.InstallAndConfigure());
  }

  PtyHarness Start() const { return m_.Start({"SHELL=/bin/sh", "PS1=user-shell$ "}); }

  // Every cell as "row,col:char/attr". A blank shows no foreground, so only
  // its background counts. The free-space figure of the disk information box
  // follows the disk while the panel runs, so its digits are left out.
  static std::vector<std::string> Cells(const PtyHarness& t) {
    std::vector<std::string> cells;
    for (int row = 1; row <= 25; ++row) {
      const bool space_row = t.RowUtf8(row).find("Available space") != std::string::npos;
      for (int col = 1; col <= 80; ++col) {
        TermCell c = t.Cell(col, row);
        int ch = c.cp437;
        int attr = c.DosAttr();
        if (space_row && ch >= '0' && ch <= '9') ch = '#';
        if (ch == ' ') attr &= 0xF0;
        cells.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + std::to_string(ch) +
                        "/" + std::to_string(attr));
      }
    }
    return cells;
  }

  // The cells that differ, "now (before)", at most twenty of them.
  static std::string Differences(const std::vector<std::string>& now,
                                 const std::vector<std::string>& before) {
    std::string out;
    int n = 0;
    for (size_t i = 0; i < now.size() && i < before.size() && n < 20; ++i) {
      if (now[i] != before[i]) {
        out += now[i] + " (" + before[i] + ")\n";
        ++n;
      }
    }
    return out;
  }

  static void WaitForPanel(PtyHarness& t) {
    ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 10000)) << t.ScreenUtf8();
    ASSERT_TRUE(t.WaitForText("D:\\PROJ", 5000)) << t.ScreenUtf8();
    t.WaitForQuiet(300, 3000);
  }

  MolvekInstall m_{"molvek-exec-e2e"};
};

TEST_F(Outside, F10RunsTheShellAndGivesTheScreenBack) {
  PtyHarness t = Start();
  WaitForPanel(t);
  const auto before = Cells(t);

  t.Key("F10");
  ASSERT_TRUE(t.WaitForTextAt(1, 1, "Type EXIT to return to MOLVEK v 5.00", 5000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForText("user-shell$", 5000)) << t.ScreenUtf8();
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
  Slowly(t, "cd / && pwd\r", 15);
  ASSERT_TRUE(t.WaitForText("user-shell$ cd / && pwd", 3000)) << t.ScreenUtf8();
  Slowly(t, "exit\r", 15);

  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(300, 3000);
  EXPECT_TRUE(t.AltScreen());
  EXPECT_EQ(Differences(Cells(t), before), "") << t.ScreenUtf8();
  EXPECT_TRUE(t.Running());
}

// A click on "F10=DOS" in the key bar is F10; the shell gets a terminal
// without mouse reports, which come back with the panel.
TEST_F(Outside, AClickOnF10InTheKeyBarRunsTheShellWithoutMouseReports) {
  PtyHarness t = Start();
  WaitForPanel(t);
  t.Type("\x1b[<0;65;24M\x1b[<0;65;24m");
  ASSERT_TRUE(t.WaitForText("user-shell$", 5000)) << t.ScreenUtf8();
  const std::string& out = t.Output();
  const size_t off = out.rfind("\x1b[?1000l");
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(off, out.find("user-shell$"));
  EXPECT_GT(off, out.rfind("\x1b[?1000h"));
  Slowly(t, "exit\r", 15);
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(200, 3000);
  const size_t on_again = t.Output().rfind("\x1b[?1000h");
  ASSERT_NE(on_again, std::string::npos);
  EXPECT_GT(on_again, t.Output().rfind("\x1b[?1000l"));
  Quit(t);
}

TEST_F(Outside, AltERunsAProgramWithOneArgumentAndPauses) {
  PtyHarness t = Start();
  WaitForPanel(t);
  const auto before = Cells(t);

  t.Key("Alt-E");
  ASSERT_TRUE(t.WaitForText("[Execute EXE,COM,BAT Files]", 3000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "ENTER NAME : ", 3000)) << t.ScreenUtf8();
  // Typed in lower case, found on PATH without regard to case.
  Slowly(t, "echo molvek-ran\r", 15);
  ASSERT_TRUE(t.WaitForText("Press any key to return to MOLVEK v 5.00", 5000)) << t.ScreenUtf8();
  EXPECT_FALSE(t.AltScreen());
  const std::string shown = t.ScreenUtf8();
  const size_t ran = shown.find("MOLVEK-RAN");
  const size_t pause = shown.find("Press any key to return to MOLVEK v 5.00");
  ASSERT_NE(ran, std::string::npos) << shown;
  EXPECT_LT(ran, pause);
  t.WaitForQuiet(200, 2000);
  // Still waiting for the key.
  EXPECT_NE(t.ScreenUtf8().find("Press any key"), std::string::npos);
  t.Type("x");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(300, 3000);
  EXPECT_EQ(Differences(Cells(t), before), "") << t.ScreenUtf8();

  // The name comes back the next time.
  t.Key("Alt-E");
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "ENTER NAME : ECHO ", 3000)) << t.ScreenUtf8();
  t.Key("Esc");
  t.WaitUntil([&] { return Cells(t) == before; }, 3000);
  EXPECT_EQ(Differences(Cells(t), before), "") << t.ScreenUtf8();
}

}  // namespace
