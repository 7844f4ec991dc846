// The ARJ file search on a scratch drive: the walk, the archive lines, the
// picker, the answers after the archive panel, and the whole road through
// the opener with the real arj.
#include "dirpanel/search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "arcpanel/arc_fixture.h"
#include "compress/compress.h"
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

// Resizing works both ways: a shorter string gets trailing blanks, and one over 60 characters
// would be cut. List entries come back padded to the full 60 columns, so an expected line without
// its blanks would not compare equal.
std::string Pad60(std::string s) {
  s.resize(60, ' ');
  return s;
}

// A test that needs a tree builds it with Make first and then calls StartIn, which mounts the
// drive and makes the start directory current. Walk and Lines run WalkDrive directly; the later
// tests go through SearchArjFiles, FindArjFiles or AskChangeDirectory with scripted keys.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = &testing::FreshConsole();
    Program().WorkRoot = "C:\\";
  }
  // Directories (and the files named in them) below D:'s root; "x/" is a
  // directory, anything else a file.
  void Make(std::initializer_list<const char*> paths) {
    // Parent directories are made as needed, so "a/b/two.arj" alone gives A, A\B and the file, and
    // naming a directory twice does no harm. A path must not be empty, because back() looks at its
    // last character. The files hold just "x", so these archives are found by name and can't be
    // opened as real ones.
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
    // Both paths begin as the start directory, so a test that later finds another value there
    // knows the search or the question put it there. The desktop is drawn last and is part of the
    // screen that tests save and compare with.
    Program().CurrentDirectory = dos::GetDir(0);
    Program().ExtractPath = dos::GetDir(0);
    DrawDesktop();
  }
  fs::path D() const { return scratch_.Drive('D'); }
  // The walk's result says how many entries of the list are filled, and just those are copied.
  // Every call uses new lists and does a complete walk, marker included, so Walk and Lines can
  // follow each other in one test.
  std::vector<std::string> Walk() {
    SearchDirectoryList dirs;
    PickList list;
    const SearchResult r = WalkDrive(dirs, list);
    std::vector<std::string> out;
    for (int i = 0; i < r.directories; ++i) out.push_back(dirs[static_cast<size_t>(i)].str());
    return out;
  }
  std::vector<std::string> Lines() {
    SearchDirectoryList dirs;
    PickList list;
    const SearchResult r = WalkDrive(dirs, list);
    std::vector<std::string> out;
    for (int i = 0; i < r.archives; ++i) out.push_back(list[static_cast<size_t>(i)].str());
    return out;
  }
  bool MarkerLeft() const { return fs::exists(D() / "t$$"); }
  // Whether a key waits in the BIOS buffer (the stuffed Enter).
  static bool KeyWaiting() { return con::BiosKeyWaiting(); }

  Scratch scratch_;
  con::ScriptedBackend* script_ = nullptr;
};

// ---- the walk -----------------------------------------------------------------

TEST_F(SearchTest, WalkEntersDirectoriesDepthFirstInNameOrder) {
  Make({"b/q/", "a/x/", "c/y/z/", "ext.dir/inner/", "plain", "c/noext"});
  StartIn("b/q");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"D:\\", "D:\\A", "D:\\A\\X", "D:\\B", "D:\\B\\Q", "D:\\C", "D:\\C\\Y",
                                              "D:\\C\\Y\\Z", "D:\\T$$"}))
      << "a directory with an extension is never entered; the marker is walked like any directory";
  EXPECT_EQ(dos::GetDir(0), "D:\\B\\Q");
  EXPECT_FALSE(MarkerLeft());
}

// The list ends at 100 entries: the root and 99 directories. D001\SUB takes a place of its own, so
// from D002 on directory n stands at index n + 1, and D098 fills index 99. D099 is the first one
// left out, and in99.arj with it.
TEST_F(SearchTest, WalkStopsAtTheRootAnd99Directories) {
  for (int i = 1; i <= 120; ++i) {
    char name[16];
    // The zero-padded number makes name order equal to numeric order, which the index checks below
    // depend on.
    std::snprintf(name, sizeof name, "d%03d/", i);
    Make({name});
  }
  Make({"d099/in99.arj", "d100/in100.arj", "d001/sub/deep.arj"});
  StartIn("d050");
  const std::vector<std::string> dirs = Walk();
  ASSERT_EQ(dirs.size(), 100u);
  EXPECT_EQ(dirs[1], "D:\\D001");
  EXPECT_EQ(dirs[2], "D:\\D001\\SUB");
  EXPECT_EQ(dirs[99], "D:\\D098");
  EXPECT_EQ(dos::GetDir(0), "D:\\D050");
  EXPECT_FALSE(MarkerLeft()) << "removed also when the walk ends at the limit";
  EXPECT_EQ(Lines(), (std::vector<std::string>{Pad60(" D:\\D001\\SUB\\DEEP.ARJ")}))
      << "archives beyond the limit are not listed";
}

// The drive takes 2 characters and each level 9 with its backslash, so six levels end at 2 + 6 * 9
// = 56. Of the seventh, the backslash and three letters still fit into 60.
TEST_F(SearchTest, PathsAreCutAt60Characters) {
  // Levels of eight letters: the sixth ends at 56 characters, the seventh at 65.
  const std::string deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/";
  Make({deep.c_str(), (deep + "lost.arj").c_str(), "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/x.arj"});
  StartIn(deep.substr(0, deep.size() - 1));
  const std::string six = "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF";
  ASSERT_EQ(six.size(), 56u);
  const std::vector<std::string> dirs = Walk();
  // Nine entries: the root, six whole levels, the cut seventh and the marker. The level below the
  // cut is never read, which is why lost.arj is missing from the lines checked further down.
  ASSERT_EQ(dirs.size(), 9u);
  EXPECT_EQ(dirs[6], six);
  EXPECT_EQ(dirs[7], six + "\\GGG") << "cut to 60, so it cannot be entered";
  EXPECT_EQ(dirs[8], "D:\\T$$");
  EXPECT_EQ(dos::GetDir(0), six + "\\GGGGGGGG")
      << "back in the start directory, longer than a list entry";
  // A line starts with a blank, so 1 + 56 leaves three characters for "\X." and the extension is
  // lost. The result is exactly 60 long and needs no padding.
  EXPECT_EQ(Lines(), (std::vector<std::string>{" " + six + "\\X."})) << "the line is cut at 60 too";
}

// The existing T$$ is listed once, like any other directory, and must survive the walk; the other
// tests expect the marker to be gone when the walk had to create it.
TEST_F(SearchTest, MarkerThatWasThereStays) {
  Make({"t$$/", "a/"});
  StartIn();
  EXPECT_EQ(Walk(), (std::vector<std::string>{"D:\\", "D:\\A", "D:\\T$$"}));
  EXPECT_TRUE(MarkerLeft()) << "a T$$ the search did not make is left alone";
}

// Lines follow the walk: a directory's own archives come before those of its subdirectories, so
// A\ONE.ARJ precedes A\B\TWO.ARJ. The volume one.a01 and the text file are passed over.
TEST_F(SearchTest, ArchiveLines) {
  Make({"root.arj", "zip.arj/", "a/b/two.arj", "a/b/notes.txt", "a/one.arj", "a/one.a01"});
  StartIn("a");
  EXPECT_EQ(Lines(), (std::vector<std::string>{Pad60(" D:\\ROOT.ARJ"), Pad60(" D:\\ZIP.ARJ"), Pad60(" D:\\A\\ONE.ARJ"),
                                               Pad60(" D:\\A\\B\\TWO.ARJ")}))
      << "a directory named like an archive is listed too";
}

// The archive limit is separate from the directory limit: indexes 0 to 100 are filled, so X101 is
// the last of the 105 files to be listed.
TEST_F(SearchTest, AtMost101Archives) {
  for (int i = 1; i <= 105; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "a/x%03d.arj", i);
    Make({name});
  }
  StartIn();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines.back(), Pad60(" D:\\A\\X101.ARJ"));
}

// ---- the boxes and the picker ---------------------------------------------------

TEST_F(SearchTest, ListBoxShowsTheArchives) {
  Make({"a/b/two.arj", "root.arj"});
  StartIn();
  Str<80> dir;
  // No key is scripted, so the picker's first read ends the run as exhausted and leaves the box on
  // the screen for the checks. The first entry carries the highlight colour, the second the plain
  // one, and the row after the last entry is blank.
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
  Str<80> dir;
  ASSERT_TRUE(RunToEnd([&] { SearchArjFiles(dir); }).exhausted);
  EXPECT_EQ(con::TextAt(12, 12, 22), " ARJ FILES NOT FOUND !");
  EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);
  EXPECT_TRUE(testing::ScreenHas("[MESSAGE]"));
}

TEST_F(SearchTest, NothingFound) {
  Make({"a/notes.txt", "b/"});
  StartIn("b");
  const std::string before = con::ScreenText();
  Str<80> dir;
  script_->Key(kw::Space);
  // Starts as true so that the false checked below can only come from the call.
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

// SearchTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SearchPickTest : public SearchTest, public ::testing::WithParamInterface<PickCase> {};

// The list holds ROOT.ARJ first and A\B\TWO.ARJ second, so Enter alone takes one and Down with
// Enter the other. The choice is written into the panel's current row, here row 2, and the current
// directory moves to the archive's, while the start directory is kept for the way back.
TEST_P(SearchPickTest, ChosenArchiveIsOpenedFromItsDirectory) {
  Make({"root.arj", "a/b/two.arj", "start/"});
  StartIn("start");
  Files().RowCount = 3;
  Files().CurrentRow = 2;
  for (uint16_t k : GetParam().keys) script_->Key(k);
  ASSERT_FALSE(RunToEnd([] { FindArjFiles(); }).exhausted);
  const CompressState& s = Compress();
  EXPECT_EQ(s.SearchReturnDirectory, "D:\\START");
  EXPECT_TRUE(s.OpenedFromSearch);
  EXPECT_EQ(s.AskChangeDirectory, &AskChangeDirectory);
  EXPECT_EQ(dos::GetDir(0), GetParam().directory);
  EXPECT_EQ(Program().ExtractPath, GetParam().directory);
  EXPECT_EQ(Files().RowName[2], GetParam().name);
  EXPECT_EQ(Files().RowLine[2], GetParam().name);
  EXPECT_EQ(ReadKeyCode(), key::Enter) << "stuffed for the panel";
}

INSTANTIATE_TEST_SUITE_P(Entries, SearchPickTest,
                         ::testing::Values(PickCase{{kw::Enter}, "D:\\", "ROOT.ARJ"},
                                           PickCase{{kw::Down, kw::Enter}, "D:\\A\\B", "TWO.ARJ"}));

// Down moves the highlight before Esc, so a moved highlight alone must choose nothing. The KEEP
// entry is planted in the panel row to show that a cancelled search neither rewrites nor rescans
// it.
TEST_F(SearchTest, EscLeavesEverythingAsItWas) {
  Make({"root.arj", "start/"});
  StartIn("start");
  Files().RowLine[1] = "  KEEP       ARJ        ";
  Files().RowName[1] = "KEEP.ARJ";
  const std::string before = con::ScreenText();
  script_->Keys({kw::Down, kw::Esc});
  ASSERT_FALSE(RunToEnd([] { FindArjFiles(); }).exhausted);
  EXPECT_EQ(con::ScreenText(), before);
  EXPECT_EQ(dos::GetDir(0), "D:\\START");
  EXPECT_FALSE(Compress().OpenedFromSearch);
  EXPECT_EQ(Files().RowName[1], "KEEP.ARJ");
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(MarkerLeft());
}

// The archive's line is cut to end in "X.", which no longer names the file. Its directory sorts
// before START, so Enter picks this entry and not KEEP.ARJ; the search then has to return to the
// start directory without stuffing an Enter.
TEST_F(SearchTest, ACutNameIsNotOpened) {
  const std::string six = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff";
  Make({(six + "/x.arj").c_str(), "start/keep.arj"});
  StartIn("start");
  script_->Key(kw::Enter);
  ASSERT_FALSE(RunToEnd([] { FindArjFiles(); }).exhausted);
  EXPECT_FALSE(Compress().OpenedFromSearch);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(dos::GetDir(0), "D:\\START");
  EXPECT_EQ(Files().RowName[3], "KEEP.ARJ") << "the panel is scanned again";
  EXPECT_EQ(con::TextAt(5, 9, 24), "  KEEP       ARJ        ");
}

// The key script is empty, so a box waiting for a key would show up as an exhausted run.
TEST_F(SearchTest, NotWhileChoosingTheMembersOfANewArchive) {
  Make({"root.arj"});
  StartIn();
  Files().SelectMode = true;
  ASSERT_FALSE(RunToEnd([] { FindArjFiles(); }).exhausted) << "no box, no key read";
  EXPECT_FALSE(Compress().OpenedFromSearch);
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
  Compress().SearchReturnDirectory = "D:\\START";
  // Set apart from the real current directory, D:\ARCS, so that a yes is visible as a change. Yes
  // takes over D:\ARCS, clears the return directory and pauses once for 600; no leaves both values
  // and does not pause.
  Program().CurrentDirectory = "D:\\START";
  const std::string before = con::ScreenText();
  script_->Key(GetParam().key);
  ASSERT_FALSE(RunToEnd([] { AskChangeDirectory(); }).exhausted);
  EXPECT_EQ(Program().CurrentDirectory, GetParam().stays ? "D:\\ARCS" : "D:\\START");
  EXPECT_EQ(Compress().SearchReturnDirectory, GetParam().stays ? "" : "D:\\START");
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
  Compress().SearchReturnDirectory = "D:\\";
  ASSERT_TRUE(RunToEnd([] { AskChangeDirectory(); }).exhausted);
  EXPECT_EQ(con::TextAt(12, 12, 35), "DO YOU WISH CHANGE DIRECTORY (Y/N):");
  EXPECT_TRUE(testing::ScreenHas("[Change Directory]"));
  EXPECT_TRUE(testing::ScreenHas("Press key to cancel"));
}

// An empty return directory means there is nowhere to go back to, so the function returns without
// reading a key.
TEST_F(SearchTest, NoQuestionWithoutAReturnDirectory) {
  StartIn();
  ASSERT_FALSE(RunToEnd([] { AskChangeDirectory(); }).exhausted);
  EXPECT_EQ(Program().CurrentDirectory, "D:\\");
}

// ---- the whole road, with the real arj ---------------------------------------------

class SearchRoadTest : public testing::ArcTest, public ::testing::WithParamInterface<AnswerCase> {};

// The search consumes the first Enter and stuffs another, which the test reads itself before
// calling OpenOrCompress. That call shows the archive panel, which takes the Esc, and then asks
// the question, which takes the last key.
TEST_P(SearchRoadTest, OpenFromTheSearchThenStayOrGoBack) {
  if (!testing::HaveArchiver()) GTEST_SKIP() << "molvek-cmd and molvek-arj are not built";
  const fs::path arcs = scratch_.Drive('D') / "arcs";
  fs::create_directories(arcs);
  WriteFile(arcs / "member.txt", "hello");
  ASSERT_TRUE(testing::RealArj(arcs, "a found.arj member.txt"));
  fs::remove(arcs / "member.txt");
  DrawDesktop();
  Files().RowCount = 1;
  Files().CurrentRow = 1;
  // Pick the archive, leave its panel, answer the question.
  Keys().Keys({kw::Enter, kw::Esc, GetParam().key});
  ASSERT_FALSE(RunToEnd([] {
                 FindArjFiles();
                 // A failed ASSERT here leaves just the lambda, so the checks after RunToEnd still
                 // run and may fail as a consequence.
                 ASSERT_EQ(ReadKeyCode(), key::Enter);
                 OpenOrCompress();
               }).exhausted);
  EXPECT_EQ(Archive().ArchiveNameStack[0], "FOUND.ARJ");
  EXPECT_TRUE(Runs().CommandRan) << "listed by the archiver";
  EXPECT_EQ(Keys().Pending(), 0u) << "the archive panel took the Esc, the question the answer";
  EXPECT_FALSE(Compress().OpenedFromSearch);
  EXPECT_EQ(dos::GetDir(0), GetParam().stays ? "D:\\ARCS" : "D:\\WORK");
  EXPECT_EQ(Program().CurrentDirectory, GetParam().stays ? "D:\\ARCS" : "D:\\WORK");
  // The extract path stays at the archive's directory after either answer; only the current
  // directory depends on it.
  EXPECT_EQ(Program().ExtractPath, "D:\\ARCS");
}

INSTANTIATE_TEST_SUITE_P(Answers, SearchRoadTest,
                         ::testing::Values(AnswerCase{0x1559, true}, AnswerCase{0x314E, false}));

}  // namespace
}  // namespace molvek
