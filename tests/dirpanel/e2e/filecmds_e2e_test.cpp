// The directory panel's file and directory commands in the real program, in
// a real terminal emulator: delete, hide, rename, copy and move with the
// replace question through the real interpreter, make and remove a
// directory, change drive with the disk information box, view and edit with
// recording programs, and the information keys on a file, a directory and a
// real ARJ archive. Every wait is for the screen to change.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

constexpr int kStep = 5000;  // a screen change
// Separate from kStep because copy, move, viewer and editor go through the real interpreter, which
// takes longer than a redraw by the program itself.
constexpr int kRun = 15000;  // an outside program, generously

// Each test prepares files in proj_, starts the program there and drives it by keys. The panel
// shows D:\PROJ, so rows 1 and 2 are "." and ".." and the first file is on row 3; files come
// before directories. The tests count their Down keys from that layout.
class FileCommandsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.Install({"arccmd_viewer", "arccmd_editor"}));
    ASSERT_TRUE(m_.Configure("--viewer=arccmd_viewer --editor=arccmd_editor"));
  }
  PtyHarness Start() const {
    return m_.Start({"ARCCMD_VIEW_WAIT=1", "ARCCMD_VIEW_LOG=" + (m_.root() / "viewer.log").string()});
  }
  // Line k of the main panel: screen row 6 + k, columns 5 to 28.
  static std::string Line(const PtyHarness& t, int k) { return t.RowText(6 + k).substr(4, 24); }
  // Polls until the row matches exactly, all 24 columns with padding, so a tag mark or a longer
  // name fails the match.
  static bool LineIs(PtyHarness& t, int k, std::string_view text, int timeout = kStep) {
    return t.WaitUntil([&] { return Line(t, k) == text; }, timeout);
  }
  // The question of a command on the screen, then its key; the panel back.
  static void Answer(PtyHarness& t, std::string_view question, std::string_view key) {
    // The key goes out only once the question stands. An ASSERT that fails here leaves just this
    // helper, not the calling test.
    ASSERT_TRUE(t.WaitForText(question, kStep)) << t.ScreenUtf8();
    t.Type(key);
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find(question) == std::string::npos; }, kStep))
        << t.ScreenUtf8();
    WaitForPanel(t);
  }
  // A fresh field after its prompt, then the text and Enter.
  static void Field(PtyHarness& t, std::string_view prompt, std::string_view text) {
    ASSERT_TRUE(t.WaitForText(prompt, kStep)) << t.ScreenUtf8();
    // The field may open with text in it, such as the row's name for a rename, and typing would
    // otherwise mix with it.
    t.Key("Ctrl-Backspace");
    Slowly(t, text);
    t.Key("Enter");
  }
  static void Down(PtyHarness& t, int n) {
    for (int i = 0; i < n; ++i) t.Key("Down");
  }

  MolvekInstall m_{"molvek-filecmds-e2e"};
  // Members are initialized in declaration order, so m_ has to stay above proj_.
  const fs::path& proj_ = m_.proj();
};

TEST_F(FileCommandsE2E, DeleteHideAndRename) {
  WriteFile(proj_ / "a.arj", "alpha");
  WriteFile(proj_ / "b.arj", "bravo");
  WriteFile(proj_ / "c.arj", "charlie");
  PtyHarness t = Start();
  WaitForPanel(t);
  ASSERT_EQ(Line(t, 3), "  A          ARJ        ") << t.ScreenUtf8();

  Down(t, 2);
  t.Type("d");
  Answer(t, "DELETE HIGHLIGHTED FILE (Y/N):", "y");
  ASSERT_TRUE(LineIs(t, 3, "  B          ARJ        ")) << t.ScreenUtf8();
  EXPECT_FALSE(fs::exists(proj_ / "a.arj"));

  // Two Downs reach B.ARJ only from row 1: the test relies on the bar being back at the top after
  // each command.
  Down(t, 2);
  t.Type("h");
  Answer(t, "HIDE HIGHLIGHTED FILE (Y/N):", "y");
  ASSERT_TRUE(LineIs(t, 3, "  C          ARJ        ")) << t.ScreenUtf8();
  EXPECT_EQ(ReadFile(proj_ / "b.arj"), "bravo") << "hidden, not removed";

  Down(t, 2);
  t.Type("r");
  Field(t, "RENAME TO: ", "z.arj");
  ASSERT_TRUE(LineIs(t, 3, "  Z          ARJ        ")) << t.ScreenUtf8();
  EXPECT_EQ(ReadFile(proj_ / "z.arj"), "charlie");
  EXPECT_FALSE(fs::exists(proj_ / "c.arj"));
  Quit(t);
}

TEST_F(FileCommandsE2E, CopyAndMoveWithTheReplaceQuestion) {
  WriteFile(proj_ / "a.arj", "alpha");
  WriteFile(proj_ / "b.arj", "bravo");
  fs::create_directories(proj_ / "out");
  // Different contents under the same name bring up the replace question and let the copy be told
  // from the old file.
  WriteFile(proj_ / "out" / "a.arj", "old alpha");
  PtyHarness t = Start();
  WaitForPanel(t);

  Down(t, 2);
  t.Type("c");
  Field(t, "PATH: ", "D:\\PROJ\\OUT");
  Answer(t, "DO YOU WISH REPLACE A.ARJ (Y/N)", "y");
  // The target exists beforehand, so only its new contents show that the copy has finished.
  ASSERT_TRUE(t.WaitUntil([&] { return ReadFile(proj_ / "out" / "a.arj") == "alpha"; }, kRun));
  EXPECT_EQ(ReadFile(proj_ / "a.arj"), "alpha");

  // Rows are ".", "..", A, B, <OUT>: three Downs from row 1 reach B on row 4. Once B is moved
  // away, <OUT> rises from row 5 to row 4.
  Down(t, 3);
  t.Type("m");
  // Field() would clear the kept path, so it is not used here. OUT holds no b.arj, so no replace
  // question comes.
  ASSERT_TRUE(t.WaitForText("[Move Highlighted File]", kStep)) << t.ScreenUtf8();
  t.Key("Enter");  // the field keeps the last target
  ASSERT_TRUE(LineIs(t, 4, "  <OUT>                 ", kRun)) << t.ScreenUtf8();
  EXPECT_EQ(ReadFile(proj_ / "out" / "b.arj"), "bravo");
  EXPECT_FALSE(fs::exists(proj_ / "b.arj"));
  EXPECT_FALSE(fs::exists(m_.work() / "y.l"));
  Quit(t);
}

TEST_F(FileCommandsE2E, DirectoriesDriveChangeAndDiskInfo) {
  WriteFile(proj_ / "a.arj", "alpha");
  PtyHarness t = Start();
  WaitForPanel(t);
  ASSERT_EQ(t.RowText(13).substr(34, 7), "D:\\PROJ") << t.ScreenUtf8();

  t.Key("Ctrl-S");
  Field(t, "ENTER NAME FOR SUBDIRECTORIES: ", "new");
  ASSERT_TRUE(LineIs(t, 4, "  <NEW>                 ")) << t.ScreenUtf8();
  EXPECT_TRUE(fs::is_directory(proj_ / "new"));

  Down(t, 3);
  t.Key("Ctrl-D");
  Answer(t, "DELETE SUBDIRECTORIES (Y/N) ?", "y");
  // <NEW> was the last row, so its line turns blank instead of taking another entry.
  ASSERT_TRUE(LineIs(t, 4, std::string(24, ' '))) << t.ScreenUtf8();
  EXPECT_FALSE(fs::exists(proj_ / "new"));

  t.Key("F9");
  // WaitForTextAt counts columns from 1 and substr from 0: column 52 here is offset 51 below.
  ASSERT_TRUE(t.WaitForTextAt(4, 52, "Drive", kStep)) << t.ScreenUtf8();
  t.Type("q");  // no such drive: asked again
  t.Key("Enter");
  // A refused drive gives no new text to wait for, so the screen is left to settle before the box
  // is checked.
  t.WaitForQuiet(200, 2000);
  ASSERT_EQ(t.RowText(4).substr(51, 5), "Drive") << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  t.Type("c");
  t.Key("Enter");
  // The blank after the backslash shows that the path ends at the root.
  ASSERT_TRUE(t.WaitForTextAt(13, 35, "C:\\ ", kStep)) << t.ScreenUtf8();
  WaitForPanel(t);
  EXPECT_EQ(t.RowText(15).substr(34, 4), "C:\\ ") << "the extraction path follows";
  EXPECT_EQ(t.RowText(11).substr(34, 8), "D:\\PROJ ") << "the start directory stays";
  const std::string space = t.RowText(18).substr(34, 40);
  ASSERT_EQ(space.substr(0, 24), "Available space on C: = ") << space;
  std::string digits;
  // Drops the thousands commas and stops at the first other character: "1,234,567 " gives
  // "1234567".
  for (char ch : space.substr(24)) {
    if (ch >= '0' && ch <= '9') digits += ch;
    else if (ch != ',') break;
  }
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(m_.work().c_str(), &vfs), 0);
  const double free = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
  // Must come before std::stod, which throws on an empty string.
  ASSERT_FALSE(digits.empty()) << space;
  // Free space can move between the two readings. With 50 GB free the margin is 501 MB; the fixed
  // 1e6 keeps some room on a nearly full disk.
  EXPECT_NEAR(std::stod(digits), free, free * 0.01 + 1e6) << space;
  Quit(t);
}

TEST_F(FileCommandsE2E, ViewAndEditWithRecordingPrograms) {
  WriteFile(proj_ / "notes.arj", "some notes\n");
  PtyHarness t = Start();
  WaitForPanel(t);
  Down(t, 2);
  t.Key("F2");
  ASSERT_TRUE(t.WaitForText("== end of view, press Enter ==", kRun)) << t.ScreenUtf8();
  EXPECT_NE(t.ScreenUtf8().find("some notes"), std::string::npos);
  t.Type("\r");
  ASSERT_TRUE(LineIs(t, 3, "  NOTES      ARJ        ", kRun)) << t.ScreenUtf8();
  WaitForPanel(t);
  EXPECT_EQ(ReadFile(m_.root() / "viewer.log"), "ARG notes.arj\nsome notes\nEND\n");

  // No Down is needed: the bar is still on NOTES.ARJ after the viewer returns.
  t.Key("F3");
  // This poll can catch the file half written, so the full contents are compared only after the
  // panel is back.
  ASSERT_TRUE(t.WaitUntil([&] { return ReadFile(proj_ / "notes.arj").find("edited") != std::string::npos; }, kRun));
  WaitForPanel(t);
  EXPECT_EQ(ReadFile(proj_ / "notes.arj"), "some notes\nedited by arccmd_editor\n");
  Quit(t);
}

TEST_F(FileCommandsE2E, InformationOnAFileADirectoryAndAnArchive) {
  if (std::system("command -v arj >/dev/null 2>&1") != 0) GTEST_SKIP() << "the real arj is not installed";
  // 12,345 bytes here and 4 in two.txt make the 12,349 expected in the archive's box.
  WriteFile(proj_ / "one.txt", std::string(12345, 'x'));
  WriteFile(proj_ / "two.txt", "two\n");
  ASSERT_TRUE(RealArj(proj_, "a -y pair.arj one.txt two.txt"));
  PtyHarness t = Start();
  WaitForPanel(t);
  ASSERT_EQ(Line(t, 3), "  PAIR       ARJ        ") << t.ScreenUtf8();

  t.Type("i");  // on "."
  // Sent right after "i": once this box is up, the earlier key has been handled, and a missing
  // "[File Info]" means something.
  t.Key("Alt-I");
  ASSERT_TRUE(t.WaitForText("[Directory Info]", kStep)) << t.ScreenUtf8();
  // The three are one.txt, two.txt and pair.arj.
  EXPECT_EQ(t.RowText(13).substr(2, 21), "Directory Files   : 3");
  EXPECT_EQ(t.ScreenUtf8().find("[File Info]"), std::string::npos) << "I did nothing on a directory row";
  t.Type("x");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[Directory Info]") == std::string::npos; }, kStep));

  Down(t, 2);
  t.Type("i");
  ASSERT_TRUE(t.WaitForText("[Compress Info]", kRun)) << t.ScreenUtf8();
  EXPECT_EQ(t.RowText(8).substr(19, 40), "Filename                    : PAIR.ARJ  ");
  EXPECT_EQ(t.RowText(13).substr(19, 32), "Number of compressed files  : 2 ");
  EXPECT_EQ(t.RowText(14).substr(19, 37), "Bytes of uncompressed files : 12,349 ");
  t.Type("x");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[Compress Info]") == std::string::npos; }, kStep));
  WaitForPanel(t);
  EXPECT_FALSE(fs::exists(m_.work() / "k.l"));

  t.Key("Tab");  // the "[FILE LIST]" panel lists ONE.TXT
  ASSERT_TRUE(t.WaitForTextAt(6, 52, "[FILE LIST]", kStep)) << t.ScreenUtf8();
  WaitForPanel(t);
  t.Type("i");
  ASSERT_TRUE(t.WaitForText("[File Info]", kStep)) << t.ScreenUtf8();
  EXPECT_EQ(t.RowText(12).substr(2, 20), " FILENAME: ONE.TXT  ");
  EXPECT_EQ(t.RowText(13).substr(2, 20), " SIZE: 12,345  DATE:");
  t.Type("x");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[File Info]") == std::string::npos; }, kStep));
  Quit(t);
}

}  // namespace
