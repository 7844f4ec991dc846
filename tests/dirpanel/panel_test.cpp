// The directory panel's display and keys on a scratch drive.
#include "dirpanel/panel_fixture.h"

#include "ui/video.h"

namespace molvek {
namespace {

using testing::PanelTest;
using testing::RunEnd;
using testing::RunToEnd;
namespace kw = testing::kw;

class DirectoryPanelTest : public PanelTest {};

TEST_F(DirectoryPanelTest, RootListsDirectoriesAndArchivesOnly) {
  Dirs("", {"docs"});
  Files("", {"backup.arj", "vol.a01", "vol.a12", "notes.txt", "plain"});
  StartIn();
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  ASSERT_EQ(f.RowCount, 4);
  EXPECT_EQ(Line(1), "  BACKUP     ARJ        ");
  EXPECT_EQ(Line(2), "  <DOCS>                ");
  EXPECT_EQ(Line(3), "  VOL        A01        ");
  EXPECT_EQ(Line(4), "  VOL        A12        ");
  EXPECT_EQ(f.RowName[1], "BACKUP.ARJ");
  EXPECT_EQ(f.RowName[2], "");
  EXPECT_EQ(f.RowSize[1], 1);
  EXPECT_EQ(f.DirectoryCount, 1);
  EXPECT_TRUE(BarOn(1));
  EXPECT_FALSE(BarOn(2));
  EXPECT_EQ(con::AttrAt(5, 8), Colors().RowText);
}

TEST_F(DirectoryPanelTest, SubdirectoryShowsDotAndDotDot) {
  Files("sub", {"x.arj"});
  StartIn("sub");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(Line(1), "  <.>                   ");
  EXPECT_EQ(Line(2), "  <..>                  ");
  EXPECT_EQ(Line(3), "  X          ARJ        ");
}

TEST_F(DirectoryPanelTest, ArchiveWithoutTheArchiveBitIsNotListed) {
  Files("", {"kept.arj", "cleared.arj"});
  StartIn();
  ASSERT_EQ(dos::SetFAttr("D:\\CLEARED.ARJ", 0), 0);
  uint8_t attr = 0;
  ASSERT_EQ(dos::GetFAttr("D:\\CLEARED.ARJ", attr), 0);
  if (attr & dos::kArchive) GTEST_SKIP() << "this file system keeps no DOS attributes";
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(molvek::Files().RowCount, 1);
  EXPECT_EQ(Line(1), "  KEPT       ARJ        ");
}

TEST_F(DirectoryPanelTest, WhileSortingARedisplayKeepsTheOrder) {
  Archives("", 3);
  StartIn();
  FileList& f = molvek::Files();
  const ColorScheme& c = Colors();
  DirectoryPanel(false, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
  std::swap(f.RowLine[1], f.RowLine[3]);
  std::swap(f.RowName[1], f.RowName[3]);
  f.SortMode = 1;
  DirectoryPanel(false, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
  EXPECT_EQ(f.RowName[1], "A03.ARJ");
  EXPECT_EQ(Line(1), "  A03        ARJ        ");
  EXPECT_EQ(Line(3), "  A01        ARJ        ");
  f.SortMode = 0;
  DirectoryPanel(false, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
  EXPECT_EQ(Line(1), "  A01        ARJ        ");
}

TEST_F(DirectoryPanelTest, EmptyDirectory) {
  StartIn();
  ShowLongName("left over", "");  // no row: no long name either
  std::string result = "unset";
  Keys().Keys({kw::Space, kw::Down, kw::Enter});
  ASSERT_FALSE(RunPanel(&result).exhausted);
  EXPECT_EQ(result, "");
  EXPECT_EQ(con::TextAt(14, 25, 66), std::string(66, ' '));
  EXPECT_EQ(con::TextAt(8, 6, 17), "[EMPTY DIRECTORY]");
  EXPECT_EQ(con::AttrAt(8, 6), Colors().TagMark);
  EXPECT_EQ(molvek::Files().TaggedCount, 0) << "nothing to tag";
}

// Row 25 from column 14: the long name in the screen's characters, blank
// when it differs from the DOS name only in case, cut before the last cell;
// and what a terminal that takes UTF-8 gets over those 66 cells instead: the
// host's text, cut by the cells it takes there, for a name that is not all
// printable ASCII (nothing for one that is).
TEST_F(DirectoryPanelTest, LongNameOnRowTwentyFive) {
  const std::string e_acute = "\xc3\xa9", name_char = "\xe5\x90\x8d";  // é, 名 (two cells)
  std::string wide, wide_cut;
  for (int i = 0; i < 40; ++i) wide += name_char;
  for (int i = 0; i < 31; ++i) wide_cut += name_char;
  struct Case {
    std::string long_name, dos_name, shown;
    std::string host = "";  // "": no host text
    int host_cells = 0;
  } cases[] = {
      {"report-2023.txt", "REPORT~1.TXT", "report-2023.txt"},
      {"readme.txt", "README.TXT", ""},
      {"ReadMe.Txt", "README.TXT", ""},
      {"", "", ""},
      {"caf\xc3\xa9 \xe2\x94\x80.txt", "CAF~2.TXT", "caf\x82 \xc4.txt", "caf\xc3\xa9 \xe2\x94\x80.txt", 10},  // é and the box line
      {"\xe2\x82\xac\xff.txt", "X~1.TXT", "??.txt", "\xe2\x82\xac?.txt", 6},  // no glyph; no UTF-8
      {std::string(70, 'n'), "N~1", std::string(63, 'n') + "..."},  // cut with "..."
      {std::string(66, 'n'), "N~2", std::string(66, 'n')},
      {"a\x01" "b\x1b[2J", "AB~1", "a^Ab^[[2J"},  // control characters as text
      {"a\xc2\x80" "b\xc2\x9f\x7f", "AB~2", "aM-^@bM-^_^?"},  // C1 controls, DEL
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "TXT~1.TXT", "??.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt", 8},
      {"\xe8\xaa\x9e\xed\x95\x9c", "X~2", "??", "\xe8\xaa\x9e\xed\x95\x9c", 4},  // leads past 0xE7 too
      {e_acute + std::string(69, 'n'), "N~3", "\x82" + std::string(62, 'n') + "...",
       e_acute + std::string(62, 'n') + "...", 66},
      {e_acute + std::string(65, 'n'), "N~4", "\x82" + std::string(65, 'n'), e_acute + std::string(65, 'n'), 66},
      {wide + ".arj", "W~1.ARJ", std::string(40, '?') + ".arj", wide_cut + "...", 65},  // 84 cells, 44 here
      // An emoji (two cells) and a combining accent (none) at the very end.
      {"\xf0\x9f\x98\x80-e\xcc\x81", "E~1", "?-e", "\xf0\x9f\x98\x80-e\xcc\x81", 4},
      // The first and last of the combining and of the wide ranges.
      {"a\xcc\x80\xcd\xaf\xe1\x84\x80\xe1\x85\x9f", "A~1", "a??", "a\xcc\x80\xcd\xaf\xe1\x84\x80\xe1\x85\x9f", 5},
      // A stray continuation byte, and a sequence cut off by the end.
      {"\x80z\xc3", "Z~1", "?z?", "?z?", 3},
      {"plain.txt", "PLAIN~1.TXT", "plain.txt"},  // after one with host text: none again
  };
  for (const Case& c : cases) {
    con::M().Cell(80, 25) = {'E', 0x07};
    ShowLongName(c.long_name, c.dos_name);
    EXPECT_EQ(con::TextAt(14, 25, 66), c.shown + std::string(66 - c.shown.size(), ' ')) << c.long_name;
    EXPECT_EQ(con::AttrAt(14, 25), 0x07);
    EXPECT_EQ(con::TextAt(80, 25, 1), "E") << "never the last cell";
    const con::HostText& h = con::M().host_text;
    if (c.host.empty()) {
      EXPECT_EQ(h.width, 0) << c.long_name;
      EXPECT_EQ(h.utf8, "") << c.long_name;
    } else {
      EXPECT_EQ(h.row, 25) << c.long_name;
      EXPECT_EQ(h.col, 14) << c.long_name;
      EXPECT_EQ(h.width, 66) << c.long_name;
      EXPECT_EQ(h.utf8, c.host + std::string(static_cast<size_t>(66 - c.host_cells), ' ')) << c.long_name;
    }
  }
}

TEST_F(DirectoryPanelTest, RowTwentyFiveFollowsTheBar) {
  Files("", {"report-2023.arj", "short.arj"});
  Dirs("", {"empty"});
  StartIn();
  // Rows: <EMPTY>, REPORT~?.ARJ, SHORT.ARJ.
  Keys().Key(kw::Down);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::TextAt(14, 25, 16), "report-2023.arj ");
  Keys().Key(kw::Down);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::TextAt(14, 25, 16), "report-2023.arj ") << "a fresh scan starts on the first row";
  Keys().Keys({kw::Down, kw::Down});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::TextAt(14, 25, 66), std::string(66, ' ')) << "SHORT.ARJ is its own name";

  // A directory's name is the one between "<" and ">"; "." and ".." name no
  // entry of their own. The first and the last row too; the cursor stays hidden.
  struct Case {
    const char* in;
    int downs;
    std::string shown;
  } cases[] = {{"", 0, "a-long-directory"}, {"", 1, ""}, {"", 2, "zz-the-last-row.arj"},
               {"a-long-directory", 0, ""}, {"a-long-directory", 1, ""}, {"a-long-directory", 2, "inner-directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + std::to_string(c.downs));
    SetUp();
    std::filesystem::remove_all(D());
    Dirs("", {"a-long-directory"});
    Files("", {"short.arj", "zz-the-last-row.arj"});
    Dirs("a-long-directory", {"inner-directory"});
    Files("a-long-directory", {"x.arj"});
    StartIn(c.in);
    for (int i = 0; i < c.downs; ++i) Keys().Key(kw::Down);
    ASSERT_TRUE(RunPanel().exhausted);
    EXPECT_EQ(con::TextAt(14, 25, 66), c.shown + std::string(66 - c.shown.size(), ' '));
    EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  }
}

// Thousands of entries are all rows: End reaches the last, tagging and the
// quick find work past the 500th.
TEST_F(DirectoryPanelTest, EveryEntryIsARow) {
  constexpr int kArchives = 3000;
  std::filesystem::create_directories(D());
  for (int i = 1; i <= kArchives; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%04d.arj", i);
    testing::WriteFile(D() / name, "x");
  }
  Dirs("", {"sub"});
  StartIn();
  Keys().Key(kw::End);
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.RowCount, kArchives + 1);
  EXPECT_EQ(f.PageCount, (kArchives + 1 + 14) / 15);
  EXPECT_EQ(f.CurrentRow, kArchives + 1);
  EXPECT_EQ(Line(15), "  <SUB>                 ");
  EXPECT_EQ(Line(14), "  A3000      ARJ        ");
  EXPECT_TRUE(BarOn(15));

  SetUp();
  StartIn();
  Keys().Key(kw::End).Type("+");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(f.TaggedCount, kArchives);
  EXPECT_EQ(f.RowTagged[static_cast<size_t>(kArchives)], 1);
  EXPECT_EQ(con::TextAt(16, 4, 5), "3,000");  // "Taged Size:", a byte each

  SetUp();
  StartIn();
  Keys().Type("N").Type("A2999").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(f.CurrentRow, 2999);
  EXPECT_TRUE(BarOn(2999 - 2985));
}

// Past the row limit the first rows stay and a message box says how many
// entries were left out.
TEST_F(DirectoryPanelTest, PastTheRowLimitAMessageSaysHowManyWereLeftOut) {
  Archives("", 20);
  SetRowLimitForTesting(17);
  StartIn();
  const RunEnd end = RunPanel();
  SetRowLimitForTesting(0);
  ASSERT_TRUE(end.exhausted);
  EXPECT_TRUE(testing::ScreenHas(" 3 ENTRIES LEFT OUT: THE PANEL HOLDS 17 !"));
  // In a message box of kind 1 titled "[MESSAGE]", from column 12 of row 12.
  EXPECT_EQ(con::TextAt(11, 12, 43), "  3 ENTRIES LEFT OUT: THE PANEL HOLDS 17 ! ");
  EXPECT_EQ(con::TextAt(36, 11, 9), "[MESSAGE]");
  EXPECT_EQ(con::TextAt(31, 13, 19), "Press ESC to cancel");
  EXPECT_EQ(molvek::Files().RowCount, 17);
  EXPECT_EQ(molvek::Files().RowsLeftOut, 0);

  SetUp();
  StartIn();
  Keys().Key(kw::Esc).Key(kw::End);
  SetRowLimitForTesting(17);
  ASSERT_TRUE(RunPanel().exhausted);
  SetRowLimitForTesting(0);
  EXPECT_EQ(molvek::Files().CurrentRow, 17);
  EXPECT_EQ(Line(15), "  A17        ARJ        ");
}

TEST_F(DirectoryPanelTest, DownScrollsAtTheBottomAndUpAtTheTop) {
  Archives("", 20);
  StartIn();
  for (int i = 0; i < 15; ++i) Keys().Key(kw::Down);
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.CurrentRow, 16);
  EXPECT_EQ(f.BarRow, 15);
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(Line(1), "  A02        ARJ        ");
  EXPECT_EQ(Line(15), "  A16        ARJ        ");
  EXPECT_TRUE(BarOn(15));
  EXPECT_FALSE(BarOn(14));

  SetUp();
  StartIn();
  for (int i = 0; i < 15; ++i) Keys().Key(kw::Down);
  for (int i = 0; i < 15; ++i) Keys().Key(kw::Up);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(f.CurrentRow, 1);
  EXPECT_EQ(f.BarRow, 1);
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_EQ(Line(1), "  A01        ARJ        ");
  EXPECT_EQ(Line(15), "  A15        ARJ        ");
  EXPECT_TRUE(BarOn(1));
  EXPECT_FALSE(BarOn(2));
}

TEST_F(DirectoryPanelTest, PageKeys) {
  Archives("", 20);
  StartIn();
  Keys().Keys({kw::PgDn, kw::PgDn});
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.CurrentRow, 16);
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(Line(1), "  A16        ARJ        ");
  EXPECT_EQ(Line(6), std::string(24, ' '));
  EXPECT_TRUE(BarOn(1));

  SetUp();
  StartIn();
  Keys().Keys({kw::Down, kw::PgDn, kw::Down, kw::PgUp, kw::PgUp});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(f.CurrentRow, 1);
  EXPECT_EQ(f.BarRow, 1);
  EXPECT_EQ(Line(15), "  A15        ARJ        ");
}

TEST_F(DirectoryPanelTest, EndShowsTheLastFifteenRowsButNothingOnTheLastPage) {
  Archives("", 20);
  StartIn();
  Keys().Key(kw::End);
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.CurrentRow, 20);
  EXPECT_EQ(f.BarRow, 15);
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(Line(1), "  A06        ARJ        ");
  EXPECT_TRUE(BarOn(15));

  // On the last page End does nothing, even with the bar above the last row.
  SetUp();
  StartIn();
  Keys().Keys({kw::PgDn, kw::End});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(f.CurrentRow, 16);
  EXPECT_EQ(f.BarRow, 1);
  EXPECT_EQ(Line(1), "  A16        ARJ        ");
}

TEST_F(DirectoryPanelTest, HomeNeedsTheBarOnRowFifteenOrLater) {
  Archives("", 20);
  struct Case {
    int downs;
    int row_after;
  } cases[] = {{13, 14}, {14, 1}, {17, 1}};
  for (const Case& c : cases) {
    SetUp();
    StartIn();
    for (int i = 0; i < c.downs; ++i) Keys().Key(kw::Down);
    Keys().Key(kw::Home);
    ASSERT_TRUE(RunPanel().exhausted);
    const FileList& f = molvek::Files();
    EXPECT_EQ(f.CurrentRow, c.row_after) << c.downs;
    if (c.row_after == 1) {
      EXPECT_EQ(f.BarRow, 1);
      EXPECT_EQ(f.CurrentPage, 1);
      EXPECT_EQ(Line(1), "  A01        ARJ        ");
      EXPECT_TRUE(BarOn(1));
    }
  }
}

TEST_F(DirectoryPanelTest, SpaceTagsMovesDownAndShowsTheTaggedSize) {
  Archives("", 3);
  StartIn();
  Keys().Keys({kw::Space, kw::Space});
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.TaggedCount, 2);
  EXPECT_EQ(f.CurrentRow, 3);
  EXPECT_EQ(Line(1), " \xFB" "A01        ARJ        ");
  EXPECT_EQ(con::CharAt(6, 7), kTagChar);
  EXPECT_EQ(con::AttrAt(6, 7), Colors().TagMark);
  EXPECT_EQ(con::AttrAt(5, 7), Colors().RowText);
  EXPECT_EQ(con::TextAt(16, 4, 13), "200          ");
  EXPECT_EQ(con::AttrAt(16, 4), Colors().TagMark);
  // Only the value's field is written: the label, the line above, the frame stay.
  EXPECT_EQ(con::TextAt(15, 3, 15), ":300          \xBA");
  EXPECT_EQ(con::TextAt(15, 4, 15), ":200          \xBA");
  EXPECT_EQ(con::TextAt(15, 5, 15), std::string(14, '\xC4') + "\xBD");
}

TEST_F(DirectoryPanelTest, SpaceOnTheLastRowTagsItAndTheBarStays) {
  Archives("", 2);
  StartIn();
  Keys().Keys({kw::Down, kw::Space});
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.CurrentRow, 2);
  EXPECT_EQ(f.RowTagged[2], 1);
  EXPECT_EQ(con::CharAt(6, 8), kTagChar);
  EXPECT_TRUE(BarOn(2));
}

TEST_F(DirectoryPanelTest, TaggingNeverTouchesDirectoryRows) {
  Dirs("", {"d1", "d2", "d3"});
  Archives("", 10);
  StartIn();
  Keys().Keys({kw::End, kw::Space, 0x0D2B /* + */});
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_EQ(f.TaggedCount, 10);
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    EXPECT_EQ(f.RowTagged[i], IsDirectoryRow(f.RowLine[i].view()) ? 0 : 1) << i;
  }
  EXPECT_EQ(con::TextAt(16, 4, 5), "1,000");

  Keys().Key(0x0C2D /* - */);
  ASSERT_TRUE(RunToEnd([] {
                const ColorScheme& c = Colors();
                DirectoryPanel(true, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
              }).exhausted);
  EXPECT_EQ(f.TaggedCount, 0);
}

TEST_F(DirectoryPanelTest, SpaceOnADirectoryRowDoesNothing) {
  Dirs("", {"d1", "d2"});
  StartIn();
  Keys().Key(kw::Space);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(molvek::Files().TaggedCount, 0);
  EXPECT_EQ(molvek::Files().CurrentRow, 1);
}

TEST_F(DirectoryPanelTest, EnterReturnsTheRowWithoutBlanksAndEscReturnsNothing) {
  Dirs("", {"docs"});
  Files("", {"b.arj"});
  StartIn();
  struct Case {
    std::initializer_list<uint16_t> keys;
    const char* result;
  } cases[] = {{{kw::Down, kw::Enter}, "<DOCS>"}, {{kw::Enter}, "BARJ"}, {{kw::Esc}, ""}};
  for (const Case& c : cases) {
    std::string result = "unset";
    Keys().Keys(c.keys);
    const RunEnd end = RunPanel(&result);
    EXPECT_FALSE(end.exhausted);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(DirectoryPanelTest, TabOpensTheFileListWithEveryFileAndTabClosesIt) {
  Dirs("", {"docs"});
  Files("", {"a.arj", "notes.txt", "plain"});
  StartIn();
  Keys().Key(kw::Tab);
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_TRUE(f.FileListMode);
  EXPECT_EQ(con::TextAt(52, 6, 11), "[FILE LIST]");
  EXPECT_EQ(con::AttrAt(52, 6), Colors().TagMark);
  EXPECT_EQ(con::CharAt(45, 6), 0xD6);
  EXPECT_EQ(Line(1, 46), "  A          ARJ        ");
  EXPECT_EQ(Line(2, 46), "  NOTES      TXT        ");
  EXPECT_EQ(Line(3, 46), "  PLAIN                 ");
  EXPECT_EQ(f.RowCount, 3);
}

TEST_F(DirectoryPanelTest, TabTwiceReturnsToAFreshMainPanel) {
  Archives("", 3);
  StartIn();
  Keys().Keys({kw::Space, kw::Tab, kw::Space, kw::Tab});
  ASSERT_TRUE(RunPanel().exhausted);
  const FileList& f = molvek::Files();
  EXPECT_FALSE(f.FileListMode);
  EXPECT_FALSE(f.FileListOpen);
  EXPECT_EQ(f.TaggedCount, 0);
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) EXPECT_EQ(f.RowTagged[i], 0);
  EXPECT_EQ(f.CurrentRow, 1);
  EXPECT_EQ(Line(1), "  A01        ARJ        ");
  EXPECT_TRUE(BarOn(1));
  EXPECT_EQ(con::TextAt(45, 6, 26), std::string(26, ' ')) << "the file list box is gone";
}

TEST_F(DirectoryPanelTest, F7InTheFileListClosesItFirst) {
  Archives("", 3);
  StartIn();
  Keys().Keys({kw::F6, kw::F7});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(molvek::Files().FileListMode);
  EXPECT_EQ(Line(1), "  A01        ARJ        ");
  EXPECT_NE(con::TextAt(46, 7, 24), "  A01        ARJ        ");
}

TEST_F(DirectoryPanelTest, EscInTheFileListReturnsToTheMainPanel) {
  Archives("", 3);
  StartIn();
  Keys().Keys({kw::F6, kw::Esc, kw::Down});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(molvek::Files().FileListMode);
  EXPECT_EQ(molvek::Files().CurrentRow, 2) << "the main panel goes on";
}

TEST_F(DirectoryPanelTest, TheKeyBarFollowsCtrlAndAlt) {
  StartIn();
  struct Case {
    std::initializer_list<uint8_t> shifts;
    const char* bar;
  } cases[] = {
      {{}, "F1=HELP    F2=VIEW   F3=EDIT   F6=DIR  F7=CREATE   F9=DRIVE   F10=DOS   /=MENU  "},
      {{con::kShiftCtrl}, "F1=360   F2=720  F3=1200  F4=1440  S=MAKE DIR  D=DEL DIR  R=RUN  A=CONVERT     "},
      {{con::kShiftAlt}, "C=COPY TAGED FILES  D=DELETE TAGED FILES   M=MOVE TAGED FILES   P=PATH  Q=QUIT"},
      {{con::kShiftCtrl, 0}, "F1=HELP    F2=VIEW   F3=EDIT   F6=DIR  F7=CREATE   F9=DRIVE   F10=DOS   /=MENU  "},
      {{con::kShiftCtrl | con::kShiftAlt}, "F1=360   F2=720  F3=1200  F4=1440  S=MAKE DIR  D=DEL DIR  R=RUN  A=CONVERT     "},
      {{con::kShiftAlt, con::kShiftLeft}, "C=COPY TAGED FILES  D=DELETE TAGED FILES   M=MOVE TAGED FILES   P=PATH  Q=QUIT"},
  };
  for (const Case& c : cases) {
    for (uint8_t s : c.shifts) Keys().Shift(s);
    ASSERT_TRUE(RunPanel().exhausted);
    const std::string bar = c.bar;
    EXPECT_EQ(con::TextAt(1, 24, static_cast<int>(bar.size())), bar);
    EXPECT_EQ(con::AttrAt(1, 24), Colors().KeyName);
    EXPECT_EQ(con::AttrAt(2, 24), bar[1] == '1' ? Colors().KeyName : Colors().PromptText);
    Keys().SetShiftNow(0);
    ASSERT_TRUE(RunPanel().exhausted);
  }
}

TEST_F(DirectoryPanelTest, QuickFindResultShowsThePageItSet) {
  Archives("", 20);
  StartIn();
  FileList& f = molvek::Files();
  Keys().Key(0x00E2);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(f.CurrentRow, 1) << "no result waiting: nothing";

  f.QuickFindPending = true;
  f.CurrentPage = 1;  // zero-based: the second page
  f.BarRow = 2;
  Keys().Key(0x00E2);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(f.QuickFindPending);
  EXPECT_EQ(f.CurrentRow, 17);
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(Line(1), "  A16        ARJ        ");
  EXPECT_TRUE(BarOn(2));
}

TEST_F(DirectoryPanelTest, CtrlQAndAltQEndTheProgram) {
  StartIn();
  for (uint16_t k : {kw::CtrlQ, kw::AltQ}) {
    Keys().Key(k);
    const RunEnd end = RunPanel();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
  }
}

}  // namespace
}  // namespace molvek

namespace molvek {
namespace {

class PanelPrograms : public testing::PanelTest {};

TEST_F(PanelPrograms, F10RunsTheShellAndTheScreenComesBack) {
  testing::EnvVar comspec("COMSPEC", "/bin/true");
  StartIn();
  RunPanel();
  const std::string panel = con::ScreenText();
  Keys().Key(testing::kw::F10);
  ASSERT_TRUE(RunPanel().exhausted);
  ASSERT_EQ(con::Scripted().child_runs.size(), 1u);
  EXPECT_TRUE(con::Scripted().child_runs[0].screen_run);
  EXPECT_EQ(con::ScreenText(), panel);
}

TEST_F(PanelPrograms, AltEAsksForAProgramAndEscRunsNothing) {
  testing::EnvVar comspec("COMSPEC", "/bin/true");
  StartIn();
  RunPanel();
  const std::string panel = con::ScreenText();
  Keys().Keys({0x1200, testing::kw::Esc});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(con::Scripted().child_runs.empty());
  EXPECT_EQ(con::ScreenText(), panel);
}

}  // namespace
}  // namespace molvek
