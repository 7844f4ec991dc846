// What a new user meets where the DOS screen meets Linux, each in a real
// terminal emulator on a scratch installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/host.h"
#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

// The drive map of the installation without E: (the host's root), so that a
// directory beside the installation's drives is out of every drive's reach.
PtyOptions WithoutRootDrive(const MolvekInstall& m, const fs::path& cwd) {
  PtyOptions o = m.Options();
  for (std::string& e : o.env) {
    if (e.rfind("MOLVEK_DRIVES=", 0) == 0) e = "MOLVEK_DRIVES=C=" + m.work().string() + ";D=" + m.home().string();
  }
  o.cwd = cwd.string();
  return o;
}

TEST(StartedOutsideTheDrives, TheFirstScreenSaysWhereAndOnWhichDrive) {
  MolvekInstall m("molvek-away");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  const fs::path away = m.root() / "away";
  fs::create_directories(away);
  PtyHarness t(WithoutRootDrive(m, away));
  ASSERT_TRUE(t.WaitForText("No drive reaches", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_NE(t.RowUtf8(12).find("No drive reaches " + away.string()), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(13).find("Started on C:\\"), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(11).find("[MESSAGE]"), std::string::npos) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("No drive reaches") == std::string::npos; }, 5000))
      << t.ScreenUtf8();
  WaitForPanel(t);
  Quit(t);
}

TEST(StartedOutsideTheDrives, InsideADriveNothingIsSaid) {
  MolvekInstall m("molvek-away");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  PtyHarness t(WithoutRootDrive(m, m.proj()));
  WaitForPanel(t);
  EXPECT_EQ(t.ScreenUtf8().find("No drive reaches"), std::string::npos) << t.ScreenUtf8();
  Quit(t);
}

// The compress dialog leaves its 46-blank path behind; the DISK INFO box
// shows it inside its frame, which stays whole with its shadow.
TEST(DiskInfoBox, AfterF7AndEscTheCompressedFilesRowStaysInsideTheFrame) {
  MolvekInstall m("molvek-info");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  PtyHarness t = m.Start();
  WaitForPanel(t);
  const TermCell edge = t.Cell(76, 17), shadow = t.Cell(77, 17), beyond = t.Cell(79, 17);
  ASSERT_EQ(edge.ch, U'\u2551') << t.ScreenUtf8();  // the double vertical frame line
  t.Key("F7");
  ASSERT_TRUE(t.WaitForText("ENTER ARJ PATH/NAME", 5000)) << t.ScreenUtf8();
  t.Key("Esc");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("ENTER ARJ PATH/NAME") == std::string::npos; }, 5000))
      << t.ScreenUtf8();
  WaitForPanel(t);
  for (int row = 10; row <= 19; ++row) {
    EXPECT_EQ(t.Cell(76, row).ch, U'\u2551') << "row " << row << "\n" << t.ScreenUtf8();
  }
  EXPECT_EQ(t.Cell(77, 17).DosAttr(), shadow.DosAttr());
  EXPECT_EQ(t.Cell(79, 17).DosAttr(), beyond.DosAttr());
  EXPECT_EQ(t.Cell(76, 17).DosAttr(), edge.DosAttr());
  Quit(t);
}

// The search for archives (F) walks the drive without writing to it: the
// root of D: (the user's home here) keeps its modification time, and no T$$
// shows up in it while the list is on the screen.
TEST(ArjFileSearch, WalksTheDriveWithoutWritingToIt) {
  MolvekInstall m("molvek-find");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  fs::create_directories(m.home() / "a");
  fs::create_directories(m.home() / "z");
  ASSERT_TRUE(RealArj(m.home() / "a", "a -y one.arj ../../bin/MOLVEK.HLP"));
  ASSERT_TRUE(RealArj(m.home() / "z", "a -y two.arj ../../bin/MOLVEK.HLP"));
  const auto before = fs::last_write_time(m.home());
  PtyHarness t = m.Start();
  WaitForPanel(t);
  t.Key("F");
  ASSERT_TRUE(t.WaitForText("[ARJ FILE LIST]", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  const std::string screen = t.ScreenUtf8();
  const size_t one = screen.find("D:\\A\\ONE.ARJ"), two = screen.find("D:\\Z\\TWO.ARJ");
  EXPECT_NE(one, std::string::npos) << screen;
  EXPECT_NE(two, std::string::npos) << screen;
  EXPECT_LT(one, two) << screen;
  EXPECT_FALSE(fs::exists(m.home() / "t$$"));
  EXPECT_EQ(fs::last_write_time(m.home()), before);
  t.Key("Esc");
  WaitForPanel(t);
  EXPECT_EQ(fs::last_write_time(m.home()), before);
  Quit(t);
}

// F4 in the archive panel on a machine without lp or lpr: the entry goes to
// LPT1.PRN on the work drive, and the interpreter's line naming that file
// stays on the screen until a key is pressed.
TEST(PrintWithoutSpooler, TheLineNamingThePrinterFileIsSeen) {
  MolvekInstall m("molvek-print");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  WriteFile(m.proj() / "hello.txt", "hello printer\n");
  ASSERT_TRUE(RealArj(m.proj(), "a -y pack.arj hello.txt"));
  fs::remove(m.proj() / "hello.txt");
  // PATH: the programs and the real arj, and no spooler whatever the host has.
  const fs::path tools = m.root() / "tools";
  fs::create_directories(tools);
  fs::create_symlink(ShellOutput("command -v arj | tr -d '\\n'"), tools / "arj");
  PtyOptions o = m.Options();
  for (std::string& e : o.env) {
    if (e.rfind("PATH=", 0) == 0) e = "PATH=" + m.bin().string() + ":" + tools.string();
  }
  PtyHarness t(o);
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("HELLO    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Key("F4");
  ASSERT_TRUE(t.WaitForText("Press any key to return to MOLVEK", 10000)) << t.ScreenUtf8();
  const fs::path printed = m.work() / "lpt1.prn";
  // The line wraps at column 80: the file's path is read across the rows.
  std::string joined;
  for (int row = 1; row <= 25; ++row) {
    std::string r = t.RowUtf8(row);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    joined += r;
  }
  EXPECT_NE(joined.find("the output was added to " + printed.string()), std::string::npos) << t.ScreenUtf8();
  // Still there a while later: the pause waits for the user.
  t.Pump(700);
  EXPECT_NE(t.ScreenUtf8().find("Press any key to return to MOLVEK"), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(ReadFile(printed).find("hello printer"), std::string::npos);
  t.Key("Space");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("Press any key") == std::string::npos; }, 5000))
      << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForText("HELLO    TXT", 5000)) << t.ScreenUtf8();
  Quit(t);
}

// Sizes wider than the archive row's fields (a 9-digit original, a
// compressed size of 30,000,000 bytes, stored) are shown scaled and apart;
// the size sort still goes by the exact sizes: by the text, "  195313K"
// would stay ahead of " 30000000".
TEST(WideSizes, ArchiveRowsShowThemApartAndSortByTheExactSize) {
  MolvekInstall m("molvek-sizes");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  fs::resize_file((WriteFile(m.proj() / "huge.txt", ""), m.proj() / "huge.txt"), 200000000);
  fs::resize_file((WriteFile(m.proj() / "big.bin", ""), m.proj() / "big.bin"), 30000000);
  ASSERT_TRUE(RealArj(m.proj(), "a -y pack.arj huge.txt"));
  ASSERT_TRUE(RealArj(m.proj(), "a -y -m0 pack.arj big.bin"));
  fs::remove(m.proj() / "huge.txt");
  fs::remove(m.proj() / "big.bin");
  PtyHarness t = m.Start();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("BIG      BIN", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_NE(t.RowUtf8(8).find(" HUGE     TXT  195313K "), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(9).find(" BIG      BIN 30000000 29297K 1.000 "), std::string::npos) << t.ScreenUtf8();
  t.Key("S");
  ASSERT_TRUE(t.WaitForText("Enter N,E,S,D,R :", 5000)) << t.ScreenUtf8();
  t.Key("S");
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(8).find("BIG      BIN") != std::string::npos; }, 5000))
      << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_NE(t.RowUtf8(9).find(" HUGE     TXT  195313K"), std::string::npos) << t.ScreenUtf8();
  Quit(t);
}

}  // namespace
