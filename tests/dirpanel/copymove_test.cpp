// Copy and move in the directory panel, through the real interpreter's COPY
// (molvek-cmd) on a scratch drive: the target, the replace questions, the
// space check, and a move that keeps its source when the copy is not there.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dirpanel/commands.h"
#include "dirpanel/panel_fixture.h"
#include "support/host.h"

namespace molvek {
namespace {

using testing::EnvVar;
using testing::PanelTest;
using testing::ReadFile;
using testing::ScreenHas;
using testing::Scratch;
namespace fs = std::filesystem;
namespace kw = testing::kw;

constexpr uint16_t kAltC = 0x2E00, kAltM = 0x3200, kClearField = 0x0E7F;

class CopyMove : public PanelTest {
 protected:
  void SetUp() override {
    if (!test::ProgramBuilt("molvek-cmd")) GTEST_SKIP() << "molvek-cmd is not built";
    PanelTest::SetUp();
    drives_.reset();  // gives back the value from before, then the new one is set
    drives_ = std::make_unique<EnvVar>(
        "MOLVEK_DRIVES", "C=" + scratch_.Drive('C').string() + ";D=" + scratch_.Drive('D').string());
    fs::create_directories(D("out"));
  }
  // The panel over D:\ with the files name -> text.
  void Start(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, text] : files) testing::WriteFile(D(name), text);
    StartIn();
  }
  // The command key, then the target typed into a fresh field.
  void Target(uint16_t key, std::string_view target) {
    if (key == 'c' || key == 'm') Keys().Type(std::string(1, static_cast<char>(key)));
    else Keys().Key(key);
    Keys().Key(kClearField).Type(target).Key(kw::Enter);
  }
  void CatchMessages() {
    Keys().on_delay = [this] {
      shown_.push_back(con::ScreenText());
      lines_.push_back({con::TextAt(12, 12, 58), con::AttrAt(12, 12), con::BiosGetCursorShape(), Keys().delays.back(),
                        con::TextAt(12, 13, 58), con::TextAt(31, 14, 19)});
    };
  }
  // A message shown for a pause of 800 ms on the question's line, in the
  // message colour, the cursor hidden; text with the blanks it writes over.
  bool SaidOnTheLine(std::string_view text) const {
    for (const Line& l : lines_) {
      if (l.text.starts_with(text) && l.attr == Colors().MessageText && l.cursor == con::kCursorHidden && l.ms == 800)
        return true;
    }
    return false;
  }
  // The question in its box (kind 1, "[MESSAGE]" over it, Esc named on
  // the line under it), waiting for the answer with no cursor showing.
  static void ExpectQuestion(std::string_view question) {
    EXPECT_EQ(con::TextAt(10, 11, 1), "\xD6");
    EXPECT_EQ(con::TextAt(36, 11, 9), "[MESSAGE]");
    EXPECT_EQ(con::TextAt(11, 12, 1 + question.size() + 1), " " + std::string(question) + " ");
    EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);
    EXPECT_EQ(con::TextAt(31, 13, 19), "Press ESC to cancel");
    EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  }
  bool Said(std::string_view text) const {
    for (const std::string& s : shown_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // A failure shown for 800 ms on row 13 from column 12: text with the blanks after it.
  bool SaidUnder(std::string_view text) const {
    for (const Line& l : lines_) {
      if (l.row13.starts_with(text) && l.ms == 800) return true;
    }
    return false;
  }
  bool NothingRan() const { return con::Scripted().child_runs.empty(); }
  // Row 13 from column 12 as it was while COPY number k ran.
  static std::string RunLine(size_t k, int width) {
    const std::string& screen = con::Scripted().child_runs.at(k).screen;
    return screen.substr(12 * 81 + 11, static_cast<size_t>(width));
  }

  std::unique_ptr<EnvVar> drives_;
  EnvVar path_{"PATH", std::string(MOLVEK_BIN_DIR) + ":/usr/bin:/bin"};
  EnvVar comspec_{"COMSPEC", std::nullopt};
  std::vector<std::string> shown_;
  struct Line {
    std::string text;
    uint8_t attr;
    uint16_t cursor;
    int ms;
    std::string row13;  // the line under the question, from column 12
    std::string row14;  // the middle of the box's bottom line
  };
  std::vector<Line> lines_;
};

TEST_F(CopyMove, CopyAndMoveOfTheHighlightedFile) {
  Start({{"a.arj", "alpha"}, {"b.arj", "bravo"}});
  CatchMessages();
  Target('c', "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(D("out/a.arj")), "alpha");
  EXPECT_EQ(ReadFile(D("a.arj")), "alpha");
  EXPECT_FALSE(fs::exists(scratch_.Drive('C') / "y.l")) << "COPY's messages are not left behind";
  EXPECT_EQ(Program().CopyTargetPath, "D:\\OUT");
  EXPECT_EQ(molvek::Files().CopyMoveKind, 0);
  EXPECT_EQ(molvek::Files().TaggedCount, 0);
  // A copy that succeeded says nothing of a failure, nor of a move.
  EXPECT_FALSE(Said("NOT COPIED"));
  EXPECT_FALSE(Said("MOVE"));

  Keys().Key(kw::Down);
  Target('m', "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(D("out/b.arj")), "bravo");
  EXPECT_FALSE(fs::exists(D("b.arj")));
  EXPECT_EQ(molvek::Files().RowCount, 2) << "A.ARJ and <OUT>";
  EXPECT_FALSE(Said("NOT MOVED"));
  EXPECT_FALSE(Said("NOT COPIED"));
  // Each COPY ran under the line that says what it does.
  const auto& runs = con::Scripted().child_runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[0].screen.find("COPY A.ARJ TO D:\\OUT"), std::string::npos) << runs[0].screen;
  EXPECT_NE(runs[1].screen.find("MOVE B.ARJ TO D:\\OUT"), std::string::npos) << runs[1].screen;
  EXPECT_EQ(RunLine(0, 21), "COPY A.ARJ TO D:\\OUT ") << "row 13, column 12";

  // A drive alone means its root, and is remembered so.
  Keys().Key(kw::Up);
  Target('c', "C:");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(scratch_.Drive('C') / "a.arj"), "alpha");
  EXPECT_EQ(Program().CopyTargetPath, "C:\\");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NE(runs[2].screen.find("COPY A.ARJ TO C:\\ "), std::string::npos) << runs[2].screen;
}

TEST_F(CopyMove, OntoItsOwnDirectoryNothingRunsWhateverTheExtractionPath) {
  Start({{"a.arj", "alpha"}});
  Program().ExtractPath = "D:\\OUT";  // set with Alt-P: it is not the panel's directory
  // A "y" for a replace question that must not come.
  for (const char* target : {"D:\\", "D:"}) {
    Target('m', target);
    Keys().Type("y");
    ASSERT_TRUE(RunPanel().exhausted) << target;
    EXPECT_TRUE(NothingRan()) << target;
    EXPECT_EQ(ReadFile(D("a.arj")), "alpha") << target;
  }
  Keys().Key(kw::Space);
  Target(kAltM, "D:\\");
  Keys().Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(NothingRan());
  EXPECT_EQ(ReadFile(D("a.arj")), "alpha");
}

TEST_F(CopyMove, ADirectoryIsNotCopiedIntoItsOwnTree) {
  fs::create_directories(D("sub/inner"));
  testing::WriteFile(D("sub/s.txt"), "s");
  StartIn();
  FileList& f = molvek::Files();
  auto file_row = [&f](uint8_t kind) {
    f.RowCount = 1;
    f.CurrentRow = 1;
    f.RowLine[1] = FileRowText("SUB");  // a file row whose name is now a directory's
    f.RowName[1] = "SUB";
    f.CopyMoveKind = kind;
  };
  file_row(dircmd::copymove::MoveHighlighted);
  Keys().Key(kClearField).Type("D:\\SUB\\INNER").Key(kw::Enter);
  ASSERT_FALSE(testing::RunToEnd([] { dircmd::CopyMoveHighlighted(); }).exhausted);
  EXPECT_TRUE(NothingRan());
  EXPECT_FALSE(fs::exists(D("sub/inner/s.txt")));
  // Outside its own tree the same row is copied.
  file_row(dircmd::copymove::CopyHighlighted);
  fs::create_directories(D("subx"));  // beside it, though its name begins the same
  Keys().Key(kClearField).Type("D:\\SUBX").Key(kw::Enter);
  ASSERT_FALSE(testing::RunToEnd([] { dircmd::CopyMoveHighlighted(); }).exhausted);
  EXPECT_FALSE(NothingRan());
}

TEST_F(CopyMove, TheReplaceQuestionForTheHighlightedFile) {
  struct Case {
    const char* answer;
    const char* after;
    const char* said;
  } cases[] = {{"y", "new", "A.ARJ WILL BE REPLACED...       "},
               {"\r", "new", "A.ARJ WILL BE REPLACED..."},
               {"n", "old", "A.ARJ WILL BE NOT REPLACED...   "}};
  testing::WriteFile(D("out/a.arj"), "old");
  Start({{"a.arj", "new"}});
  Target('c', "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  ExpectQuestion("DO YOU WISH REPLACE A.ARJ (Y/N)");
  for (const Case& c : cases) {
    SetUp();
    testing::WriteFile(D("out/a.arj"), "old");
    Start({{"a.arj", "new"}});
    CatchMessages();
    Target('c', "D:\\OUT");
    Keys().Type(c.answer);
    ASSERT_TRUE(RunPanel().exhausted) << c.answer;
    EXPECT_EQ(ReadFile(D("out/a.arj")), c.after) << c.answer;
    EXPECT_TRUE(SaidOnTheLine(c.said)) << c.answer;
  }
}

// The file of that name in the target is found where the copy lands,
// hidden ones too: asked about, replaced, and not reported as lost.
TEST_F(CopyMove, TheReplaceQuestionWhereverTheFileOfThatNameIs) {
  struct Case {
    char key;
    const char* target;
    const char* existing;
    bool hidden;
    char drive = 'D';  // of `existing`
  } cases[] = {{'c', "\\AB", "ab/h.arj", false},
               {'m', "\\AB", "ab/h.arj", false},
               {'c', "D:\\OUT", "out/h.arj", true},
               {'m', "D:\\OUT", "out/h.arj", true},
               {'c', "C:\\", "h.arj", false, 'C'},  // a root: no second backslash
               {'m', "C:\\", "h.arj", false, 'C'}};
  for (const Case& c : cases) {
    const std::string what = std::string(1, c.key) + " " + c.target;
    SetUp();
    fs::create_directories(D("ab"));
    const fs::path existing = scratch_.Drive(c.drive) / c.existing;
    testing::WriteFile(existing, "old");
    Start({{"h.arj", "new"}});
    if (c.hidden) {
      std::string dos_path = std::string("D:\\") + c.existing;
      for (char& ch : dos_path) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      uint8_t attr = 0;
      if (dos::SetFAttr(dos_path, dos::kHidden) != 0 || dos::GetFAttr(dos_path, attr) != 0 || !(attr & dos::kHidden)) {
        GTEST_SKIP() << "this file system keeps no DOS attributes";
      }
    }
    CatchMessages();
    Keys().Key(kw::Down);  // from <AB> to H.ARJ
    Target(c.key, c.target);
    Keys().Type("y");
    ASSERT_TRUE(RunPanel().exhausted) << what;
    EXPECT_TRUE(Said("H.ARJ WILL BE REPLACED...")) << what;
    EXPECT_EQ(ReadFile(existing), "new") << what;
    EXPECT_FALSE(Said("NOT COPIED") || Said("NOT MOVED")) << what;
    EXPECT_EQ(fs::exists(D("h.arj")), c.key == 'c') << what;
  }
}

// One question, for the second file; "A" answers for the rest.
TEST_F(CopyMove, ThreeTaggedFilesWhereTheSecondExistsAnsweredAll) {
  testing::WriteFile(D("out/b.arj"), "old b");
  Start({{"a.arj", "a"}, {"b.arj", "b"}, {"c.arj", "c"}});
  Keys().Keys({kw::Space, kw::Space, kw::Space});
  Target(kAltC, "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  ExpectQuestion("DO YOU WISH REPLACE B.ARJ (Y/N/All)");

  SetUp();
  StartIn();
  CatchMessages();
  Keys().Keys({kw::Space, kw::Space, kw::Space});
  Target(kAltC, "D:\\OUT");
  Keys().Type("a");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(D("out/a.arj")), "a");
  EXPECT_EQ(ReadFile(D("out/b.arj")), "b");
  EXPECT_EQ(ReadFile(D("out/c.arj")), "c");
  EXPECT_TRUE(SaidOnTheLine("REPLACE ALL FILE(s)...                        "));
  EXPECT_EQ(molvek::Files().CopyMoveKind, 0);
}

// Each tagged file's COPY runs under its own line: the longer line before
// it cleared, the target above it and the box's frame kept.
TEST_F(CopyMove, EachTaggedCopyRunsUnderItsOwnLine) {
  Start({{"abcdefgh.arj", "a"}, {"z.arj", "z"}});
  Keys().Keys({kw::Space, kw::Down, kw::Space});  // rows ABCDEFGH.ARJ, <OUT>, Z.ARJ
  Target(kAltC, "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  const auto& runs = con::Scripted().child_runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(RunLine(0, 58), "COPY ABCDEFGH.ARJ TO D:\\OUT" + std::string(31, ' '));
  EXPECT_EQ(RunLine(1, 58), "COPY Z.ARJ TO D:\\OUT" + std::string(38, ' '));
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(runs[k].screen.substr(11 * 81 + 11, 12), "PATH: D:\\OUT") << k;
    EXPECT_EQ(runs[k].screen.substr(13 * 81 + 30, 19), "Press key to cancel") << k;
  }
}

TEST_F(CopyMove, AFileNotReplacedIsLeftOutOfTheTaggedCopy) {
  testing::WriteFile(D("out/b.arj"), "old b");
  Start({{"a.arj", "a"}, {"b.arj", "b"}, {"c.arj", "c"}});
  Keys().Keys({kw::Space, kw::Space, kw::Space});
  CatchMessages();
  Target(kAltM, "D:\\OUT");
  Keys().Type("n");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(SaidOnTheLine("B.ARJ WILL BE NOT REPLACED...       "));
  EXPECT_EQ(ReadFile(D("out/b.arj")), "old b");
  EXPECT_EQ(ReadFile(D("b.arj")), "b") << "not moved";
  EXPECT_FALSE(fs::exists(D("a.arj")));
  EXPECT_FALSE(fs::exists(D("c.arj")));
  EXPECT_EQ(ReadFile(D("out/c.arj")), "c");

  // Answered Y, the same file is replaced and moved with the others.
  fs::remove_all(D());
  SetUp();
  testing::WriteFile(D("out/b.arj"), "old b");
  Start({{"a.arj", "a"}, {"b.arj", "b"}, {"c.arj", "c"}});
  Keys().Keys({kw::Space, kw::Space, kw::Space});
  CatchMessages();
  Target(kAltM, "D:\\OUT");
  Keys().Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(SaidOnTheLine("B.ARJ WILL BE REPLACED...           "));
  EXPECT_EQ(ReadFile(D("out/b.arj")), "b");
  EXPECT_FALSE(fs::exists(D("b.arj")));
}

TEST_F(CopyMove, InsufficientSpaceCopiesNothing) {
  Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(100, 'b')}});
  Scratch::SetFree('D', 150);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(ScreenHas(" INSUFFICIENT DISK SPACE !"));
  ExpectQuestion(" INSUFFICIENT DISK SPACE !");

  // The target's drive counts, not the panel's: C:, and A: and Z:, the first and the last.
  for (const char drive : {'C', 'A', 'Z'}) {
    SetUp();
    fs::create_directories(scratch_.Drive('A'));
    Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(100, 'b')}});
    dos::DriveMap map;
    fs::create_directories(scratch_.Drive('Z'));
    for (const char letter : {'A', 'C', 'D', 'Z'}) map.root[static_cast<size_t>(letter - 'A')] = scratch_.Drive(letter).string();
    dos::InitializeWith(map, D().string());
    Scratch::SetFree('D', 123'456'789);
    Scratch::SetFree(drive, 150);
    Keys().Keys({kw::Space, kw::Space});
    Target(kAltC, std::string(1, drive) + ":\\");
    ASSERT_TRUE(RunPanel().exhausted) << drive;
    EXPECT_TRUE(ScreenHas(" INSUFFICIENT DISK SPACE !")) << drive;
  }

  SetUp();
  Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(100, 'b')}});
  Scratch::SetFree('D', 150);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "D:\\OUT");
  Keys().Type("x");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(NothingRan());
  EXPECT_FALSE(fs::exists(D("out/a.arj")));
  EXPECT_FALSE(ScreenHas("INSUFFICIENT"));

  // The highlighted file alone.
  SetUp();
  Start({{"a.arj", std::string(200, 'a')}});
  Scratch::SetFree('D', 150);
  Target('c', "D:\\OUT");
  Keys().Type("x");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(NothingRan());
  EXPECT_FALSE(fs::exists(D("out/a.arj")));

  // A target that names no drive ("\\OUT") is not checked: the copy runs.
  SetUp();
  Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(100, 'b')}});
  Scratch::SetFree('D', 150);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(ScreenHas("INSUFFICIENT"));
  EXPECT_EQ(ReadFile(D("out/b.arj")), std::string(100, 'b'));

  // A question answered Y does not end the check: the other file still counts.
  fs::remove_all(D());
  SetUp();
  testing::WriteFile(D("out/a.arj"), "old");
  Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(200, 'b')}});
  Scratch::SetFree('D', 150);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "D:\\OUT");
  Keys().Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  ExpectQuestion(" INSUFFICIENT DISK SPACE !");
}

// The panel's first row is a file (a root without directories): asked
// about like any other, and counted in the space check.
TEST_F(CopyMove, TheFirstRowIsAskedAboutAndCounted) {
  fs::remove_all(D("out"));
  testing::WriteFile(scratch_.Drive('C') / "a.arj", "old");
  Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(100, 'b')}});
  Target('c', "C:\\");
  ASSERT_TRUE(RunPanel().exhausted);
  ExpectQuestion("DO YOU WISH REPLACE A.ARJ (Y/N)");

  SetUp();
  fs::remove_all(D("out"));
  fs::remove(scratch_.Drive('C') / "a.arj");
  StartIn();
  Scratch::SetFree('C', 150);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "C:\\");
  ASSERT_TRUE(RunPanel().exhausted);
  ExpectQuestion(" INSUFFICIENT DISK SPACE !");
  // With room for both, both are copied.
  SetUp();
  fs::remove_all(D("out"));
  StartIn();
  Scratch::SetFree('C', 1'000'000);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "C:\\");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(scratch_.Drive('C') / "a.arj"), std::string(100, 'a'));
  EXPECT_EQ(ReadFile(scratch_.Drive('C') / "b.arj"), std::string(100, 'b'));
}

// While the panel chooses the files of an archive's add, C does nothing.
TEST_F(CopyMove, NoCopyWhileChoosingFilesToAdd) {
  Start({{"a.arj", "alpha"}});
  FileList& f = molvek::Files();
  for (uint8_t kind : {dircmd::copymove::CopyHighlighted, dircmd::copymove::CopyTagged}) {
    f.CompressKind = compresskind::AddSelection;
    f.CurrentRow = 1;
    f.RowTagged[1] = 1;
    f.CopyMoveKind = kind;
    Keys().Key(kClearField).Type("D:\\OUT").Key(kw::Enter);
    testing::RunToEnd([kind] {
      if (kind == dircmd::copymove::CopyHighlighted) dircmd::CopyMoveHighlighted();
      else dircmd::CopyMoveTagged();
    });
    EXPECT_TRUE(NothingRan()) << int{kind};
    EXPECT_FALSE(fs::exists(D("out/a.arj"))) << int{kind};
    EXPECT_EQ(f.CopyMoveKind, 0);
  }
}

// A move deletes its source only when the target holds the same bytes: a
// file larger than one read is compared whole, to its last byte.
TEST_F(CopyMove, AMoveDeletesTheSourceOnlyWhenTheCopyHoldsItsBytes) {
  std::string bytes;
  for (int i = 0; i < 200'000; ++i) bytes += static_cast<char>(i * 31 + i / 256);
  Start({{"a.arj", bytes}});
  CatchMessages();
  Target('m', "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(D("out/a.arj")), bytes);
  EXPECT_FALSE(fs::exists(D("a.arj")));
  EXPECT_FALSE(Said("NOT MOVED"));

  // An interpreter whose COPY does nothing: the target's file of the same
  // size stays as it was, and the source with it.
  SetUp();
  std::string other = bytes;
  other.back() = static_cast<char>(other.back() ^ 1);
  testing::WriteFile(D("out/a.arj"), other);
  Start({{"a.arj", bytes}});
  EnvVar idle("COMSPEC", "/bin/true");
  CatchMessages();
  Target('m', "D:\\OUT");
  Keys().Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(NothingRan()) << "COPY ran";
  EXPECT_EQ(ReadFile(D("out/a.arj")), other);
  EXPECT_EQ(ReadFile(D("a.arj")), bytes);
  EXPECT_TRUE(SaidUnder("A.ARJ NOT MOVED...")) << "on row 13";
}

// Files that exactly fill the free space are copied.
TEST_F(CopyMove, FilesThatExactlyFillTheFreeSpaceAreCopied) {
  Start({{"a.arj", std::string(100, 'a')}, {"b.arj", std::string(100, 'b')}});
  Scratch::SetFree('D', 200);
  Keys().Keys({kw::Space, kw::Space});
  Target(kAltC, "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(ScreenHas("INSUFFICIENT"));
  EXPECT_EQ(ReadFile(D("out/a.arj")), std::string(100, 'a'));
  EXPECT_EQ(ReadFile(D("out/b.arj")), std::string(100, 'b'));
}

// Free space beyond 32 bits: 4 GiB and 100 bytes is room for 200 bytes.
TEST_F(CopyMove, FreeSpaceIsComparedIn64Bits) {
  Start({{"a.arj", std::string(200, 'a')}});
  Scratch::SetFree('D', (int64_t{1} << 32) + 100);
  Target('c', "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(D("out/a.arj")), std::string(200, 'a'));
}

// In a child process with a mount namespace of its own, a tmpfs mounted on
// `at`; the child's failures are the test's. Returns why no tmpfs could be
// mounted, or "" when the body ran.
std::string WithTmpfs(const fs::path& at, unsigned long flags, const char* options,
                      const std::function<void()>& body) {
  return test::WithPrivateMounts([&] { return mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0; }, body);
}

// A move into a directory nobody may write (a read-only file system, which
// binds root too): COPY fails, the source stays byte for byte.
TEST_F(CopyMove, AMoveThatCannotWriteKeepsTheSource) {
  fs::create_directories(D("ro"));
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  const std::string why = WithTmpfs(D("ro"), MS_RDONLY, "size=1m", [&] {
    for (uint16_t key : {uint16_t{'m'}, kAltM, uint16_t{'c'}}) {
      SetUp();
      Start({{"a.arj", bytes}, {"b.arj", "b"}});
      CatchMessages();
      if (key == kAltM) Keys().Keys({kw::Space});
      Target(key, "D:\\RO");
      ASSERT_TRUE(RunPanel().exhausted);
      EXPECT_FALSE(NothingRan()) << "COPY ran";
      EXPECT_EQ(ReadFile(D("a.arj")), bytes);
      EXPECT_TRUE(SaidUnder(key == 'c' ? "A.ARJ NOT COPIED...   " : "A.ARJ NOT MOVED...  ")) << key;
      EXPECT_EQ(ReadFile(D("b.arj")), "b");
    }
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

// The copy is made but the source cannot be deleted (read-only): the move
// says so, on a line cleared of what it said before.
TEST_F(CopyMove, AMoveWhoseSourceStaysSaysSo) {
  testing::WriteFile(D("a.arj"), "alpha");
  fs::permissions(D("a.arj"), fs::perms::owner_read);
  StartIn();
  CatchMessages();
  Target('m', "D:\\OUT");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(D("out/a.arj")), "alpha");
  EXPECT_EQ(ReadFile(D("a.arj")), "alpha");
  EXPECT_TRUE(Said("A.ARJ NOT MOVED...  ")) << "MOVE A.ARJ TO D:\\OUT is cleared first";
  EXPECT_TRUE(SaidUnder("A.ARJ NOT MOVED...  ")) << "on row 13";
  for (const Line& l : lines_) EXPECT_EQ(l.row14, "Press key to cancel") << "the box's bottom line stays";
  // Its own row is cleared for it, not the path's above.
  bool both = false;
  for (const std::string& screen : shown_)
    both |= screen.find("A.ARJ NOT MOVED...") != std::string::npos && screen.find("PATH: D:\\OUT") != std::string::npos;
  EXPECT_TRUE(both);
}

// The target drive fills up half-way (its free space read wrong, or taken
// by another program after the check): the source stays byte for byte.
TEST_F(CopyMove, AMoveOntoAFullDriveKeepsTheSource) {
  fs::create_directories(D("full"));
  std::string bytes;
  for (int i = 0; i < 300'000; ++i) bytes += static_cast<char>(i * 13);
  const std::string why = WithTmpfs(D("full"), 0, "size=64k", [&] {
    Start({{"a.arj", bytes}});
    CatchMessages();
    Target('m', "D:\\FULL");
    ASSERT_TRUE(RunPanel().exhausted);
    EXPECT_FALSE(NothingRan()) << "COPY ran";
    EXPECT_EQ(ReadFile(D("a.arj")), bytes);
    EXPECT_FALSE(fs::exists(D("full/a.arj"))) << "COPY leaves no part of a file";
    EXPECT_TRUE(Said("A.ARJ NOT MOVED..."));
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace
}  // namespace molvek
