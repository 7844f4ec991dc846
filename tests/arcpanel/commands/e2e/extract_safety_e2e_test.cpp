// Extraction in the real program, in a real terminal emulator, with the
// real archiver: a wrong password with overwrite on leaves the user's file,
// the typed word opens archives garbled with it plain or padded, and
// E, Ctrl-E and Alt-X on an archive whose directory entries climb out of
// the target make nothing outside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

constexpr int kRun = 15000;
constexpr int kStep = 5000;

class ExtractSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.InstallAndConfigure());
  }

  static void WaitForArchivePanel(PtyHarness& t) { WaitForKeyBar(t, "F1=HELP  F2=VIEW", kRun); }

  void Open(PtyHarness& t, int line, const std::string& name) {
    for (int i = 1; i < line; ++i) t.Key("Down");
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : D:\\PROJ\\" + name, kRun)) << t.ScreenUtf8();
    WaitForArchivePanel(t);
  }

  void Password(PtyHarness& t, const std::string& word) {
    t.Key("P");
    ASSERT_TRUE(t.WaitForTextAt(12, 12, "PASSWORD    :", kStep)) << t.ScreenUtf8();
    Slowly(t, word);
    t.Key("Enter");
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[Enter Password") == std::string::npos; }, kStep));
    WaitForArchivePanel(t);
  }

  // The archiver's run over: the screen it was shown on gone, the panel
  // back, or the box that tells why the run failed over it.
  static void RunOver(PtyHarness& t, size_t bytes_before) {
    ASSERT_TRUE(t.WaitUntil([&] { return t.BytesReceived() > bytes_before; }, kRun));
    ASSERT_TRUE(t.WaitUntil([&] { return t.Output().find("file(s)", bytes_before) != std::string::npos ||
                                         t.Output().find("Wrong password", bytes_before) != std::string::npos; },
                            kRun))
        << t.ScreenUtf8();
    ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(24).rfind("F1=HELP  F2=VIEW", 0) == 0 ||
                                         t.ScreenUtf8().find("[ERROR MESSAGE]") != std::string::npos; },
                            kRun))
        << t.ScreenUtf8();
  }

  // The box that tells why a run failed: up with `words` while the program
  // waits (still there a while later), gone on a key, the panel back.
  static void FailureBox(PtyHarness& t, const std::vector<std::string>& words) {
    ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", kRun)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    t.Pump(300);
    const std::string screen = t.ScreenUtf8();
    EXPECT_NE(screen.find("[ERROR MESSAGE]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press any key"), std::string::npos) << screen;
    for (const std::string& w : words) EXPECT_NE(screen.find(w), std::string::npos) << w << "\n" << screen;
    t.Key("Space");
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[ERROR MESSAGE]") == std::string::npos; }, kStep))
        << t.ScreenUtf8();
    WaitForArchivePanel(t);
  }

  static bool NoBox(PtyHarness& t) {
    WaitForArchivePanel(t);
    t.Pump(300);
    return t.ScreenUtf8().find("[ERROR MESSAGE]") == std::string::npos;
  }

  MolvekInstall m_{"molvek-extract-e2e"};
  const fs::path &root_ = m_.root(), &proj_ = m_.proj();
};

// O, Alt-X with no password and then with a wrong word (P): the user's a.txt
// stays and the box says why until a key;
// then the right word, typed as the user knows it, opens an archive
// garbled with the plain word and one garbled with the padded word.
TEST_F(ExtractSafety, WrongPasswordLeavesTheTargetAndTheRightWordOpensPlainAndPadded) {
  WriteFile(proj_ / "a.txt", "archived a\n");
  ASSERT_TRUE(RealArj(proj_, "a -y -gkey plain.arj a.txt"));
  ASSERT_TRUE(RealArj(proj_, "a -y '-gkey****************' padded.arj a.txt"));
  WriteFile(proj_ / "a.txt", "the user's a\n");

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  Open(t, 4, "PLAIN.ARJ");
  t.Key("O");
  ASSERT_TRUE(t.WaitForTextAt(5, 58, "[OVERWRITE MODE]", kStep)) << t.ScreenUtf8();
  // No password: the archiver's word on the garbled entry, and the file not taken.
  size_t before = t.BytesReceived();
  t.Key("Alt-X");
  RunOver(t, before);
  FailureBox(t, {"File is password encrypted, Skipped a.txt",
                 "Not extracted, the archiver did not extract it correctly: a.txt"});
  EXPECT_EQ(ReadFile(proj_ / "a.txt"), "the user's a\n");

  Password(t, "wrong");
  before = t.BytesReceived();
  t.Key("Alt-X");
  RunOver(t, before);
  EXPECT_NE(t.Output().find("Wrong password", before), std::string::npos);
  FailureBox(t, {"Wrong password"});
  EXPECT_EQ(ReadFile(proj_ / "a.txt"), "the user's a\n");

  Password(t, "key");
  before = t.BytesReceived();
  t.Key("Alt-X");
  RunOver(t, before);
  EXPECT_TRUE(NoBox(t)) << t.ScreenUtf8();
  EXPECT_EQ(ReadFile(proj_ / "a.txt"), "archived a\n");
  t.Key("Esc");
  WaitForPanel(t);

  WriteFile(proj_ / "a.txt", "the user's a\n");
  Open(t, 3, "PADDED.ARJ");
  Password(t, "key");
  before = t.BytesReceived();
  t.Key("Alt-X");  // overwrite mode stays on from one archive to the next
  RunOver(t, before);
  EXPECT_TRUE(NoBox(t)) << t.ScreenUtf8();
  EXPECT_EQ(ReadFile(proj_ / "a.txt"), "archived a\n");
  t.Key("Esc");
  WaitForPanel(t);
  Quit(t);
}

// Directory entries stored as a/../../fresh and b/../../vict beside one
// file: E, Ctrl-E and Alt-X each extract the file and make nothing above
// the target (D:\PROJ, so D:\ is where they point), nor change the mode of
// what is there.
TEST_F(ExtractSafety, ClimbingDirectoryEntriesStayInTheTarget) {
  const fs::path src = root_ / "src";
  for (const char* d : {"aaaaaaaaaaaaa", "bbbbbbbbbbbb"}) {
    fs::create_directories(src / d);
    chmod((src / d).c_str(), 0777);
  }
  WriteFile(src / "good.txt", "good\n");
  ASSERT_TRUE(RealArj(src, "a -y -hbd ../honest.arj '*'"));
  ASSERT_TRUE(RealArj(src, "a -y ../honest.arj good.txt"));
  ASSERT_EQ(std::system(("python3 '" + std::string(MOLVEK_SOURCE_DIR) + "/tests/platform/arj/craft-arj.py' '" +
                         (root_ / "honest.arj").string() + "' '" + (proj_ / "climb.arj").string() +
                         "' aaaaaaaaaaaaa=a/../../fresh bbbbbbbbbbbb=b/../../vict")
                            .c_str()),
            0);
  // One level above D:\PROJ: D:\.
  const fs::path above = m_.home();
  fs::create_directories(above / "vict");
  chmod((above / "vict").c_str(), 0700);

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  Open(t, 3, "CLIMB.ARJ");
  t.Key("O");
  ASSERT_TRUE(t.WaitForTextAt(5, 58, "[OVERWRITE MODE]", kStep)) << t.ScreenUtf8();
  for (const char* key : {"E", "Ctrl-E", "Alt-X"}) {
    fs::remove(proj_ / "good.txt");
    if (std::string(key) == "Ctrl-E") {
      t.Key("Space");
      ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:  1]", kStep)) << t.ScreenUtf8();
      t.Key("Up");
      t.WaitForQuiet(100, 2000);
    }
    const size_t before = t.BytesReceived();
    t.Key(key);
    RunOver(t, before);
    // Beside the file that was extracted, the refused ones, by name.
    FailureBox(t, {"1 file(s) extracted, 2 not extracted:",
                   "Not extracted, the path leaves the target directory: a/../../fresh",
                   "Not extracted, the path leaves the target directory: b/../../vict"});
    EXPECT_EQ(ReadFile(proj_ / "good.txt"), "good\n") << key << "\n" << t.ScreenUtf8();
    EXPECT_FALSE(fs::exists(above / "fresh")) << key;
    struct stat st;
    ASSERT_EQ(stat((above / "vict").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << key;
  }
  t.Key("Esc");
  WaitForPanel(t);
  Quit(t);
}

}  // namespace
