// The pull-down menus in the real program, in a real terminal emulator:
// Esc from every level gives back the panel exactly as it was, and an item
// chosen in the archive panel's menu runs its command through the real
// archiver.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

// Every cell of the screen as it looks: glyph and DOS attribute, and for a
// blank only its background (a blank's foreground is never seen, and the
// renderer does not send it).
std::vector<std::pair<int, int>> Cells(const PtyHarness& t) {
  std::vector<std::pair<int, int>> out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const TermCell c = t.Cell(col, row);
      const bool blank = c.cp437 == ' ' || c.cp437 == 0 || c.cp437 == 0xFF;
      out.emplace_back(blank ? ' ' : c.cp437, blank ? c.DosAttr() & 0xF0 : c.DosAttr());
    }
  }
  return out;
}

class MenuRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.InstallAndConfigure());
  }
  // Opens the menu with "/" and waits for its bar.
  void OpenMenu(PtyHarness& t, const char* first_item) {
    t.Key("/");
    ASSERT_TRUE(t.WaitUntil([&] { return t.RowText(3).find(first_item) != std::string::npos; }, 5000))
        << t.ScreenUtf8();
    t.WaitForQuiet(100, 2000);
  }
  // Esc, and the screen as it was before the menu.
  void EscBackTo(PtyHarness& t, const std::vector<std::pair<int, int>>& before, const std::string& what) {
    t.Key("Esc");
    const bool same = t.WaitUntil([&] { return Cells(t) == before; }, 5000);
    std::string diff;
    const auto now = Cells(t);
    for (size_t i = 0; i < now.size() && diff.size() < 400; ++i) {
      if (now[i] != before[i]) {
        diff += "(" + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ") " +
                std::to_string(before[i].first) + "/" + std::to_string(before[i].second) + " now " +
                std::to_string(now[i].first) + "/" + std::to_string(now[i].second) + "; ";
      }
    }
    ASSERT_TRUE(same) << what << ": " << diff << "\n" << t.ScreenUtf8();
  }

  MolvekInstall m_{"molvek-menu-e2e"};
  const fs::path &proj_ = m_.proj();
};

TEST_F(MenuRoad, EscFromEveryLevelGivesThePanelBackCellForCell) {
  for (const char* f : {"alpha.txt", "beta.txt"}) WriteFile(proj_ / f, "text\n");
  ASSERT_TRUE(RealArj(proj_, "a -y backup.arj alpha.txt beta.txt"));
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  const auto panel = Cells(t);

  // The bar alone.
  OpenMenu(t, " View   ");
  EscBackTo(t, panel, "from the bar");
  // A drop-down, then the bar.
  OpenMenu(t, " View   ");
  const auto bar = Cells(t);
  t.Key("F");
  ASSERT_TRUE(t.WaitForText("Rename highlighted file", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(100, 2000);
  EscBackTo(t, bar, "from the File drop-down");
  EscBackTo(t, panel, "from the bar after a drop-down");
  // The third level, the Option drop-down, the bar.
  OpenMenu(t, " View   ");
  t.Key("O");
  ASSERT_TRUE(t.WaitForText("Compress for diskette", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(100, 2000);
  const auto option = Cells(t);
  t.Key("d");
  ASSERT_TRUE(t.WaitForText("Make 1440 Kbytes archives", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(100, 2000);
  EscBackTo(t, option, "from the third level");
  t.Key("Esc");
  t.WaitForQuiet(100, 2000);
  EscBackTo(t, panel, "from the bar after the third level");

  // The archive panel's menu, each level.
  t.Key("Down");  // past <.> and <..>
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  const auto archive = Cells(t);
  OpenMenu(t, " Extract ");
  EscBackTo(t, archive, "from the archive bar");
  OpenMenu(t, " Extract ");
  const auto archive_bar = Cells(t);
  t.Key("T");  // Other
  ASSERT_TRUE(t.WaitForText("Check integrity of ARJ.EXE", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(100, 2000);
  EscBackTo(t, archive_bar, "from the Other drop-down");
  EscBackTo(t, archive, "from the archive bar after a drop-down");
  t.Key("Esc");
  WaitForKeyBar(t, "F1=HELP    F2");
  Quit(t);
}

TEST_F(MenuRoad, TheExtractItemExtractsTheHighlightedEntry) {
  for (const char* f : {"alpha.txt", "beta.txt"}) WriteFile(proj_ / f, std::string("text of ") + f + "\n");
  ASSERT_TRUE(RealArj(proj_, "a -y backup.arj alpha.txt beta.txt"));
  for (const char* f : {"alpha.txt", "beta.txt"}) fs::remove(proj_ / f);
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("Down");  // past <.> and <..>
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Key("Down");  // BETA.TXT
  t.WaitForQuiet(100, 2000);
  OpenMenu(t, " Extract ");
  t.Key("Enter");  // the Extract drop-down
  ASSERT_TRUE(t.WaitForText("Extract highlighted file", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(100, 2000);
  t.Key("Enter");  // its first item
  ASSERT_TRUE(t.WaitUntil([&] { return fs::exists(proj_ / "beta.txt"); }, 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 10000)) << t.ScreenUtf8();
  EXPECT_EQ(ReadFile(proj_ / "beta.txt"), "text of beta.txt\n");
  EXPECT_FALSE(fs::exists(proj_ / "alpha.txt"));
  t.Key("Esc");
  WaitForKeyBar(t, "F1=HELP    F2");
  Quit(t);
}

// "/", View, Enter on its first item: the viewer runs on the highlighted
// file, as after F2.
TEST_F(MenuRoad, ViewFromTheMenuRunsTheViewerOnTheHighlightedFile) {
  MolvekInstall m{"molvek-menu-view"};
  ASSERT_TRUE(m.Install({"arccmd_viewer"}));
  ASSERT_TRUE(m.Configure("--viewer=arccmd_viewer"));
  WriteFile(m.proj() / "notes.arj", "some notes\n");
  PtyHarness t = m.Start({"ARCCMD_VIEW_WAIT=1", "ARCCMD_VIEW_LOG=" + (m.root() / "viewer.log").string()});
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.WaitForQuiet(100, 2000);
  OpenMenu(t, " View   ");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("View Highlighted File", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(100, 2000);
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("== end of view, press Enter ==", 10000)) << t.ScreenUtf8();
  t.Type("\r");
  WaitForPanel(t);
  EXPECT_EQ(ReadFile(m.root() / "viewer.log"), "ARG notes.arj\nsome notes\nEND\n");
  Quit(t);
}

}  // namespace
