// The information keys: Alt-I's directory box, I on a file row, and the
// archive information screen from I on an ARJ file in the directory panel
// (a real archive, listed through the interpreter and the real arj) and
// from I in the archive panel.
#include <functional>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "arcpanel/arc_fixture.h"
#include "arcpanel/info.h"
#include "arcpanel/panel.h"
#include "dirpanel/panel_fixture.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {
namespace {

using testing::PanelTest;
using testing::RunToEnd;
using testing::ScreenHas;
namespace fs = std::filesystem;
namespace kw = testing::kw;

constexpr uint16_t kAltI = 0x1700, kI = 0x1769;

void SetLocalTime(const fs::path& p, int year, int month, int day, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  t.tm_isdst = -1;
  const utimbuf times{std::mktime(&t), std::mktime(&t)};
  utime(p.c_str(), &times);
}

class InfoScreens : public PanelTest {
 protected:
  // The "[FILE LIST]" panel, which lists every file, with the keys queued.
  void RunFileList() {
    molvek::Files().FileListMode = true;
    ASSERT_TRUE(RunToEnd([] {
                  const ColorScheme& c = Colors();
                  DirectoryPanel(true, "*.*", 6, 46, 15, 25, c.RowText, c.HighlightBar);
                }).exhausted);
  }
};

// A window with double sides and single top and bottom at exactly these
// corners: no frame character just outside them.
void ExpectWindow(int left, int top, int right, int bottom) {
  EXPECT_EQ(con::CharAt(left, top), 0xD6);
  EXPECT_EQ(con::CharAt(right, top), 0xB7);
  EXPECT_EQ(con::CharAt(left, bottom), 0xD3);
  EXPECT_EQ(con::CharAt(right, bottom), 0xBD);
  EXPECT_EQ(con::CharAt(left, bottom + 1) == 0xBA || con::CharAt(left, bottom + 1) == 0xD3, false);
  EXPECT_NE(con::CharAt(left, top + 1), 0xC4);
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

// A key closes each information window and leaves the screen as it was,
// cell for cell, whatever an earlier dialog left in the buffer it saves in.
TEST_F(InfoScreens, EachWindowPutsTheScreenBack) {
  Files("", {"data.txt"}, 12345);
  StartIn();
  ShowDiskInfo();
  const std::string before = Cells();
  for (const auto& show : std::vector<std::function<void()>>{[] { ShowFileInfo("DATA.TXT"); },
                                                              [] { ShowDirectoryInfo(); },
                                                              [] { ShowFileInfo("GONE.TXT"); },
                                                              [] { ShowArchiveInfo(); }}) {
    SaveBuffers().Dialog.fill(con::ScreenCell{'#', 0x4E});  // an older screen
    Keys().Type("x");
    ASSERT_FALSE(RunToEnd(show).exhausted);
    EXPECT_EQ(Cells(), before);
  }
}

TEST_F(InfoScreens, DirectoryInfoCountsEveryRowAndSizesWithCommas) {
  Dirs("", {"sub"});
  Files("", {"a.arj", "b.arj"}, 1'000'000);
  Files("", {"c.txt"}, 234'567);  // not listed, but counted in the size
  StartIn();
  Keys().Key(kw::Space).Key(kAltI);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::TextAt(32, 11, 16), "[Directory Info]");
  EXPECT_EQ(con::TextAt(3, 12, 25), "Current Directory : D:\\  ");
  EXPECT_EQ(con::TextAt(3, 13, 56), "Directory Files   : 3                 Taged Files : 1   ");
  EXPECT_EQ(con::TextAt(3, 14, 64), "Directory Size    : 2,234,567         Taged Size  : 1,000,000   ");
  EXPECT_EQ(con::AttrAt(23, 14), Colors().DialogTitle);
  EXPECT_EQ(con::AttrAt(3, 14), Colors().PromptText);
  EXPECT_EQ(con::TextAt(28, 15, 21), "Press key to continue");
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden) << "a key is waited for, no field";
  ExpectWindow(2, 11, 78, 15);
  Keys().Key(kAltI).Type("x");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(ScreenHas("[Directory Info]"));
}

// Counts of six digits and more stay inside their fields and the frame.
TEST_F(InfoScreens, DirectoryInfoHoldsLargeCounts) {
  StartIn();
  molvek::Files().EnsureRows(123456);
  molvek::Files().RowCount = 123456;
  molvek::Files().TaggedCount = 987654;
  ASSERT_TRUE(RunToEnd([] { ShowDirectoryInfo(); }).exhausted);
  EXPECT_EQ(con::TextAt(3, 13, 75), PadRight("Directory Files   : 123456            Taged Files : 987654", 75));
  EXPECT_EQ(con::M().Cell(78, 13).ch, 0xBA);  // the frame
}

TEST_F(InfoScreens, FileInfoLine) {
  Files("", {"data.txt"}, 12345);
  SetLocalTime(D("data.txt"), 1995, 3, 5, 9, 7, 4);
  chmod(D("data.txt").c_str(), 0444);  // shown all the same: nothing writes to it
  StartIn();
  Keys().Key(kI);
  RunFileList();
  EXPECT_EQ(con::TextAt(35, 11, 11), "[File Info]");
  EXPECT_EQ(con::TextAt(3, 12, 20), " FILENAME: DATA.TXT ");
  EXPECT_EQ(con::AttrAt(4, 12), Colors().DialogTitle);
  EXPECT_EQ(con::TextAt(3, 13, 71),
            " SIZE: 12,345  DATE: 05-03-1995  TIME: 09:07:04  ATRIBUT: <ARCHIVE>    ");
  EXPECT_EQ(con::AttrAt(4, 13), Colors().PromptText);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden) << "a key is waited for, no field";
  ExpectWindow(2, 11, 78, 14);

  // Two digits from ten on, no leading zero.
  SetUp();
  Files("tens", {"tens.txt"}, 1);
  SetLocalTime(D("tens/tens.txt"), 2010, 10, 10, 10, 10, 10);
  StartIn("tens");
  Keys().Key(kI);
  RunFileList();
  EXPECT_EQ(con::TextAt(3, 13, 43), " SIZE: 1  DATE: 10-10-2010  TIME: 10:10:10 ");
}

TEST_F(InfoScreens, FileInfoShowsNoAttributeTextWithoutTheArchiveBit) {
  Files("", {"data.txt"}, 1);
  StartIn();
  ASSERT_EQ(dos::SetFAttr("D:\\DATA.TXT", 0), 0);
  uint8_t attr = 0;
  ASSERT_EQ(dos::GetFAttr("D:\\DATA.TXT", attr), 0);
  if (attr & dos::kArchive) GTEST_SKIP() << "this file system keeps no DOS attributes";
  // The file-list scan would not list it now: the command on its name.
  ASSERT_TRUE(RunToEnd([] { ShowFileInfo("DATA.TXT"); }).exhausted);
  const std::string line = con::TextAt(3, 13, 75);
  EXPECT_EQ(line.substr(line.find("  ATRIBUT: ")), "  ATRIBUT: " + std::string(line.size() - line.find("  ATRIBUT: ") - 11, ' '));
}

TEST_F(InfoScreens, FileInfoOfAFileThatIsGoneSaysSo) {
  Files("", {"gone.txt"}, 1);
  StartIn();
  fs::remove(D("gone.txt"));  // after the panel read it
  ASSERT_TRUE(RunToEnd([] { ShowFileInfo("GONE.TXT"); }).exhausted);
  EXPECT_TRUE(ScreenHas("GONE.TXT NO LONGER EXISTS !"));
  EXPECT_TRUE(ScreenHas("[File Info]"));
  EXPECT_EQ(con::TextAt(31, 13, 19), "Press ESC to cancel");
  EXPECT_FALSE(ScreenHas(" FILENAME:"));
  SetUp();  // the first run ended with its box on the screen
  StartIn();
  Keys().Type("x");
  ASSERT_FALSE(RunToEnd([] { ShowFileInfo("GONE.TXT"); }).exhausted);
  EXPECT_FALSE(ScreenHas("NO LONGER EXISTS"));
}

TEST_F(InfoScreens, INothingOnADirectoryRow) {
  Dirs("", {"sub"});
  StartIn();
  ASSERT_TRUE(RunPanel().exhausted);
  const std::string before = con::ScreenText();
  Keys().Key(kI);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::ScreenText(), before);
}

// The screen from the summary of a listing text.
class ArchiveInfoLayout : public testing::ArcTest {};

TEST_F(ArchiveInfoLayout, LabelsValuesAndTheGarbleFlag) {
  Archive().ArchiveNameStack[0] = "BACKUP.ARJ";
  ReadArchiveListingText(testing::Listing(
      {testing::EntryLine("A.TXT", 1'000'000, 500'000), testing::EntryLine("B.TXT", 200, 100),
       testing::EntryLine("C.TXT", 34'567, 1'000, /*garbled=*/true)},
      testing::TotalsLine(3, 1'034'767, 501'100)));
  ASSERT_TRUE(RunToEnd([] { ShowArchiveInfo(); }).exhausted);
  EXPECT_EQ(con::TextAt(33, 7, 15), "[Compress Info]");
  EXPECT_EQ(con::TextAt(20, 8, 41), "Filename                    : BACKUP.ARJ ");
  EXPECT_EQ(con::TextAt(20, 11, 40), "File is encrypted           : Encrypted ");
  EXPECT_EQ(con::TextAt(20, 13, 32), "Number of compressed files  : 3 ");
  EXPECT_EQ(con::TextAt(20, 14, 40), "Bytes of uncompressed files : 1,034,767 ");
  EXPECT_EQ(con::TextAt(20, 15, 38), "Bytes of compressed files   : 501,100 ");
  EXPECT_EQ(con::AttrAt(20, 14), Colors().PromptText);
  EXPECT_EQ(con::AttrAt(50, 14), Colors().DialogTitle);
  EXPECT_EQ(con::TextAt(30, 17, 21), "Press key to continue");
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden) << "a key is waited for, no field";
  // Every label, and the window's corners: rows 7 to 17, columns 13 to 68.
  EXPECT_EQ(con::TextAt(20, 9, 30), "File Date                   : ");
  EXPECT_EQ(con::TextAt(20, 10, 30), "File Time                   : ");
  EXPECT_EQ(con::TextAt(20, 12, 30), "Multiple volumens           : ");
  EXPECT_EQ(con::TextAt(20, 16, 30), "Ratio of compressed files   : ");
  for (const auto& [col, row] : {std::pair{13, 7}, {68, 7}, {13, 17}, {68, 17}}) {
    EXPECT_GE(con::CharAt(col, row), 0xB3) << col << "," << row;
    EXPECT_LE(con::CharAt(col, row), 0xDA) << col << "," << row;
  }
  auto frame = [](int col, int row) { return con::CharAt(col, row) >= 0xB3 && con::CharAt(col, row) <= 0xDA; };
  for (const auto& [col, row] : {std::pair{13, 18}, {12, 7}, {13, 6}, {69, 7}, {68, 6}, {12, 17}})
    EXPECT_FALSE(frame(col, row)) << "no frame at " << col << "," << row;
  // Double sides, single top and bottom.
  EXPECT_EQ(con::CharAt(13, 7), 0xD6);
  EXPECT_EQ(con::CharAt(68, 7), 0xB7);
  EXPECT_EQ(con::CharAt(13, 17), 0xD3);
  EXPECT_EQ(con::CharAt(68, 17), 0xBD);
}

TEST_F(ArchiveInfoLayout, AFailedListingShowsNothing) {
  Archive().ListingFailed = 1;
  const std::string before = con::ScreenText();
  ASSERT_FALSE(RunToEnd([] { ShowArchiveInfo(); }).exhausted);
  EXPECT_EQ(con::ScreenText(), before);
}

TEST_F(ArchiveInfoLayout, IInTheArchivePanel) {
  Archive().ArchiveNameStack[0] = "BACKUP.ARJ";
  WriteK(testing::Listing(testing::NumberedEntries(3)));
  Keys().Key(kI);
  ASSERT_TRUE(RunToEnd([] {
                const ColorScheme& c = Colors();
                ArchivePanel(0, "*.*", kArchiveTop, kArchiveLeft, kArchiveRows, kArchiveWidth, c.RowText,
                             c.HighlightBar);
              }).exhausted);
  EXPECT_EQ(con::TextAt(20, 13, 32), "Number of compressed files  : 3 ");
}

// I on an ARJ file of the directory panel: a real archive, listed by the
// interpreter and the real arj.
class ArchiveInfoFromThePanel : public testing::ArcTest {
 protected:
  void SetUp() override {
    ArcTest::SetUp();
    if (!testing::HaveArchiver()) GTEST_SKIP() << "molvek-arj and molvek-cmd are not built";
    if (std::system("command -v arj >/dev/null 2>&1") != 0) GTEST_SKIP() << "the real arj is not installed";
  }
  testing::RunEnd RunPanel() {
    return RunToEnd([] {
      const ColorScheme& c = Colors();
      DirectoryPanel(true, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
    });
  }
};

TEST_F(ArchiveInfoFromThePanel, ThreeFilesWithASevenDigitTotal) {
  std::string big;
  for (int i = 0; i < 1'200'000; ++i) big += static_cast<char>('a' + i % 26);
  testing::WriteFile(Work() / "one.txt", big);
  testing::WriteFile(Work() / "two.txt", "two\n");
  testing::WriteFile(Work() / "three.txt", "three\n");
  ASSERT_TRUE(testing::RealArj(Work(), "a -i -y three.arj one.txt two.txt three.txt"));
  testing::WriteFile(Work() / "fake.arj", "not an archive at all");
  // Rows: ".", "..", FAKE.ARJ, ONE.TXT... not listed, THREE.ARJ.
  Keys().Keys({kw::Down, kw::Down, kw::Down, kI});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::TextAt(20, 8, 40), "Filename                    : THREE.ARJ ");
  EXPECT_EQ(con::TextAt(20, 13, 32), "Number of compressed files  : 3 ");
  EXPECT_EQ(con::TextAt(20, 14, 40), "Bytes of uncompressed files : 1,200,010 ");
  EXPECT_EQ(con::TextAt(20, 12, 33), "Multiple volumens           : No ");
  // The summary fields lose their blanks as the listing reader reads them.
  EXPECT_EQ(con::TextAt(20, 11, 43), "File is encrypted           : NotEncrypted ");

  // A key closes it; the panel is scanned again, K.L gone.
  SetUp();
  Keys().Keys({kw::Down, kw::Down, kw::Down, kI}).Type("x");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(ScreenHas("[Compress Info]"));
  EXPECT_FALSE(fs::exists(WorkDrive() / "k.l"));
  EXPECT_EQ(molvek::Files().RowLine[4], FileRowText("THREE.ARJ"));

  // Not an archive: the listing fails and nothing is shown.
  SetUp();
  Keys().Keys({kw::Down, kw::Down, kI});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(ScreenHas("[Compress Info]"));
  EXPECT_EQ(molvek::Files().RowLine[3], FileRowText("FAKE.ARJ"));
}

}  // namespace
}  // namespace molvek
