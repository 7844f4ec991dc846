// Taller and wider terminals: the panels stretch down to the window's
// height, the rows below them move with them, the 80 columns stand centred
// in the desktop colour; a resize while a panel waits draws it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/host.h"
#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

constexpr uint8_t kDesktopBackground = 0x10;

// 90 archives: more than a panel shows at 100 rows; the first a real one.
void FillProject(const MolvekInstall& m) {
  WriteFile(m.proj() / "notes.txt", "notes\n");
  ASSERT_TRUE(RealArj(m.proj(), "a -y a01.arj notes.txt"));
  fs::remove(m.proj() / "notes.txt");
  for (int i = 2; i <= 90; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%02d.arj", i);
    WriteFile(m.proj() / name, "x");
  }
}

// The screen's column c on the terminal.
int Col(int c, int cols) { return (cols - 80) / 2 + c; }

void WaitForBar(PtyHarness& t, int row, int cols) {
  ASSERT_TRUE(t.WaitForTextAt(row, Col(1, cols), "F1=HELP", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
}

// The directory panel of R rows: its frame's bottom at 22 + R - 25, 15 +
// R - 25 rows listed, the key bar on R - 1, row 25's text on R.
void ExpectPanelOf(const PtyHarness& t, int rows, int cols) {
  const int extra = rows - 25;
  EXPECT_EQ(t.Cell(Col(4, cols), 6).cp437, 0xD6) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(Col(4, cols), 22 + extra).cp437, 0xD3) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(Col(29, cols), 22 + extra).cp437, 0xBD);
  EXPECT_EQ(t.Cell(Col(4, cols), 21 + extra).cp437, 0xBA);
  // Rows: <.>, <..>, then the archives; the last line of the panel is listed.
  const int last = 15 + extra;  // panel line of the last row shown
  char name[16];
  std::snprintf(name, sizeof name, "A%02d", last - 2);
  EXPECT_EQ(t.RowText(6 + last).substr(static_cast<size_t>(Col(7, cols) - 1), 3), name) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(24 + extra).find("F1=HELP"), std::string::npos);
  EXPECT_EQ(t.RowUtf8(25 + extra).substr(static_cast<size_t>(Col(1, cols) - 1), 12), "MOLVEK v 5.0");
  // The DISK INFO box keeps its place.
  EXPECT_NE(t.RowUtf8(9).find("[DISK INFO]"), std::string::npos);
  EXPECT_EQ(t.Cell(Col(33, cols), 20).cp437, 0xD3);
}

struct Size {
  int cols, rows;
};

class Tall : public ::testing::TestWithParam<Size> {};

TEST_P(Tall, ThePanelsStretchToTheWindowAndTheColumnsStandCentred) {
  const Size s = GetParam();
  MolvekInstall m("molvek-tall");
  ASSERT_TRUE(m.InstallAndConfigure());
  FillProject(m);
  PtyOptions o = m.Options();
  o.cols = s.cols;
  o.rows = s.rows;
  PtyHarness t(o);
  WaitForBar(t, s.rows - 1, s.cols);
  ExpectPanelOf(t, s.rows, s.cols);
  // Beside the screen and below none: the desktop's colour.
  if (s.cols > 80) {
    EXPECT_EQ(t.Cell(1, 10).DosAttr() & 0xF0, kDesktopBackground);
    EXPECT_EQ(t.Cell(s.cols, s.rows).DosAttr() & 0xF0, kDesktopBackground);
  }
  // A click finds its row on the centred screen.
  t.Type("\x1b[<0;" + std::to_string(Col(10, s.cols)) + ";10M");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(Col(7, s.cols), 10).DosAttr() == 0x0F; }, 3000)) << t.ScreenUtf8();
  const int extra = s.rows - 25;
  // The help box grows downwards with the screen, and shows more lines.
  t.Key("F1");
  ASSERT_TRUE(t.WaitForText("PgDn next page, Esc closes help", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_EQ(t.Cell(Col(15, s.cols), 21 + extra).cp437, 0xD3) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(21).substr(static_cast<size_t>(Col(16, s.cols)), 30), std::string(30, ' ')) << t.ScreenUtf8();
  t.Key("Esc");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[HELP]") == std::string::npos; }, 3000));
  // A page is the panel's height.
  t.Key("PgDn");
  char name[16];
  std::snprintf(name, sizeof name, "A%02d", 15 + extra - 1);
  ASSERT_TRUE(t.WaitForTextAt(7, Col(7, s.cols), name, 3000)) << t.ScreenUtf8();
  // The archive panel: its frame's bottom and the status row move down.
  t.Key("Home");
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(23 + extra, Col(10, s.cols), "[TAGED:", 10000)) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(Col(2, s.cols), 23 + extra).cp437, 0xD3);
  ASSERT_TRUE(t.WaitForTextAt(24 + extra, Col(1, s.cols), "F1=HELP  F2=VIEW", 3000)) << t.ScreenUtf8();
  t.Key("Esc");
  WaitForBar(t, s.rows - 1, s.cols);
  Quit(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Tall, ::testing::Values(Size{80, 40}, Size{132, 50}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.cols) + "x" + std::to_string(p.param.rows);
                         });

// Every cell as it looks; the free space of the DISK INFO box, which others
// using the disk change meanwhile, left out.
std::string Cells(const PtyHarness& t) {
  std::string s;
  for (int r = 1; r <= t.screen().rows(); ++r) {
    for (int c = 1; c <= t.screen().cols(); ++c) {
      if (r == 18 && c >= 59 && c <= 73) continue;
      const TermCell cell = t.Cell(c, r);
      const bool blank = cell.cp437 == ' ' || cell.cp437 == 0 || cell.cp437 == 0xFF;
      s += blank ? ' ' : static_cast<char>(cell.cp437);
      s += static_cast<char>(blank ? cell.DosAttr() & 0xF0 : cell.DosAttr());
    }
  }
  return s;
}

TEST(TallResize, From25To40AndBackWhileThePanelWaits) {
  MolvekInstall m("molvek-tall");
  ASSERT_TRUE(m.InstallAndConfigure());
  FillProject(m);
  PtyHarness t = m.Start();
  WaitForBar(t, 24, 80);
  t.Key("Down");
  t.Key("Down");
  t.Key("Down");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(7, 10).DosAttr() == 0x0F; }, 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  const std::string at25 = Cells(t);
  t.Resize(80, 40);
  WaitForBar(t, 39, 80);
  ExpectPanelOf(t, 40, 80);
  EXPECT_EQ(t.Cell(7, 10).DosAttr(), 0x0F) << "the bar stays on its row";
  // The file list over the panel follows too, and what it covered comes back.
  t.Key("Tab");
  ASSERT_TRUE(t.WaitForTextAt(6, 52, "[FILE LIST]", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_EQ(t.Cell(45, 37).cp437, 0xD3) << t.ScreenUtf8();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(45, 22).cp437 == 0xD3; }, 3000)) << t.ScreenUtf8();
  t.Key("Tab");
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(6).find("[FILE LIST]") == std::string::npos; }, 3000));
  WaitForBar(t, 24, 80);
  t.Key("Home");
  t.Key("Down");
  t.Key("Down");
  t.Key("Down");
  t.WaitForQuiet(300, 3000);
  EXPECT_TRUE(Cells(t) == at25) << t.ScreenUtf8();
  // The archive panel follows as well; back in the directory panel, which
  // was drawn in the other height, the whole screen is drawn again.
  t.Key("Up");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Resize(80, 40);
  ASSERT_TRUE(t.WaitForTextAt(38, 10, "[TAGED:", 3000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(39, 1, "F1=HELP  F2=VIEW", 3000)) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(2, 38).cp437, 0xD3);
  t.Key("Esc");
  WaitForBar(t, 39, 80);
  ExpectPanelOf(t, 40, 80);
  Quit(t);
}

}  // namespace
