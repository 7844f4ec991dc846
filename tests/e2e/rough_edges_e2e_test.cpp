// What a new user meets where the DOS screen meets Linux, each in a real
// terminal emulator on a scratch installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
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
  ASSERT_TRUE(m.InstallAndConfigure());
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
  ASSERT_TRUE(m.InstallAndConfigure());
  PtyHarness t(WithoutRootDrive(m, m.proj()));
  WaitForPanel(t);
  EXPECT_EQ(t.ScreenUtf8().find("No drive reaches"), std::string::npos) << t.ScreenUtf8();
  Quit(t);
}

// The compress dialog leaves its 46-blank path behind; the DISK INFO box
// shows it inside its frame, which stays whole with its shadow.
TEST(DiskInfoBox, AfterF7AndEscTheCompressedFilesRowStaysInsideTheFrame) {
  MolvekInstall m("molvek-info");
  ASSERT_TRUE(m.InstallAndConfigure());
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
  ASSERT_TRUE(m.InstallAndConfigure());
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
// LPT1.PRN in the directory molvek was started in, where it outlasts the
// run, and the interpreter's line naming that file stays on the screen
// until a key is pressed.
TEST(PrintWithoutSpooler, TheLineNamingThePrinterFileIsSeen) {
  MolvekInstall m("molvek-print");
  ASSERT_TRUE(m.InstallAndConfigure());
  // The archive in a directory below the one molvek starts in.
  const fs::path sub = m.proj() / "sub";
  fs::create_directories(sub);
  WriteFile(sub / "hello.txt", "hello printer\n");
  ASSERT_TRUE(RealArj(sub, "a -y pack.arj hello.txt"));
  fs::remove(sub / "hello.txt");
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
  ASSERT_TRUE(t.WaitForText("<..>", 10000)) << t.ScreenUtf8();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("HELLO    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Key("F4");
  ASSERT_TRUE(t.WaitForText("Press any key to return to MOLVEK", 10000)) << t.ScreenUtf8();
  const fs::path printed = m.proj() / "lpt1.prn";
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
  EXPECT_NE(ReadFile(printed).find("hello printer"), std::string::npos) << "the printout did not last";
}

// Sizes wider than the archive row's fields (a 9-digit original, a
// compressed size of 30,000,000 bytes, stored) are shown scaled and apart;
// the size sort still goes by the exact sizes: by the text, "  195313K"
// would stay ahead of " 30000000".
TEST(WideSizes, ArchiveRowsShowThemApartAndSortByTheExactSize) {
  MolvekInstall m("molvek-sizes");
  ASSERT_TRUE(m.InstallAndConfigure());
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

// What row 25 says at each row of a panel as the bar walks down it: the
// bar's text (from `left`, `width` characters) and row 25's columns 14 to
// 79, blanks trimmed. The bar is found by its attribute, that of line 1 on
// the panel's first screen.
struct BarStop {
  std::string row, long_name;
};
std::vector<BarStop> WalkTheBar(PtyHarness& t, int top, int left, int width, int rows) {
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  };
  const uint8_t bar = t.Cell(left + 2, top).DosAttr();
  std::vector<BarStop> stops;
  for (int k = 0; k < rows; ++k) {
    if (k > 0) {
      t.Key("Down");
      const bool moved = t.WaitUntil([&] { return t.Cell(left + 2, top + k).DosAttr() == bar; }, 5000);
      EXPECT_TRUE(moved) << t.ScreenUtf8();
      if (!moved) break;
      t.WaitForQuiet(100, 2000);
    }
    EXPECT_EQ(t.Cell(80, 25).ch, U' ') << t.ScreenUtf8();  // never the last cell
    const std::string name = t.RowText(25).substr(13, 66);
    if (trim(name) != "") {
      EXPECT_EQ(t.Cell(14, 25).DosAttr(), 0x07);
    }
    stops.push_back({trim(t.RowText(top + k).substr(static_cast<size_t>(left - 1), static_cast<size_t>(width))),
                     trim(name)});
  }
  return stops;
}

// Names that share their first characters get aliases; row 25 tells them
// apart: the host name of the highlighted row, in the directory panel and in
// the file list, blank for a name that is its own DOS name (and for "." and
// ".."), cut with "..." before the last cell when it is longer than the row.
TEST(LongNames, RowTwentyFiveShowsTheHostNameOfTheHighlightedRow) {
  MolvekInstall m("molvek-long");
  ASSERT_TRUE(m.InstallAndConfigure());
  const std::string very_long =
      "an-archive-name-so-long-that-it-runs-past-the-end-of-row-twenty-five-of-the-screen.arj";
  // The last row of each list has a long name too.
  for (const std::string& n : {std::string("report-2023.arj"), std::string("report-2024.arj"), very_long,
                               std::string("short.arj"), std::string("zz-the-last-row.arj")}) {
    WriteFile(m.proj() / n, "x");
  }
  fs::create_directories(m.proj() / "long-directory-name");
  PtyHarness t = m.Start();
  WaitForPanel(t);
  std::map<std::string, std::string> shown;  // bar text -> row 25
  for (const BarStop& s : WalkTheBar(t, 7, 5, 24, 8)) shown[s.row] = s.long_name;
  ASSERT_EQ(shown.size(), 8u) << t.ScreenUtf8();
  EXPECT_EQ(shown["<.>"], "");
  EXPECT_EQ(shown["<..>"], "");
  EXPECT_EQ(shown["SHORT    ARJ"], "");
  std::set<std::string> long_names;
  for (const auto& [row, name] : shown)
    if (!name.empty()) long_names.insert(name);
  EXPECT_EQ(long_names, (std::set<std::string>{"long-directory-name", "report-2023.arj", "report-2024.arj",
                                               very_long.substr(0, 63) + "...", "zz-the-last-row.arj"}));
  // The file list: the same for every file of the directory.
  t.Key("Tab");
  ASSERT_TRUE(t.WaitForText("[FILE LIST]", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  std::set<std::string> listed;
  for (const BarStop& s : WalkTheBar(t, 7, 46, 24, 5)) listed.insert(s.long_name);
  EXPECT_EQ(listed, (std::set<std::string>{"", "report-2023.arj", "report-2024.arj", very_long.substr(0, 63) + "...",
                                           "zz-the-last-row.arj"}));
  Quit(t);
}

// In the archive panel, the stored path of the highlighted entry: a long
// name's alias or a name under a directory, blank for a plain top-level name.
TEST(LongNames, RowTwentyFiveShowsTheStoredPathInTheArchivePanel) {
  MolvekInstall m("molvek-long");
  ASSERT_TRUE(m.InstallAndConfigure());
  fs::create_directories(m.proj() / "docs");
  WriteFile(m.proj() / "docs" / "report-2023.txt", "one\n");
  WriteFile(m.proj() / "docs" / "short.txt", "two\n");
  WriteFile(m.proj() / "plain.txt", "three\n");
  ASSERT_TRUE(RealArj(m.proj(), "a -y pack.arj docs/report-2023.txt docs/short.txt plain.txt"));
  // A second archive with an entry of the same DOS name under another path.
  fs::create_directories(m.proj() / "misc");
  WriteFile(m.proj() / "misc" / "short.txt", "four\n");
  WriteFile(m.proj() / "alpha.txt", "five\n");
  ASSERT_TRUE(RealArj(m.proj(), "a -y other.arj alpha.txt misc/short.txt"));  // the last row has a path
  fs::remove_all(m.proj() / "docs");
  fs::remove_all(m.proj() / "misc");
  fs::remove(m.proj() / "plain.txt");
  fs::remove(m.proj() / "alpha.txt");
  PtyHarness t = m.Start();
  WaitForPanel(t);
  t.Key("Down");
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("PLAIN    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  std::map<std::string, std::string> shown;  // the row's name field -> row 25
  for (const BarStop& s : WalkTheBar(t, 8, 3, 13, 3)) shown[s.row] = s.long_name;
  ASSERT_EQ(shown.size(), 3u) << t.ScreenUtf8();
  EXPECT_EQ(shown["PLAIN    TXT"], "");
  EXPECT_EQ(shown["SHORT    TXT"], "docs/short.txt");
  shown.erase("PLAIN    TXT");
  shown.erase("SHORT    TXT");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown.begin()->first.find('~'), std::string::npos) << shown.begin()->first;
  EXPECT_EQ(shown.begin()->second, "docs/report-2023.txt");

  // The second archive opened after the first: row 25 tells its own paths.
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Key("Home");
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("ALPHA    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  shown.clear();
  for (const BarStop& s : WalkTheBar(t, 8, 3, 13, 2)) shown[s.row] = s.long_name;
  ASSERT_EQ(shown.size(), 2u) << t.ScreenUtf8();
  EXPECT_EQ(shown["SHORT    TXT"], "misc/short.txt");
  EXPECT_EQ(shown["ALPHA    TXT"], "");
  Quit(t);
}

// Row 25 from column 14 as the terminal shows it: each character once (the
// second cell of a wide one is no character), trailing blanks dropped.
std::string RowTwentyFiveName(const PtyHarness& t) {
  std::string s;
  for (int c = 14; c <= 79; ++c) {
    const char32_t ch = t.Cell(c, 25).ch;
    if (ch == static_cast<char32_t>(-1)) continue;
    molvek::con::AppendUtf8(s, ch);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Names in their own letters: a Japanese and an accented host name as the
// terminal takes them (UTF-8, wide characters on two cells), a name wider
// than the row cut at a character with "...", and in the archive panel a
// name stored by a DOS host in code page 437.
TEST(LongNames, RowTwentyFiveShowsNamesInTheirOwnLetters) {
  MolvekInstall m("molvek-long");
  ASSERT_TRUE(m.InstallAndConfigure());
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d.arj";  // 日本語の名前.arj
  const std::string accented = "caf\xc3\xa9-r\xc3\xa9sum\xc3\xa9.arj";  // café-résumé.arj
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xe5\x90\x8d";  // 名, 80 cells
  wide += ".arj";
  for (const std::string& n : {japanese, accented, wide}) WriteFile(m.proj() / n, "x");
  // An archive made on DOS: host 0, its name in code page 437 ("café.txt").
  WriteFile(m.proj() / "cafe.txt", "coffee\n");
  ASSERT_TRUE(RealArj(m.proj(), "a -y dos.arj cafe.txt"));
  fs::remove(m.proj() / "cafe.txt");
  const std::string fix =
      "import struct,zlib,sys\n"
      "p=sys.argv[1]; d=bytearray(open(p,'rb').read())\n"
      "at=d.find(b'cafe.txt\\0'); d[at+3]=0x82\n"
      "h=d.rfind(b'\\x60\\xea',0,at); size=struct.unpack_from('<H',d,h+2)[0]\n"
      "d[h+4+3]=0\n"
      "struct.pack_into('<I',d,h+4+size,zlib.crc32(bytes(d[h+4:h+4+size]))&0xFFFFFFFF)\n"
      "open(p,'wb').write(d)\n";
  WriteFile(m.root() / "fix.py", fix);
  int status = 0;
  ShellOutput("python3 " + (m.root() / "fix.py").string() + " " + (m.proj() / "dos.arj").string(), &status);
  ASSERT_EQ(status, 0);

  PtyHarness t = m.Start();
  WaitForPanel(t);
  // Rows: <.>, <..>, then the three names and DOS.ARJ in DOS order.
  std::set<std::string> shown;
  for (int k = 0; k < 6; ++k) {
    if (k > 0) {
      t.Key("Down");
      ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(7, 7 + k).DosAttr() == 0x0F; }, 5000)) << t.ScreenUtf8();
      t.WaitForQuiet(100, 2000);
    }
    shown.insert(RowTwentyFiveName(t));
    EXPECT_EQ(t.Cell(80, 25).ch, U' ');
  }
  std::string cut;
  for (int i = 0; i < 31; ++i) cut += "\xe5\x90\x8d";  // 62 cells, then "..."
  cut += "...";
  EXPECT_EQ(shown, (std::set<std::string>{"", japanese, accented, cut})) << t.ScreenUtf8();
  // The archive panel: the DOS host's name in UTF-8.
  t.Key("Up");  // from the last row, WIDE's
  t.Key("Up");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(7, 10).DosAttr() == 0x0F; }, 5000)) << t.ScreenUtf8();
  ASSERT_EQ(t.RowText(10).substr(6, 3), "DOS") << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("[TAGED:", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_EQ(RowTwentyFiveName(t), "caf\xc3\xa9.txt") << t.ScreenUtf8();
  Quit(t);
}

}  // namespace
