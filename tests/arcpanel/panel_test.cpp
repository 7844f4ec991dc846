// The archive panel on the scripted console: the screen, navigation with its
// quirks, tagging, Quick File Find, the key bars, leaving, the error window
// and archives stored inside archives.
#include "arcpanel/panel.h"

#include "arcpanel/arc_fixture.h"
#include "exec/exec.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/strings.h"

namespace molvek {
namespace {

using testing::ArcTest;
using testing::EntryLine;
using testing::Listing;
using testing::NumberedEntries;
using testing::RunEnd;
using testing::RunToEnd;
using testing::ScreenHas;
namespace fs = std::filesystem;

namespace kw {
// Key words as the PC BIOS gives them: the scan code in the high byte and the character in the low
// byte. Enter is scan code 0x1C with character 0x0D.
inline constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Space = 0x3920, Plus = 0x0D2B, Minus = 0x0C2D;
// Cursor keys carry no character, so their low byte is 0 and the scan code alone tells them apart.
inline constexpr uint16_t Up = 0x4800, Down = 0x5000, PgUp = 0x4900, PgDn = 0x5100, Home = 0x4700, End = 0x4F00;
inline constexpr uint16_t F1 = 0x3B00, N = 0x316E;
}  // namespace kw

// Fixture that runs the panel against a queue of keys. A test stores a listing in K.L, queues keys
// and calls Run. When the keys run out while the panel waits for another, Run comes back with
// exhausted set and the screen as it stood, ready to be checked. If the panel ended by itself,
// exhausted is false.
class Panel : public ArcTest {
 protected:
  // Many tests call this again halfway through to start afresh. It also sets the archive name
  // back, so any other name has to be set after it and before Run.
  void SetUp() override {
    ArcTest::SetUp();
    Archive().ArchiveNameStack[0] = "BACKUP.ARJ";
  }
  // The result is handed over only when the panel returns. If the keys run out or the program ends
  // first, the caller's string keeps its old value, which is why tests preset it to "unset".
  RunEnd Run(std::string* result = nullptr) {
    return RunToEnd([&] {
      const ColorScheme& c = Colors();
      std::string r = ArchivePanel(0, "*.*", kArchiveTop, kArchiveLeft, kArchiveRows, kArchiveWidth, c.RowText,
                                   c.HighlightBar);
      if (result) *result = r;
    });
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) Keys().Key(kw::Down);
  }
  // Entry line k of the panel: screen row 7 + k from column 3.
  static std::string Line(int k) { return con::TextAt(3, 7 + k, 74); }
  static std::string EntryText(int i) { return Files().RowLine[static_cast<size_t>(i)].str(); }
  // Both fields of row 23 in one string. The columns fit counts of up to three digits; wider
  // counts start elsewhere and are read directly.
  static std::string Status() { return con::TextAt(10, 23, 11) + "|" + con::TextAt(60, 23, 14); }
  // Looks at two columns because column 3 holds the tag mark, which has a colour of its own on
  // lines without the bar. Column 20 shows that the bar covers the rest of the line as well.
  static bool BarOn(int k) { return con::AttrAt(3, 7 + k) == Colors().HighlightBar && con::AttrAt(20, 7 + k) == Colors().HighlightBar; }
};

TEST_F(Panel, ScreenFurnitureRowsAndStatus) {
  WriteK(Listing(NumberedEntries(3)));
  // No key is queued, so the panel draws itself once and stops at its first wait for a key.
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::TextAt(4, 3, 23), "Extracted dir : D:\\WORK");
  EXPECT_EQ(con::AttrAt(4, 3), Colors().RowText);
  EXPECT_EQ(con::TextAt(4, 4, 34), "Arj filename  : D:\\WORK\\BACKUP.ARJ");
  EXPECT_EQ(con::AttrAt(4, 4), Colors().TagMark);
  EXPECT_EQ(con::TextAt(3, 5, 53), std::string(53, '-'));
  EXPECT_EQ(con::TextAt(56, 5, 21), "[NOT OVERWRITE MODE]-");
  EXPECT_EQ(con::TextAt(3, 6, 74), " Filename        Orig.  Compr Ratio DateTime Modified CRC-32   Attr TPMGVX");
  EXPECT_EQ(con::TextAt(3, 7, 74), std::string(74, '-'));
  EXPECT_EQ(Line(1), EntryText(1));
  EXPECT_TRUE(BarOn(1));
  EXPECT_EQ(Line(2), EntryText(2));
  EXPECT_EQ(con::AttrAt(4, 9), Colors().RowText);
  // The fourth line lies past the last of three entries and has to be blank over the full width.
  EXPECT_EQ(Line(4), std::string(74, ' '));
  EXPECT_EQ(Status(), "[TAGED:  0]|[POS:  1 /  3]");
  EXPECT_EQ(con::AttrAt(10, 23), Colors().TagMark);
  EXPECT_EQ(con::TextAt(1, 24, 9), "F1=HELP  ");
  EXPECT_EQ(con::TextAt(75, 24, 6), "/=MENU");
  // On the key bar the key itself has one colour and the text from its equals sign on another:
  // column 1 is the F of F1, column 3 the sign.
  EXPECT_EQ(con::AttrAt(1, 24), Colors().KeyName);
  EXPECT_EQ(con::AttrAt(3, 24), Colors().PromptText);
}

// Thousands of entries: End reaches the last, "+" tags every one, and the
// counts widen their fields, "[POS:" growing to the left, clear of the frame.
TEST_F(Panel, ThousandsOfEntriesEndTagAllAndWideCounts) {
  WriteK(Listing(NumberedEntries(3000)));
  Keys().Key(kw::End).Type("+");
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 3000);
  EXPECT_EQ(Line(15), EntryText(3000));
  EXPECT_TRUE(BarOn(15));
  EXPECT_EQ(Files().TaggedCount, 3000);
  EXPECT_EQ(Files().RowTagged[3000], 1);
  EXPECT_EQ(con::TextAt(10, 23, 12), "[TAGED:3000]");
  // The field is 16 characters wide and ends at column 73, the same column as the narrow form that
  // starts at 60 with 14 characters. Growing to the left keeps that right edge in place.
  EXPECT_EQ(con::TextAt(58, 23, 16), "[POS:3000 /3000]");

  // The counts are set by hand and no such rows exist. DrawArchiveStatus has to get by with the
  // counts alone. The position field is now 20 characters wide and starts at 54, still ending at
  // 73.
  Files().RowCount = 123456;
  Files().CurrentRow = 100000;
  Files().TaggedCount = 123456;
  DrawArchiveStatus();
  EXPECT_EQ(con::TextAt(10, 23, 14), "[TAGED:123456]");
  EXPECT_EQ(con::TextAt(54, 23, 20), "[POS:100000 /123456]");
  EXPECT_EQ(con::M().Cell(74, 23).ch, 0xC4);
  EXPECT_EQ(con::M().Cell(77, 23).ch, 0xBD);  // the frame's corner

  // Going back to small counts checks the cleaning up: the cells that the wide fields covered,
  // columns 54 and 21 among them, must show the frame line again.
  Files().RowCount = 3;
  Files().CurrentRow = 1;
  Files().TaggedCount = 0;
  DrawArchiveStatus();
  EXPECT_EQ(Status(), "[TAGED:  0]|[POS:  1 /  3]");
  EXPECT_EQ(con::M().Cell(54, 23).ch, 0xC4);
  EXPECT_EQ(con::M().Cell(21, 23).ch, 0xC4);
}

TEST_F(Panel, RootDirectoryIsWrittenWithoutItsBackslash) {
  // The current directory is now the root of D:, whose path already ends in a backslash. The file
  // name must follow it without a second one.
  scratch_.Start('D');
  WriteK(Listing(NumberedEntries(1)));
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::TextAt(4, 4, 29), "Arj filename  : D:\\BACKUP.ARJ");
}

TEST_F(Panel, SixteenEntriesWithPgDnAndEnd) {
  WriteK(Listing(NumberedEntries(16)));
  Keys().Key(kw::PgDn);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Line(1), EntryText(16));
  EXPECT_TRUE(BarOn(1));
  EXPECT_EQ(Line(2), std::string(74, ' '));
  EXPECT_EQ(Status(), "[TAGED:  0]|[POS: 16 / 16]");

  SetUp();
  WriteK(Listing(NumberedEntries(16)));
  Keys().Key(kw::End);
  ASSERT_TRUE(Run().exhausted);
  // End, unlike PgDn, fills the window from the bottom: 16 - 15 + 1 = 2 is the top entry.
  // CurrentPage is 2 all the same, so the top entry cannot be worked out from the page number.
  EXPECT_EQ(Line(1), EntryText(2));
  EXPECT_EQ(Line(15), EntryText(16));
  EXPECT_TRUE(BarOn(15));
  EXPECT_EQ(Files().CurrentRow, 16);
  EXPECT_EQ(Files().CurrentPage, 2);

  // End on the last page does nothing; PgUp goes back to the first page.
  SetUp();
  WriteK(Listing(NumberedEntries(16)));
  Keys().Keys({kw::PgDn, kw::Up, kw::End, kw::PgUp});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 1);
  EXPECT_EQ(Line(1), EntryText(1));
  EXPECT_TRUE(BarOn(1));
}

TEST_F(Panel, DownAndUpScrollAtTheEdges) {
  WriteK(Listing(NumberedEntries(20)));
  Down(16);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 17);
  EXPECT_EQ(Files().BarRow, 15);
  EXPECT_EQ(Files().CurrentPage, 2);
  EXPECT_EQ(Line(1), EntryText(3));
  EXPECT_EQ(Line(15), EntryText(17));
  EXPECT_TRUE(BarOn(15));
  EXPECT_FALSE(BarOn(14));

  SetUp();
  WriteK(Listing(NumberedEntries(20)));
  Down(16);
  for (int i = 0; i < 15; ++i) Keys().Key(kw::Up);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 2);
  EXPECT_EQ(Files().BarRow, 1);
  EXPECT_EQ(Files().CurrentPage, 1);
  EXPECT_EQ(Line(1), EntryText(2));
  EXPECT_TRUE(BarOn(1));
  EXPECT_EQ(Line(2), EntryText(3));
}

TEST_F(Panel, HomeOnlyFromRowFifteen) {
  // The test is on the row and not on the line of the bar. Thirteen steps reach row 14, where Home
  // does nothing; fourteen reach row 15, and Home goes to row 1. From row 19, after scrolling, it
  // works as well and brings back the first page.
  struct Case {
    int downs;
    int row_after;
  } cases[] = {{9, 10}, {13, 14}, {14, 1}, {18, 1}};
  for (const Case& c : cases) {
    SetUp();
    WriteK(Listing(NumberedEntries(20)));
    Down(c.downs);
    Keys().Key(kw::Home);
    ASSERT_TRUE(Run().exhausted);
    EXPECT_EQ(Files().CurrentRow, c.row_after) << c.downs;
    if (c.row_after == 1) {
      EXPECT_EQ(Line(1), EntryText(1));
      EXPECT_TRUE(BarOn(1));
      EXPECT_EQ(Files().CurrentPage, 1);
    }
  }
}

TEST_F(Panel, SpaceTagsAndMovesDownButNotPastTheLastRow) {
  WriteK(Listing(NumberedEntries(3)));
  // Space tags row 1 and moves to row 2, Down goes to row 3, and the second Space tags row 3 with
  // nowhere further to go.
  Keys().Keys({kw::Space, kw::Down, kw::Space});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 3);
  EXPECT_EQ(Files().TaggedCount, 2);
  EXPECT_EQ(Files().RowTagged[1], 1);
  EXPECT_EQ(Files().RowTagged[2], 0);
  EXPECT_EQ(Files().RowTagged[3], 1);
  // The mark, 0xFB, is a check sign in code page 437. It takes the blank column in front of the
  // name, so no part of the entry is covered.
  EXPECT_EQ(con::CharAt(3, 8), 0xFB);
  EXPECT_EQ(con::AttrAt(3, 8), Colors().TagMark);
  EXPECT_EQ(con::AttrAt(4, 8), Colors().RowText);
  EXPECT_EQ(con::CharAt(3, 10), 0xFB);
  // The tagged last row is also the current one, and there the mark takes the colour of the bar.
  EXPECT_TRUE(BarOn(3));
  EXPECT_EQ(Status(), "[TAGED:  2]|[POS:  3 /  3]");

  // Space again untags; the bar stays on the last row.
  SetUp();
  WriteK(Listing(NumberedEntries(3)));
  // The bar stays on the last row after the first Space, so the second Space meets the same entry
  // and takes its tag off again.
  Keys().Keys({kw::Down, kw::Down, kw::Space, kw::Space});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().TaggedCount, 0);
  EXPECT_EQ(con::CharAt(3, 10), ' ');
}

TEST_F(Panel, TagAllAndUntagAll) {
  WriteK(Listing(NumberedEntries(20)));
  // The list is scrolled before tagging, so rows 3 to 17 are on the screen. The 15 visible lines
  // must all be redrawn with their marks in that scrolled position, not from row 1.
  Down(16);
  Keys().Key(kw::Plus);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().TaggedCount, 20);
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(con::CharAt(3, 7 + k), 0xFB) << k;
  // The first character is left out of the comparison because the mark now stands there in place
  // of the blank of the stored row.
  EXPECT_EQ(Line(1).substr(1), EntryText(3).substr(1));
  EXPECT_TRUE(BarOn(15));

  SetUp();
  WriteK(Listing(NumberedEntries(20)));
  Keys().Keys({kw::Plus, kw::Minus});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().TaggedCount, 0);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(Files().RowTagged[static_cast<size_t>(i)], 0);
  EXPECT_EQ(con::CharAt(3, 9), ' ');
  EXPECT_EQ(Status(), "[TAGED:  0]|[POS:  1 / 20]");
}

TEST_F(Panel, QuickFileFindByNameOrExtension) {
  // The first row that fits by either part wins. For TXT, TXTFILE.DOC in row 2 fits by the start
  // of its name; in the second case B.TXT in row 2 fits by its extension and comes before TXT.DOC
  // in row 3. The last case shows that small letters find capitals.
  struct Case {
    std::vector<std::string> names;
    const char* text;
    int row;
  } cases[] = {
      {{"A.DOC", "TXTFILE.DOC", "B.TXT"}, "TXT", 2},
      {{"A.DOC", "B.TXT", "TXT.DOC"}, "TXT", 2},
      {{"A.DOC", "B.DOC", "C.TX"}, "TX", 3},
      {{"README", "B.DOC"}, "read", 1},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<std::string> entries;
    for (const std::string& n : c.names) entries.push_back(EntryLine(n));
    WriteK(Listing(entries));
    Keys().Key(kw::N).Type(c.text).Key(kw::Enter);
    ASSERT_TRUE(Run().exhausted);
    EXPECT_EQ(Files().CurrentRow, c.row) << c.text;
    // These lists fit on the first page, so the line of the bar equals the row number.
    EXPECT_TRUE(BarOn(c.row)) << c.text;
    EXPECT_FALSE(ScreenHas("[Quick File Find]"));
  }
}

TEST_F(Panel, QuickFileFindOnALaterPage) {
  WriteK(Listing(NumberedEntries(40)));
  Keys().Key(kw::N).Type("F017").Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 17);
  EXPECT_EQ(Files().CurrentPage, 2);
  EXPECT_EQ(Line(1), EntryText(16));
  EXPECT_TRUE(BarOn(2));
  EXPECT_EQ(Status(), "[TAGED:  0]|[POS: 17 / 40]");

  // Row 30 ends a page: page 2, line 15.
  SetUp();
  WriteK(Listing(NumberedEntries(40)));
  Keys().Key(kw::N).Type("F030").Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Files().CurrentRow, 30);
  EXPECT_EQ(Line(1), EntryText(16));
  EXPECT_TRUE(BarOn(15));
}

TEST_F(Panel, QuickFileFindAsksAgainUntilEsc) {
  WriteK(Listing(NumberedEntries(3)));
  Keys().Key(kw::N).Type("NOPE").Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  // With no match the window stays open with the typed text still in it, waiting for a key.
  EXPECT_TRUE(ScreenHas("[Quick File Find]"));
  EXPECT_EQ(con::TextAt(12, 12, 22), "Enter file name : NOPE");

  SetUp();
  WriteK(Listing(NumberedEntries(3)));
  Keys().Key(kw::N).Type("NOPE").Key(kw::Enter).Key(kw::Esc);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_FALSE(ScreenHas("[Quick File Find]"));
  // Giving up leaves the bar where it was before the search.
  EXPECT_EQ(Files().CurrentRow, 1);
}

TEST_F(Panel, KeyBarFollowsCtrlAndAltAndStaysWithShift) {
  WriteK(Listing(NumberedEntries(3)));
  // Queues a change of the shift keys with no key pressed. The panel has to notice it while it
  // waits and change row 24.
  Keys().Shift(con::kShiftCtrl);
  ASSERT_TRUE(Run().exhausted);
  // The whole row is compared, trailing blanks included, because a shorter bar has to wipe the end
  // of a longer one.
  EXPECT_EQ(con::RowText(24),
            "E=EXTRACT TAGED FILES   P=PRINT FILES   S=SORT  R=RUN  V=CHECK FOR VIRUS        ");

  SetUp();
  WriteK(Listing(NumberedEntries(3)));
  Keys().Shift(con::kShiftAlt);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::RowText(24),
            "A=ADD  C=COMMENT D=DEL  M=MOVE R=REN  U=UPDATE  P=PATH  X=EXTRACT  Q=QUIT       ");

  SetUp();
  WriteK(Listing(NumberedEntries(3)));
  // A plain Shift after Alt leaves the Alt bar standing.
  Keys().Shift(con::kShiftAlt).Shift(con::kShiftLeft);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::TextAt(1, 24, 6), "A=ADD ");

  SetUp();
  WriteK(Listing(NumberedEntries(3)));
  // Letting go of all shift keys brings the function key bar back.
  Keys().Shift(con::kShiftCtrl).Shift(0);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::RowText(24),
            "F1=HELP  F2=VIEW  F3=EDIT  F4=PRINT  F5=PRINT ALL  F8=REMOVE_PATH F10=DOS /=MENU");
}

TEST_F(Panel, EscAtLevelZeroEmptiesTheTempDir) {
  // t$$ holds what was taken out of the archive for viewing. Leaving the outermost archive removes
  // the directory with its contents.
  fs::create_directories(WorkDrive() / "t$$");
  testing::WriteFile(WorkDrive() / "t$$" / "viewed.txt", "x");
  WriteK(Listing(NumberedEntries(3)));
  Keys().Key(kw::Esc);
  // The starting value shows that the panel returned an empty string and did not just leave the
  // variable untouched.
  std::string result = "unset";
  ASSERT_FALSE(Run(&result).exhausted);
  EXPECT_EQ(result, "");
  EXPECT_FALSE(fs::exists(WorkDrive() / "t$$"));
  EXPECT_EQ(Archive().ArchiveLevel, 0);
}

TEST_F(Panel, EscAtLevelOneKeepsTheTempDir) {
  fs::create_directories(WorkDrive() / "t$$");
  testing::WriteFile(WorkDrive() / "t$$" / "viewed.txt", "x");
  // The panel is started directly at level 1 with no outer panel beneath it, so Esc makes Run
  // return. The level still drops to 0, and t$$ stays because the outer archive may still need its
  // files.
  Archive().ArchiveLevel = 1;
  Archive().ArchiveNameStack[1] = "INNER.ARJ";
  WriteK(Listing(NumberedEntries(3)));
  Keys().Key(kw::Esc);
  ASSERT_FALSE(Run().exhausted);
  EXPECT_TRUE(fs::exists(WorkDrive() / "t$$" / "viewed.txt"));
  EXPECT_EQ(Archive().ArchiveLevel, 0);
}

TEST_F(Panel, AFailedListingShowsItsMessageCutTo49AndEndsAfterOneKey) {
  const std::string listing = Listing(NumberedEntries(501));
  // The listing stops before entry 300, so the panel gets the reader's message in place of rows.
  WriteK(listing.substr(0, listing.find("F300.TXT")));
  ASSERT_TRUE(Run().exhausted);
  EXPECT_TRUE(ScreenHas("[ERROR MESSAGE]"));
  // The text is padded to the window's 50 columns, of which at most 49 are used for the message.
  EXPECT_EQ(con::TextAt(12, 12, 50), PadRight("The listing of BACKUP.ARJ was cut short !", 50));
  EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);

  SetUp();
  // Calls the window directly with 60 characters to reach the cut: 49 are shown and the fiftieth
  // column stays blank.
  ASSERT_TRUE(RunToEnd([] { ShowErrorWindow(std::string(60, 'X')); }).exhausted);
  EXPECT_EQ(con::TextAt(12, 12, 50), std::string(49, 'X') + " ");

  SetUp();
  // A marked cell on the row that the error window covers, to see that closing the window brings
  // back what was there before.
  con::M().Cell(40, 12) = {'Q', 0x1E};
  WriteK("X.ARJ is not an ARJ archive\n");
  Keys().Key(kw::Space);
  std::string result = "unset";
  ASSERT_FALSE(Run(&result).exhausted);
  EXPECT_EQ(result, "");
  EXPECT_EQ(con::M().Cell(40, 12).ch, 'Q') << "rows 2 to 25 restored";
  EXPECT_FALSE(ScreenHas("Filename        Orig."));

  // The archive is left: at level 0 what was taken out goes, at a nested
  // level it stays for the outer archive.
  for (const int level : {0, 1}) {
    SetUp();
    fs::create_directories(WorkDrive() / "t$$");
    testing::WriteFile(WorkDrive() / "t$$" / "viewed.txt", "x");
    Archive().ArchiveLevel = level;
    // The name at index 1 matters for the round at level 1; at level 0 it is not the current
    // archive.
    Archive().ArchiveNameStack[1] = "INNER.ARJ";
    WriteK("X.ARJ is not an ARJ archive\n");
    Keys().Key(kw::Space);
    ASSERT_FALSE(Run().exhausted) << level;
    EXPECT_EQ(fs::exists(WorkDrive() / "t$$" / "viewed.txt"), level == 1) << level;
  }
}

TEST_F(Panel, HelpShowsTheArchivePages) {
  WriteK(Listing(NumberedEntries(3)));
  Keys().Key(kw::F1);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::TextAt(37, 3, 6), "[HELP]");
  EXPECT_TRUE(ScreenHas("ARCHIVE PANEL - MOVING AND TAGGING")) << con::ScreenText();

  SetUp();
  WriteK(Listing(NumberedEntries(3)));
  Keys().Keys({kw::F1, kw::Esc});
  // The panel is still waiting after Esc, so the key closed the help alone. Had it reached the
  // panel as well, Run would have returned.
  ASSERT_TRUE(Run().exhausted);
  EXPECT_FALSE(ScreenHas("[HELP]"));
  EXPECT_EQ(Line(1), EntryText(1));
}

TEST_F(Panel, AltQAndCtrlQEndTheProgram) {
  // The two keys differ in the directory they leave behind: Alt-Q goes back to D:\WORK, while
  // Ctrl-Q stays in D:\WORK\SUB. Both clear away t$$ and K.L and end with code 1.
  struct Case {
    uint16_t key;
    const char* directory_after;
  } cases[] = {{0x1000 /* Alt-Q */, "D:\\WORK"}, {0x1011 /* Ctrl-Q */, "D:\\WORK\\SUB"}};
  for (const Case& c : cases) {
    SetUp();
    fs::create_directories(Work() / "sub");
    // The current directory is moved after SetUp and before Run, so that going back and staying
    // give different answers.
    ASSERT_EQ(dos::ChDir("D:\\WORK\\SUB"), 0);
    fs::create_directories(WorkDrive() / "t$$");
    WriteK(Listing(NumberedEntries(3)));
    Keys().Key(c.key);
    const RunEnd end = Run();
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
    // Drive 0 means the current drive, by the convention of DOS.
    EXPECT_EQ(dos::GetDir(0), c.directory_after);
    EXPECT_FALSE(fs::exists(WorkDrive() / "t$$"));
    EXPECT_FALSE(fs::exists(WorkDrive() / "k.l"));
  }
}

TEST_F(Panel, EnterAtLevelSixDoesNothing) {
  ArchiveState& a = Archive();
  // Level 6 is the deepest the panel opens, with the names at indexes 0 to 6 filled. Enter on an
  // archive there must be dropped before any archiver is started, or the level would run on to 7.
  a.ArchiveLevel = 6;
  for (int i = 0; i <= 6; ++i) a.ArchiveNameStack[static_cast<size_t>(i)] = "L" + std::to_string(i) + ".ARJ";
  WriteK(Listing({EntryLine("NESTED.ARJ")}));
  Keys().Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(a.ArchiveLevel, 6);
  EXPECT_TRUE(Keys().child_runs.empty()) << "no archiver run";
}

// ---- archives inside archives, with the real archiver ------------------------------

class Nested : public Panel {
 protected:
  // Sets up as Panel does and then skips when the real archiver is not there. The tests below
  // extract from archives and store back into them.
  void SetUp() override {
    Panel::SetUp();
    if (!testing::HaveArchiver()) GTEST_SKIP() << "molvek-arj or molvek-cmd is not built";
  }
  // Lk.ARJ holds L(k+1).ARJ and Ok.TXT, down to L<deepest>.ARJ, which holds
  // only its text file. Built in a directory of their own.
  void MakeChain(int deepest) {
    // Building outside the work directory keeps the inner archives out of sight of the panel: an
    // l1.arj found in the work directory later can only have been taken out by it.
    const fs::path build = scratch_.Root() / "build";
    fs::remove_all(build);
    fs::create_directories(build);
    // A test may build a second chain after a first one, so files that an earlier run left in the
    // work directory are removed.
    for (const auto& e : fs::directory_iterator(Work())) fs::remove_all(e.path());
    // Works from the innermost archive outwards, because each archive packs the next deeper one,
    // which has to exist by then. For a depth of 1, l1.arj gets o1.txt and then l0.arj gets l1.arj
    // and o0.txt.
    for (int k = deepest; k >= 0; --k) {
      const std::string text = "o" + std::to_string(k) + ".txt";
      testing::WriteFile(build / text, "level " + std::to_string(k) + "\n");
      std::string args = "a -y l" + std::to_string(k) + ".arj ";
      // The inner archive is named before the text file, so it becomes row 1 and Enter opens it
      // without moving the bar.
      if (k < deepest) args += "l" + std::to_string(k + 1) + ".arj ";
      args += text;
      ASSERT_TRUE(testing::RealArj(build, args));
    }
    fs::copy_file(build / "l0.arj", Work() / "l0.arj");
    Archive().ArchiveNameStack[0] = "L0.ARJ";
    // Leaves the listing of L0.ARJ in K.L, where the panel started by Run reads it.
    ListArchive(0);
  }
  static std::string Members(const fs::path& archive) {
    // Asks the archiver directly, past the panel and its reader, with error output included so
    // that a failure shows up in the comparison.
    return testing::ShellOutput("arj l '" + archive.string() + "' 2>&1");
  }
};

TEST_F(Nested, InnerEntriesReplaceTheOuterOnesUntilEsc) {
  MakeChain(1);
  Keys().Key(kw::Enter);  // on L1.ARJ, the first entry
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveLevel, 1);
  EXPECT_EQ(Files().RowName[1], "O1.TXT");
  EXPECT_EQ(Files().RowCount, 1);
  // The blanks behind the name belong to the check: the shorter name has to wipe what stood there
  // before.
  EXPECT_EQ(con::TextAt(4, 4, 26), "Arj filename  : L1.ARJ    ");
  EXPECT_EQ(Line(1), EntryText(1));
  EXPECT_TRUE(fs::exists(Work() / "l1.arj")) << "taken out into the current directory";

  SetUp();
  MakeChain(1);
  // Esc in the inner archive returns to the outer panel, which goes on waiting, so Run still ends
  // by running out of keys.
  Keys().Keys({kw::Enter, kw::Esc});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveLevel, 0);
  ASSERT_EQ(Files().RowCount, 2);
  // The inner archive had replaced the rows, so the outer ones must be read again. Both entries
  // are back in their first order.
  EXPECT_EQ(Files().RowName[1], "L1.ARJ");
  EXPECT_EQ(Files().RowName[2], "O0.TXT");
  EXPECT_EQ(con::TextAt(4, 4, 26), "Arj filename  : L0.ARJ    ");
  EXPECT_FALSE(fs::exists(Work() / "l1.arj")) << "stored back and removed";
  // The inner archive must still be a member of L0.ARJ after its copy was removed, or the removal
  // would have lost it.
  EXPECT_NE(Members(Work() / "l0.arj").find("l1.arj"), std::string::npos);
}

TEST_F(Nested, EnterOnAnEntryThatIsNoArchiveViewsIt) {
  testing::WriteFile(Work() / "readme.txt", "read me\n");
  ASSERT_TRUE(testing::RealArj(Work(), "a -y backup.arj readme.txt"));
  // Removing the source leaves the archive as the one place the text can come from, so the file
  // found in t$$ must have been extracted.
  fs::remove(Work() / "readme.txt");
  fs::create_directories(WorkDrive() / "t$$");
  Config().ViewerProgram = "";
  ListArchive(0);
  Keys().Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveLevel, 0);
  EXPECT_EQ(testing::ReadFile(WorkDrive() / "t$$" / "readme.txt"), "read me\n") << "taken out for the viewer";
  // A file to be viewed goes to t$$, whereas an inner archive to be opened goes to the current
  // directory.
  EXPECT_FALSE(fs::exists(Work() / "readme.txt"));
}

TEST_F(Nested, SixLevelsDeepAndBack) {
  // Eight archives, L0 to L7, one more than the panel can go into. Six Enters reach L6.ARJ at
  // level 6, and the seventh meets L7.ARJ there.
  MakeChain(7);
  for (int i = 0; i < 6; ++i) Keys().Key(kw::Enter);
  Keys().Key(kw::Enter);  // at level 6 on L7.ARJ: nothing
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveLevel, 6);
  EXPECT_EQ(Files().RowName[1], "L7.ARJ");
  EXPECT_EQ(Archive().ArchiveNameStack[6], "L6.ARJ");
  EXPECT_FALSE(fs::exists(Work() / "l7.arj"));

  SetUp();
  MakeChain(7);
  for (int i = 0; i < 6; ++i) Keys().Key(kw::Enter);
  // Each Esc stores one archive back into the one around it and goes up a level, so six of them
  // undo the six Enters.
  for (int i = 0; i < 6; ++i) Keys().Key(kw::Esc);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveLevel, 0);
  EXPECT_EQ(Files().RowName[1], "L1.ARJ");
  // None of the copies may stay behind in the work directory once all levels are closed.
  for (int k = 1; k <= 6; ++k) EXPECT_FALSE(fs::exists(Work() / ("l" + std::to_string(k) + ".arj"))) << k;
}

TEST_F(Nested, AFileOfTheSameNameHereIsNeverTakenForTheInnerArchive) {
  MakeChain(1);
  // Written after MakeChain, which empties the work directory. Extraction now meets a file in its
  // way, and the panel must neither open that file as L1.ARJ nor overwrite it.
  testing::WriteFile(Work() / "l1.arj", "the user's own file");
  Keys().Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_TRUE(ScreenHas("[ERROR MESSAGE]"));
  EXPECT_EQ(Archive().ArchiveLevel, 0);

  SetUp();
  MakeChain(1);
  testing::WriteFile(Work() / "l1.arj", "the user's own file");
  // Taken from this chain: another build may differ in its time stamps.
  const std::string before = Members(Work() / "l0.arj");
  // Space closes the error window. The checks then run on the panel back at the outer archive.
  Keys().Keys({kw::Enter, kw::Space});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(testing::ReadFile(Work() / "l1.arj"), "the user's own file");
  // Equal member lists show that nothing was stored back: a store on leaving would have put the
  // user's file into the archive under the inner name.
  EXPECT_EQ(Members(Work() / "l0.arj"), before);
  EXPECT_EQ(Files().RowName[1], "L1.ARJ");
}


// Row 25 tells the stored path of the highlighted entry of the archive now
// open, read from that archive's own headers: an archive made on DOS has
// its code page 437 bytes shown as those characters, one made on Linux its
// UTF-8 as it is; an inner archive and the outer one again after Esc each
// tell their own; the first volume's names are given over all volumes, and
// over those there when the last is gone.
TEST_F(Nested, RowTwentyFiveShowsTheStoredPathOfEachArchiveOpened) {
  const fs::path build = scratch_.Root() / "build";
  fs::create_directories(build / "docs");
  fs::create_directories(build / "misc");
  testing::WriteFile(build / "docs" / "\x80\x82.txt", "dos\n");  // "Çé" in code page 437
  // The same letter é as UTF-8, two bytes, where the name above uses one byte of code page 437.
  // The display has to treat the two differently according to the system recorded in the archive.
  testing::WriteFile(build / "misc" / "caf\xc3\xa9.txt", "linux\n");
  testing::WriteFile(build / "b.txt", "b\n");
  ASSERT_TRUE(testing::RealArj(build, "a -y inner.arj misc/caf\xc3\xa9.txt b.txt"));
  ASSERT_TRUE(testing::RealArj(build, "a -y made.arj docs/\x80\x82.txt inner.arj"));
  int status = 0;
  // The script copies made.arj to dos.arj with its host field set to 0, which marks DOS. Archives
  // made here would otherwise count as made on Linux.
  const std::string out = testing::ShellOutput("python3 '" + std::string(MOLVEK_SOURCE_DIR) +
                                                   "/tests/platform/arj/craft-arj.py' '" + (build / "made.arj").string() +
                                                   "' '" + (Work() / "dos.arj").string() + "' --host=0 --stamp=24FF6DBD 2>&1",
                                               &status);
  ASSERT_EQ(status, 0) << out;
  // Three volumes: Readme.txt in the first, README.TXT in the last; of the
  // two the second keeps the plain name, the first takes an alias.
  std::string noise;
  // Noise that does not compress, so 120000 bytes cannot fit two volumes of 50K and need a third.
  for (uint32_t i = 0, x = 5; i < 120000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  fs::create_directories(build / "data");
  testing::WriteFile(build / "data" / "big.bin", noise);
  testing::WriteFile(build / "Readme.txt", "first\n");
  testing::WriteFile(build / "README.TXT", "last\n");
  ASSERT_TRUE(testing::RealArj(build, "a -y -v50K mv.arj Readme.txt data/big.bin README.TXT"));
  // The checks further down depend on exactly three volumes, so the number is confirmed before
  // anything is copied.
  ASSERT_TRUE(fs::exists(build / "mv.a02") && !fs::exists(build / "mv.a03"));
  for (const char* v : {"mv.arj", "mv.a01", "mv.a02"}) fs::copy_file(build / v, Work() / v);
  // The same without its last volume.
  fs::copy_file(build / "mv.arj", Work() / "lost.arj");
  // Only the first two volumes are copied under the name lost, which makes a set whose end is
  // missing.
  fs::copy_file(build / "mv.a01", Work() / "lost.a01");

  const std::string blank(66, ' ');
  // Pads the expected path to the 66 columns read from the screen, so that the remains of a longer
  // path would be noticed. The path itself may not be longer than 66 characters.
  auto row25 = [&](const std::string& shown) { return shown + blank.substr(shown.size()); };
  // One complete session: a fresh fixture, the named archive listed, the keys queued and the panel
  // run. It is true when the panel was still waiting at the end.
  auto open = [&](const char* name, std::initializer_list<uint16_t> keys) {
    SetUp();
    Archive().ArchiveNameStack[0] = name;
    ListArchive(0);
    Keys().Keys(keys);
    return Run().exhausted;
  };
  ASSERT_TRUE(open("DOS.ARJ", {}));
  EXPECT_EQ(con::TextAt(14, 25, 66), row25("docs/\x80\x82.txt"));
  ASSERT_TRUE(open("DOS.ARJ", {kw::Down}));
  EXPECT_EQ(con::TextAt(14, 25, 66), blank) << "INNER.ARJ is its own name";
  // Goes into the inner archive and back, then up to row 1. The path shown must come from DOS.ARJ
  // again and not be left over from INNER.ARJ.
  ASSERT_TRUE(open("DOS.ARJ", {kw::Down, kw::Enter, kw::Esc, kw::Up}));
  ASSERT_EQ(Archive().ArchiveLevel, 0);
  EXPECT_EQ(con::TextAt(14, 25, 66), row25("docs/\x80\x82.txt"));
  ASSERT_TRUE(open("DOS.ARJ", {kw::Down, kw::Enter}));
  ASSERT_EQ(Archive().ArchiveLevel, 1);
  // The two UTF-8 bytes of é appear as the single byte 0x82, its place in code page 437, because
  // the screen shows one character per cell.
  EXPECT_EQ(con::TextAt(14, 25, 66), row25("misc/caf\x82.txt"));
  ASSERT_TRUE(open("MV.ARJ", {}));
  ASSERT_EQ(Files().RowCount, 2);
  // The last volume also holds a README.TXT, so the entry in the first volume is listed under an
  // alias, and row 25 is where its stored name can be seen.
  EXPECT_NE(Files().RowName[1].str(), "README.TXT");
  EXPECT_EQ(con::TextAt(14, 25, 66), row25("Readme.txt"));
  ASSERT_TRUE(open("LOST.ARJ", {}));
  ASSERT_EQ(Files().RowCount, 2);
  EXPECT_EQ(Files().RowName[1].str(), "README.TXT");
  // Without the last volume there is no second README.TXT, so the entry keeps the plain name. It
  // differs from the stored path in capitals alone, and row 25 stays blank.
  EXPECT_EQ(con::TextAt(14, 25, 66), blank);
  ASSERT_TRUE(open("LOST.ARJ", {kw::Down}));
  // Here the stored path has a directory that the row does not show, so it is given even though
  // the set is incomplete.
  EXPECT_EQ(con::TextAt(14, 25, 66), row25("data/big.bin"));
}

}  // namespace
}  // namespace molvek
