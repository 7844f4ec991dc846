// The listing reader over listings in molvek-arj's layout, the list run
// through the interpreter and molvek-arj on real archives, and L.L.
#include "arcpanel/listing.h"

#include "arcpanel/arc_fixture.h"
#include "exec/exec.h"
#include "ui/strings.h"

namespace molvek {
namespace {

using testing::ArcTest;
using testing::EntryLine;
using testing::Listing;
using testing::NumberedEntries;
using testing::ReadFile;
using testing::TotalsLine;
namespace fs = std::filesystem;

// Fixture for feeding listing text straight to the parser. WriteK stores the text as K.L and
// ReadArchiveListing parses it, so these tests need no archiver on the machine.
class Reader : public ArcTest {
 protected:
  // Parses at once after writing, so a second call in the same test replaces the rows, tags and
  // summary of the first. Several tests use that to see what survives a new listing.
  void Read(std::string_view text) {
    WriteK(text);
    ReadArchiveListing();
  }
  // Rows count from 1: Row(1) is the first entry. After a failed listing the same slot holds the
  // error message while RowCount is 0, so a caller has to look at ListingFailed before it takes
  // row 1 for an entry.
  static std::string Row(int i) { return Files().RowLine[static_cast<size_t>(i)].str(); }
  static std::string Name(int i) { return Files().RowName[static_cast<size_t>(i)].str(); }
  static const ArchiveSummary& Summary() { return Archive().Summary; }
};

TEST_F(Reader, RowsHaveTheirColumns) {
  // One name without extension, one shorter than its columns, one that fills the eight columns
  // less four, and one whose sizes are too wide for both size columns.
  Read(Listing({EntryLine("README", 1234567, 123456), EntryLine("A.B", 7, 5), EntryLine("GAME.EXE", 100, 60),
                EntryLine("BIG.DAT", 123456789, 1234567)}));
  ASSERT_EQ(Archive().ListingFailed, 0);
  ASSERT_EQ(Files().RowCount, 4);
  EXPECT_EQ(Name(1), "README");
  // The first 13 columns are a blank, the name padded to 8, a blank and the extension padded to 3.
  // The dot of the name is dropped, so A.B becomes A with seven blanks, the separating blank, then
  // B with two.
  EXPECT_EQ(Row(1).substr(0, 13), " README      ");
  EXPECT_EQ(Name(2), "A.B");
  EXPECT_EQ(Row(2).substr(0, 13), " A        B  ");
  EXPECT_EQ(Row(3).substr(0, 13), " GAME     EXE");
  // Sizes: the last 9 and 7 characters of the listing's fields.
  EXPECT_EQ(Row(1).substr(13, 9), "  1234567");
  EXPECT_EQ(Row(1).substr(22, 7), " 123456");
  // Too wide for their fields (a 9-digit original, a 7-digit compressed
  // size): scaled, behind a blank; RowSize keeps the exact size.
  EXPECT_EQ(Row(4).substr(0, 35), " BIG      DAT  120563K  1206K 0.600");
  // 123456789 / 1024 is 120563.3, shown as 120563K, and 1234567 / 1024 is 1205.6, rounded up to
  // 1206K. The shown text has lost digits, so sums or sorting by size have to use RowSize.
  EXPECT_EQ(Files().RowSize[4], 123456789);
  const std::string r = Row(3);
  // The length is asserted before the row is taken apart, because substr throws when its start
  // lies past the end. A whole row has 74 characters, the width the panel draws.
  ASSERT_EQ(r.size(), 74u);
  // The column numbers at the line ends count from 1 and substr counts from 0, so columns 31-35
  // start at offset 30.
  EXPECT_EQ(r.substr(30, 5), "0.600");               // 31-35
  EXPECT_EQ(r.substr(36, 17), "26-12-22 10:00:00");  // 37-53
  EXPECT_EQ(r.substr(54, 8), "        ");            // 55-62, the CRC-32
  EXPECT_EQ(r.substr(63, 4), "---A");                // 64-67
  EXPECT_EQ(r.substr(67, 6), " B 1  ");              // 68-73
  EXPECT_EQ(r.back(), ' ');
  EXPECT_EQ(Files().RowTagged[1], 0);
  EXPECT_EQ(Files().CurrentPage, 1);
}

// Every size of a 32-bit field stays readable and apart from its
// neighbours: digits while they fit behind one blank, else K, M, G.
TEST(SizeField, WideSizesAreScaledBehindABlank) {
  // The switch comes where the digits would leave no blank in front: 99999999 fits a width of 9,
  // 100000000 does not. Values are rounded to the nearest unit with halves going up, as 200000000
  // / 1024 = 195312.5 gives 195313K. In a width of 7, 102398976 is exactly 99999K and still fits,
  // while 102400000 would be 100000K, seven characters with no blank, and so moves on to 98M.
  struct Case {
    uint64_t size;
    size_t width;
    const char* shown;
  } cases[] = {
      {0, 9, "        0"},          {99999999, 9, " 99999999"}, {100000000, 9, "   97656K"},
      {200000000, 9, "  195313K"},  {4294967295, 9, " 4194304K"}, {999999, 7, " 999999"},
      {1000000, 7, "   977K"},      {30000000, 7, " 29297K"},   {102398976, 7, " 99999K"},
      {102400000, 7, "    98M"},    {4294967295, 7, "  4096M"},
  };
  for (const Case& c : cases) {
    const std::string s = SizeField(c.size, c.width);
    EXPECT_EQ(s, c.shown) << c.size;
    EXPECT_EQ(s.size(), c.width) << c.size;
  }
}

// Every entry becomes a row; a listing cut inside its entries is no
// listing of the archive; past the row limit the first rows stay and the
// rest are counted.
TEST_F(Reader, EveryEntryIsARowAndACutListingFails) {
  const std::string full = Listing(NumberedEntries(5000));
  Read(full);
  EXPECT_EQ(Archive().ListingFailed, 0);
  EXPECT_EQ(Files().RowCount, 5000);
  EXPECT_EQ(Name(501), "F501.TXT");
  EXPECT_EQ(Name(5000), "F5000.TXT");
  EXPECT_EQ(Summary().ArchiveFileCount, "5000");
  EXPECT_EQ(Files().RowsLeftOut, 0);

  // The text ends right after entry 3999, with whole lines but no totals behind them. The 3999
  // good rows are thrown away, so that a part of the archive cannot pass for all of it.
  Read(full.substr(0, full.find("F4000.TXT")));
  EXPECT_EQ(Archive().ListingFailed, 1);
  EXPECT_EQ(Files().RowCount, 0);
  // Searched for as a part of the row, since the message begins with words that name the archive.
  EXPECT_NE(Row(1).find(" was cut short !"), std::string::npos) << Row(1);

  // Lowers the limit below the 5000 entries to reach the overflow path. Unlike the cut listing
  // this counts as success: 4000 rows are kept and 5000 - 4000 = 1000 are reported as left out.
  SetRowLimitForTesting(4000);
  Read(full);
  // The limit outlives the call, so it is set back before later tests read listings of their own.
  SetRowLimitForTesting(0);
  EXPECT_EQ(Archive().ListingFailed, 0);
  EXPECT_EQ(Files().RowCount, 4000);
  EXPECT_EQ(Files().RowsLeftOut, 1000);
  EXPECT_EQ(Name(4000), "F4000.TXT");
}

TEST_F(Reader, EmptyArchive) {
  // A listing without entries is a success. RowCount is 0 here just as it is after an error, so
  // ListingFailed is what tells the two apart.
  Read(Listing({}, TotalsLine(0, 0, 0)));
  EXPECT_EQ(Archive().ListingFailed, 0);
  EXPECT_EQ(Files().RowCount, 0);
  EXPECT_EQ(Summary().ArchiveFileCount, "0");
  EXPECT_EQ(Summary().ArchiveUncompressedBytes, "0");
}

TEST_F(Reader, ErrorTextsOfTheFirstTenLinesLastMatchWins) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;  // nullptr: no error
  } cases[] = {
      {{"banner", "", "     0 file(s)"}, "No more files !"},
      {{"banner", "", "Processing archive: X.ARJ", "X.ARJ is not an ARJ archive"}, "File is not an ARJ file !"},
      {{"banner", "", "Can't find X.ARJ"}, "No more files !"},
      {{"banner", "", "Can't read file or unexpected end of file"}, "Cannot read file or unexpected and of file!"},
      {{"banner", "Out of memory"}, "Out of memory !"},
      {{"cannot execute"}, "Out of memory !"},
      {{"no avaiable memory"}, "Out of memory !"},
      // Two texts: the later line wins; on one line the later test wins.
      {{"Can't find X", "", "Can't read file or unexpected end of file"}, "Cannot read file or unexpected and of file!"},
      {{"Can't read file or", "X is not an archive we can find"}, "No more files !"},
      {{"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "Can't find X"}, nullptr},
      {{"Can't FIND X", "Is Not An"}, nullptr},
  };
  for (const Case& c : cases) {
    std::string text;
    // These lines end in CR LF, while the panel tests hand the reader lines ending in a bare LF.
    // The reader has to find its texts in both.
    for (const std::string& l : c.lines) text += l + "\r\n";
    Read(text);
    EXPECT_EQ(Archive().ListingFailed, c.message ? 1 : 0) << c.lines.back();
    if (c.message) {
      // The whole row is compared, so the message must stand alone in row 1, with no padding and
      // no archive name.
      EXPECT_EQ(Row(1), c.message) << c.lines.back();
    }
    EXPECT_EQ(Files().RowCount, 0);
  }
}

TEST_F(Reader, GarbleAndVolumeFlagsFollowTheLastLineWithTheLetter) {
  // The first G or V on a line is what counts, and it has to stand in the flag column. With A.TXT
  // garbled and GAME.EXE after it, the last line with a G is GAME.EXE, whose G is in the name, so
  // the result is NotEncrypted. With the two entries swapped, A.TXT comes last and the result is
  // Encrypted.
  struct Case {
    std::vector<std::string> entries;
    const char* encrypted;
    const char* multi_volume;
  } cases[] = {
      {{EntryLine("A.TXT"), EntryLine("B.TXT")}, "NotEncrypted", "No"},
      {{EntryLine("A.TXT", 1, 1, true), EntryLine("B.TXT")}, "Encrypted", "No"},
      {{EntryLine("A.TXT", 1, 1, false, true)}, "NotEncrypted", "Yes"},
      // GAME.EXE notes the G of its name, wherever the flag is.
      {{EntryLine("A.TXT", 1, 1, true), EntryLine("GAME.EXE")}, "NotEncrypted", "No"},
      {{EntryLine("GAME.EXE", 1, 1, true)}, "NotEncrypted", "No"},
      {{EntryLine("GAME.EXE"), EntryLine("A.TXT", 1, 1, true)}, "Encrypted", "No"},
      {{EntryLine("VIEW.TXT", 1, 1, false, true)}, "NotEncrypted", "No"},
  };
  for (const Case& c : cases) {
    Read(Listing(c.entries));
    EXPECT_EQ(Summary().ArchiveEncrypted, c.encrypted) << c.entries.back();
    EXPECT_EQ(Summary().ArchiveMultiVolume, c.multi_volume) << c.entries.back();
  }
  // With no entry there is nothing to judge by, so the field stays empty instead of saying
  // NotEncrypted. It also shows that the answer of the preceding listing was cleared.
  Read(Listing({}));
  EXPECT_EQ(Summary().ArchiveEncrypted, "");
}

TEST_F(Reader, SummaryFields) {
  // The totals line claims 12 files though the listing has one entry. The summary must repeat the
  // archiver's totals and not count or add up the rows.
  Read(Listing({EntryLine("A.TXT")}, TotalsLine(12, 1234567, 100)));
  EXPECT_EQ(Summary().ArchiveDate, "2026-12-22");
  EXPECT_EQ(Summary().ArchiveTime, "10:00:00");
  EXPECT_EQ(Summary().ArchiveFileCount, "12");
  EXPECT_EQ(Summary().ArchiveUncompressedBytes, "1,234,567");
  EXPECT_EQ(Summary().ArchiveCompressedBytes, "100");
  EXPECT_EQ(Summary().ArchiveRatio, "0.600");

  // A damaged totals line: odd texts, a size that is not a number shows 0.
  Read(Listing({EntryLine("A.TXT")}, "    1 files        abc"));
  // Text that is no number, and a column that is absent, both become 0 without failing the
  // listing.
  EXPECT_EQ(Summary().ArchiveUncompressedBytes, "0");
  EXPECT_EQ(Summary().ArchiveCompressedBytes, "0");
  // A count of six digits moves the rest of the line.
  Read(Listing({EntryLine("A.TXT")}, TotalsLine(123456, 1234567, 100)));
  // The wider count pushes the later columns to the right, so the sizes and the ratio have to be
  // found by field and not at fixed offsets.
  EXPECT_EQ(Summary().ArchiveFileCount, "123456");
  EXPECT_EQ(Summary().ArchiveUncompressedBytes, "1,234,567");
  EXPECT_EQ(Summary().ArchiveCompressedBytes, "100");
  EXPECT_EQ(Summary().ArchiveRatio, "0.600");
  // Totals past 2 GB keep their value.
  Read(Listing({EntryLine("A.TXT")}, TotalsLine(1, 5000000000ull, 3000000000ull)));
  // 5,000,000,000 is also above 4,294,967,295, so neither a signed nor an unsigned 32-bit total
  // could hold it.
  EXPECT_EQ(Summary().ArchiveUncompressedBytes, "5,000,000,000");
}

TEST_F(Reader, AGarbledEntryLineIsStillARow) {
  // The first line has a name and nothing else. It still takes row 1, which keeps row numbers in
  // step with the entries, but the row is far shorter than 74 characters.
  Read(Listing({"GARBAGE", EntryLine("OK.TXT")}));
  ASSERT_EQ(Files().RowCount, 2);
  EXPECT_EQ(Name(1), "GARBAGE");
  EXPECT_EQ(Row(1), " GARBAGE      ");
  EXPECT_EQ(Name(2), "OK.TXT");
}

TEST_F(Reader, ATagOfTheOldListingDoesNotSurvive) {
  Read(Listing(NumberedEntries(3)));
  // Flag and count are set by hand, the way tagging leaves them. The listing read next has the
  // same names in the same rows, so a tag that came back would show up here.
  Files().RowTagged[2] = 1;
  Files().TaggedCount = 1;
  Read(Listing(NumberedEntries(3)));
  EXPECT_EQ(Files().RowTagged[2], 0);
  EXPECT_EQ(Files().TaggedCount, 0);
}

TEST_F(Reader, MissingListingFailsWithAPlainMessage) {
  // A good listing is loaded first so that there are old rows to clear. Without it a RowCount of 0
  // would prove nothing.
  Read(Listing(NumberedEntries(3)));
  fs::remove(WorkDrive() / "k.l");
  ReadArchiveListing();
  EXPECT_EQ(Archive().ListingFailed, 1);
  EXPECT_EQ(Files().RowCount, 0);
  EXPECT_NE(Row(1).find("K.L"), std::string::npos) << Row(1);
}

TEST_F(Reader, TaggedListHoldsTheTaggedNamesInRowOrder) {
  Read(Listing({EntryLine("ONE.TXT"), EntryLine("TWO.TXT"), EntryLine("THREE.TXT")}));
  // TaggedCount is left alone on purpose: WriteTaggedList goes by the flags of the rows, so the
  // file comes out right even where the count disagrees.
  Files().RowTagged[2] = 1;
  ASSERT_TRUE(WriteTaggedList());
  EXPECT_EQ(ReadFile(WorkDrive() / "l.l"), "TWO.TXT\r\n");
  // With no tag left the call still succeeds and leaves an empty L.L, so the names of the
  // preceding run cannot be used again by mistake.
  Files().RowTagged[2] = 0;
  ASSERT_TRUE(WriteTaggedList());
  EXPECT_EQ(ReadFile(WorkDrive() / "l.l"), "");
  // Rows 1 and 3 come out in row order with the untagged row between them skipped.
  Files().RowTagged[3] = Files().RowTagged[1] = 1;
  ASSERT_TRUE(WriteTaggedList());
  EXPECT_EQ(ReadFile(WorkDrive() / "l.l"), "ONE.TXT\r\nTHREE.TXT\r\n");
}

TEST_F(Reader, UnwritableTaggedListShowsTheErrorWindow) {
  // A directory already bearing the name makes opening the file for writing fail, whatever rights
  // the test runs with.
  fs::create_directories(WorkDrive() / "l.l");  // L.L cannot be made
  // This is Enter, queued ahead of the call because the error window waits for a key before
  // WriteTaggedList can return.
  Keys().Key(0x1C0D);
  EXPECT_FALSE(WriteTaggedList());
  EXPECT_EQ(Keys().Pending(), 0u) << "the window waits for a key";
  EXPECT_FALSE(testing::ScreenHas("[ERROR MESSAGE]")) << "the screen is restored";
  // No key: the window is up, waiting.
  EXPECT_THROW(WriteTaggedList(), con::ScriptExhausted);
  // The exception leaves the console as it stood when the keys ran out, so the open window can be
  // read. TextAt takes the column, the row and the length, with the first two counted from 1.
  EXPECT_EQ(con::TextAt(33, 11, 15), "[ERROR MESSAGE]");
  EXPECT_EQ(con::TextAt(12, 12, 36), "Cannot write the list file C:\\L.L ! ");
}

// ---- the list run on real archives ---------------------------------------------

class RealListing : public ArcTest {
 protected:
  // The base class sets up first, then GTEST_SKIP keeps the test body from running, so no test
  // goes on to call an archiver that is not there.
  void SetUp() override {
    ArcTest::SetUp();
    if (!testing::HaveArchiver()) GTEST_SKIP() << "molvek-arj or molvek-cmd is not built";
  }
  // The order matters: ListArchive takes the archive name from level 0 of the stack and leaves its
  // output in K.L, which ReadArchiveListing then parses.
  void List(const std::string& name) {
    Archive().ArchiveNameStack[0] = name;
    ListArchive(0);
    ReadArchiveListing();
  }
};

TEST_F(RealListing, EntriesOfARealArchive) {
  testing::WriteFile(Work() / "readme.txt", "hello\n");
  testing::WriteFile(Work() / "README", "x\n");
  // Over 1 MB that does not compress: a 7-digit compressed size.
  std::string noise(1100000, '\0');
  // A fixed seed gives the same bytes on each run. The top byte of the generator is used because
  // the low bits of such a sequence repeat after short cycles, and repeats could be compressed.
  uint32_t seed = 7;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  testing::WriteFile(Work() / "game.exe", noise);
  testing::WriteFile(Work() / "a-very-long-filename-here.txt", "long\n");
  ASSERT_TRUE(testing::RealArj(Work(), "a -y backup.arj readme.txt README game.exe a-very-long-filename-here.txt"));
  List("BACKUP.ARJ");
  ASSERT_EQ(Archive().ListingFailed, 0) << Files().RowLine[1].str();
  ASSERT_EQ(Files().RowCount, 4);
  EXPECT_EQ(Files().RowName[1], "README.TXT");
  EXPECT_EQ(Files().RowName[2], "README");
  EXPECT_EQ(Files().RowLine[2].str().substr(0, 13), " README      ");
  EXPECT_EQ(Files().RowName[3], "GAME.EXE");
  // The original size fits its nine columns as digits. The compressed size, close to it because
  // noise hardly shrinks, needs seven digits and is scaled: 1100000 / 1024 is 1074.2, shown as
  // 1074K.
  EXPECT_EQ(Files().RowLine[3].str().substr(13, 23), "  1100000  1074K 1.000 ");
  // A name too long for 8.3 is listed under a short alias. The test asks for its tilde and leaves
  // the rest of the alias open.
  EXPECT_EQ(Files().RowName[4].str().find('~') != std::string::npos, true) << Files().RowName[4].str();
  EXPECT_EQ(Archive().Summary.ArchiveFileCount, "4");
  EXPECT_EQ(Archive().Summary.ArchiveEncrypted, "NotEncrypted");
  EXPECT_EQ(Archive().Summary.ArchiveMultiVolume, "No");
  // The lengths of the four files as written, line ends included: 6 for hello, 2 for x, the noise,
  // and 5 for long.
  EXPECT_EQ(Archive().Summary.ArchiveUncompressedBytes, FormatThousands(6 + 2 + 1100000 + 5));
  // The date is that of the test run, so its length is checked and not its value.
  EXPECT_EQ(Archive().Summary.ArchiveDate.Length(), 10);
}

TEST_F(RealListing, GarbledArchive) {
  // The name SECRET.TXT has no G, so the first G on its line is the garble flag itself.
  testing::WriteFile(Work() / "secret.txt", "top secret\n");
  ASSERT_TRUE(testing::RealArj(Work(), "a -y -gpassword g.arj secret.txt"));
  List("G.ARJ");
  ASSERT_EQ(Archive().ListingFailed, 0);
  EXPECT_EQ(Archive().Summary.ArchiveEncrypted, "Encrypted");
}

TEST_F(RealListing, ErrorsOfTheArchiver) {
  testing::WriteFile(Work() / "notarj.arj", "this is text");
  List("NOTARJ.ARJ");
  EXPECT_EQ(Archive().ListingFailed, 1);
  EXPECT_EQ(Files().RowLine[1], "File is not an ARJ file !");
  List("MISSING.ARJ");
  EXPECT_EQ(Archive().ListingFailed, 1);
  EXPECT_EQ(Files().RowLine[1], "No more files !");
}

// An archiver of the test's own stands for a list run that was cut or
// failed; what it printed would read as an archive with fewer entries.
TEST_F(RealListing, AListRunThatFailedOrWasCutIsAnErrorNotAnEmptyArchive) {
  // The doubled backslashes leave \n for the shell's printf to turn into line ends. The output
  // stops after the rule that opens the table: no entry and no totals.
  const std::string head =
      "printf 'banner\\n\\nProcessing archive: X.ARJ\\nArchive date      : 2024-01-01 10:00:00\\n"
      "Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\\n"
      "------------ ---------- ---------- ----- ----------------- -------- -----------\\n'\n";
  // All three scripts print the same text, so just the way the run ended can tell them apart. In
  // the first the shell kills itself by its own process number, in the second the exit status
  // picks the message, and in the third the status is that of printf, 0.
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"kill -KILL $$\n", "The listing of X.ARJ was cut short !"},
      {"exit 39\n", "Insufficient disk space"},
      {"", nullptr},  // a whole listing of no entry, status 0: an empty archive
  };
  for (const Case& c : cases) {
    const fs::path fake = Work() / "fakearj";
    testing::WriteFile(fake, std::string("#!/bin/sh\n") + head + c.script);
    // The file has to be executable before ArjProgram can name it as the archiver.
    fs::permissions(fake, fs::perms::owner_all);
    Config().ArjProgram = fake.string();
    List("X.ARJ");
    if (c.message == nullptr) {
      EXPECT_EQ(Archive().ListingFailed, 0) << Files().RowLine[1].str();
      continue;
    }
    EXPECT_EQ(Archive().ListingFailed, 1) << c.script;
    EXPECT_EQ(Files().RowLine[1], c.message) << c.script;
  }
  // A run that failed and printed no entry: the archiver's own word.
  const fs::path fake = Work() / "fakearj";
  // The script is rewritten in place. It keeps its execute permission, and ArjProgram still points
  // to it from the loop above.
  testing::WriteFile(fake, "#!/bin/sh\nprintf 'banner\\n\\nProcessing archive: X.ARJ\\nBad header at 120\\n'\nexit 3\n");
  List("X.ARJ");
  EXPECT_EQ(Archive().ListingFailed, 1);
  EXPECT_EQ(Files().RowLine[1], "Bad header at 120");
}

TEST_F(RealListing, TheListRunKeepsTheScreenAndShowsItsBox) {
  testing::WriteFile(Work() / "a.txt", "a\n");
  ASSERT_TRUE(testing::RealArj(Work(), "a -y x.arj a.txt"));
  Archive().ArchiveNameStack[0] = "X.ARJ";
  // Old content is put into K.L first, so that finding the archive name in it later proves the run
  // replaced it.
  testing::WriteFile(WorkDrive() / "k.l", "stale listing of another archive");
  // A marked cell on the row where the box appears. It lies outside the words of the box and must
  // still be there when the screen is put back.
  con::M().Cell(1, 12) = {'Q', 0x1E};
  ListArchive(listmode::Loading);
  EXPECT_EQ(con::M().Cell(1, 12).ch, 'Q');
  EXPECT_FALSE(testing::ScreenHas("Loading")) << "the box is taken away";
  EXPECT_EQ(Runs().CommandRan, 1);
  ASSERT_EQ(Keys().child_runs.size(), 1u);
  EXPECT_FALSE(Keys().child_runs[0].screen_run);
  // Row 12 of the screen while the archiver ran.
  auto row12 = [&](size_t run) { return Keys().child_runs[run].screen.substr(11 * 81, 80); };
  // The saved screen holds 80 characters and a line end for each row, 81 in all, so row 12 starts
  // at 11 * 81. The text is read from the copy taken during the run, because the box is gone once
  // ListArchive returns.
  EXPECT_EQ(row12(0).substr(28, 16), "Loading X.ARJ...") << row12(0);
  const std::string listing = ReadFile(WorkDrive() / "k.l");
  EXPECT_NE(listing.find("Processing archive: X.ARJ"), std::string::npos) << listing;

  // The second run is added behind the first in child_runs, so its screen has index 1.
  ListArchive(listmode::Reread);
  ASSERT_EQ(Keys().child_runs.size(), 2u);
  EXPECT_EQ(row12(1).substr(29, 15), "Reread X.ARJ...") << row12(1);
  EXPECT_FALSE(testing::ScreenHas("Reread"));
}

}  // namespace
}  // namespace molvek
