// The ARJ file search on a scratch drive: the walk, the archive lines, the
// picker, the answers after the archive panel, and the whole road through
// the opener with the real arj.
#include "dirpanel/search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "arcpanel/arc_fixture.h"
#include "compress/compress.h"
#include "dirpanel/keys.h"
#include "dirpanel/panel.h"
#include "exec/exec.h"
#include "shell/shell_fixture.h"
#include "ui/video.h"

namespace molvek {
namespace {

using testing::RunEnd;
using testing::RunToEnd;
using testing::Scratch;
using testing::WriteFile;
namespace fs = std::filesystem;
namespace kw = testing::kw;

std::string Pad60(std::string s) {
  s.resize(60, ' ');
  return s;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = &testing::FreshConsole();
    Program().WorkRoot = "C:\\";
  }
  // Directories (and the files named in them) below D:'s root; "x/" is a
  // directory, anything else a file.
  void Make(std::initializer_list<const char*> paths) {
    for (const char* p : paths) {
      const std::string s(p);
      if (s.back() == '/') {
        fs::create_directories(D() / s);
      } else {
        fs::create_directories((D() / s).parent_path());
        WriteFile(D() / s, "x");
      }
    }
  }
  void StartIn(const std::string& rel = "") {
    scratch_.Start('D', rel);
    Scratch::SetFree('C', 1'000'000);
    Scratch::SetFree('D', 1'000'000);
    Program().CurrentDirectory = dos::GetDir(0);
    Program().ExtractPath = dos::GetDir(0);
    DrawDesktop();
  }
  fs::path D() const { return scratch_.Drive('D'); }
  // The archives the walk finds, as whole DOS paths.
  static std::vector<std::string> Paths() { return WalkDrive().archives; }
  // The picker's lines of them.
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const std::string& p : Paths()) out.push_back(SearchListLine(p));
    return out;
  }
  bool MarkerLeft() const { return fs::exists(D() / "t$$"); }
  // A chain of `depth` directories "d" below dir with DEEP.ARJ at its
  // bottom (make), or its removal (!make), by descriptors: the path is
  // longer than any path the host takes whole.
  static bool DeepChain(const fs::path& dir, int depth, bool make) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> fds;
    bool ok = fd >= 0;
    for (int i = 0; ok && i < depth; ++i) {
      if (make) ok = mkdirat(fd, "d", 0755) == 0;
      const int next = ok ? openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
      ok = next >= 0;
      fds.push_back(fd);
      if (fds.size() > 16) {
        close(fds[fds.size() - 17]);
        fds[fds.size() - 17] = -1;
      }
      fd = next;
    }
    if (ok && make) {
      const int file = openat(fd, "deep.arj", O_WRONLY | O_CREAT, 0644);
      ok = file >= 0 && write(file, "x", 1) == 1;
      if (file >= 0) close(file);
    }
    if (!make && ok) {
      unlinkat(fd, "deep.arj", 0);
      for (int i = depth - 1; i >= 0; --i) {
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = parent;
        ok = fd >= 0 && unlinkat(fd, "d", AT_REMOVEDIR) == 0 && ok;
      }
    }
    if (fd >= 0) close(fd);
    for (int f : fds) {
      if (f >= 0) close(f);
    }
    return ok;
  }
  // Whether a key waits in the BIOS buffer (the stuffed Enter).
  static bool KeyWaiting() { return con::BiosKeyWaiting(); }

  Scratch scratch_;
  con::ScriptedBackend* script_ = nullptr;
};

// ---- the walk -----------------------------------------------------------------

TEST_F(SearchTest, WalkEntersEveryDirectoryDepthFirstInNameOrder) {
  Make({"b/q/x.arj", "a/x/y.arj", "c/y/z/z.arj", "ext.dir/inner/e.arj", "plain", "c/noext", "start/"});
  StartIn("start");
  const SearchResult r = WalkDrive();
  EXPECT_EQ(r.archives, (std::vector<std::string>{"D:\\A\\X\\Y.ARJ", "D:\\B\\Q\\X.ARJ", "D:\\C\\Y\\Z\\Z.ARJ",
                                                  "D:\\EXT.DIR\\INNER\\E.ARJ"}))
      << "a directory with an extension is entered too";
  EXPECT_EQ(r.directories, 11);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(dos::GetDir(0), "D:\\START");
  EXPECT_FALSE(MarkerLeft()) << "the walk makes nothing on the drive";
}

// No table bounds the walk: a chain of thousands of directories is read to
// its end, each directory once, and the archive at the bottom is found.
TEST_F(SearchTest, AnArchiveThousandsOfDirectoriesDeepIsFound) {
  constexpr int kDepth = 3000;
  Make({"top.arj", "chain/"});
  ASSERT_TRUE(DeepChain(D() / "chain", kDepth, true));
  StartIn();
  int64_t asked = 0;
  const SearchResult r = WalkDrive([&](int64_t directories) {
    EXPECT_GT(directories, asked);
    asked = directories;
    return true;
  });
  const bool removed = DeepChain(D() / "chain", kDepth, false);
  ASSERT_EQ(r.archives.size(), 2u);
  EXPECT_EQ(r.archives[0], "D:\\TOP.ARJ");
  std::string deep = "D:\\CHAIN";
  for (int i = 0; i < kDepth; ++i) deep += "\\D";
  EXPECT_EQ(r.archives[1], deep + "\\DEEP.ARJ");
  EXPECT_EQ(r.directories, kDepth + 2);
  EXPECT_GE(asked, kDepth - 64) << "asked along the way";
  EXPECT_EQ(SearchListLine(r.archives[1]), " D:\\..." + (deep + "\\DEEP.ARJ").substr(deep.size() + 9 - 53));
  EXPECT_TRUE(removed);
}

// Links to directories are never followed (a loop ends nowhere), a link to
// an archive is found where it lies; hidden directories are walked.
TEST_F(SearchTest, LinksToDirectoriesAreNotFollowed) {
  Make({"a/one.arj", "b/", ".hidden/h.arj"});
  fs::create_directory_symlink("..", D() / "b" / "loop");
  fs::create_directory_symlink("../a", D() / "b" / "to-a");
  fs::create_symlink("../a/one.arj", D() / "b" / "two.arj");
  StartIn();
  std::vector<std::string> paths = Paths();
  ASSERT_EQ(paths.size(), 3u) << ::testing::PrintToString(paths);
  EXPECT_EQ(paths[0], "D:\\A\\ONE.ARJ");
  EXPECT_EQ(paths[1], "D:\\B\\TWO.ARJ");
  EXPECT_EQ(paths[2].substr(paths[2].size() - 6), "\\H.ARJ");
}

// The walk stays on the drive's own file system, as find -xdev does: a
// drive mapped to /dev never walks into the file system mounted at /dev/shm.
TEST_F(SearchTest, TheWalkStaysOnTheDrivesFileSystem) {
  struct stat dev_st, shm_st;
  if (stat("/dev", &dev_st) != 0 || stat("/dev/shm", &shm_st) != 0 || dev_st.st_dev == shm_st.st_dev ||
      access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable file system of its own at /dev/shm";
  }
  char other[] = "/dev/shm/molvek-search-XXXXXX";
  ASSERT_NE(mkdtemp(other), nullptr);
  WriteFile(fs::path(other) / "other.arj", "x");
  Make({"here.arj"});
  StartIn();
  dos::DriveMap map = dos::Drives();
  map.root['E' - 'A'] = "/dev";
  dos::InitializeWith(map, "/dev");
  const std::vector<std::string> found = Paths();
  fs::remove_all(other);
  for (const std::string& p : found) EXPECT_EQ(p.find("OTHER"), std::string::npos) << p;
}

TEST_F(SearchTest, ArchiveLines) {
  Make({"root.arj", "zip.arj/", "a/b/two.arj", "a/b/notes.txt", "a/one.arj", "a/one.a01"});
  StartIn("a");
  EXPECT_EQ(Lines(), (std::vector<std::string>{Pad60(" D:\\ROOT.ARJ"), Pad60(" D:\\ZIP.ARJ"), Pad60(" D:\\A\\ONE.ARJ"),
                                               Pad60(" D:\\A\\B\\TWO.ARJ")}))
      << "a directory named like an archive is listed too";
}

TEST_F(SearchTest, EveryArchiveIsListed) {
  for (int i = 1; i <= 150; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "a/x%03d.arj", i);
    Make({name});
  }
  StartIn();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 150u);
  EXPECT_EQ(lines.back(), Pad60(" D:\\A\\X150.ARJ"));
}

// A path too long for the line keeps its drive and its end; the archive
// chosen from it opens by its whole path.
TEST_F(SearchTest, LongPathsAreShownCutAtTheLeft) {
  EXPECT_EQ(SearchListLine("D:\\A.ARJ"), Pad60(" D:\\A.ARJ"));
  const std::string fits = "D:\\" + std::string(50, 'A') + "\\X.ARJ";
  ASSERT_EQ(fits.size(), 59u);
  EXPECT_EQ(SearchListLine(fits), " " + fits);
  const std::string seven = "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG";
  EXPECT_EQ(SearchListLine(seven + "\\LONGNAME.ARJ"),
            Pad60(" D:\\...\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\LONGNAME.ARJ"));
  EXPECT_EQ(SearchListLine("D:\\" + std::string(70, 'B') + ".ARJ"), " D:\\..." + std::string(49, 'B') + ".ARJ");
}

// ---- the boxes and the picker ---------------------------------------------------

TEST_F(SearchTest, ListBoxShowsTheArchives) {
  Make({"a/b/two.arj", "root.arj"});
  StartIn();
  std::string dir;
  ASSERT_TRUE(RunToEnd([&] { SearchArjFiles(dir); }).exhausted);
  const ColorScheme& c = Colors();
  EXPECT_EQ(con::TextAt(33, 6, 15), "[ARJ FILE LIST]");
  EXPECT_EQ(con::AttrAt(33, 6), c.MessageText);
  EXPECT_EQ(con::TextAt(10, 7, 60), Pad60(" D:\\ROOT.ARJ"));
  EXPECT_EQ(con::AttrAt(10, 7), c.InputField);
  EXPECT_EQ(con::TextAt(10, 8, 60), Pad60(" D:\\A\\B\\TWO.ARJ"));
  EXPECT_EQ(con::AttrAt(10, 8), c.PromptText);
  EXPECT_EQ(con::TextAt(10, 9, 60), std::string(60, ' '));
  EXPECT_GE(script_->flushes, 1) << "the progress box is sent before the walk";
}

TEST_F(SearchTest, NothingFoundBox) {
  Make({"a/notes.txt"});
  StartIn();
  std::string dir;
  ASSERT_TRUE(RunToEnd([&] { SearchArjFiles(dir); }).exhausted);
  EXPECT_EQ(con::TextAt(12, 12, 22), " ARJ FILES NOT FOUND !");
  EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);
  EXPECT_TRUE(testing::ScreenHas("[MESSAGE]"));
}

TEST_F(SearchTest, NothingFound) {
  Make({"a/notes.txt", "b/"});
  StartIn("b");
  const std::string before = con::ScreenText();
  std::string dir;
  script_->Key(kw::Space);
  bool result = true;
  ASSERT_FALSE(RunToEnd([&] { result = SearchArjFiles(dir); }).exhausted);
  EXPECT_FALSE(result);
  EXPECT_EQ(con::ScreenText(), before);
  EXPECT_EQ(dos::GetDir(0), "D:\\B");
}

struct PickCase {
  std::vector<uint16_t> keys;
  const char* directory;
  const char* name;
};

class SearchPickTest : public SearchTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(SearchPickTest, ChosenArchiveIsOpenedFromItsDirectory) {
  Make({"root.arj", "a/b/two.arj", "start/"});
  StartIn("start");
  Files().RowCount = 3;
  Files().CurrentRow = 2;
  for (uint16_t k : GetParam().keys) script_->Key(k);
  std::optional<FoundArchive> found;
  ASSERT_FALSE(RunToEnd([&] { found = FindArjFiles(); }).exhausted);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->return_directory, "D:\\START");
  EXPECT_EQ(found->directory, GetParam().directory);
  EXPECT_EQ(dos::GetDir(0), GetParam().directory);
  EXPECT_EQ(Program().ExtractPath, GetParam().directory);
  EXPECT_EQ(Files().RowName[2], GetParam().name);
  EXPECT_EQ(Files().RowLine[2], GetParam().name);
  EXPECT_EQ(ReadKeyCode(), key::Enter) << "stuffed for the panel";
}

INSTANTIATE_TEST_SUITE_P(Entries, SearchPickTest,
                         ::testing::Values(PickCase{{kw::Enter}, "D:\\", "ROOT.ARJ"},
                                           PickCase{{kw::Down, kw::Enter}, "D:\\A\\B", "TWO.ARJ"}));

TEST_F(SearchTest, EscLeavesEverythingAsItWas) {
  Make({"root.arj", "start/"});
  StartIn("start");
  Files().RowLine[1] = "  KEEP       ARJ        ";
  Files().RowName[1] = "KEEP.ARJ";
  const std::string before = con::ScreenText();
  script_->Keys({kw::Down, kw::Esc});
  std::optional<FoundArchive> found;
  ASSERT_FALSE(RunToEnd([&] { found = FindArjFiles(); }).exhausted);
  EXPECT_EQ(con::ScreenText(), before);
  EXPECT_EQ(dos::GetDir(0), "D:\\START");
  EXPECT_FALSE(found.has_value());
  EXPECT_EQ(Files().RowName[1], "KEEP.ARJ");
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(MarkerLeft());
}

// A path of 60 to 66 characters is shown cut and entered whole; a directory
// deeper than a DOS current directory can be is entered on a drive of its
// own, and only when none can be made (every letter taken) a message says
// it cannot be entered.
TEST_F(SearchTest, TheWholePathIsEnteredOrAMessageSaysItCannotBe) {
  const std::string six = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff";
  Make({(six + "/abcdefg.h/x.arj").c_str(), "start/keep.arj"});  // a directory of 66 characters
  StartIn("start");
  script_->Key(kw::Enter);
  std::optional<FoundArchive> found;
  ASSERT_FALSE(RunToEnd([&] { found = FindArjFiles(); }).exhausted);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->drive, -1);
  EXPECT_EQ(dos::GetDir(0), "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\ABCDEFG.H");
  EXPECT_EQ(Files().RowName[static_cast<size_t>(Files().CurrentRow)], "X.ARJ");

  SetUp();
  fs::remove(D() / six / "abcdefg.h" / "x.arj");
  Make({(six + "/gggggggg/hhhhhhhh/y.arj").c_str()});
  StartIn("start");
  Program().ExtractPath = "D:\\START";
  script_->Keys({kw::Enter});
  ASSERT_FALSE(RunToEnd([&] { found = FindArjFiles(); }).exhausted);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->drive, 25);
  EXPECT_EQ(dos::GetDir(0), "Z:\\");
  EXPECT_EQ(Program().ExtractPath, "Z:\\");
  EXPECT_EQ(found->extract_path, "D:\\START");
  EXPECT_EQ(found->return_directory, "D:\\START");
  EXPECT_EQ(Files().RowName[static_cast<size_t>(Files().CurrentRow)], "Y.ARJ");
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst("Y.ARJ", 0, rec), 0) << "the archive bare in the current directory";
  EXPECT_FALSE(testing::ScreenHas("CANNOT ENTER"));
  EXPECT_EQ(ReadKeyCode(), key::Enter) << "stuffed for the panel";
  dos::ChDir("D:\\START");
  dos::DropSubstDrive(25);

  const auto every_letter_taken = [&] {
    SetUp();
    StartIn("start");
    dos::DriveMap every = dos::Drives();
    const fs::path spare = D().parent_path() / "spare";
    fs::create_directories(spare);
    for (std::string& root : every.root) {
      if (root.empty()) root = spare.string();
    }
    dos::InitializeWith(every, (D() / "start").string());
  };
  every_letter_taken();
  script_->Keys({kw::Enter});
  ASSERT_TRUE(RunToEnd([&] { found = FindArjFiles(); }).exhausted);
  EXPECT_TRUE(testing::ScreenHas(" CANNOT ENTER THE DIRECTORY OF Y.ARJ !"));

  every_letter_taken();
  script_->Keys({kw::Enter, kw::Space});
  ASSERT_FALSE(RunToEnd([&] { found = FindArjFiles(); }).exhausted);
  EXPECT_FALSE(found.has_value());
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(dos::GetDir(0), "D:\\START");
  EXPECT_EQ(Files().RowName[3], "KEEP.ARJ") << "the panel is scanned again";
  EXPECT_EQ(con::TextAt(5, 9, 24), "  KEEP       ARJ        ");
}

// Esc while the drive is walked stops the walk; what it found is listed.
TEST_F(SearchTest, EscStopsTheWalkKeepingWhatItFound) {
  Make({"root.arj", "a/deeper.arj"});
  StartIn();
  script_->TypeAhead(kw::Esc);  // typed while the walk runs
  ASSERT_TRUE(RunToEnd([] {
                std::string dir;
                SearchArjFiles(dir);
              }).exhausted);
  EXPECT_EQ(con::TextAt(10, 7, 60), Pad60(" D:\\ROOT.ARJ"));
  EXPECT_EQ(con::TextAt(10, 8, 60), std::string(60, ' '));
}

TEST_F(SearchTest, NotWhileChoosingTheMembersOfANewArchive) {
  Make({"root.arj"});
  StartIn();
  Files().SelectMode = true;
  std::optional<FoundArchive> found;
  ASSERT_FALSE(RunToEnd([&] { found = FindArjFiles(); }).exhausted) << "no box, no key read";
  EXPECT_FALSE(found.has_value());
  EXPECT_FALSE(KeyWaiting());
}

// ---- after the archive panel ------------------------------------------------------

struct AnswerCase {
  uint16_t key;
  bool stays;
};

class AskChangeDirectoryTest : public SearchTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AskChangeDirectoryTest, Answer) {
  Make({"start/", "arcs/"});
  StartIn("arcs");
  std::string back = "D:\\START";
  Program().CurrentDirectory = "D:\\START";
  const std::string before = con::ScreenText();
  script_->Key(GetParam().key);
  ASSERT_FALSE(RunToEnd([&] { AskChangeDirectory(back); }).exhausted);
  EXPECT_EQ(Program().CurrentDirectory, GetParam().stays ? "D:\\ARCS" : "D:\\START");
  EXPECT_EQ(back, GetParam().stays ? "" : "D:\\START");
  EXPECT_EQ(script_->delays, GetParam().stays ? std::vector<int>{600} : std::vector<int>{});
  EXPECT_EQ(con::ScreenText(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, AskChangeDirectoryTest,
                         ::testing::Values(AnswerCase{0x1559 /* Y */, true}, AnswerCase{0x1579 /* y */, true},
                                           AnswerCase{kw::Enter, true}, AnswerCase{0x314E /* N */, false},
                                           AnswerCase{kw::Esc, false}));

TEST_F(SearchTest, QuestionBox) {
  Make({"arcs/"});
  StartIn("arcs");
  std::string back = "D:\\";
  ASSERT_TRUE(RunToEnd([&] { AskChangeDirectory(back); }).exhausted);
  EXPECT_EQ(con::TextAt(12, 12, 35), "DO YOU WISH CHANGE DIRECTORY (Y/N):");
  EXPECT_TRUE(testing::ScreenHas("[Change Directory]"));
  EXPECT_TRUE(testing::ScreenHas("Press key to cancel"));
}

TEST_F(SearchTest, NoQuestionWithoutAReturnDirectory) {
  StartIn();
  std::string back;
  ASSERT_FALSE(RunToEnd([&] { AskChangeDirectory(back); }).exhausted);
  EXPECT_EQ(Program().CurrentDirectory, "D:\\");
}

// ---- the whole road, with the real arj ---------------------------------------------

class SearchRoadTest : public testing::ArcTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SearchRoadTest, OpenFromTheSearchThenStayOrGoBack) {
  if (!testing::HaveArchiver()) GTEST_SKIP() << "molvek-cmd and molvek-arj are not built";
  const fs::path arcs = scratch_.Drive('D') / "arcs";
  fs::create_directories(arcs);
  WriteFile(arcs / "member.txt", "hello");
  ASSERT_TRUE(testing::RealArj(arcs, "a found.arj member.txt"));
  fs::remove(arcs / "member.txt");
  DrawDesktop();
  // F in the directory panel, pick the archive, leave its panel, answer the
  // question.
  Keys().Keys({0x2146 /* F */, kw::Enter, kw::Esc, GetParam().key});
  const auto panel = [] {
    return DirectoryPanel(true, "*.*", kMainPanelTop, kMainPanelLeft, PanelRows(), kPanelWidth, 0x3F, 0x0F);
  };
  std::string result;
  ASSERT_FALSE(RunToEnd([&] { result = panel(); }).exhausted);
  EXPECT_EQ(result, "FOUND.ARJ") << "the stuffed Enter ends the panel on the archive's row";
  EXPECT_EQ(Archive().ArchiveNameStack[0], "FOUND.ARJ");
  EXPECT_TRUE(Runs().CommandRan) << "listed by the archiver";
  EXPECT_EQ(Keys().Pending(), 0u) << "the archive panel took the Esc, the question the answer";
  EXPECT_EQ(dos::GetDir(0), GetParam().stays ? "D:\\ARCS" : "D:\\WORK");
  EXPECT_EQ(Program().CurrentDirectory, GetParam().stays ? "D:\\ARCS" : "D:\\WORK");
  EXPECT_EQ(Program().ExtractPath, "D:\\ARCS");

  // The choice is used up: the archive opened with Enter again asks nothing.
  ASSERT_EQ(dos::ChDir("D:\\ARCS"), 0);
  Keys().Keys({kw::Down, kw::Down, kw::Down, kw::Enter, kw::Esc});  // the last row
  Runs().CommandRan = false;
  ASSERT_FALSE(RunToEnd([&] { result = panel(); }).exhausted) << "no question waits for a key";
  EXPECT_TRUE(Runs().CommandRan) << "listed by the archiver";
  EXPECT_EQ(Keys().Pending(), 0u);
  EXPECT_EQ(dos::GetDir(0), "D:\\ARCS");
}

INSTANTIATE_TEST_SUITE_P(Answers, SearchRoadTest,
                         ::testing::Values(AnswerCase{0x1559, true}, AnswerCase{0x314E, false}));

// An archive deeper than a current directory can be: listed by the archiver
// on a drive of its own, which goes with the panel; no question, back where
// the search began, the extraction path as it was.
TEST_F(SearchRoadTest, ADeepArchiveOpensOnADriveOfItsOwnThatGoesWithThePanel) {
  if (!testing::HaveArchiver()) GTEST_SKIP() << "molvek-cmd and molvek-arj are not built";
  const fs::path deep = scratch_.Drive('D') / "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/hhhhhhhh";
  fs::create_directories(deep);
  WriteFile(deep / "member.txt", "hello");
  ASSERT_TRUE(testing::RealArj(deep, "a deep.arj member.txt"));
  fs::remove(deep / "member.txt");
  DrawDesktop();
  Files().RowCount = 1;
  Files().CurrentRow = 1;
  Keys().Keys({kw::Enter, kw::Esc});
  // F and then the Enter it stuffs, through the panel's bindings.
  const auto run_key = [](KeyCode code) {
    const FileList& f = Files();
    DirectoryKey k{ActivePanel(), f.RowLine[f.CurrentRow].view(), f.RowName[f.CurrentRow].view()};
    ASSERT_TRUE(RunBinding(DirectoryBindings(), code, k)) << code;
  };
  ASSERT_FALSE(RunToEnd([&] {
                run_key('F');
                EXPECT_EQ(dos::GetDir(0), "Z:\\");
                ASSERT_EQ(ReadKeyCode(), key::Enter);
                run_key(key::Enter);
              }).exhausted);
  EXPECT_EQ(Archive().ArchiveNameStack[0], "DEEP.ARJ");
  EXPECT_EQ(Keys().Pending(), 0u) << "the archive panel took the Esc";
  EXPECT_TRUE(Runs().CommandRan) << "listed by the archiver";
  EXPECT_FALSE(dos::DriveValid(25)) << "the drive goes with the panel";
  EXPECT_EQ(dos::GetEnv(dos::kLentDrivesVariable), "");
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  EXPECT_EQ(Program().CurrentDirectory, "D:\\WORK");
  EXPECT_EQ(Program().ExtractPath, "D:\\WORK");
  EXPECT_FALSE(testing::ScreenHas("DO YOU WISH CHANGE DIRECTORY"));
}

}  // namespace
}  // namespace molvek
