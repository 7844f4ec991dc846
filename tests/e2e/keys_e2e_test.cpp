// Keys that reach the program in one write to the terminal (typed fast over a
// slow link, pasted, sent by a multiplexer) keep their order and all arrive:
// a tag's stuffed move down still comes before the next key, and a paste
// longer than the keyboard buffer is not cut. And a panel waiting for a key
// sleeps until something comes.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

constexpr int kTag = 0xFB;

class KeysTogether : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.InstallAndConfigure());
  }

  // Line k of the directory panel: its tag mark and whether the bar is on it.
  static bool DirTagged(const PtyHarness& t, int k) { return t.Cell(6, 6 + k).cp437 == kTag; }
  static bool DirBarOn(const PtyHarness& t, int k) { return t.Cell(7, 6 + k).DosAttr() == 0x0F; }

  MolvekInstall m_{"molvek-keys-e2e"};
  const fs::path& proj_ = m_.proj();
};

TEST_F(KeysTogether, SpacesAndMovesInOneWriteTagTheRowsTheyReach) {
  // Lines: <.>, <..>, then A.ARJ to G.ARJ on lines 3 to 9.
  for (char c = 'a'; c <= 'g'; ++c) WriteFile(proj_ / (std::string(1, c) + ".arj"), "not an archive");
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  ASSERT_TRUE(t.WaitUntil([&] { return DirBarOn(t, 3); }, 3000)) << t.ScreenUtf8();

  t.Type("  ");
  ASSERT_TRUE(t.WaitUntil([&] { return DirBarOn(t, 5); }, 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  EXPECT_TRUE(DirTagged(t, 3));
  EXPECT_TRUE(DirTagged(t, 4));
  EXPECT_FALSE(DirTagged(t, 5));

  // Space Down Space: the tag's move down, then the Down, then the tag.
  t.Type(" " + PtyHarness::KeyBytes("Down") + " ");
  ASSERT_TRUE(t.WaitUntil([&] { return DirBarOn(t, 8); }, 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  EXPECT_TRUE(DirTagged(t, 5));
  EXPECT_FALSE(DirTagged(t, 6));
  EXPECT_TRUE(DirTagged(t, 7));
  EXPECT_FALSE(DirTagged(t, 8));
  Quit(t);
}

TEST_F(KeysTogether, SpaceSpaceInOneWriteTagsTwoEntriesOfAnArchive) {
  for (const char* f : {"alpha.txt", "beta.txt", "gamma.txt"}) WriteFile(proj_ / f, f);
  ASSERT_TRUE(RealArj(proj_, "a -y backup.arj alpha.txt beta.txt gamma.txt"));
  for (const char* f : {"alpha.txt", "beta.txt", "gamma.txt"}) fs::remove(proj_ / f);

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  1 /  3]", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);

  t.Type("  ");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  3 /  3]", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  EXPECT_EQ(t.RowText(23).substr(9, 11), "[TAGED:  2]");
  EXPECT_EQ(t.Cell(3, 8).cp437, kTag);
  EXPECT_EQ(t.Cell(3, 9).cp437, kTag);
  EXPECT_EQ(t.Cell(3, 10).cp437, ' ');
  Quit(t);
}

TEST_F(KeysTogether, APathPastedIntoTheAltPFieldArrivesWhole) {
  fs::create_directories(proj_ / "deeper" / "nested" / "branch" / "leafdir" / "tip");
  const std::string path = "D:\\PROJ\\DEEPER\\NESTED\\BRANCH\\LEAFDIR\\TIP";
  ASSERT_EQ(path.size(), 40u);
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("Alt-P");
  ASSERT_TRUE(t.WaitForText("[Archive Option - PATH", 3000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "PATH: ", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);

  t.Type(PtyHarness::KeyBytes("Ctrl-Backspace") + path);
  EXPECT_TRUE(t.WaitForTextAt(12, 18, path, 3000)) << t.RowUtf8(12);
  t.Key("Enter");
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(12).find("PATH: ") == std::string::npos; }, 3000));
  EXPECT_TRUE(t.WaitForTextAt(15, 35, path, 3000)) << t.ScreenUtf8();
  Quit(t);
}

// How often the process has gone to sleep of its own accord so far.
long VoluntarySwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

using Waiting = KeysTogether;

TEST_F(Waiting, AnIdlePanelSleepsAndWakesForKeysModifiersAndResizes) {
  PtyOptions o = m_.Options();
  o.kitty = true;  // the modifier keys reported as the user holds them
  PtyHarness t(o);
  WaitForPanel(t);
  const long before = VoluntarySwitches(t.pid());
  ASSERT_GE(before, 0);
  t.Pump(1000);
  EXPECT_LT(VoluntarySwitches(t.pid()) - before, 5) << "wake-ups in one idle second";

  t.Type("\x1b[57442;5u");  // left Ctrl pressed
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=360", 2000)) << t.RowUtf8(24);
  t.Type("\x1b[57442;1:3u");  // and released
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 2000)) << t.RowUtf8(24);
  t.Pump(200);
  t.Key("Down");
  ASSERT_TRUE(t.WaitUntil([&] { return DirBarOn(t, 2); }, 2000)) << t.ScreenUtf8();
  t.Pump(200);
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitForText("MOLVEK needs 80 x 25.", 2000)) << t.ScreenUtf8();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 2000)) << t.ScreenUtf8();
  Quit(t);
}

}  // namespace
