// The directory panel's volume sets, self-extracting archive, join and
// convert, and the archive panel's sort into the archive: their exact lines
// (through the recorder) and what they make with the real archiver.
#include <functional>
#include <cstdlib>

#include "arccmd_fixture.h"
#include "compress/volumes.h"
#include "dirpanel/codes.h"
#include "dirpanel/panel.h"
#include "dirpanel/sort.h"
#include "platform/dos/dos.h"
#include "ui/windows.h"

namespace molvek {
namespace {

// The rows of a screen as a child run saw it, one string a row.
std::vector<std::string> ScreenRows(const std::string& screen) {
  std::vector<std::string> rows;
  for (size_t at = 0, end; (end = screen.find('\n', at)) != std::string::npos; at = end + 1)
    rows.push_back(screen.substr(at, end - at));
  return rows;
}

namespace ak = testing::ak;
namespace fs = std::filesystem;
using testing::ArcCmdTest;
using testing::ReadFile;
using testing::RunToEnd;
using testing::WriteFile;

constexpr uint16_t kEnter = 0x1C0D, kSpace = 0x3920, kCtrlS = 0x1F13;

std::string Incompressible(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

class PanelOps : public ArcCmdTest {
 protected:
  // The directory panel's highlighted row.
  void Highlight(std::string_view name) {
    FileList& f = Files();
    f.RowCount = 1;
    f.CurrentRow = 1;
    f.RowLine[1] = FileRowText(name);
    f.RowName[1] = std::string(name);
    f.SortMode = 0;
  }
  void SetUp() override {
    ArcCmdTest::SetUp();
    Program().CopyTargetPath = "D:\\WORK";
  }
  void Type(std::string_view text) { Keys().Type(text); }
  // A question's box as drawn: its title centred on row 11, the question
  // from column 12 of `row` in the prompt's colour, and the last line of a
  // box of `rows` rows.
  static void ExpectBox(const std::string& title, int row, const std::string& question, int rows) {
    const int half = static_cast<int>(title.size()) / 2;
    EXPECT_EQ(con::TextAt(40 - half, 11, static_cast<int>(title.size())), title);
    EXPECT_EQ(con::TextAt(11, row, 1), " ") << question;
    EXPECT_EQ(con::TextAt(12, row, static_cast<int>(question.size())), question);
    EXPECT_EQ(con::AttrAt(12, row), Colors().PromptText) << question;
    EXPECT_EQ(con::TextAt(31, rows == 3 ? 13 : 14, 19), rows == 3 ? "Press ESC to cancel" : "Press key to cancel");
  }
  // The input field of `width` cells from `col` of `row`, and no more.
  static void ExpectField(int col, int row, int width) {
    for (int c = col; c < col + width; ++c) EXPECT_EQ(con::AttrAt(c, row), Colors().InputField) << c;
    EXPECT_NE(con::AttrAt(col + width, row), Colors().InputField);
  }
  // The stored paths as the real arj lists them, and its count line.
  std::string Stored(const fs::path& archive) const {
    const std::string all = StoredNames(archive);
    const size_t at = all.find("Archive created:");
    return at == std::string::npos ? all : all.substr(all.find('\n', at) + 1);
  }
  // Volumes of the archive D:\WORK\X.ARJ that exist, with their sizes.
  std::vector<uintmax_t> VolumeSizes() const {
    std::vector<uintmax_t> out;
    for (int k = 0; k < 20; ++k) {
      char ext[8];
      std::snprintf(ext, sizeof ext, k == 0 ? "arj" : "a%02d", k);
      const fs::path v = Work() / (std::string("x.") + ext);
      if (fs::exists(v)) out.push_back(fs::file_size(v));
    }
    return out;
  }
  // The compress dialog over kind already set: X.ARJ in D:\WORK from the
  // highlighted-first file BIG.BIN of D:\WORK.
  void BuildVolumes() {
    for (const char* answer : {"D:\\WORK\\X.ARJ", "", "", "", ""}) {
      Type(answer);
      Keys().Key(kEnter);
    }
    Keys().Key(kSpace).Key(kEnter);
    RunToEnd([] { CompressDialog(); });
  }
};

TEST_F(PanelOps, KilobyteAnswerSetsKindBytesAndTitle) {
  // A blank answer is asked again; Esc then leaves the kind as it was.
  Files().CompressKind = compresskind::Volumes360;
  Keys().Key(kEnter).Key(ak::Esc);
  RunToEnd([] { KilobyteArchives(); });
  EXPECT_EQ(Files().CompressKind, compresskind::Volumes360);
  EXPECT_FALSE(con::BiosKeyWaiting());
  Type("100");
  Keys().Key(kEnter);
  Detached([&] {
    // The row above the question (the title row) is left as it was.
    WriteAtAttr(1, 1, Colors().DialogTitle, 0, " the title row ");
    const std::string row1 = con::RowText(1);
    RunToEnd([] { KilobyteArchives(); });
    EXPECT_EQ(con::RowText(1), row1);
    EXPECT_EQ(Files().CompressKind, compresskind::Kilobytes);
    EXPECT_EQ(Compress().VolumeBytes, 100000);
    EXPECT_EQ(Compress().VolumeSizeText, "100 ");
    EXPECT_EQ(ReadKeyCode(), dircode::Compress);
  });
  // The archive panel's add selection builds no archive: no question.
  Files().CompressKind = compresskind::AddSelection;
  RunToEnd([] { KilobyteArchives(); });
  EXPECT_FALSE(testing::ScreenHas("[Make KBytes Archives]"));
  EXPECT_EQ(Files().CompressKind, compresskind::AddSelection);
  // Nor for a diskette size: no compress dialog follows.
  CompressVolumes(compresskind::Volumes360);
  EXPECT_EQ(Files().CompressKind, compresskind::AddSelection);
  EXPECT_FALSE(con::BiosKeyWaiting());
  EXPECT_EQ(KilobytesToBytes("abc "), 0);
  EXPECT_EQ(KilobytesToBytes("5000000"), static_cast<int32_t>(5000000u * 1000u));
}

TEST_F(PanelOps, QuestionsAndNames) {
  EXPECT_EQ(SelfExtractorName("BACKUP.ARJ"), "BACKUP.EXE");
  EXPECT_EQ(SelfExtractorName("README"), "README.EXE");
  EXPECT_EQ(ConvertedName("PACK.ZIP"), "PACK.ARJ");
  EXPECT_EQ(ConvertedName("README"), "README.ARJ");
  Highlight("PACK.ZIP");
  RunToEnd([] { ConvertArchive(); });
  ExpectBox("[Convert Archives in ARJ]", 12, "START CONVERT PACK.ZIP IN PACK.ARJ (Y/N)", 3);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  Highlight("X.ARJ");
  RunToEnd([] { JoinArchives(); });
  ExpectBox("[Join Archive]", 12, "JOIN ARCHIVE X.ARJ (Y/N):", 4);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  RunToEnd([] { MakeSelfExtractingArchive(); });
  ExpectBox("[Create Self-Extracting Archive]", 12, "CREATE SELF-EXTRACTING ARCHIVE (Y/N):", 4);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  EXPECT_NE(con::TextAt(31, 13, 19), "Press ESC to cancel");
  // Join answered yes asks for the second archive's name, typed in upper
  // case; Esc there runs nothing.
  Highlight("X.ARJ");
  Keys().Key('Y');
  Type("y");
  RunToEnd([] { JoinArchives(); });
  ExpectBox("[Join Archive]", 13, "ENTER ARJ NAME : ", 4);
  ExpectField(29, 13, 40);
  EXPECT_EQ(con::TextAt(29, 13, 2), "Y ");
  // A name of no archive there is asked again, the answer still in the field.
  Keys().Key('Y');
  Type("nope.arj");
  Keys().Key(kEnter);
  RunToEnd([] { JoinArchives(); });
  EXPECT_EQ(con::TextAt(29, 13, 9), "NOPE.ARJ ");
  EXPECT_TRUE(con::Scripted().child_runs.empty());
  Keys().Key('Y').Key(0x011B);
  EXPECT_FALSE(RunToEnd([] { JoinArchives(); }).exhausted) << "Esc ends the question";
  EXPECT_TRUE(con::Scripted().child_runs.empty());
  RunToEnd([] { KilobyteArchives(); });
  ExpectBox("[Make KBytes Archives]", 12, "ENTER NUMBER IN (KB) FOR MAKE ARCHIVES: ", 3);
  ExpectField(52, 12, 4);
}

// Each question answered no (Esc for the kilobytes) runs nothing and puts
// rows 2 to 25 back as they were.
TEST_F(PanelOps, NoPutsTheScreenBack) {
  MakeThreeEntryArchive();
  Highlight("X.ARJ");
  RefreshPanel();
  auto cells = [] {  // the free space of row 18 is the disk's, read again by the panel
    std::string out;
    for (int row = 2; row <= 25; ++row)
      if (row != 18)
      for (int col = 1; col <= 80; ++col) {
        out += static_cast<char>(con::CharAt(col, row));
        out += static_cast<char>(con::AttrAt(col, row));
      }
    return out;
  };
  const std::string before = cells();
  struct Case {
    uint16_t key;
    std::function<void()> dialog;
  };
  const Case cases[] = {{0x011B, [] { KilobyteArchives(); }},
                        {'N', [] { MakeSelfExtractingArchive(); }},
                        {'N', [] { JoinArchives(); }},
                        {'N', [] { ConvertArchive(); }}};
  for (const Case& c : cases) {
    Keys().Key(c.key);
    RunToEnd(c.dialog);
    EXPECT_TRUE(cells() == before) << con::ScreenText();
  }
  EXPECT_TRUE(con::Scripted().child_runs.empty());
  EXPECT_FALSE(fs::exists(Work() / "x.exe"));
  // Row 25 as the panel shows a long name there comes back too.
  ShowLongName("a rather long name.arj", "ARATHE~1.ARJ");
  const std::string row25 = con::RowText(25);
  ASSERT_NE(row25.find("a rather long name.arj"), std::string::npos) << row25;
  Keys().Key(0x011B);
  RunToEnd([] { KilobyteArchives(); });
  EXPECT_EQ(con::RowText(25), row25);
}

TEST_F(PanelOps, ExactLines) {
  MakeThreeEntryArchive();
  MakeArchive(Work(), "y.arj", {{"d.txt", "delta\n"}});
  WriteFile(Work() / "y.txt", "no archive\n");
  WriteFile(Work() / "pack.zip", "zip\n");
  Config().ConvertProgram = "molvek-convert";
  Record("none");
  Detached([&] {
    Highlight("X.ARJ");
    Keys().Key('Y');
    RunToEnd([] { MakeSelfExtractingArchive(); });
    Highlight("X.ARJ");
    // A missing archive and a file that is no ".ARJ" are asked for again.
    Keys().Key('Y');
    for (const char* answer : {"NOPE.ARJ", "Y.TXT", "Y.ARJ"}) {
      Keys().Key(0x0E7F);  // Ctrl-Backspace empties the field
      Type(answer);
      Keys().Key(kEnter);
    }
    RunToEnd([] { JoinArchives(); });
    Highlight("PACK.ZIP");
    Keys().Key(kEnter);
    RunToEnd([] { ConvertArchive(); });
    // The converter starts on a cleared screen, no banner of a shell on it.
    ASSERT_FALSE(con::Scripted().child_runs.empty());
    const std::string& screen = con::Scripted().child_runs.back().screen;
    EXPECT_EQ(screen.find_first_not_of(" \n"), std::string::npos) << screen;
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"molvek-arj f -je -y X.ARJ > C:\\T.L",
                                                    "molvek-arj j X.ARJ Y.ARJ > C:\\T.L",
                                                    "molvek-convert PACK.ZIP"}));
  });
}

TEST_F(PanelOps, SortIntoTheArchiveByName) {
  MakeArchive(Work(), "x.arj", {{"c.txt", "charlie\n"}, {"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}});
  Record("l |o ");
  Detached([&] {
    Keys().Key(kCtrlS).Key('n').Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(ArchiverLines(), (std::vector<std::string>{"o  X.ARJ !C:\\L.L > C:\\T.L", "l X.ARJ > C:\\K.L"}));
    EXPECT_EQ(Row(1).substr(1, 5), "A    ");
    EXPECT_EQ(Files().SortMode, 0);
  });
  EXPECT_EQ(Stored(Work() / "x.arj"), "a.txt\nb.txt\nc.txt\n     3 file(s)\n");
  EXPECT_FALSE(fs::exists(WorkDrive() / "l.l"));
  EXPECT_FALSE(fs::exists(WorkDrive() / "t.l"));
}

// The rows show two-digit years; the dates compare with their century,
// on the panel (S D) and in the order stored (Ctrl-S D).
TEST_F(PanelOps, TheDateSortKnowsTheCentury) {
  const std::vector<std::pair<const char*, const char*>> dated = {
      {"a.txt", "2021-06-01"}, {"b.txt", "1990-06-01"}, {"c.txt", "2011-06-01"},
      {"d.txt", "1999-06-01"}, {"e.txt", "2003-06-01"}, {"f.txt", "2015-06-01"}, {"readme", "2001-06-01"}};
  std::string names;
  for (const auto& [name, date] : dated) {
    WriteFile(Work() / name, std::string(name) + "\n");
    ASSERT_EQ(std::system(("touch -d " + std::string(date) + " '" + (Work() / name).string() + "'").c_str()), 0);
    names += std::string(" ") + name;
  }
  std::string output;
  ASSERT_TRUE(testing::RealArj(Work(), "a -i -y x.arj" + names, &output)) << output;
  for (const auto& [name, date] : dated) fs::remove(Work() / name);
  // Sorted by name first, the row without an extension reads "README.".
  const std::vector<std::string> by_date = {"B.TXT", "D.TXT", "README.", "E.TXT", "C.TXT", "F.TXT", "A.TXT"};
  Detached([&] {
    Keys().Key('S').Key('N').Key('S').Key('D').Key(ak::Esc);
    OpenArchive("X.ARJ");
    std::vector<std::string> rows;
    for (size_t i = 1; i <= static_cast<size_t>(Files().RowCount); ++i) rows.push_back(Files().RowName[i].str());
    EXPECT_EQ(rows, by_date);
    EXPECT_EQ(Row(1).substr(36, 8), "90-06-01") << "the row keeps its two-digit year";
  });
  Detached([&] {
    Keys().Key(kCtrlS).Key('D').Key(ak::Esc);
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Stored(Work() / "x.arj"), "b.txt\nd.txt\nreadme\ne.txt\nc.txt\nf.txt\na.txt\n     7 file(s)\n");
}

TEST_F(PanelOps, SortRowsOnlyLeavesTheArchive) {
  MakeArchive(Work(), "x.arj", {{"c.txt", "charlie\n"}, {"a.txt", "alpha\n"}});
  const std::string before = ReadFile(Work() / "x.arj");
  Record("l ");
  Detached([&] {
    Keys().Key('S').Key('x').Key('N').Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_TRUE(ArchiverLines().empty());
    EXPECT_EQ(Files().RowName[1], "A.TXT");
  });
  EXPECT_EQ(ReadFile(Work() / "x.arj"), before);
}

TEST_F(PanelOps, KilobyteVolumesOpenAndExtractWhole) {
  const std::string big = Incompressible(330000, 3);
  WriteFile(Work() / "big.bin", big);
  Detached([&] {
    Type("100");
    Keys().Key(kEnter);
    RunToEnd([] { KilobyteArchives(); });
    ASSERT_EQ(ReadKeyCode(), dircode::Compress);
    BuildVolumes();
    EXPECT_EQ(Archive().ArchiveCommandLine, "A -m1 -i1 -e -e1 -v100000  D:\\WORK\\X.ARJ !C:\\L.L");
  });
  const std::vector<uintmax_t> sizes = VolumeSizes();
  ASSERT_GE(sizes.size(), 4u);
  for (uintmax_t s : sizes) EXPECT_LE(s, 100000u);
  fs::remove(Work() / "big.bin");
  Detached([&] {
    Keys().Key(ak::AltX).Key(ak::Esc);
    OpenArchive("X.ARJ");
  });
  const std::string out = ReadFile(Drive('D') / "out" / "big.bin");
  EXPECT_EQ(out.size(), big.size()) << output_;
  EXPECT_TRUE(out == big);
}

TEST_F(PanelOps, DisketteVolumesOfEachSize) {
  WriteFile(Work() / "big.bin", Incompressible(1500000, 5));
  struct Case {
    uint8_t kind;
    const char* line;
    uintmax_t most;
    size_t volumes;
  };
  for (const Case& c : {Case{compresskind::Volumes360, "A -m1 -i1 -v360 D:\\WORK\\X.ARJ !C:\\L.L", 360000, 5},
                        Case{compresskind::Volumes720, "A -m1 -i1 -v720 D:\\WORK\\X.ARJ !C:\\L.L", 720000, 3},
                        Case{compresskind::Volumes1200, "A -m1 -i1 -v1200 D:\\WORK\\X.ARJ !C:\\L.L", 1200000, 2},
                        Case{compresskind::Volumes1440, "A -m1 -i1 -v1440 D:\\WORK\\X.ARJ !C:\\L.L", 1440000, 2}}) {
    SCOPED_TRACE(c.line);
    for (const auto& e : fs::directory_iterator(Work()))
      if (e.path().stem() == "x") fs::remove(e.path());
    Detached([&] {
      CompressVolumes(c.kind);
      EXPECT_EQ(ReadKeyCode(), dircode::Compress);
      BuildVolumes();
      EXPECT_EQ(Archive().ArchiveCommandLine, c.line);
    });
    const std::vector<uintmax_t> sizes = VolumeSizes();
    ASSERT_EQ(sizes.size(), c.volumes);
    for (uintmax_t s : sizes) EXPECT_LE(s, c.most);
    EXPECT_GT(sizes[0], c.most - 10000);
  }
}

TEST_F(PanelOps, SelfExtractorRunsAndExtractsTheSameFiles) {
  MakeThreeEntryArchive();
  const std::string before = ReadFile(Work() / "x.arj");
  Detached([&] {
    Highlight("X.ARJ");
    Keys().Key('Y');
    RunToEnd([] { MakeSelfExtractingArchive(); });
    // While the archiver runs, row 13 says what, inside the box.
    const auto& runs = con::Scripted().child_runs;
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> rows = ScreenRows(runs[0].screen);
    ASSERT_GE(rows.size(), 13u);
    EXPECT_EQ(rows[12].substr(10, 20), " CREATING X.EXE ... ") << runs[0].screen;
  });
  EXPECT_EQ(ReadFile(Work() / "x.arj"), before);
  ASSERT_TRUE(fs::exists(Work() / "x.exe"));
  EXPECT_FALSE(fs::exists(WorkDrive() / "t.l"));
  const fs::path run = Drive('D') / "run";
  fs::create_directories(run);
  const int rc = std::system(("cd '" + run.string() + "' && timeout 20 '" + (Work() / "x.exe").string() +
                              "' -y </dev/null >/dev/null 2>&1")
                                 .c_str());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadFile(run / "a.txt"), "alpha\n");
  EXPECT_EQ(ReadFile(run / "b.txt"), "bravo\n");
  EXPECT_EQ(ReadFile(run / "c.txt"), "charlie\n");
}

TEST_F(PanelOps, JoinListsBothSets) {
  MakeThreeEntryArchive();
  MakeArchive(Work(), "y.arj", {{"d.txt", "delta\n"}, {"e.txt", "echo\n"}});
  Detached([&] {
    Highlight("X.ARJ");
    Keys().Key(kEnter);
    Type("Y.ARJ");
    Keys().Key(kEnter);
    RunToEnd([] { JoinArchives(); });
    // While the archiver joins, row 13 says what, inside the box's frame.
    const auto& runs = con::Scripted().child_runs;
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> rows = ScreenRows(runs[0].screen);
    ASSERT_GE(rows.size(), 13u);
    EXPECT_EQ(rows[12].substr(11, 24), "JOIN Y.ARJ TO X.ARJ ... ") << runs[0].screen;
    EXPECT_EQ(rows[12].substr(9, 1), rows[11].substr(9, 1)) << "the left frame";
    EXPECT_EQ(rows[12].substr(70, 1), rows[11].substr(70, 1)) << "the right frame";
    // The rest of row 13 blank (the name typed gone), the question above
    // and the box's last line as they were.
    EXPECT_EQ(rows[12].substr(35, 35), std::string(35, ' ')) << runs[0].screen;
    EXPECT_EQ(rows[11].substr(11, 25), "JOIN ARCHIVE X.ARJ (Y/N):") << runs[0].screen;
    EXPECT_NE(rows[13].find("Press key to cancel"), std::string::npos) << runs[0].screen;
  });
  EXPECT_EQ(Stored(Work() / "x.arj"), "a.txt\nb.txt\nc.txt\nd.txt\ne.txt\n     5 file(s)\n");
  EXPECT_EQ(StoredText(Work() / "x.arj", "e.txt"), "echo\n");
  EXPECT_TRUE(fs::exists(Work() / "y.arj"));
}

class Convert : public PanelOps {
 protected:
  void SetUp() override {
    PanelOps::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v bsdtar >/dev/null 2>&1") != 0) GTEST_SKIP() << "bsdtar is not installed";
    Config().ConvertProgram = "molvek-convert";
    tmp_ = std::make_unique<testing::EnvVar>("TMPDIR", (scratch_.Root() / "tmp").string());
    fs::create_directories(scratch_.Root() / "tmp");
    fs::create_directories(Drive('D') / "src" / "sub");
    WriteFile(Drive('D') / "src" / "one.txt", "one\n");
    WriteFile(Drive('D') / "src" / "sub" / "two.bin", Incompressible(5000, 9));
  }
  // Ctrl-A answered yes on the file of that host name in D:\WORK; the
  // archive made is `made` (a host name in D:\WORK).
  void ConvertRow(const std::string& host_name, const std::string& made) {
    std::string dos_name;
    for (const auto& e : dos::DirectoryView(Work().string()))
      if (e.host_name == host_name) dos_name = e.dos_name;
    ASSERT_FALSE(dos_name.empty());
    Detached([&] {
      dos::ChDir("D:\\WORK");
      Highlight(dos_name);
      Keys().Key('Y');
      RunToEnd([] { ConvertArchive(); });
    });
    converted_ = Work() / made;
  }
  void ExpectTheSameFiles() {
    ASSERT_TRUE(fs::exists(converted_));
    EXPECT_EQ(Stored(converted_), "one.txt\nsub/two.bin\n     2 file(s)\n");
    EXPECT_EQ(StoredText(converted_, "one.txt"), "one\n");
    EXPECT_EQ(StoredText(converted_, "two.bin"), Incompressible(5000, 9));
    EXPECT_TRUE(fs::is_empty(scratch_.Root() / "tmp")) << "the unpacked tree is gone";
  }
  std::unique_ptr<testing::EnvVar> tmp_;
  fs::path converted_;
};

TEST_F(Convert, AZip) {
  ASSERT_EQ(std::system(("cd '" + (Drive('D') / "src").string() + "' && bsdtar -a -cf '" +
                         (Work() / "pack.zip").string() + "' one.txt sub")
                            .c_str()),
            0);
  ConvertRow("pack.zip", "pack.arj");
  ExpectTheSameFiles();
  // Never over an archive that exists.
  const std::string made = ReadFile(converted_);
  WriteFile(Drive('D') / "src" / "one.txt", "changed\n");
  ConvertRow("pack.zip", "pack.arj");
  EXPECT_EQ(ReadFile(converted_), made);
}

// Named after the host name without its archive extensions, not after the
// DOS alias of a long name; an archive of that name is never overwritten.
TEST_F(Convert, ATarGz) {
  ASSERT_EQ(std::system(("cd '" + (Drive('D') / "src").string() + "' && bsdtar -czf '" +
                         (Work() / "conv2.tar.gz").string() + "' one.txt sub")
                            .c_str()),
            0);
  ConvertRow("conv2.tar.gz", "conv2.arj");
  ExpectTheSameFiles();
  // The question before it and the panel after it give its DOS name.
  for (const auto& e : dos::DirectoryView(Work().string())) {
    if (e.host_name == "conv2.tar.gz") {
      EXPECT_EQ(ConvertedName(e.dos_name), "CONV2.ARJ");
    }
    if (e.host_name == "conv2.arj") {
      EXPECT_EQ(e.dos_name, "CONV2.ARJ");
    }
  }
  const std::string made = ReadFile(converted_);
  ASSERT_EQ(std::system(("cp '" + (Work() / "conv2.tar.gz").string() + "' '" + (Work() / "conv2.tgz").string() + "'")
                            .c_str()),
            0);
  ConvertRow("conv2.tgz", "conv2.arj");
  EXPECT_EQ(ReadFile(Work() / "conv2.arj"), made);
  EXPECT_FALSE(fs::exists(Work() / "conv2.tgz.arj"));
}

TEST_F(Convert, AZipThatClimbsOutStaysInside) {
  const std::string script =
      "import zipfile,sys\n"
      "z=zipfile.ZipFile(sys.argv[1],'w')\n"
      "z.writestr('one.txt','one\\n')\n"
      "z.writestr('../evil','evil\\n')\n"
      "z.writestr('../../evil2','evil\\n')\n"
      "z.writestr('/tmp/molvek-abs-evil','evil\\n')\n"
      "z.writestr('sub/../../evil3','evil\\n')\n"
      "i=zipfile.ZipInfo('out'); i.external_attr=0o120777<<16; z.writestr(i,'../..')\n"
      "z.writestr('out/evil4','evil\\n')\n"
      "z.writestr('.hidden','hidden\\n')\n"
      "z.writestr('sub/.cfg/x','hidden\\n')\n"
      "z.close()\n";
  WriteFile(scratch_.Root() / "mk.py", script);
  ASSERT_EQ(std::system(("python3 '" + (scratch_.Root() / "mk.py").string() + "' '" + (Work() / "evil.zip").string() + "'")
                            .c_str()),
            0);
  ConvertRow("evil.zip", "evil.arj");
  ASSERT_TRUE(fs::exists(converted_));
  // The refused link leaves a directory of that name, inside the tree; the
  // hidden names are left out.
  EXPECT_EQ(Stored(converted_), "one.txt\nout/evil4\n     2 file(s)\n");
  for (const fs::path& p : {Drive('D') / "evil", scratch_.Root() / "evil2", Drive('D') / "evil3",
                            Drive('D') / "evil4", fs::path("/tmp/molvek-abs-evil")}) {
    EXPECT_FALSE(fs::exists(p)) << p;
  }
  EXPECT_TRUE(fs::is_empty(scratch_.Root() / "tmp"));
}

}  // namespace
}  // namespace molvek
