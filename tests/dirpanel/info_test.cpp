// The size box and "[DISK INFO]" beside the panel, and the help key.
#include <algorithm>

#include "dirpanel/panel_fixture.h"
#include "ui/drives.h"

namespace molvek {
namespace {

using testing::PanelTest;
using testing::RunEnd;
namespace fs = std::filesystem;
namespace kw = testing::kw;

class DiskInfo : public PanelTest {};

TEST_F(DiskInfo, LabelsAndFigures) {
  Files("", {"a.arj"}, 1'234'567);
  Files("", {".hidden"}, 1'000);  // counted in the directory size, not listed
  Dirs("", {"sub"});
  StartIn();
  Program().ExtractPath = "D:\\OUT";
  ShowDiskInfo();
  EXPECT_EQ(con::TextAt(5, 3, 11), "Dir Size  :");
  EXPECT_EQ(con::TextAt(16, 3, 13), "1,235,567    ");
  EXPECT_EQ(con::AttrAt(16, 3), Colors().TagMark);
  EXPECT_EQ(con::AttrAt(5, 3), Colors().RowText);
  struct Label {
    int row, column;
    const char* text;
  } labels[] = {{4, 5, "Taged Size:"},
                {10, 35, "Start disk and directory:"},
                {12, 35, "Current disk and directory:"},
                {14, 35, "Extracted files path  :"},
                {16, 35, "Compressed files path :"}};
  for (const Label& l : labels) {
    EXPECT_EQ(con::TextAt(l.column, l.row, static_cast<int>(std::string_view(l.text).size())), l.text);
    EXPECT_EQ(con::AttrAt(l.column, l.row), Colors().RowText) << l.text;
  }
  // The fields are cleared inside the box only: its right frame stays.
  for (int row = 10; row <= 19; ++row) EXPECT_EQ(con::CharAt(76, row), 0xBA) << row;
  EXPECT_EQ(con::TextAt(35, 11, 4), "D:\\ ");
  EXPECT_EQ(con::TextAt(35, 15, 7), "D:\\OUT ");
  EXPECT_EQ(con::TextAt(35, 18, 40), "Available space on D: = 123,456,789     ");
  EXPECT_EQ(con::TextAt(35, 19, 33), "Compress file limit   = 1,000,000");
  EXPECT_EQ(con::TextAt(49, 9, 11), "[DISK INFO]");
}

TEST_F(DiskInfo, CompressedFilesPathShowsADriveRootWithItsBackslash) {
  StartIn();
  struct Case {
    const char* stored;
    const char* shown;
    const char* after;
  } cases[] = {{"C:", "C:\\", "C:"}, {"C:\\", "C:\\", "C:"}, {"C:\\ARCH", "C:\\ARCH", "C:\\ARCH"},
               {"A:", "A:\\", "A:"}, {"ABC", "ABC", "ABC"}, {"1:\\", "1:\\", "1:\\"}, {"1:", "1:", "1:"}, {"", "", ""}};
  for (const Case& c : cases) {
    Program().CompressedFilesPath = c.stored;
    ShowDiskInfo();
    const std::string shown = c.shown;
    EXPECT_EQ(con::TextAt(35, 17, static_cast<int>(shown.size()) + 1), shown + " ") << c.stored;
    EXPECT_EQ(Program().CompressedFilesPath, c.after);
  }
}

// The box's inside is columns 35 to 75: a path of exactly that width fills
// it, a longer one is cut there; the frame at column 76 is never written.
TEST_F(DiskInfo, PathsOfTheFieldsWidthAndOneMore) {
  StartIn();
  const uint8_t frame = con::CharAt(76, 15);
  const std::string exact = "D:\\" + std::string(38, 'E');  // 41 characters
  for (const std::string& path : {exact, exact + "X"}) {
    SCOPED_TRACE(path);
    Program().ExtractPath = path;
    ShowDiskInfo();
    EXPECT_EQ(con::TextAt(35, 15, 41), exact);
    EXPECT_EQ(con::CharAt(76, 15), frame);
    EXPECT_EQ(con::CharAt(34, 15), ' ');
  }
  Program().ExtractPath = exact.substr(0, 40);
  ShowDiskInfo();
  EXPECT_EQ(con::TextAt(35, 15, 41), exact.substr(0, 40) + " ") << "the rest of a longer path cleared";
}

TEST_F(DiskInfo, WithTheFileListOpenOnlyTheDirectorySizeIsRewritten) {
  Files("", {"a.arj"}, 10);
  StartIn();
  ShowDiskInfo();
  Program().CurrentDirectory = "D:\\SOMEWHERE";
  molvek::Files().FileListMode = true;
  ShowDiskInfo();
  EXPECT_EQ(con::TextAt(16, 3, 3), "10 ");
  EXPECT_EQ(con::TextAt(35, 13, 4), "D:\\ ") << "the paths stay as drawn";
}

// Drawn again after its figures got shorter, with the file list open or
// not, the size box and the free space keep no digit of the longer ones,
// and nothing around those fields changes.
TEST_F(DiskInfo, ShorterFiguresLeaveNothingOfTheLongerOnes) {
  auto cells = [](int row) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (int col = 1; col <= 80; ++col) out.emplace_back(con::CharAt(col, row), con::AttrAt(col, row));
    return out;
  };
  const uint8_t cleared = BackgroundAttr(Colors().PanelBackground);
  for (const bool file_list : {true, false}) {
    SCOPED_TRACE(file_list ? "file list" : "panel");
    SetUp();
    testing::WriteFile(D("big.arj"), "");
    fs::resize_file(D("big.arj"), 1'234'567'890);  // as wide as the box
    StartIn();
    testing::Scratch::SetFree('D', 1'234'567'890'123);  // columns 59 to 75
    ShowDiskInfo();
    ASSERT_EQ(con::TextAt(16, 3, 13), "1,234,567,890");
    ASSERT_EQ(con::TextAt(59, 18, 17), "1,234,567,890,123");
    std::vector<std::vector<std::pair<uint8_t, uint8_t>>> before;
    for (int row = 1; row <= 25; ++row) before.push_back(cells(row));

    fs::resize_file(D("big.arj"), 10);
    testing::Scratch::SetFree('D', 5);
    molvek::Files().FileListMode = file_list;
    ShowDiskInfo();
    auto expected = before;
    auto put = [&](int row, int col, const std::string& text, uint8_t attr) {
      for (size_t i = 0; i < text.size(); ++i) {
        expected[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1) + i] = {static_cast<uint8_t>(text[i]), attr};
      }
    };
    put(3, 16, "10", Colors().TagMark);
    put(3, 18, std::string(11, ' '), cleared);
    if (!file_list) {
      put(18, 59, "5", Colors().TagMark);
      put(18, 60, std::string(16, ' '), cleared);
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(cells(row), expected[static_cast<size_t>(row - 1)]) << "row " << row;
  }
}

TEST_F(DiskInfo, TaggedTotalCountsOnlyTaggedRows) {
  FileList& f = molvek::Files();
  f.RowCount = 3;
  f.RowSize[1] = 1'000'000;
  f.RowSize[2] = 234;
  f.RowSize[3] = 5;
  f.RowTagged[1] = 1;
  f.RowTagged[3] = 1;
  EXPECT_EQ(TaggedTotalSize(), "1,000,005");
  f.RowTagged[4] = 1;
  f.RowSize[4] = 99;
  EXPECT_EQ(TaggedTotalSize(), "1,000,005") << "rows past RowCount do not count";
}

TEST_F(DiskInfo, SizesTooWideForTheBoxAreScaled) {
  const struct {
    int64_t size;
    const char* shown;
  } cases[] = {
      {9'999'999'999, "9,999,999,999"},
      {10'000'000'000, "9,765,625K"},
      {12'884'901'890, "12,582,912K"},
      {999'999'999'999'999, "953,674,316M"},
      {INT64_MAX, "8,388,608T"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatThousandsIn(c.size, kSizeBoxWidth), c.shown) << c.size;

  // In the box: two sparse files of 6 GiB, the second one tagged; the
  // frame stays in column 29.
  for (const char* name : {"a.arj", "b.arj"}) {
    testing::WriteFile(D(name), "");
    fs::resize_file(D(name), 6'442'450'945);
  }
  StartIn();
  ShowDiskInfo();
  EXPECT_EQ(con::TextAt(16, 3, 13), "12,582,912K  ");
  FileList& f = molvek::Files();
  f.RowCount = 2;
  f.RowSize[1] = f.RowSize[2] = 6'442'450'945;
  f.RowTagged[1] = 0;
  f.RowTagged[2] = 1;
  ShowTaggedTotal();
  EXPECT_EQ(con::TextAt(16, 4, 13), "6,442,450,945");
  f.RowTagged[1] = 1;
  ShowTaggedTotal();
  EXPECT_EQ(con::TextAt(16, 4, 13), "12,582,912K  ");
  EXPECT_EQ(con::CharAt(29, 3), con::CharAt(4, 3));
  EXPECT_EQ(con::CharAt(29, 4), con::CharAt(4, 4));
}

class Help : public PanelTest {
 protected:
  void WithHelpIn(const std::string& rel) {
    fs::create_directories(D(rel));
    fs::copy_file(fs::path(MOLVEK_SOURCE_DIR) / "data" / "MOLVEK.HLP", D(rel) / "MOLVEK.HLP");
  }
};

TEST_F(Help, F1TypesPageOneAndPagesWithinOneToFour) {
  WithHelpIn("prog");
  Config().ProgramDirectory = "D:\\PROG";
  StartIn();
  EXPECT_EQ(HelpFileName(), "D:\\PROG\\MOLVEK.HLP") << "the configured directory's before the one beside the program";
  Keys().Key(kw::F1);
  const RunEnd end = RunPanel();
  ASSERT_TRUE(end.exhausted);
  EXPECT_EQ(con::TextAt(37, 3, 6), "[HELP]");
  EXPECT_EQ(con::CharAt(15, 3), 0xD6);
  EXPECT_EQ(con::TextAt(18, 5, 36), "DIRECTORY PANEL - MOVING AND TAGGING");
  EXPECT_EQ(con::AttrAt(18, 5), Colors().DialogTitle);
  EXPECT_EQ(con::TextAt(18, 7, 8), "Up, Down");
  EXPECT_EQ(con::AttrAt(32, 7), Colors().PromptText);
  const std::vector<int>& delays = con::Scripted().delays;
  EXPECT_GT(std::count(delays.begin(), delays.end(), 2), 400) << "typed out with 2 ms a character";

  // PgUp and Home do nothing on page 1; End types page 4; Space there
  // does nothing; Esc gives the panel back.
  struct Case {
    std::initializer_list<uint16_t> keys;
    const char* page;
  } cases[] = {{{kw::F1, kw::PgUp, kw::Home}, "1/9"},
               {{kw::F1, kw::End, kw::Space}, "4/9"},
               {{kw::F1, kw::PgDn, kw::PgDn, kw::Up}, "2/9"},
               {{kw::F1, kw::PgDn, kw::PgUp}, "1/9"}};  // the codes were put back: same colours
  for (const Case& c : cases) {
    SetUp();
    Config().ProgramDirectory = "D:\\PROG";
    StartIn();
    Keys().Keys(c.keys);
    ASSERT_TRUE(RunPanel().exhausted);
    EXPECT_EQ(con::TextAt(60, 5, 3), c.page);
    EXPECT_EQ(con::TextAt(18, 5, 9), "DIRECTORY");
    EXPECT_EQ(con::AttrAt(18, 5), Colors().DialogTitle) << c.page;
    EXPECT_EQ(con::AttrAt(18, 7), Colors().DialogTitle) << c.page;
    EXPECT_EQ(con::AttrAt(32, 7), Colors().PromptText) << c.page;
  }
  SetUp();
  Config().ProgramDirectory = "D:\\PROG";
  StartIn();
  ASSERT_TRUE(RunPanel().exhausted);
  const std::string panel = con::ScreenText();
  Keys().Keys({kw::F1, kw::PgDn, kw::Esc});
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::ScreenText(), panel);
}

TEST_F(Help, MissingFromTheProgramDirectoryIsLookedForBesideTheProgram) {
  StartIn();
  Config().ProgramDirectory = "D:\\NOWHERE";
  const std::string beside = dos::ExecutableDirectory() + "/MOLVEK.HLP";
  if (!fs::exists(beside)) GTEST_SKIP() << "no help file beside the test program";
  const std::string name = HelpFileName();
  EXPECT_EQ(name, beside);
  EXPECT_TRUE(FileExists(name)) << name;
}

// Where a drive holds the program's directory, the help file beside the
// program is named on that drive.
TEST_F(Help, BesideTheProgramOnADriveByItsDosName) {
  const fs::path own = dos::ExecutableDirectory();
  if (!fs::exists(own / "MOLVEK.HLP")) GTEST_SKIP() << "no help file beside the test program";
  std::string dir = own.filename().string();
  if (dir.empty() || dir.size() > 8 || dir.find('.') != std::string::npos) GTEST_SKIP() << "no DOS name: " << dir;
  std::transform(dir.begin(), dir.end(), dir.begin(), [](unsigned char ch) { return std::toupper(ch); });
  dos::DriveMap map;
  map.root[3] = D().string();
  map.root[4] = own.parent_path().string();
  dos::InitializeWith(map, D().string());
  Config().ProgramDirectory = "D:\\NOWHERE";
  EXPECT_EQ(HelpFileName(), "E:\\" + dir + "\\MOLVEK.HLP");
}

}  // namespace
}  // namespace molvek
