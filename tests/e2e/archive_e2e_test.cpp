// Archives in the real program, in a real terminal emulator, with the real
// archiver under molvek-cmd and molvek-arj: opening an archive, tagging two
// entries and extracting them, building a garbled archive with F7 that the real arj then
// opens with the same password, and an archive inside an archive.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

// Drives the installed program through a terminal emulator and compares the screen, the files on
// disk and the archives with what the real arj makes or reads. A test first lays out files under
// proj_, then starts the program, and from there sends a key and waits for its visible effect
// before sending the next, since a key sent too early could land in the wrong panel. WaitForTextAt
// takes row then column, counted from 1, while Cell takes column then row. A failed ASSERT leaves
// only the function or lambda it stands in.
class ArchiveRoad : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test starts the program on a
  // half-made installation.
  void SetUp() override {
    ASSERT_TRUE(m_.InstallAndConfigure());
  }

  // Rows 7 and on of the directory panel, line k of the panel at column 5.
  static std::string DirLine(const PtyHarness& t, int k) { return t.RowText(6 + k).substr(4, 24); }
  // Entry k of the archive panel is on screen row 7 + k, below the headings on row 6, so entry 1
  // is on row 8. The substr offset counts from 0: offset 2 is screen column 3, the column that
  // holds the tag mark.
  static std::string EntryLine(const PtyHarness& t, int k) { return t.RowText(7 + k).substr(2, 74); }

  // F7, and the compress dialog answered: `archive`, add, no subdirectories,
  // no password, the files of `dir`; the selection panel comes next.
  static void Compress(PtyHarness& t, std::string_view archive, std::string_view dir) {
    // Each answer waits for its own prompt, and the prompts go down from row 10 to row 14. Enter
    // alone accepts the A and the N already shown. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in here returns to them and would otherwise
    // let the test go on.
    t.Key("F7");
    ASSERT_TRUE(t.WaitForTextAt(10, 7, "ENTER ARJ PATH/NAME : ", 5000)) << t.ScreenUtf8();
    Slowly(t, archive);
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(11, 7, "ADD/MOVE FILES (A/M): A", 3000)) << t.ScreenUtf8();
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(12, 7, "INCLUDE SUBDIR (Y/N): N", 3000)) << t.ScreenUtf8();
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(13, 7, "ENTER PASSWORD      : ", 3000)) << t.ScreenUtf8();
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(14, 7, "ENTER PATH          : ", 3000)) << t.ScreenUtf8();
    // Sent before the path is typed, so that text already in the field does not mix with dir.
    t.Key("Ctrl-Backspace");
    Slowly(t, dir);
    t.Key("Enter");
  }

  // Must stay declared before the references below: members are initialised in declaration order,
  // and the references are taken from it.
  MolvekInstall m_{"molvek-arc-e2e"};
  const fs::path &root_ = m_.root(), &proj_ = m_.proj(), &work_ = m_.work();
};

// Follows one archive from opening to closing: tag two of its three entries, extract them, leave
// with Esc. The third entry stays untagged to show that the extraction takes the tagged ones and
// no more.
TEST_F(ArchiveRoad, OpenTagAndBackToAFreshDirectory) {
  for (const char* f : {"alpha.txt", "beta.txt", "gamma.txt"}) WriteFile(proj_ / f, std::string("text of ") + f + "\n");
  ASSERT_TRUE(RealArj(proj_, "a -y backup.arj alpha.txt beta.txt gamma.txt"));
  // The originals go away once packed, so a file found here later can only have come out of the
  // archive.
  for (const char* f : {"alpha.txt", "beta.txt", "gamma.txt"}) fs::remove(proj_ / f);
  fs::create_directories(proj_ / "docs");

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  ASSERT_EQ(DirLine(t, 3), "  BACKUP     ARJ        ") << t.ScreenUtf8();
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : D:\\PROJ\\BACKUP.ARJ", 10000)) << t.ScreenUtf8();
  // The bottom line tells the panels apart: two blanks between F1=HELP and F2 in the archive
  // panel, four in the directory panel. The waits on row 24 rely on that spacing.
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  // Looked for in the collected output and not on the screen, because the note is already gone
  // once the panel is drawn.
  EXPECT_NE(t.Output().find("Loading BACKUP.ARJ..."), std::string::npos) << "the note while the listing ran";
  EXPECT_EQ(t.RowText(3).substr(3, 23), "Extracted dir : D:\\PROJ");
  EXPECT_EQ(t.RowText(6).substr(2, 74), " Filename        Orig.  Compr Ratio DateTime Modified CRC-32   Attr TPMGVX");
  EXPECT_EQ(EntryLine(t, 1).substr(0, 13), " ALPHA    TXT");
  EXPECT_EQ(EntryLine(t, 2).substr(0, 13), " BETA     TXT");
  EXPECT_EQ(EntryLine(t, 3).substr(0, 13), " GAMMA    TXT");
  // The original size: "text of " is 8 characters, "alpha.txt" 9 and the newline 1, which makes
  // 18, set to the right in a field of 9.
  EXPECT_EQ(EntryLine(t, 1).substr(13, 9), "       18");
  EXPECT_TRUE(fs::is_directory(work_ / "t$$"));
  EXPECT_EQ(t.RowText(23).substr(59, 14), "[POS:  1 /  3]");

  // Space tags the entry under the bar and moves the bar down one. Two of them from entry 1 leave
  // entries 1 and 2 tagged and the bar on 3, so the marks are expected on rows 8 and 9 and not on
  // row 10.
  t.Key("Space");
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:  1]", 3000)) << t.ScreenUtf8();
  t.Key("Space");
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:  2]", 3000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  3 /  3]", 3000)) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(3, 8).cp437, 0xFB);
  EXPECT_EQ(t.Cell(3, 9).cp437, 0xFB);
  EXPECT_EQ(t.Cell(3, 10).cp437, ' ');
  EXPECT_EQ(t.Cell(3, 8).DosAttr(), 0x3E) << "the mark in TagMark";

  // Ctrl-E: the two tagged entries into the extraction path, the tags gone.
  t.Key("Ctrl-E");
  // beta.txt is the second of the two, but its existence does not yet mean it is written out. The
  // contents are read only after the tag count is back at 0 and the panel's bottom line has
  // returned.
  ASSERT_TRUE(t.WaitUntil([&] { return fs::exists(proj_ / "beta.txt"); }, 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:  0]", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_EQ(ReadFile(proj_ / "alpha.txt"), "text of alpha.txt\n");
  EXPECT_EQ(ReadFile(proj_ / "beta.txt"), "text of beta.txt\n");
  EXPECT_FALSE(fs::exists(proj_ / "gamma.txt"));
  EXPECT_FALSE(fs::exists(work_ / "l.l"));
  EXPECT_EQ(t.Cell(3, 8).cp437, ' ');

  t.Key("Esc");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_EQ(DirLine(t, 3), "  BACKUP     ARJ        ");
  EXPECT_EQ(DirLine(t, 4), "  <DOCS>                ");
  EXPECT_EQ(t.Cell(7, 7).DosAttr(), 0x0F) << "a fresh scan: the bar on the first row";
  // This directory was there while the archive was open; leaving the archive panel has to remove
  // it.
  EXPECT_FALSE(fs::exists(work_ / "t$$"));
  EXPECT_FALSE(fs::exists(work_ / "k.l"));
  Quit(t);
}

// F7 into a directory that cannot be written (read-only, which binds root
// too): no archive, and the archiver's word stays in the box until a key.
TEST_F(ArchiveRoad, F7IntoADirectoryThatCannotBeWrittenSaysWhy) {
  const fs::path src = proj_ / "src", ro = proj_ / "ro";
  fs::create_directories(src);
  fs::create_directories(ro);
  WriteFile(src / "one.txt", "first file\n");
  // The first lambda puts the read-only mount in place and the second runs the program under it,
  // so Start belongs inside the second. A non-empty string coming back is the reason for skipping
  // the test.
  const std::string why = WithPrivateMounts([&] { return BindReadOnly(ro); }, [&] {
    PtyHarness t = m_.Start();
    WaitForPanel(t);
    ASSERT_NO_FATAL_FAILURE(Compress(t, "D:\\PROJ\\RO\\NEW.ARJ", "D:\\PROJ\\SRC"));
    ASSERT_TRUE(t.WaitForTextAt(7, 5, "  ONE        TXT", 5000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 2000);
    t.Key("Space");
    ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(6, 7).cp437 == 0xFB; }, 3000)) << t.ScreenUtf8();
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", 15000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    // Time passes here with no key sent. The checks come afterwards, so a box that closed by
    // itself would fail them.
    t.Pump(300);
    std::string screen = t.ScreenUtf8();
    EXPECT_NE(screen.find("Press any key"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Read-only file system"), std::string::npos) << screen;
    // The dialog was given a DOS path, yet the archiver's message names the host path in lower
    // case, so the expected text is built from ro.
    EXPECT_NE(screen.find("Can't open " + (ro / "new.arj").string()), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(ro / "new.arj"));
    t.Key("Space");
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[ERROR MESSAGE]") == std::string::npos; }, 5000))
        << t.ScreenUtf8();
    WaitForPanel(t);
    Quit(t);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

// A pipe in the place of a volume: Enter on the set gives the refusal, and
// the program goes on (neither it nor molvek-arj waits on the pipe).
TEST_F(ArchiveRoad, APipeInAVolumesPlaceIsRefused) {
  std::string random;
  uint32_t x = 11;
  // A fixed seed gives the same bytes on each run, and unsigned arithmetic wraps at 32 bits. From
  // 11 the first x is 3548745448, whose top byte is 211. Such noise hardly compresses, so 150000
  // bytes cannot fit in one 50K volume and mv.a01 comes into being.
  for (int i = 0; i < 150000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFile(proj_ / "big.bin", random);
  ASSERT_TRUE(RealArj(proj_, "a -y -v50K mv.arj big.bin"));
  fs::remove(proj_ / "big.bin");
  fs::remove(proj_ / "mv.a01");
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here. A program that simply opened the volume would hang and miss the wait for the refusal.
  ASSERT_EQ(mkfifo((proj_ / "mv.a01").c_str(), 0600), 0);
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  int row = 0;
  for (int k = 1; k <= 8 && row == 0; ++k)
    if (DirLine(t, k) == "  MV         ARJ        ") row = k;
  ASSERT_GT(row, 0) << t.ScreenUtf8();
  for (int k = 1; k < row; ++k) t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("Can't open MV.A01: not a regular file", 15000)) << t.ScreenUtf8();
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << t.ScreenUtf8();
}

// Builds an archive through the dialog with a password, then hands it to the real arj, once with
// the right password and once with a wrong one. The password holds a blank on purpose, since that
// is the character that has to be changed on its way to the archiver.
TEST_F(ArchiveRoad, F7BuildsAGarbledArchiveThatTheRealArjOpens) {
  const fs::path src = proj_ / "src";
  fs::create_directories(src);
  WriteFile(src / "one.txt", "first file\n");
  WriteFile(src / "two.txt", "second file\n");
  WriteFile(src / "three.txt", "third file\n");
  WriteFile(src / "left.txt", "not taken\n");

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("F7");
  ASSERT_TRUE(t.WaitForText("[Start with compress]", 5000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(10, 7, "ENTER ARJ PATH/NAME : ", 3000));
  Slowly(t, "D:\\PROJ\\SAFE.ARJ");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(11, 7, "ADD/MOVE FILES (A/M): A", 3000)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(12, 7, "INCLUDE SUBDIR (Y/N): N", 3000)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(13, 7, "ENTER PASSWORD      : ", 3000)) << t.ScreenUtf8();
  Slowly(t, "open sesame");
  t.WaitForQuiet(150, 2000);
  EXPECT_EQ(t.RowUtf8(13).find("sesame"), std::string::npos) << "the typed password does not show";
  EXPECT_EQ(t.Output().find("sesame"), std::string::npos) << "nor reaches the terminal";
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(14, 7, "ENTER PATH          : ", 3000)) << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  Slowly(t, "D:\\PROJ\\SRC");
  t.Key("Enter");
  // The selection panel: every file of D:\PROJ\SRC, in DOS order.
  ASSERT_TRUE(t.WaitForTextAt(7, 5, "  LEFT       TXT", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  EXPECT_EQ(DirLine(t, 2), "  ONE        TXT        ");
  t.Key("Down");
  for (int line = 2; line <= 4; ++line) {
    t.Key("Space");
    ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(6, 6 + line).cp437 == 0xFB; }, 3000)) << t.ScreenUtf8();
  }
  t.Key("Enter");
  // Built: the directory panel again, the new archive listed.
  ASSERT_TRUE(t.WaitForText("SAFE", 15000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(200, 3000);
  // The check in the dialog covered only the typing; this one covers the archiver's run and the
  // redrawn panel as well.
  EXPECT_EQ(t.Output().find("sesame"), std::string::npos) << "the password never reached the screen";
  Quit(t);

  ASSERT_TRUE(fs::exists(proj_ / "safe.arj"));
  std::string listing;
  ASSERT_TRUE(RealArj(proj_, "l safe.arj", &listing)) << listing;
  EXPECT_NE(listing.find("3 files"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("left.txt"), std::string::npos) << listing;
  // The password as typed, a blank inside it as "*", the field's padding
  // left out.
  const fs::path out = root_ / "out";
  fs::create_directories(out);
  std::string extraction;
  ASSERT_TRUE(RealArj(out, "e -y '-gopen*sesame' '" + (proj_ / "safe.arj").string() + "'", &extraction))
      << extraction;
  EXPECT_EQ(ReadFile(out / "one.txt"), "first file\n");
  EXPECT_EQ(ReadFile(out / "two.txt"), "second file\n");
  EXPECT_EQ(ReadFile(out / "three.txt"), "third file\n");
  const fs::path wrong = root_ / "wrong";
  fs::create_directories(wrong);
  // Shows that the archive really is garbled. The wrong password is the last word of the right
  // one, so a password cut at its blank down to that word would be caught here too.
  EXPECT_FALSE(RealArj(wrong, "e -y -gsesame '" + (proj_ / "safe.arj").string() + "'"));
}

// Sorted by name, the selection panel spells a file without an extension
// "README."; the archiver's add still finds the file, as DOS did.
TEST_F(ArchiveRoad, AFileWithoutAnExtensionIsAddedAfterASort) {
  const fs::path src = proj_ / "src";
  fs::create_directories(src);
  WriteFile(src / "README", "read me\n");
  WriteFile(src / "AA.TXT", "first\n");
  WriteFile(src / "ZZ.TXT", "last\n");

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  ASSERT_NO_FATAL_FAILURE(Compress(t, "D:\\PROJ\\NEW.ARJ", "D:\\PROJ\\SRC"));
  ASSERT_TRUE(t.WaitForTextAt(7, 5, "  AA         TXT", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  t.Type("s");
  ASSERT_TRUE(t.WaitForText("Enter N,E,S,D :", 3000)) << t.ScreenUtf8();
  t.Type("n");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("Enter N,E,S,D :") == std::string::npos; }, 3000))
      << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  // Tags the whole list at once. The mark awaited is on row 9, the third and last file, with
  // README between AA and ZZ.
  t.Type("+");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(6, 9).cp437 == 0xFB; }, 3000)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("NEW", 15000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(200, 3000);
  Quit(t);

  std::string listing;
  ASSERT_TRUE(RealArj(proj_, "l new.arj", &listing)) << listing;
  EXPECT_NE(listing.find("README"), std::string::npos) << listing;
  // The count matters as much as the name: it shows that the other two files went in along with
  // README.
  EXPECT_NE(listing.find("3 files"), std::string::npos) << listing;
}

// Enter on a stored archive that cannot be taken out (garbled, and no
// password given): the box says why in the archiver's words until a key,
// and the outer archive's panel stays.
TEST_F(ArchiveRoad, AStoredArchiveThatCannotBeTakenOutSaysWhy) {
  // The archives are made in a directory of their own and only the outer one is copied to proj_,
  // so an inner.arj found there later would have been left by the program.
  const fs::path build = root_ / "build";
  fs::create_directories(build);
  WriteFile(build / "deep.txt", "deep inside\n");
  ASSERT_TRUE(RealArj(build, "a -y inner.arj deep.txt"));
  ASSERT_TRUE(RealArj(build, "a -y -gkey outer.arj inner.arj"));
  fs::copy_file(build / "outer.arj", proj_ / "outer.arj");

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : D:\\PROJ\\OUTER.ARJ", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 1).substr(0, 13) == " INNER    ARJ"; }, 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Pump(300);
  EXPECT_NE(t.ScreenUtf8().find("File is password encrypted, Skipped inner.arj"), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.ScreenUtf8().find("Press any key"), std::string::npos) << t.ScreenUtf8();
  t.Key("Space");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[ERROR MESSAGE]") == std::string::npos; }, 5000))
      << t.ScreenUtf8();
  // The outer archive read again, its name back on row 4.
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(4).find("OUTER.ARJ") != std::string::npos; }, 10000))
      << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_FALSE(fs::exists(proj_ / "inner.arj"));
  t.Key("Esc");
  WaitForPanel(t);
  Quit(t);
}

// Esc from a stored archive that cannot be stored back (the outer archive
// cannot be written): the archiver's words in the box, then where the inner
// archive was kept; nothing stays among the user's files.
TEST_F(ArchiveRoad, AStoredArchiveThatCannotBeStoredBackSaysWhyAndWhere) {
  const fs::path build = root_ / "build";
  fs::create_directories(build);
  WriteFile(build / "deep.txt", "deep inside\n");
  ASSERT_TRUE(RealArj(build, "a -y inner.arj deep.txt"));
  ASSERT_TRUE(RealArj(build, "a -y outer.arj inner.arj"));
  fs::copy_file(build / "outer.arj", proj_ / "outer.arj");
  // Only the outer archive itself is made read-only. Its directory can still be written, so the
  // inner archive can be taken out, and the failure comes when it has to go back.
  const std::string why = WithPrivateMounts([&] { return BindReadOnly(proj_ / "outer.arj"); }, [&] {
    PtyHarness t = m_.Start();
    WaitForPanel(t);
    t.Key("Down");
    t.Key("Down");
    t.Key("Enter");
    ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 1).substr(0, 13) == " INNER    ARJ"; }, 10000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : INNER.ARJ", 10000)) << t.ScreenUtf8();
    ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 1).substr(0, 13) == " DEEP     TXT"; }, 5000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    t.Key("Esc");
    ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", 10000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    t.Pump(300);
    EXPECT_NE(t.ScreenUtf8().find("[ERROR MESSAGE]"), std::string::npos) << t.ScreenUtf8();
    EXPECT_NE(t.ScreenUtf8().find("Can't"), std::string::npos) << t.ScreenUtf8();
    t.Key("Space");
    // Two boxes follow one another, each closed by a key: first the archiver's words, then the
    // place of the kept copy. The first must be gone when the second shows.
    ASSERT_TRUE(t.WaitForText("INNER.ARJ could not be put back; kept in ", 5000)) << t.ScreenUtf8();
    EXPECT_EQ(t.ScreenUtf8().find("[ERROR MESSAGE]"), std::string::npos) << t.ScreenUtf8();
    t.Key("Space");
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("could not be put back") == std::string::npos; }, 5000))
        << t.ScreenUtf8();
    EXPECT_FALSE(fs::exists(proj_ / "inner.arj"));
    bool kept = false;
    // Searched at any depth, so the test does not depend on how the directory is laid out; one
    // match is enough. If the directory does not exist the iterator throws, which fails the test.
    for (const auto& e : fs::recursive_directory_iterator(work_ / "recover"))
      kept |= e.path().filename() == "inner.arj";
    EXPECT_TRUE(kept);
    t.Key("Esc");
    WaitForPanel(t);
    Quit(t);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

// Goes one level in and back out again: Enter on a stored archive opens it in the same panel, the
// first Esc stores it back and returns to the outer archive, and the second Esc leaves for the
// directory panel.
TEST_F(ArchiveRoad, AnArchiveInsideAnArchive) {
  const fs::path build = root_ / "build";
  fs::create_directories(build);
  WriteFile(build / "deep.txt", "deep inside\n");
  ASSERT_TRUE(RealArj(build, "a -y inner.arj deep.txt"));
  WriteFile(build / "note.txt", "outer note\n");
  ASSERT_TRUE(RealArj(build, "a -y outer.arj inner.arj note.txt"));
  fs::copy_file(build / "outer.arj", proj_ / "outer.arj");

  PtyHarness t = m_.Start();
  WaitForPanel(t);
  ASSERT_EQ(DirLine(t, 3), "  OUTER      ARJ        ") << t.ScreenUtf8();
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : D:\\PROJ\\OUTER.ARJ", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 2).substr(0, 13) == " NOTE     TXT"; }, 5000)) << t.ScreenUtf8();
  EXPECT_EQ(EntryLine(t, 1).substr(0, 13), " INNER    ARJ");

  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : INNER.ARJ", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 1).substr(0, 13) == " DEEP     TXT"; }, 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  // The outer archive had NOTE on this line, so a blank one shows that its rows were cleared for
  // the shorter list.
  EXPECT_EQ(EntryLine(t, 2), std::string(74, ' '));
  EXPECT_EQ(t.RowText(23).substr(59, 14), "[POS:  1 /  1]");
  EXPECT_TRUE(fs::exists(proj_ / "inner.arj")) << "taken out beside the outer archive";

  t.Key("Esc");
  ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : OUTER.ARJ", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 2).substr(0, 13) == " NOTE     TXT"; }, 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_EQ(EntryLine(t, 1).substr(0, 13), " INNER    ARJ");
  EXPECT_EQ(t.RowText(23).substr(59, 14), "[POS:  1 /  2]");
  EXPECT_FALSE(fs::exists(proj_ / "inner.arj")) << "stored back into the outer archive";
  EXPECT_TRUE(fs::is_directory(work_ / "t$$")) << "still inside the outer archive";

  t.Key("Esc");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << t.ScreenUtf8();
  EXPECT_FALSE(fs::exists(work_ / "t$$"));
  Quit(t);

  std::string listing;
  // Asks the real arj whether the outer archive is still readable and has both members after the
  // inner one was stored back.
  ASSERT_TRUE(RealArj(proj_, "l outer.arj", &listing)) << listing;
  EXPECT_NE(listing.find("inner.arj"), std::string::npos) << listing;
  EXPECT_NE(listing.find("note.txt"), std::string::npos) << listing;
}

}  // namespace
