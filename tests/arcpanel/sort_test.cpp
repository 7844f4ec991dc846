// SortRows over archive rows and directory rows: the key columns, the
// fields rebuilt from the texts, the tags, the notice above 100 rows.
#include "dirpanel/sort.h"

#include <cstdio>
#include <functional>
#include <tuple>

#include "arcpanel/arc_fixture.h"
#include "arcpanel/commands/arccmd_fixture.h"
#include "arcpanel/commands.h"
#include "ui/windows.h"
#include "arcpanel/listing.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "ui/strings.h"

namespace molvek {
namespace {

using testing::ArcTest;
using testing::EntryLine;
using testing::Listing;

class SortArchiveRows : public ArcTest {
 protected:
  void Load(const std::vector<std::string>& entries) { ReadArchiveListingText(Listing(entries)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (size_t i = 1; i <= static_cast<size_t>(Files().RowCount); ++i) out.push_back(Files().RowName[i].str());
    return out;
  }
  void Sort(uint8_t code) {
    Files().SortMode = sortmode::Rows;
    SortRows(code);
    Files().SortMode = sortmode::None;
  }
};

TEST_F(SortArchiveRows, SizesSortAsNumbers) {
  Load({EntryLine("C.TXT", 100), EntryLine("A.TXT", 9), EntryLine("B.TXT", 10), EntryLine("D.TXT", 1234567)});
  Sort(sortcode::ArcSize);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
}

// Shown scaled, "  97656K" would go ahead of " 99999999" and " 4194304K"
// ahead of "  195313K" by their text; the exact sizes decide. Equal sizes
// keep the order of the rest of the row (the compressed size here).
TEST_F(SortArchiveRows, ScaledSizesSortByTheExactSize) {
  Load({EntryLine("HUGE.TXT", 4294967295u), EntryLine("K.TXT", 100000000), EntryLine("J.TXT", 99999999),
        EntryLine("L.TXT", 200000000), EntryLine("M2.TXT", 200000000, 70), EntryLine("M1.TXT", 200000000, 50)});
  Sort(sortcode::ArcSize);
  EXPECT_EQ(Names(), (std::vector<std::string>{"J.TXT", "K.TXT", "M1.TXT", "L.TXT", "M2.TXT", "HUGE.TXT"}));
  EXPECT_EQ(Files().RowSize[6], 4294967295);
  EXPECT_EQ(Files().RowLine[6].str().substr(13, 9), " 4194304K");
}

TEST_F(SortArchiveRows, NamesComeBackFromTheNameField) {
  Load({EntryLine("README"), EntryLine("A.B"), EntryLine("BIGFILE.DAT", 1234567), EntryLine("LONGNAME.TXT")});
  Sort(sortcode::ArcName);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.B", "BIGFILE.DAT", "LONGNAME.TXT", "README."}));
}

TEST_F(SortArchiveRows, EqualExtensionsFollowTheRestOfTheRow) {
  Load({EntryLine("A.TXT", 300), EntryLine("Z.TXT", 20), EntryLine("M.DOC", 5)});
  Sort(sortcode::ArcExtension);
  EXPECT_EQ(Names(), (std::vector<std::string>{"M.DOC", "Z.TXT", "A.TXT"}));
}

TEST_F(SortArchiveRows, OtherKeys) {
  auto with_ratio_date = [](const char* name, const char* ratio, const char* date) {
    std::string l = EntryLine(name);
    l.replace(35, 5, ratio);
    l.replace(41, 17, date);
    return l;
  };
  // D.TXT ten years before the others: the year's first digit counts.
  Load({with_ratio_date("A.TXT", "0.900", "26-01-02 10:00:00"), with_ratio_date("B.TXT", "0.100", "25-12-31 10:00:00"),
        with_ratio_date("C.TXT", "0.500", "26-01-01 09:00:00"), with_ratio_date("D.TXT", "0.700", "16-06-01 10:00:00"),
        with_ratio_date("E.TXT", "1.050", "26-01-03 10:00:00")});  // a ratio above one: its first digit counts
  Sort(sortcode::ArcRatio);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.TXT", "C.TXT", "D.TXT", "A.TXT", "E.TXT"}));
  Sort(sortcode::ArcDate);
  EXPECT_EQ(Names(), (std::vector<std::string>{"D.TXT", "B.TXT", "C.TXT", "A.TXT", "E.TXT"}));
}

// The rows show two-digit years; RowTime holds the year with its century,
// which decides before the text.
TEST_F(SortArchiveRows, DatesOfTwoCenturiesByTheYear) {
  auto dated = [](const char* name, const char* date) {
    std::string l = EntryLine(name);
    l.replace(41, 17, date);
    return l;
  };
  Load({dated("A.TXT", "01-06-01 10:00:00"), dated("B.TXT", "99-06-01 10:00:00"), dated("C.TXT", "99-01-01 10:00:00")});
  const uint32_t years[] = {0, 2001, 1999, 1999};
  for (size_t i = 1; i <= 3; ++i) Files().RowTime[i] = years[i];
  Sort(sortcode::ArcDate);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C.TXT", "B.TXT", "A.TXT"}));
  EXPECT_EQ(Files().RowTime[3], 2001u);
}

// The dialog's D reads the years from the archive itself before it sorts:
// the listing's rows hold none.
TEST_F(SortArchiveRows, TheDialogsDateSortReadsTheYearsFromTheArchive) {
  if (std::system("command -v arj >/dev/null 2>&1") != 0) GTEST_SKIP() << "the real arj is not installed";
  for (const auto& [name, date] : {std::pair{"a.txt", "2021-06-01"}, {"b.txt", "1990-06-01"}}) {
    testing::WriteFile(Work() / name, name);
    ASSERT_EQ(std::system(("touch -d " + std::string(date) + " '" + (Work() / name).string() + "'").c_str()), 0);
  }
  ASSERT_TRUE(testing::RealArj(Work(), "a -i -y x.arj a.txt b.txt"));
  Archive().ArchiveNameStack[0] = "X.ARJ";
  auto dated = [](const char* name, const char* date) {
    std::string l = EntryLine(name);
    l.replace(41, 17, date);
    return l;
  };
  Load({dated("A.TXT", "21-06-01 00:00:00"), dated("B.TXT", "90-06-01 00:00:00")});
  DrawDesktop();
  Keys().Type("d");
  testing::RunToEnd([] { arccmd::SortRowsDialog(); });
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.TXT", "A.TXT"}));
}

// Every cell of the screen, character and attribute.
std::string Cells() {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      out += static_cast<char>(con::CharAt(col, row));
      out += static_cast<char>(con::AttrAt(col, row));
    }
  }
  return out;
}

// A letter in every cell, rows 'a' to 'y'; the last cell stays blank, as
// writing it would scroll the screen.
void FillScreen() {
  for (int k = 0; k < 25; ++k) WriteAt(k + 1, 1, std::string(k == 24 ? 79 : 80, static_cast<char>('a' + k)));
}

// Esc in each sort dialog: nothing sorted, the screen as it was, cell for cell.
TEST_F(SortArchiveRows, EscInEachDialogPutsTheScreenBack) {
  Load({EntryLine("B.TXT"), EntryLine("A.TXT")});
  DrawDesktop();
  FillScreen();
  const std::string before = Cells();
  for (const auto& dialog : std::vector<std::function<void()>>{[] { arccmd::SortRowsDialog(); },
                                                                [] { arccmd::SortArchiveDialog(); },
                                                                [] { SortDirectoryPanel(); }}) {
    Keys().Key(0x011B);
    ASSERT_FALSE(testing::RunToEnd(dialog).exhausted);
    EXPECT_EQ(Cells(), before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B.TXT", "A.TXT"}));
  }
}

// Each sort dialog's box while it waits: its title, its question.
TEST_F(SortArchiveRows, EachDialogAsksUnderItsTitle) {
  struct Case {
    std::function<void()> dialog;
    const char* title;
    const char* question;
  } cases[] = {
      {[] { arccmd::SortRowsDialog(); }, "[SORT by Filename,Extension,Size,Date,Ratio]", "Enter N,E,S,D,R :"},
      {[] { arccmd::SortArchiveDialog(); }, "[SORT ARJ by FileName,Extension,Size,Date,Ratio]", "Enter N,E,S,D,R :"},
      {[] { SortDirectoryPanel(); }, "[Sort by FileName,Extension,Size,DateTime]", "Enter N,E,S,D :"},
  };
  for (const Case& c : cases) {
    SetUp();
    Load({EntryLine("B.TXT"), EntryLine("A.TXT")});
    DrawDesktop();
    ASSERT_TRUE(testing::RunToEnd(c.dialog).exhausted) << c.title;
    const std::string title = c.title, question = c.question;
    EXPECT_EQ(con::TextAt(40 - static_cast<int>(title.size()) / 2, 11, static_cast<int>(title.size())), title);
    EXPECT_EQ(con::TextAt(12, 12, static_cast<int>(question.size())), question) << c.title;
    EXPECT_EQ(con::TextAt(31, 13, 19), "Press ESC to cancel") << c.title;
    EXPECT_EQ(con::CharAt(10, 13), 0xD3) << c.title << ": the box ends on row 13";
    EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden) << c.title << ": a letter is read, no field";
  }
  // A letter of the question answers it: two rows are put in order. One
  // that is not in the question is passed over.
  SetUp();
  Load({EntryLine("B.TXT"), EntryLine("A.TXT")});
  DrawDesktop();
  Keys().Type("xn");
  testing::RunToEnd([] { arccmd::SortRowsDialog(); });
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// The extension's first letter decides first.
TEST_F(SortArchiveRows, ExtensionsFromTheirFirstLetter) {
  Load({EntryLine("B.CAA"), EntryLine("A.BZZ")});
  Sort(sortcode::ArcExtension);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.BZZ", "B.CAA"}));
}

TEST_F(SortArchiveRows, TagsAreGone) {
  Load({EntryLine("B.TXT"), EntryLine("A.TXT"), EntryLine("C.TXT")});
  FileList& f = Files();
  for (size_t i : {1u, 3u}) {
    f.RowTagged[i] = 1;
    f.RowLine[i] = SetCharAt(f.RowLine[i].view(), kTagChar, 1);
  }
  f.TaggedCount = 2;
  Sort(sortcode::ArcName);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(f.TaggedCount, 0);
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(f.RowTagged[i], 0) << i;
    EXPECT_EQ(f.RowLine[i].At(1), ' ') << i;
  }
}

TEST_F(SortArchiveRows, NoticeAboveOneHundredRows) {
  for (int n : {100, 101}) {
    SetUp();
    Load(testing::NumberedEntries(n));
    ASSERT_EQ(Files().RowCount, n);
    Sort(sortcode::ArcName);
    EXPECT_EQ(con::TextAt(28, 12, 19) == "   Sorting files...", n == 101) << n;
  }
  // The notice's box, while the rows are sorted: no cursor.
  for (const auto& [col, row, ch] : {std::tuple{25, 11, 0xD6}, {55, 11, 0xB7}, {25, 13, 0xD3}, {55, 13, 0xBD}}) {
    EXPECT_EQ(con::CharAt(col, row), ch) << col << "," << row;
  }
  EXPECT_NE(con::CharAt(25, 14), 0xBA);
  EXPECT_NE(con::CharAt(25, 12), 0xC4);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  Files().SortMode = sortmode::IntoArchive;
  SortRows(sortcode::ArcName);
  EXPECT_EQ(con::TextAt(28, 12, 25), " Sorting into ARJ file...");
}

// Directory rows as the browse scan leaves them, with sizes and times.
class SortDirectoryRows : public ArcTest {
 protected:
  void Row(std::string_view name, bool dir, int64_t size, uint32_t time) {
    FileList& f = Files();
    const size_t i = ++f.RowCount;
    f.RowLine[i] = dir ? DirectoryRowText(name) : FileRowText(name);
    f.RowName[i] = dir ? "" : std::string(name);
    f.RowSize[i] = size;
    f.RowTime[i] = time;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (size_t i = 1; i <= static_cast<size_t>(Files().RowCount); ++i) {
      out.push_back(Files().RowName[i].Empty() ? RemoveSpaces(Files().RowLine[i].view()) : Files().RowName[i].str());
    }
    return out;
  }
  void Sort(uint8_t code) {
    Files().SortMode = sortmode::Rows;
    SortRows(code);
    Files().SortMode = sortmode::None;
  }
};

// A packed DOS date of 2009 has nine digits, one of 2010 ten.
constexpr uint32_t kIn2009 = 0x3B210000u, kIn2010 = 0x3C210000u, kIn2030 = 0x5C210000u;

TEST_F(SortDirectoryRows, DirectoriesStayAheadInScanOrder) {
  Row("ZETA.ARJ", false, 10, kIn2009);
  Row("SUB", true, 0, kIn2009);
  Row("ALPHA.ARJ", false, 9, kIn2010);
  Row("..", true, 0, kIn2009);
  Row("MID.A01", false, 100, kIn2030);
  Files().DirectoryCount = 2;
  Sort(sortcode::DirName);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"<SUB>", "<..>", "ALPHA.ARJ", "MID.A01", "ZETA.ARJ"}));
  EXPECT_EQ(Files().RowLine[3].Length(), kRowTextWidth);
  EXPECT_EQ(Files().RowSize[3], 9);
  EXPECT_EQ(Files().RowTime[5], kIn2009);
  EXPECT_TRUE(Files().RowName[1].Empty());
  EXPECT_EQ(Files().RowLine[1], DirectoryRowText("SUB"));
  EXPECT_EQ(Files().RowLine[3], FileRowText("ALPHA.ARJ"));
  EXPECT_EQ(Files().RowLine[5], FileRowText("ZETA.ARJ"));
  Sort(sortcode::DirSize);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"<SUB>", "<..>", "ALPHA.ARJ", "ZETA.ARJ", "MID.A01"}));
}

// Sizes of eleven digits (10 GB and more) fill the size key from its first
// column, and come back whole.
TEST_F(SortDirectoryRows, SizesOfElevenDigitsInOrder) {
  Row("BIG.ARJ", false, 12'000'000'000, kIn2010);
  Row("MID.ARJ", false, 3'000'000'000, kIn2010);
  Row("SMALL.ARJ", false, 7, kIn2010);
  Sort(sortcode::DirSize);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"SMALL.ARJ", "MID.ARJ", "BIG.ARJ"}));
  EXPECT_EQ(Files().RowSize[3], 12'000'000'000);
  // Twelve digits (100 GB and more) come back whole from a sort by name.
  Row("HUGE.IMG", false, 123'456'789'012, kIn2010);
  Sort(sortcode::DirName);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"BIG.ARJ", "HUGE.IMG", "MID.ARJ", "SMALL.ARJ"}));
  EXPECT_EQ(Files().RowSize[2], 123'456'789'012);
  EXPECT_EQ(Files().RowLine[2], FileRowText("HUGE.IMG"));
}

// The file list lists every file: sizes of twelve digits and more (100 GB
// on) sort as numbers too, come back whole and leave the row's text alone.
TEST_F(SortDirectoryRows, SizesOfTwelveDigitsAndMoreInOrder) {
  Row("TERA.IMG", false, 1'234'567'890'123, kIn2010);
  Row("HUGE.IMG", false, 123'456'789'012, kIn2010);
  Row("BIG.ARJ", false, 99'999'999'999, kIn2010);
  Row("MAX.IMG", false, INT64_MAX, kIn2010);
  Row("EXA.IMG", false, 1'500'000'000'000'000'000, kIn2010);  // 19 digits too: the first one decides
  Row("SMALL.ARJ", false, 7, kIn2010);
  Sort(sortcode::DirSize);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"SMALL.ARJ", "BIG.ARJ", "HUGE.IMG", "TERA.IMG", "EXA.IMG", "MAX.IMG"}));
  const int64_t sizes[] = {7, 99'999'999'999, 123'456'789'012, 1'234'567'890'123, 1'500'000'000'000'000'000, INT64_MAX};
  for (size_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(Files().RowSize[i], sizes[i - 1]) << i;
    EXPECT_EQ(Files().RowLine[i], FileRowText(Files().RowName[i].view())) << i;
  }
}

TEST_F(SortDirectoryRows, DatesAfter2009InTimeOrder) {
  Row("C.ARJ", false, 1, kIn2030);
  Row("A.ARJ", false, 1, kIn2010);
  Row("B.ARJ", false, 1, kIn2009);
  Sort(sortcode::DirDate);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"B.ARJ", "A.ARJ", "C.ARJ"}));
  EXPECT_EQ(Files().RowTime[3], kIn2030);
}

TEST_F(SortDirectoryRows, NamesAndExtensionsFromTheText) {
  Row("README", false, 5, kIn2010);
  Row("B.ARJ", false, 4, kIn2010);
  Row("A.TXT", false, 3, kIn2010);
  Row("D.TAA", false, 2, kIn2010);  // its extension's first letter counts before the second
  Files().RowTagged[2] = 1;
  Files().RowLine[2] = SetCharAt(Files().RowLine[2].view(), kTagChar, 2);
  Sort(sortcode::DirExtension);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"README.", "B.ARJ", "D.TAA", "A.TXT"}));
  for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(Files().RowTagged[i], 0);
  EXPECT_EQ(Files().RowLine[2].At(2), ' ');
}

// The directory panel's dialog: each letter sorts by its key; R, a key of
// the archive panel, is passed over.
TEST_F(SortDirectoryRows, EachLetterOfTheDialog) {
  struct Case {
    const char* keys;
    std::vector<std::string> order;
  } cases[] = {{"rn", {"A.MMM", "B.ZZZ", "C.AAA"}},
               {"re", {"C.AAA", "A.MMM", "B.ZZZ"}},
               {"rs", {"B.ZZZ", "A.MMM", "C.AAA"}},
               {"rd", {"C.AAA", "A.MMM", "B.ZZZ"}}};
  for (const Case& c : cases) {
    SetUp();
    Row("B.ZZZ", false, 1, kIn2030);
    Row("C.AAA", false, 3, kIn2009);
    Row("A.MMM", false, 2, kIn2010);
    DrawDesktop();
    Keys().Type(c.keys);
    testing::RunToEnd([] { SortDirectoryPanel(); });
    EXPECT_EQ(Texts(), c.order) << c.keys;
    EXPECT_EQ(Files().SortMode, sortmode::None);
  }
}

// Sorting rows that are in order already: the dialog, the notice of a long
// list and the panel drawn again leave the screen as it was, cell for cell.
TEST_F(SortDirectoryRows, TheScreenAfterTheSortIsTheScreenBefore) {
  for (int i = 1; i <= 101; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ARJ", i);
    Row(name, false, i, kIn2010);
  }
  DrawDesktop();
  FillScreen();
  Files().SortMode = sortmode::Rows;  // drawn from the rows, no scan
  RefreshPanel();
  Files().SortMode = sortmode::None;
  ASSERT_EQ(Files().RowCount, 101);
  ASSERT_TRUE(testing::ScreenHas("F001       ARJ")) << con::ScreenText();
  const std::string before = Cells();
  Keys().Type("n");
  testing::RunToEnd([] { SortDirectoryPanel(); });
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Files().RowName[101], "F101.ARJ");
}

// Ctrl-S on an archive of one entry: the order run is given that entry
// (the archiver refuses an order of no names), no failure box waits for a
// key, and the archive keeps its entry.
class SortIntoTheArchive : public testing::ArcCmdTest {};

TEST_F(SortIntoTheArchive, OfOneEntry) {
  MakeArchive(Work(), "x.arj", {{"a.txt", "alpha\n"}});
  // The names and the count, after the archive's dates.
  auto stored = [&] {
    const std::string all = StoredNames(Work() / "x.arj");
    const size_t at = all.find("Archive created:");
    return at == std::string::npos ? all : all.substr(all.find('\n', at) + 1);
  };
  Detached([&] {
    Keys().Key(0x1F13).Key('n').Key(testing::ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_FALSE(end_.exhausted) << "Esc ended the panel\n" << con::ScreenText();
    EXPECT_EQ(Files().RowName[1], "A.TXT");
  });
  EXPECT_EQ(stored(), "a.txt\n     1 file(s)\n");
}

}  // namespace
}  // namespace molvek
