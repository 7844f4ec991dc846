// The directory panel's file and directory commands on a scratch drive:
// delete, hide, rename, quick find, drive change, make and remove a
// directory, and the outside programs they run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dirpanel/commands.h"
#include "dirpanel/panel_fixture.h"
#include "exec/exec.h"
#include "support/host.h"
#include "ui/strings.h"

namespace molvek {
namespace {

using testing::EnvVar;
using testing::PanelTest;
using testing::ReadFile;
namespace fs = std::filesystem;
namespace kw = testing::kw;

constexpr uint16_t kAltD = 0x2000, kF9 = 0x4300, kCtrlS = 0x1F13, kCtrlD = 0x2004, kCtrlR = 0x1312;
constexpr uint16_t kF2 = 0x3C00, kF3 = 0x3D00, kClearField = 0x0E7F;

class FileCommands : public PanelTest {
 protected:
  // Every screen shown for a pause, for the messages that go with it.
  void CatchMessages() {
    shown_.clear();
    results_.clear();
    Keys().on_delay = [this] {
      shown_.push_back(con::ScreenText());
      results_.push_back({con::TextAt(11, 13, 59), Keys().delays.back(), con::BiosGetCursorShape(),
                          con::AttrAt(12, 13)});
    };
  }
  // A result shown on row 13 from column 12 (column 11 blank), in the
  // message colour with no cursor, for a pause of `ms`.
  bool SaidOnRow13(std::string_view text, int ms = 800) const {
    for (const Result& r : results_) {
      if (r.line.starts_with(" " + std::string(text)) && r.ms == ms && r.cursor == con::kCursorHidden &&
          r.attr == Colors().MessageText)
        return true;
    }
    return false;
  }
  bool Said(std::string_view text) const {
    for (const std::string& s : shown_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  static void ReadOnly(const fs::path& p) { chmod(p.c_str(), 0444); }
  // The whole screen, characters and colours.
  static std::string Cells() {
    std::string s;
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) {
        s += static_cast<char>(con::CharAt(col, r));
        s += static_cast<char>(con::AttrAt(col, r));
      }
    }
    return s;
  }
  std::vector<std::string> shown_;
  struct Result {
    std::string line;
    int ms;
    uint16_t cursor;
    uint8_t attr;
  };
  std::vector<Result> results_;
};

TEST_F(FileCommands, DeleteOnADirectoryRowDoesNothing) {
  Dirs("", {"sub"});
  Files("", {"x.arj"});
  StartIn();
  Keys().Type("d");  // row 1 is <SUB>
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(testing::ScreenHas("[Delete Highlighted File]"));
  EXPECT_TRUE(fs::is_directory(D("sub")));
}

TEST_F(FileCommands, DeleteSaysWhetherTheFileIsGone) {
  struct Case {
    bool read_only;
    char answer;
    bool gone;
    const char* message;
  } cases[] = {{false, 'y', true, "A.ARJ DELETED..."},
               {true, 'y', false, "A.ARJ NOT DELETED..."},
               {false, 'n', false, nullptr}};
  for (const Case& c : cases) {
    SetUp();
    Files("", {"a.arj", "b.arj"});
    if (c.read_only) ReadOnly(D("a.arj"));
    StartIn();
    CatchMessages();
    Keys().Type("d");
    Keys().Type(std::string(1, c.answer));
    ASSERT_TRUE(RunPanel().exhausted);
    EXPECT_EQ(fs::exists(D("a.arj")), !c.gone) << c.answer;
    if (c.message) {
      EXPECT_TRUE(SaidOnRow13(c.message)) << c.message;
    }
    if (c.read_only) {
      EXPECT_FALSE(Said("A.ARJ DELETED...")) << "no success reported";
    }
    EXPECT_EQ(Line(1), c.gone ? "  B          ARJ        " : "  A          ARJ        ");
    EXPECT_FALSE(testing::ScreenHas("[Delete Highlighted File]"));
  }
}

// Each command's box as drawn while it waits for its answer: the frame of
// its kind (the line under it names the key that closes it), the title
// centred on the top line, the question at row 12, column 12.
TEST_F(FileCommands, EachQuestionStandsInItsBox) {
  const uint16_t kAltC = 0x2E00, kAltM = 0x3200;
  struct Case {
    std::vector<uint16_t> keys;
    int kind;
    const char* title;
    const char* question;  // "" where a path dialog asks over the box
    uint16_t no;           // the answer that does nothing
    int field = 0;         // the width of the input field after the question
  } cases[] = {
      {{'d'}, 2, "[Delete Highlighted File]", "DELETE HIGHLIGHTED FILE (Y/N):", 'n'},
      {{kw::Space, kAltD}, 2, "[Delete Taged File(s)]", "DELETE TAGED FILES (Y/N) :", 'n'},
      {{'h'}, 2, "[Hide Highlighted File]", "HIDE HIGHLIGHTED FILE (Y/N):", 'n'},
      {{'r'}, 2, "[Rename Highlighted File]", "RENAME TO: ", kw::Esc, 12},
      {{'n'}, 1, "[Quick File Find]", "Enter file name : ", kw::Esc, 13},
      {{kCtrlS}, 2, "[Make Subdirectory]", "ENTER NAME FOR SUBDIRECTORIES: ", kw::Esc, 12},
      {{kw::Down, kw::Down, kCtrlD}, 2, "[Delete Subdirectory]", "DELETE SUBDIRECTORIES (Y/N) ?", 'n'},
      {{kw::Space, kAltC}, 2, "[Copy Taged File(s)]", "", kw::Esc},
      {{'c'}, 2, "[Copy Highlighted File]", "", kw::Esc},
      {{'m'}, 2, "[Move Highlighted File]", "", kw::Esc},
      {{kw::Space, kAltM}, 2, "[Move Taged File(s)]", "", kw::Esc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetUp();
    Files("", {"a.arj", "b.arj"});
    Dirs("", {"sub"});
    StartIn();
    auto press = [this](uint16_t k) {
      if (k < 0x80) Keys().Type(std::string(1, static_cast<char>(k)));
      else Keys().Key(k);
    };
    for (uint16_t k : c.keys) press(k);
    ASSERT_TRUE(RunPanel().exhausted);
    const int bottom = c.kind == 1 ? 13 : 14;
    EXPECT_EQ(con::TextAt(31, bottom, 19), c.kind == 1 ? "Press ESC to cancel" : "Press key to cancel");
    if (c.kind == 2) {
      EXPECT_NE(con::TextAt(31, 13, 19), "Press ESC to cancel");
    }
    const std::string title = c.title;
    EXPECT_EQ(con::TextAt(40 - static_cast<int>(title.size()) / 2, 11, static_cast<int>(title.size())), title);
    EXPECT_EQ(con::AttrAt(40 - static_cast<int>(title.size()) / 2, 11), Colors().DialogTitle);
    const std::string q = c.question;
    if (!q.empty()) {
      EXPECT_EQ(con::TextAt(11, 12, static_cast<int>(q.size()) + 1), " " + q);
      EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);
    }
    if (c.field > 0) {
      const int from = 12 + static_cast<int>(q.size());
      for (int k = 0; k < c.field; ++k) EXPECT_EQ(con::AttrAt(from + k, 12), Colors().InputField) << k;
      EXPECT_NE(con::AttrAt(from + c.field, 12), Colors().InputField);
      EXPECT_NE(con::BiosGetCursorShape(), con::kCursorHidden) << "the cursor in the field";
      if (c.keys[0] == 'r') {
        EXPECT_EQ(con::TextAt(from, 12, c.field), "A.ARJ       ") << "the field starts from the row's name";
      }
      // An empty field takes what is typed in upper case.
      if (c.no == kw::Esc && c.keys.size() == 1 && c.keys[0] != 'r') {
        SetUp();
        Files("", {"a.arj", "b.arj"});
        Dirs("", {"sub"});
        StartIn();
        press(c.keys[0]);
        Keys().Type("ab");
        ASSERT_TRUE(RunPanel().exhausted);
        EXPECT_EQ(con::TextAt(from, 12, 3), "AB ");
      }
    }
    // Answered so that nothing is done: the screen as it was before, every
    // cell and colour.
    SetUp();
    Files("", {"a.arj", "b.arj"});
    Dirs("", {"sub"});
    StartIn();
    ASSERT_TRUE(RunPanel().exhausted);
    const std::string before = Cells();
    for (uint16_t k : c.keys) press(k);
    press(c.no);
    ASSERT_TRUE(RunPanel().exhausted);
    const std::string after = Cells();
    for (size_t i = 0; i < before.size(); i += 2) {
      if (before.compare(i, 2, after, i, 2) != 0) {
        ADD_FAILURE() << "first changed cell: row " << i / 160 + 1 << ", column " << i % 160 / 2 + 1;
        break;
      }
    }
  }
}

TEST_F(FileCommands, DeleteTaggedDeletesEveryTaggedFileAndNamesTheOneLeft) {
  Files("", {"a.arj", "b.arj", "c.arj", "d.arj"});
  ReadOnly(D("c.arj"));
  StartIn();
  CatchMessages();
  Keys().Keys({kw::Space, kw::Down, kw::Space, kw::Space, kAltD}).Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(fs::exists(D("a.arj")));
  EXPECT_TRUE(fs::exists(D("b.arj"))) << "not tagged";
  EXPECT_TRUE(fs::exists(D("c.arj"))) << "read-only";
  EXPECT_FALSE(fs::exists(D("d.arj")));
  EXPECT_TRUE(SaidOnRow13("C.ARJ NOT DELETED...  "));
  EXPECT_EQ(molvek::Files().RowCount, 2);
  EXPECT_EQ(molvek::Files().TaggedCount, 0);
}

TEST_F(FileCommands, AltDWithNothingTaggedAsksNothing) {
  Files("", {"a.arj"});
  StartIn();
  Keys().Key(kAltD);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(testing::ScreenHas("[Delete Taged File(s)]"));
}

TEST_F(FileCommands, HideKeepsTheFileAndItsNameAndTakesItOffThePanel) {
  Files("", {"a.arj", "b.arj"});
  testing::WriteFile(D("a.arj"), "content of a");
  StartIn();
  CatchMessages();
  Keys().Type("hy");
  ASSERT_TRUE(RunPanel().exhausted);
  uint8_t attr = 0;
  ASSERT_EQ(dos::GetFAttr("D:\\A.ARJ", attr), 0);
  if (!(attr & dos::kHidden)) GTEST_SKIP() << "this file system keeps no DOS attributes";
  EXPECT_EQ(attr, dos::kHidden);
  EXPECT_EQ(ReadFile(D("a.arj")), "content of a");
  EXPECT_FALSE(fs::exists(D(".a.arj")));
  EXPECT_TRUE(Said("HIDE A.ARJ..."));
  EXPECT_TRUE(SaidOnRow13("HIDE A.ARJ...", 700)) << "shown 700 ms";
  EXPECT_EQ(molvek::Files().RowCount, 1);
  EXPECT_EQ(Line(1), "  B          ARJ        ");
}

// A file gone since the panel was drawn cannot be hidden: it says so.
TEST_F(FileCommands, HideSaysWhenTheFileCouldNotBeHidden) {
  Files("", {"a.arj", "b.arj"});
  StartIn();
  ASSERT_TRUE(RunPanel().exhausted);
  fs::remove(D("a.arj"));
  CatchMessages();
  Keys().Type("y");
  ASSERT_FALSE(testing::RunToEnd([] { dircmd::HideHighlightedFile(); }).exhausted);
  EXPECT_TRUE(SaidOnRow13("A.ARJ NOT HIDDEN...", 700));
  EXPECT_FALSE(Said("HIDE A.ARJ"));
}

TEST_F(FileCommands, RenameTakesOnlyANewNameWithADotInItsFirstNine) {
  struct Case {
    const char* typed;
    const char* host_after;  // the host name of the highlighted file afterwards
    const char* row = "";    // when given, the row's name afterwards
  } cases[] = {
      {"NEW.ARJ", "new.arj", "NEW.ARJ"}, {"", "a.arj"},           {"B.ARJ", "a.arj"},  // another row's name
      {"ABCDEFGHI.J", "a.arj"},    {"NODOT", "a.arj"},      {"ABCDEFGH.ARJ", "abcdefgh.arj"},
      {"NOTE.TXT", "a.arj"},  // an unlisted file of that name: never replaced
      {"ODD.", "odd", "ODD"},  // the row takes the name DOS gives it
  };
  for (const Case& c : cases) {
    SetUp();
    Files("", {"a.arj", "b.arj", "note.txt"});
    testing::WriteFile(D("a.arj"), "A");
    StartIn();
    Keys().Type("r").Key(kClearField).Type(c.typed).Key(kw::Enter);
    ASSERT_TRUE(RunPanel().exhausted) << c.typed;
    EXPECT_EQ(ReadFile(D(c.host_after)), "A") << c.typed;
    EXPECT_EQ(ReadFile(D("note.txt")), "x") << c.typed;
    if (*c.row) {
      EXPECT_EQ(molvek::Files().RowName[1], c.row) << c.typed;
    }
  }
}

TEST_F(FileCommands, RenameRenamesAReadOnlyFile) {
  Files("", {"a.arj", "b.arj"});
  ReadOnly(D("a.arj"));
  StartIn();
  CatchMessages();
  Keys().Type("r").Key(kClearField).Type("z.arj").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(fs::exists(D("z.arj")));
  EXPECT_FALSE(fs::exists(D("a.arj")));
  EXPECT_TRUE(SaidOnRow13("A.ARJ RENAMED TO Z.ARJ"));
}

// A name another row shows, first or last, or one with its dot past the
// ninth place, is refused before anything is done: the tag stays. A name
// with its dot in the first place is taken, and the row untagged, though
// the system then refuses it.
TEST_F(FileCommands, OnlyATakenRenameUntagsTheRow) {
  struct Case {
    int row;
    const char* typed;
    bool kept = true;
  } cases[] = {{1, "B.ARJ"}, {2, "A.ARJ"}, {1, "ABCDEFGHI.J"}, {1, ".A", false}};
  for (const Case& c : cases) {
    SetUp();
    Files("", {"a.arj", "b.arj"});
    StartIn();
    ASSERT_TRUE(RunPanel().exhausted);
    FileList& f = molvek::Files();
    f.CurrentRow = c.row;
    f.BarRow = c.row;
    f.RowTagged[c.row] = 1;
    f.TaggedCount = 1;
    Keys().Key(kClearField).Type(c.typed).Key(kw::Enter);
    ASSERT_FALSE(testing::RunToEnd([] { dircmd::RenameHighlightedFile(); }).exhausted);
    EXPECT_EQ(f.RowTagged[c.row], c.kept ? 1 : 0) << c.typed;
    EXPECT_EQ(f.TaggedCount, c.kept ? 1 : 0) << c.typed;
    EXPECT_EQ(ReadFile(D("a.arj")), "x") << c.typed;
  }
}

// The panel rows are read once and the rename redraws one row: run the
// command on a panel drawn before, not through a new panel call.
TEST_F(FileCommands, RenameLeavesTheOtherRowsAsDrawn) {
  Files("", {"a.arj", "b.arj"});
  StartIn();
  ASSERT_TRUE(RunPanel().exhausted);
  FileList& f = molvek::Files();
  f.RowLine[2] = "  STALE      ROW        ";  // what a rescan would replace
  f.RowTagged[1] = 1;
  f.RowLine[1] = SetCharAt(f.RowLine[1].view(), kTagChar, 2);
  f.TaggedCount = 1;
  Keys().Key(kClearField).Type("new.arj").Key(kw::Enter);
  ASSERT_FALSE(testing::RunToEnd([] { dircmd::RenameHighlightedFile(); }).exhausted);
  EXPECT_EQ(f.RowName[1], "NEW.ARJ");
  EXPECT_EQ(Line(1), "  NEW        ARJ        ");
  EXPECT_TRUE(BarOn(1));
  EXPECT_EQ(f.RowTagged[1], 0);
  EXPECT_EQ(f.TaggedCount, 0);
  EXPECT_EQ(f.RowLine[2], "  STALE      ROW        ") << "no rescan";
  EXPECT_FALSE(testing::ScreenHas("[Rename Highlighted File]"));
}

TEST_F(FileCommands, QuickFindByExtensionFirstLetterAndPage) {
  Dirs("", {"0dir"});
  Archives("", 20);  // A01.ARJ .. A20.ARJ after <0DIR>
  Files("", {"x1.arj", "x2.arj"});
  struct Case {
    const char* typed;
    int row;
    int page;  // one-based, as the panel shows it
    int bar;
  } cases[] = {
      {"ARJ", 2, 1, 2},   // through ".ARJ": the directory row has no name
      {"X", 22, 2, 7},    // the first name beginning with X
      {"A14", 15, 1, 15}, // row 15 of 15: page 1, last line
      {"A15", 16, 2, 1},  // row 16: page 2, first line
      {"RJ", 1, 1, 1},    // inside a name, but not at its start or its extension's
      {"X2", 23, 2, 8},   // the last row
  };
  for (const Case& c : cases) {
    SetUp();
    StartIn();
    Keys().Type("n").Type(c.typed).Key(kw::Enter);
    ASSERT_TRUE(RunPanel().exhausted) << c.typed;
    const FileList& f = molvek::Files();
    EXPECT_EQ(f.CurrentRow, c.row) << c.typed;
    EXPECT_EQ(f.CurrentPage, c.page) << c.typed;
    EXPECT_EQ(f.BarRow, c.bar) << c.typed;
    EXPECT_TRUE(BarOn(c.bar)) << c.typed;
    EXPECT_FALSE(f.QuickFindPending);
  }
  SetUp();
  StartIn();
  Keys().Type("n").Type("NONE").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(molvek::Files().CurrentRow, 1);
  EXPECT_FALSE(testing::ScreenHas("[Quick File Find]"));
  // No match leaves row 25 with the long name of the bar's row, whatever
  // an earlier dialog saw there.
  SetUp();
  fs::remove_all(D());
  Files("", {"first-long-name.arj", "second-long-name.arj"});
  StartIn();
  Keys().Type("r").Key(kw::Esc).Key(kw::Down).Type("n").Type("NONE").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(con::TextAt(14, 25, 21), "second-long-name.arj ");
  // The first row, a file where no directory comes first.
  SetUp();
  fs::remove_all(D());
  Files("", {"first.arj", "second.arj"});
  StartIn();
  Keys().Key(kw::Down).Type("n").Type("FIRST").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(molvek::Files().CurrentRow, 1);
  EXPECT_TRUE(BarOn(1));
}

TEST_F(FileCommands, F9AsksAgainForAnUnknownDriveAndEscKeepsTheDrive) {
  StartIn();
  // The box of columns 51 to 57, rows 4 to 6: "Drive" on its top, the
  // one-letter field in the bar's colour in column 54 of row 5.
  Keys().Key(kF9);
  ASSERT_TRUE(RunPanel().exhausted);
  for (const auto& [col, row] : {std::pair{51, 4}, {57, 4}, {51, 6}, {57, 6}}) {
    EXPECT_GE(con::CharAt(col, row), 0xB3) << col << "," << row;
    EXPECT_LE(con::CharAt(col, row), 0xDA) << col << "," << row;
  }
  // Double sides, single top and bottom; "Drive" on the top line.
  EXPECT_EQ(con::TextAt(51, 4, 7), "\xD6" "Drive" "\xB7");
  EXPECT_EQ(con::TextAt(51, 5, 1), "\xBA");
  EXPECT_EQ(con::TextAt(57, 5, 1), "\xBA");
  EXPECT_EQ(con::TextAt(51, 6, 7), "\xD3\xC4\xC4\xC4\xC4\xC4\xBD");
  EXPECT_EQ(con::AttrAt(52, 4), Colors().TagMark);
  EXPECT_EQ(con::TextAt(50, 4, 1), " ") << "nothing left of the box";
  EXPECT_EQ(con::AttrAt(54, 5), Colors().HighlightBar);
  EXPECT_NE(con::AttrAt(53, 5), Colors().HighlightBar);
  EXPECT_NE(con::AttrAt(55, 5), Colors().HighlightBar) << "a field of one letter";
  EXPECT_NE(con::AttrAt(54, 6), Colors().HighlightBar);
  SetUp();
  StartIn();
  // Accepted, "z" or "1" would close the box and Enter would leave the panel.
  ASSERT_TRUE(RunPanel().exhausted);
  const std::string before = Cells();
  Keys().Key(kF9).Type("z").Key(kw::Enter).Type("1").Key(kw::Enter).Type("@").Key(kw::Enter).Key(kw::Esc);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(dos::CurrentDrive(), 3);
  EXPECT_FALSE(testing::ScreenHas("Drive"));
  EXPECT_TRUE(Cells() == before) << "the screen as it was, every cell and colour";
}

// A and Z, the first and the last letter, are drives like the others.
TEST_F(FileCommands, F9TakesTheFirstAndTheLastDrive) {
  for (const char letter : {'A', 'Z'}) {
    SetUp();
    StartIn();
    dos::DriveMap map;
    for (const char d : {'A', 'C', 'D', 'Z'}) {
      fs::create_directories(scratch_.Drive(d));
      map.root[static_cast<size_t>(d - 'A')] = scratch_.Drive(d).string();
    }
    dos::InitializeWith(map, D().string());
    Keys().Key(kF9).Type(std::string(1, letter)).Key(kw::Enter);
    ASSERT_TRUE(RunPanel().exhausted) << letter;
    EXPECT_EQ(dos::CurrentDrive(), letter - 'A') << letter;
    EXPECT_EQ(Program().CurrentDirectory, std::string(1, letter) + ":\\") << letter;
  }
}

TEST_F(FileCommands, F9ChangesToTheCurrentDirectoryOfTheDrive) {
  fs::create_directories(scratch_.Drive('C') / "deep");
  testing::WriteFile(scratch_.Drive('C') / "deep" / "c.arj", "c");
  StartIn();
  ASSERT_EQ(dos::ChDir("C:\\DEEP"), 0);
  dos::SelectDrive(3);
  ASSERT_TRUE(RunPanel().exhausted);
  // The frames and labels of the boxes above the panel, which the new
  // drive's panel does not draw again: as they were before the box.
  auto above = [] { return con::TextAt(1, 2, 80) + con::TextAt(1, 3, 15) + con::TextAt(1, 4, 15); };
  const std::string before = above();
  Keys().Key(kF9).Type("c").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(above(), before);
  EXPECT_EQ(dos::GetDir(0), "C:\\DEEP");
  EXPECT_EQ(Program().CurrentDirectory, "C:\\DEEP");
  EXPECT_EQ(Program().ExtractPath, "C:\\DEEP");
  EXPECT_EQ(Line(3), "  C          ARJ        ");
}

TEST_F(FileCommands, MakeAndRemoveSubdirectories) {
  Files("", {"a.arj"});
  Dirs("", {"full"});
  Files("full", {"keep.txt"});
  StartIn();
  CatchMessages();
  Keys().Key(kCtrlS).Type("new").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(fs::is_directory(D("new")));
  EXPECT_TRUE(SaidOnRow13("MAKE SUBDIRECTORIES..."));
  EXPECT_EQ(Line(3), "  <NEW>                 ");

  // Rows: A.ARJ, <FULL>, <NEW>. Ctrl-D on the file row, on a full directory
  // and on the empty one.
  Keys().Key(kCtrlD);
  Keys().Key(kw::Down).Key(kCtrlD).Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(fs::exists(D("a.arj")));
  EXPECT_TRUE(fs::is_directory(D("full")));
  CatchMessages();
  Keys().Keys({kw::Down, kw::Down, kCtrlD}).Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(fs::exists(D("new")));
  EXPECT_TRUE(SaidOnRow13("DELETED..."));
  EXPECT_EQ(molvek::Files().RowCount, 2);
}

TEST_F(FileCommands, CtrlDNeverTouchesDotRowsOrNamesWithADot) {
  Dirs("sub", {"x.dir"});
  StartIn("sub");
  for (int down = 0; down < 3; ++down) {  // ".", "..", "X.DIR"
    for (int i = 0; i < down; ++i) Keys().Key(kw::Down);
    Keys().Key(kCtrlD);
    ASSERT_TRUE(RunPanel().exhausted);
    EXPECT_FALSE(testing::ScreenHas("[Delete Subdirectory]")) << down;
  }
  EXPECT_TRUE(fs::is_directory(D("sub/x.dir")));
}

// The row text of A.ARJ without blanks, less its ends, is "AR": Ctrl-D on a
// file row must not remove an empty directory of that name.
TEST_F(FileCommands, CtrlDOnAFileRowRemovesNothing) {
  Files("", {"a.arj"});
  Dirs("", {"ar"});
  StartIn();
  Keys().Key(kCtrlD).Type("y");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(fs::is_directory(D("ar")));
}

TEST_F(FileCommands, CtrlSTakesNoNameThatExists) {
  Files("", {"a.arj"});
  StartIn();
  Keys().Key(kCtrlS).Type("a.arj").Key(kw::Enter);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_TRUE(fs::is_regular_file(D("a.arj")));
  EXPECT_EQ(molvek::Files().RowCount, 1);
}

// The outside programs get the highlighted name as their one argument.
class PanelRuns : public FileCommands {
 protected:
  void SetUp() override {
    FileCommands::SetUp();
    if (!test::ProgramBuilt("arccmd_recorder")) GTEST_SKIP() << "arccmd_recorder is not built";
    record_ = scratch_.Root() / "recorded.txt";
    comspec_ = std::make_unique<EnvVar>("COMSPEC", std::string(MOLVEK_BIN_DIR) + "/arccmd_recorder");
    env_ = std::make_unique<EnvVar>("ARCCMD_RECORD", record_.string());
    Config().ViewerProgram = "VIEWER";
    Config().EditorProgram = "EDITOR";
  }
  fs::path record_;
  std::unique_ptr<EnvVar> comspec_, env_;
};

TEST_F(PanelRuns, ViewEditAndRunTakeTheHighlightedName) {
  Dirs("", {"sub"});
  Files("", {"tool.arj", "zz.arj"});
  StartIn();
  RunPanel();
  const std::string panel = con::ScreenText();
  // On <SUB> (row 1) nothing runs; then F2, V and F3 on TOOL.ARJ.
  Keys().Keys({kF2, kF3}).Key(kw::Down).Keys({kF2}).Type("v").Key(kF3);
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(record_), "/C VIEWER TOOL.ARJ\n/C VIEWER TOOL.ARJ\n/C EDITOR TOOL.ARJ\n");
  EXPECT_EQ(con::ScreenText().substr(80), panel.substr(80)) << "the screen comes back";
}

// What an outside program made or changed is in the panel when it comes
// back (the viewer, the editor, the shell), with the bar on the row it was
// on and the tags where they were.
TEST_F(PanelRuns, EveryReturnFromAProgramScansTheDirectoryAgain) {
  Files("", {"a.arj", "tool.arj"});
  const fs::path script = scratch_.Root() / "grow.sh";
  testing::WriteFile(script, "#!/bin/sh\nprintf grown >> '" + D("tool.arj").string() + "'\n" +
                        "n=$(cat '" + (scratch_.Root() / "runs").string() + "' 2>/dev/null)\nn=$((n+1))\n" +
                        "echo $n > '" + (scratch_.Root() / "runs").string() + "'\n: > '" + D().string() +
                        "/new'$n.arj\n");
  fs::permissions(script, fs::perms::owner_all);
  EnvVar comspec("COMSPEC", script.string());
  StartIn();
  Keys().Key(kw::Space).Keys({kF2, kF3, kw::F10});  // A.ARJ tagged, the bar on TOOL.ARJ
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_EQ(ReadFile(scratch_.Root() / "runs"), "3\n");
  EXPECT_EQ(Line(2), "  NEW1       ARJ        ");
  EXPECT_EQ(Line(4), "  NEW3       ARJ        ");
  const FileList& f = molvek::Files();
  ASSERT_EQ(f.RowCount, 5);
  EXPECT_EQ(f.RowName[f.CurrentRow], "TOOL.ARJ") << "the bar stays on its row";
  EXPECT_EQ(f.RowSize[f.CurrentRow], 1 + 3 * 5) << "the grown size";
  EXPECT_EQ(f.RowTagged[1], 1);
  EXPECT_EQ(f.TaggedCount, 1);
  EXPECT_EQ(con::TextAt(5, 7, 2), std::string(" ") + static_cast<char>(0xFB)) << "the mark is drawn";
}

TEST_F(PanelRuns, AnEmptyPanelHasNoFileToActOn) {
  StartIn();
  RunPanel();
  ASSERT_TRUE(testing::ScreenHas("[EMPTY DIRECTORY]"));
  // Each with a "y" for a question that must not come; the rename field
  // would still be open at the end.
  CatchMessages();
  Keys().Keys({kF2, kF3}).Type("dyhyr");
  ASSERT_TRUE(RunPanel().exhausted);
  EXPECT_FALSE(fs::exists(record_)) << ReadFile(record_);
  EXPECT_FALSE(Said("DELETED..."));
  EXPECT_FALSE(Said("HIDDEN..."));
  EXPECT_FALSE(testing::ScreenHas("[Rename Highlighted File]"));
}

TEST_F(PanelRuns, CtrlRRunsOnlyProgramsAndPausesAfterwards) {
  Files("", {"go.bat"});
  StartIn();
  molvek::Files().FileListMode = true;  // every file listed
  Keys().Key(kCtrlR);
  ASSERT_TRUE(testing::RunToEnd([] {
                const ColorScheme& c = Colors();
                DirectoryPanel(true, "*.*", 6, 46, 15, 25, c.RowText, c.HighlightBar);
              }).exhausted);
  EXPECT_EQ(ReadFile(record_), "/C GO.BAT \n");
  EXPECT_EQ(Runs().RunMode, 0);
  // The run pauses after the program; it is no shell to type EXIT in.
  ASSERT_EQ(con::Scripted().child_runs.size(), 1u);
  EXPECT_EQ(con::Scripted().child_runs[0].screen.find("Type EXIT"), std::string::npos);

  // The pause itself, on the terminal: in a child process that has no
  // terminal to wait on, its standard output kept in a file.
  const fs::path out = scratch_.Root() / "terminal.txt";
  Keys().Key(kCtrlR);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 1);
    close(fd);
    testing::RunToEnd([] {
      const ColorScheme& c = Colors();
      DirectoryPanel(true, "*.*", 6, 46, 15, 25, c.RowText, c.HighlightBar);
    });
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_NE(ReadFile(out).find(kPauseText), std::string::npos) << ReadFile(out);
}

}  // namespace
}  // namespace molvek
