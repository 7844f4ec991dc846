// The compress dialog, its answers and command lines, and building archives
// with the real archiver through molvek-cmd and molvek-arj.
#include "compress/compress.h"

#include "arcpanel/arc_fixture.h"
#include "arcpanel/listing.h"
#include "dirpanel/filelist.h"
#include "dirpanel/scan.h"
#include "exec/exec.h"
#include "ui/colors.h"

namespace molvek {
namespace {

using testing::ArcTest;
using testing::RunEnd;
using testing::RunToEnd;
using testing::ScreenHas;
namespace fs = std::filesystem;

namespace kw {
// Feeds queued keys to the compress dialog and checks the screen, the shared records behind
// Files(), Compress(), Archive() and Program(), and the archives that come out, which the real arj
// lists or extracts. The helpers that take paths, names and passwords apart are checked first from
// tables, then the command line built from the records, then the dialog as a whole. Keys have to
// be queued before the dialog runs. The tests read a run that ended exhausted as one still waiting
// for input, and any other as one that returned by itself.
inline constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Space = 0x3920, ClearField = 0x0E7F;
}  // namespace kw

// ---- the answers taken apart ---------------------------------------------------

TEST(ArchivePathAnswer, SplitsIntoDirectoryNameAndTestMask) {
  struct Case {
    const char* answer;
    const char* current;
    const char* directory;
    const char* name;
    const char* mask;
  } cases[] = {
      {"C:\\ARCH\\NEW.ARJ", "D:\\WORK", "C:\\ARCH", "NEW.ARJ", "C:\\ARCH\\*.*"},
      {"A:NEW.ARJ", "D:\\WORK", "A:", "NEW.ARJ", "A:\\*.*"},
      {"C:\\NEW.ARJ", "D:\\WORK", "C:", "NEW.ARJ", "C:\\*.*"},
      {"NEW.ARJ", "D:\\WORK", "D:\\WORK", "NEW.ARJ", "D:\\WORK\\*.*"},
      {"NEW.ARJ", "D:\\", "D:\\", "NEW.ARJ", "D:\\*.*"},
      // A directory not given in full is taken from where the user typed it.
      {"\\ARCH\\NEW.ARJ", "D:\\WORK", "D:\\ARCH", "NEW.ARJ", "D:\\ARCH\\*.*"},
      {"\\NEW.ARJ", "D:\\WORK", "D:", "NEW.ARJ", "D:\\*.*"},
      {"SRC\\NEW.ARJ", "D:\\WORK", "D:\\WORK\\SRC", "NEW.ARJ", "D:\\WORK\\SRC\\*.*"},  // three letters, no root
      {"SRC\\NEW.ARJ", "D:\\", "D:\\SRC", "NEW.ARJ", "D:\\SRC\\*.*"},
      {".\\SRC\\NEW.ARJ", "D:\\WORK", "D:\\WORK\\SRC", "NEW.ARJ", "D:\\WORK\\SRC\\*.*"},
      {"..\\ARCH\\NEW.ARJ", "D:\\WORK", "D:\\ARCH", "NEW.ARJ", "D:\\ARCH\\*.*"},
      {"..\\..\\NEW.ARJ", "D:\\WORK", "D:", "NEW.ARJ", "D:\\*.*"},
      {"D:SRC\\NEW.ARJ", "D:\\WORK", "D:\\WORK\\SRC", "NEW.ARJ", "D:\\WORK\\SRC\\*.*"},
      {"Q:SRC\\NEW.ARJ", "D:\\WORK", "Q:\\SRC", "NEW.ARJ", "Q:\\SRC\\*.*"},  // no such drive: its root
      {"  C:\\AR CH\\NEW.ARJ    ", "D:\\WORK", "C:\\ARCH", "NEW.ARJ", "C:\\ARCH\\*.*"},
  };
  for (const Case& c : cases) {
    // A root keeps the form it came in: "C:\NEW.ARJ" gives the directory "C:", but a bare name
    // typed in "D:\" gives "D:\". The mask has a single backslash either way, "C:\*.*" and
    // "D:\*.*". Blanks are dropped inside the answer as well as around it.
    const ArchivePathAnswer a = SplitArchivePath(c.answer, c.current);
    EXPECT_EQ(a.directory, c.directory) << c.answer;
    EXPECT_EQ(a.name, c.name) << c.answer;
    EXPECT_EQ(a.test_mask, c.mask) << c.answer;
  }
}

TEST(ArchivePathAnswer, NameRules) {
  // Eight characters before the dot pass and nine do not. The first volume, .A01, counts as an
  // archive name and .A02 does not; X.ARJX passes although its extension runs on past ARJ.
  for (const char* ok : {"NEW.ARJ", "BACKUPXY.ARJ", "DISK.A01", "X.ARJX"}) EXPECT_TRUE(ArchiveNameAcceptable(ok)) << ok;
  // Case is not folded here: new.arj is refused, so a name has to be in capitals before it is
  // checked.
  for (const char* bad : {"NEW.TXT", "NEW.A02", "NEW", "", "BACKUPXYZ.ARJ", "new.arj"}) {
    EXPECT_FALSE(ArchiveNameAcceptable(bad)) << bad;
  }
}

TEST(Password, BlanksBecomeStarsAndNineteenCharactersRemain) {
  // Pads a word to the 46 characters of the input field. A longer word would make the unsigned
  // subtraction wrap around, so keep the samples within 46.
  const auto field = [](std::string s) { return s + std::string(46 - s.size(), ' '); };
  EXPECT_EQ(EncodePassword(field("abc")), "abc****************");
  EXPECT_EQ(EncodePassword(field("a b")), "a*b****************");
  EXPECT_EQ(EncodePassword(field("Secret")), "Secret*************");
  // 25 letters typed: the first 19, a to s, remain and no star is added.
  EXPECT_EQ(EncodePassword(field("abcdefghijklmnopqrstuvwxy")), "abcdefghijklmnopqrs");
  EXPECT_EQ(EncodePassword(field("abc")).size(), 19u);
}

// Stars are taken off the end only, so the one inside "a*b" stays, and a word that fills all 19
// places is left whole. An option of nothing but stars is kept too; stripped, it would be a -g
// with no word.
TEST(Password, NewEntriesAreGarbledWithoutTheFieldsPadding) {
  const struct {
    const char* option;
    const char* garble;
  } cases[] = {
      {" -gsecret*************", " -gsecret"},
      {" -ga*b****************", " -ga*b"},
      {" -gabcdefghijklmnopqrs", " -gabcdefghijklmnopqrs"},
      {" -g*******************", " -g*******************"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GarbleOption(c.option), c.garble) << c.option;
}

class CommandLines : public ArcTest {};

TEST_F(CommandLines, ByKindWithTheirBlanks) {
  struct Case {
    uint8_t kind;
    const char* password;
    const char* recurse;
    const char* line;
  } cases[] = {
      {0, "", "", "A -m1 -i1 -va D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {1, " -gsecret*************", " -r", "A -m1 -i1 -v360 -gsecret************* -r D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {2, "", "", "A -m1 -i1 -v720 D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {3, "", " -r", "A -m1 -i1 -v1200 -r D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {4, "", "", "A -m1 -i1 -v1440 D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {6, "", "", "A -m1 -i1 -e -e1 -v100000  D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {6, " -gpw*****************", "", "A -m1 -i1 -e -e1 -v100000  -gpw***************** D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {7, "", "", ""},
  };
  // The line is put together from four shared records, so a row sets what it depends on before the
  // call; a value left from the row before would show in the text.
  for (const Case& c : cases) {
    Files().CompressKind = c.kind;
    Compress().AddMoveAnswer = "A -m1";
    Compress().RecurseOption = c.recurse;
    // Of these rows, kind 6 alone writes this number. Two blanks follow it, with or without a
    // password, and the comparison is exact, so they count.
    Compress().VolumeBytes = 100000;
    Compress().ArchiveFileName = "NEW.ARJ";
    Archive().PasswordOption = c.password;
    Program().CompressedFilesPath = "D:\\ARCH";
    EXPECT_EQ(CompressCommandLine(), c.line) << int(c.kind);
  }
  // Makes a line that is too long: 13 characters up to -va, 22 of password, a blank, 53 of path, a
  // backslash, 64 of name and 8 for the list file give 162. The cut at 120 falls inside the
  // archive name.
  Files().CompressKind = 0;
  Program().CompressedFilesPath = "D:\\" + std::string(50, 'X');
  Compress().ArchiveFileName = std::string(60, 'N') + ".ARJ";
  Archive().PasswordOption = " -g" + std::string(19, 'p');
  // Cut, the line would lose its list file and add every file of the
  // directory: it is kept to its 120 characters and refused (the error
  // window takes one key).
  const std::string full = CompressCommandLine();
  ASSERT_GT(full.size(), 120u);
  Keys().Key(0x1B);
  EXPECT_FALSE(SetArchiveCommandLine(full));
  EXPECT_EQ(Archive().ArchiveCommandLine.str(), full.substr(0, 120));
  // Trailing blanks lost to the cut change nothing.
  EXPECT_TRUE(SetArchiveCommandLine(std::string(118, 'x') + "     "));
}

// ---- the dialog ------------------------------------------------------------------------

class Dialog : public ArcTest {
 protected:
  // Also called from inside tests to start a table row or a second pass afresh, so it has to stand
  // being repeated. D:\ARCH is made here because an archive path into a missing directory is asked
  // for again.
  void SetUp() override {
    ArcTest::SetUp();
    fs::create_directories(scratch_.Drive('D') / "arch");
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) testing::WriteFile(Work() / f, std::string("file ") + f + "\n");
  }
  // Queue the keys first. An exhausted result means the dialog or the selection panel was still
  // open and wanted another key, so the screen can be examined as it stood.
  RunEnd Run() { return RunToEnd([] { CompressDialog(); }); }
  // An empty text is a plain Enter, which takes what the field offers: A for add or move, N for
  // subdirectories, the current directory as the source.
  void Answer(std::string_view text) { Keys().Type(text).Key(kw::Enter); }
  // The questions up to the password, with these answers.
  void FirstThree(std::string_view path, std::string_view add_move = "", std::string_view subdir = "") {
    Answer(path);
    Answer(add_move);
    Answer(subdir);
  }
  // Records a failure instead of skipping, so a build without the helper programs does not pass
  // unnoticed. The failure does not end the test; the caller has to return on false.
  bool HaveArchiver() {
    if (testing::HaveArchiver()) return true;
    ADD_FAILURE() << "molvek-arj or molvek-cmd is not built";
    return false;
  }
  // The real arj's listing of an archive, or its extraction into a scratch
  // directory with a password.
  static std::string RealListing(const fs::path& archive) {
    // The path is quoted for the shell, and the error output is merged in so that arj's complaint
    // appears in a failed check's message.
    return testing::ShellOutput("arj l '" + archive.string() + "' 2>&1");
  }
};

TEST_F(Dialog, TitleFollowsTheKind) {
  struct Case {
    uint8_t kind;
    const char* title;
  } cases[] = {{0, "[Start with compress]"},  {1, "[Start 360KB compress]"},  {2, "[Start 720KB compress]"},
               {3, "[Start 1200KB compress]"}, {4, "[Start 1440KB compress]"}, {6, "[Compress 100 Kb Archives]"}};
  for (const Case& c : cases) {
    SetUp();
    Files().CompressKind = c.kind;
    // Shown in the title of kind 6; its trailing blank is the one before "Kb".
    Compress().VolumeSizeText = "100 ";
    // No key is queued, so the dialog stops at its first question with the frame still on the
    // screen.
    ASSERT_TRUE(Run().exhausted);
    EXPECT_EQ(con::TextAt(29, 9, static_cast<int>(std::string_view(c.title).size())), c.title);
    EXPECT_EQ(con::TextAt(30, 15, 19), "Press ESC to cancel");
    EXPECT_EQ(con::TextAt(7, 10, 22), "ENTER ARJ PATH/NAME : ");
  }
}

TEST_F(Dialog, UnacceptablePathsAreAskedForAgain) {
  struct Case {
    const char* answer;
    bool accepted;
  } cases[] = {
      {"D:\\ARCH\\NEW.TXT", false},    {"D:\\ARCH\\ABCDEFGHI.ARJ", false}, {"D:\\NOWHERE\\NEW.ARJ", false},
      {"NEW", false},                  {"D:\\ARCH\\NEW.ARJ", true},        {"D:\\ARCH\\NEW.A01", true},
      {"NEW.ARJ", true},               {"D:NEW.ARJ", true},
  };
  for (const Case& c : cases) {
    SetUp();
    Answer(c.answer);
    ASSERT_TRUE(Run().exhausted);
    // The next question on the screen is the sign that the path was taken. D:\NOWHERE fails for
    // its missing directory, the other refused answers for their names.
    EXPECT_EQ(ScreenHas("ADD/MOVE FILES (A/M): "), c.accepted) << c.answer;
    if (!c.accepted) {
      // A refused answer stays in the field, so the user can correct it instead of typing it
      // again.
      EXPECT_EQ(con::TextAt(29, 10, static_cast<int>(std::string_view(c.answer).size())), c.answer);
    }
  }
}

TEST_F(Dialog, AnEmptyDiskette) {
  Keys().Type("A:NEW.ARJ").Key(kw::Enter);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_TRUE(ScreenHas("ADD/MOVE FILES (A/M): "));
  // The root is kept without its backslash; the command line adds it, as A:\NEW.ARJ.
  EXPECT_EQ(Program().CompressedFilesPath, "A:");
  EXPECT_TRUE(fs::is_empty(scratch_.Drive('A'))) << "the probe directory is gone";
}

TEST_F(Dialog, AddMoveAndSubdirectoryAnswers) {
  // FirstThree still queues an empty answer after the X. That Enter falls into the same question
  // and does not get past it either.
  FirstThree("D:\\ARCH\\NEW.ARJ", "X");
  ASSERT_TRUE(Run().exhausted);
  EXPECT_FALSE(ScreenHas("INCLUDE SUBDIR")) << "X is no answer";

  SetUp();
  Answer("D:\\ARCH\\NEW.ARJ");
  Answer("M");
  Answer("");
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Compress().AddMoveAnswer, "M");
  EXPECT_EQ(con::TextAt(29, 12, 1), "N");
  EXPECT_EQ(con::AttrAt(29, 12), Colors().InputField);
  // No is an empty string and yes is " -r" with its blank in front, since the option is pasted
  // into the command line as it is.
  EXPECT_EQ(Compress().RecurseOption, "");
  EXPECT_EQ(con::TextAt(7, 13, 22), "ENTER PASSWORD      : ");
}

TEST_F(Dialog, ThePasswordDoesNotShow) {
  FirstThree("D:\\ARCH\\NEW.ARJ");
  Keys().Type("secret");
  ASSERT_TRUE(Run().exhausted);
  // The attribute is checked, not the text: 0x00 is black on black, which hides whatever the cells
  // hold. The field covers columns 29 to 74.
  for (int col = 29; col < 29 + 46; ++col) EXPECT_EQ(con::AttrAt(col, 13), 0x00) << col;
}

TEST_F(Dialog, BlankPasswordShowsNoPassword) {
  FirstThree("D:\\ARCH\\NEW.ARJ");
  Answer("");
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Archive().PasswordOption, "");
  EXPECT_EQ(Archive().PasswordText, "");
  EXPECT_EQ(con::TextAt(29, 13, 11), "NO PASSWORD");
  EXPECT_EQ(con::TextAt(7, 14, 22), "ENTER PATH          : ");
}

TEST_F(Dialog, EscInTheSourceDirectoryClosesTheWholeDialog) {
  con::M().Cell(40, 17) = {'Q', 0x1E};
  FirstThree("D:\\ARCH\\NEW.ARJ");
  Answer("");
  Keys().Key(kw::Esc);
  ASSERT_FALSE(Run().exhausted);
  EXPECT_FALSE(Files().SelectMode);
  EXPECT_EQ(Files().CompressKind, 0);
  EXPECT_FALSE(ScreenHas("[Start with compress]"));
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  EXPECT_FALSE(fs::exists(scratch_.Drive('D') / "arch" / "new.arj"));
}

TEST_F(Dialog, EscInAnyQuestionCancels) {
  // Queues as many answers as there are questions to pass before Esc: none for the path, all three
  // for the password.
  for (int question = 0; question < 4; ++question) {
    SetUp();
    // Any kind but 0 would do: cancelling sets the kind to 0, which a dialog started with 0 could
    // not show.
    Files().CompressKind = 3;
    const char* answers[] = {"D:\\ARCH\\NEW.ARJ", "A", "N"};
    for (int i = 0; i < question; ++i) Answer(answers[i]);
    Keys().Key(kw::Esc);
    ASSERT_FALSE(Run().exhausted) << question;
    EXPECT_EQ(Files().CompressKind, 0) << question;
    EXPECT_FALSE(Files().SelectMode);
  }
}

TEST_F(Dialog, PlainBuildFromTwoTaggedFiles) {
  if (!HaveArchiver()) return;
  FirstThree("D:\\ARCH\\NEW.ARJ");
  Answer("");  // no password
  Answer("");  // the files of D:\WORK
  // Space tags a row and moves down, so two of them tag A.TXT and B.TXT. The keys then run out
  // with the panel open, and its state stays for the direct call further down.
  Keys().Keys({kw::Space, kw::Space});
  ASSERT_TRUE(Run().exhausted);
  // The selection panel lists every file of the source directory.
  ASSERT_TRUE(Files().SelectMode);
  ASSERT_EQ(Files().RowCount, 3);
  // Rows count from 1.
  EXPECT_EQ(Files().RowName[1], "A.TXT");
  EXPECT_EQ(Files().TaggedCount, 2);
  EXPECT_EQ(Program().CompressedFilesPath, "D:\\ARCH");
  EXPECT_EQ(Compress().ArchiveFileName, "NEW.ARJ");

  // Enter in the selection panel.
  OpenOrCompress();
  EXPECT_EQ(Archive().ArchiveCommandLine, "A -m1 -i1 -va D:\\ARCH\\NEW.ARJ !C:\\L.L");
  // The list file named after the "!" in the command line is removed once the archiver has run.
  EXPECT_FALSE(fs::exists(WorkDrive() / "l.l"));
  EXPECT_EQ(Files().CompressKind, 0);
  const std::string members = RealListing(scratch_.Drive('D') / "arch" / "new.arj");
  EXPECT_NE(members.find("a.txt"), std::string::npos) << members;
  EXPECT_NE(members.find("b.txt"), std::string::npos) << members;
  EXPECT_EQ(members.find("c.txt"), std::string::npos) << members;
}

TEST_F(Dialog, PasswordBuildOpensWithTheSamePassword) {
  if (!HaveArchiver()) return;
  FirstThree("D:\\ARCH\\SEC.ARJ");
  Answer("secret");
  Answer("");
  Keys().Keys({kw::Space, kw::Enter});  // Enter in the selection builds
  ASSERT_FALSE(Run().exhausted);
  EXPECT_FALSE(Files().SelectMode);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  // Garbled with the word as typed, not with the field's padding: any ARJ
  // tool opens it with "secret".
  EXPECT_EQ(Archive().ArchiveCommandLine, "A -m1 -i1 -va -gsecret D:\\ARCH\\SEC.ARJ !C:\\L.L");
  // The typed word is not kept in the records after the build.
  EXPECT_EQ(Archive().PasswordText, "");
  const fs::path out = scratch_.Root() / "out";
  fs::create_directories(out);
  ASSERT_TRUE(testing::RealArj(out, "e -y -gsecret '" + (scratch_.Drive('D') / "arch" / "sec.arj").string() + "'"));
  EXPECT_EQ(testing::ReadFile(out / "a.txt"), "file a.txt\n");
  // The wrong word has to fail, or an archive that was never garbled could pass the extraction
  // above.
  EXPECT_FALSE(testing::RealArj(out, "t -y -gwrong '" + (scratch_.Drive('D') / "arch" / "sec.arj").string() + "'"));
}

// A relative archive path is taken from the directory the user typed it
// in, not from the source directory the archiver runs in.
TEST_F(Dialog, ARelativeArchivePathLandsWhereItWasTyped) {
  if (!HaveArchiver()) return;
  // Made under D:\WORK and not under SRC: taken from the source directory, ARCH\REL.ARJ would
  // point to D:\WORK\SRC\ARCH, which does not exist.
  fs::create_directories(Work() / "arch");
  fs::create_directories(Work() / "src");
  testing::WriteFile(Work() / "src" / "s.txt", "source\n");
  FirstThree("ARCH\\REL.ARJ");
  Answer("");
  // The source field already holds a directory, so it is emptied before another one is typed.
  Keys().Key(kw::ClearField);
  Answer("D:\\WORK\\SRC");
  Keys().Keys({kw::Space, kw::Enter});
  ASSERT_FALSE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveCommandLine, "A -m1 -i1 -va D:\\WORK\\ARCH\\REL.ARJ !C:\\L.L");
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  const std::string members = RealListing(Work() / "arch" / "rel.arj");
  EXPECT_NE(members.find("s.txt"), std::string::npos) << members;
}

TEST_F(Dialog, SubdirectoriesBuildAtOnceFromTheListOfAll) {
  if (!HaveArchiver()) return;
  fs::create_directories(Work() / "sub");
  testing::WriteFile(Work() / "sub" / "deep.txt", "deep\n");
  Answer("D:\\ARCH\\ALL.ARJ");
  Answer("");
  // One key code, with the keyboard's scan code in the high byte and a capital Y, 59h, in the low
  // one.
  Keys().Key(0x1559 /* y */).Key(kw::Enter);
  Answer("");
  Answer("");
  // With subdirectories included there is nothing to tag: the build starts right after the source
  // directory is given, so no keys for a panel are queued.
  ASSERT_FALSE(Run().exhausted) << "no selection panel";
  EXPECT_EQ(Compress().RecurseOption, " -r");
  EXPECT_EQ(Archive().ArchiveCommandLine, "A -m1 -i1 -va -r D:\\ARCH\\ALL.ARJ !C:\\L.L");
  EXPECT_FALSE(Files().SelectMode);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  const std::string members = RealListing(scratch_.Drive('D') / "arch" / "all.arj");
  for (const char* f : {"a.txt", "b.txt", "c.txt", "deep.txt"}) EXPECT_NE(members.find(f), std::string::npos) << f;
}

TEST_F(Dialog, ToTheEmptyDiskette) {
  if (!HaveArchiver()) return;
  FirstThree("A:NEW.ARJ");
  Answer("");
  Answer("");
  Keys().Keys({kw::Space, kw::Enter});
  ASSERT_FALSE(Run().exhausted);
  EXPECT_EQ(Archive().ArchiveCommandLine, "A -m1 -i1 -va A:\\NEW.ARJ !C:\\L.L");
  EXPECT_TRUE(fs::exists(scratch_.Drive('A') / "new.arj"));
}

TEST_F(Dialog, AListFileThatCannotBeWrittenBuildsNothing) {
  fs::create_directories(WorkDrive() / "l.l");  // L.L cannot be made
  // Sets up by hand what the dialog would leave behind: selection mode, a scanned list with one
  // row tagged, and the archive's name and directory. OpenOrCompress then takes the path of a
  // build. The archiver is not needed, as the run has to stop before it.
  Files().SelectMode = true;
  Files().RowCount = static_cast<uint16_t>(MaskScan(Files(), "*.*"));
  Files().RowTagged[1] = 1;
  Compress().ArchiveFileName = "NEW.ARJ";
  Program().CompressedFilesPath = "D:\\ARCH";
  Keys().Key(kw::Enter);  // the error window's key
  ASSERT_FALSE(RunToEnd([] { OpenOrCompress(); }).exhausted);
  EXPECT_TRUE(Keys().child_runs.empty()) << "no archiver run";
  EXPECT_FALSE(fs::exists(scratch_.Drive('D') / "arch" / "new.arj"));
  EXPECT_EQ(Files().CompressKind, 0);
}

// The mask in the root of another drive: the panel lists that drive's files,
// and the archiver runs there, where the list's bare names resolve.
TEST_F(Dialog, AMaskInTheRootOfAnotherDrive) {
  if (!HaveArchiver()) return;
  testing::WriteFile(scratch_.Drive('E') / "other.txt", "on E\n");
  testing::WriteFile(scratch_.Drive('E') / "more.txt", "also on E\n");
  FirstThree("D:\\ARCH\\E.ARJ");
  Answer("");
  Keys().Key(kw::ClearField);
  Answer("E:\\*.TXT");
  // A single Space tags the first row, MORE.TXT; OTHER.TXT is listed but must stay out of the
  // archive.
  Keys().Key(kw::Space);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Compress().PathResult, 1);
  // Two rows prove that the panel lists E: and not D:\WORK, which holds three files.
  ASSERT_EQ(Files().RowCount, 2);
  EXPECT_EQ(Files().RowName[1], "MORE.TXT");
  OpenOrCompress();
  const std::string members = RealListing(scratch_.Drive('D') / "arch" / "e.arj");
  EXPECT_NE(members.find("more.txt"), std::string::npos) << members;
  EXPECT_EQ(members.find("other.txt"), std::string::npos) << members;
}

TEST_F(Dialog, EscInTheSelectionBuildsNothingAndGoesBack) {
  if (!HaveArchiver()) return;
  fs::create_directories(Work() / "src");
  testing::WriteFile(Work() / "src" / "s.txt", "s\n");
  FirstThree("D:\\ARCH\\NEW.ARJ");
  Answer("");
  Keys().Key(kw::ClearField);
  Answer("D:\\WORK\\SRC");
  // The file is tagged first, so Esc has a complete selection to throw away. The source is a
  // directory below D:\WORK, which makes the way back visible.
  Keys().Keys({kw::Space, kw::Esc});
  ASSERT_FALSE(Run().exhausted);
  EXPECT_FALSE(Files().SelectMode);
  EXPECT_EQ(Files().CompressKind, 0);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  EXPECT_FALSE(fs::exists(scratch_.Drive('D') / "arch" / "new.arj"));
}

// ---- opening an archive ------------------------------------------------------------

uint16_t ArchiveRow() {
  for (uint16_t i = 1; i <= Files().RowCount; ++i) {
    if (Files().RowName[i] == "BACKUP.ARJ") return i;
  }
  // Also the result when the archive is not listed or the list is empty, so the row's name has to
  // be checked before it is relied on.
  return 1;
}

TEST_F(Dialog, EnterOnAnArchiveOpensItUnderLoading) {
  if (!HaveArchiver()) return;
  ASSERT_TRUE(testing::RealArj(Work(), "a -y backup.arj a.txt b.txt"));
  Files().RowCount = static_cast<uint16_t>(BrowseScan(Files()));
  Files().CurrentRow = ArchiveRow();
  ASSERT_EQ(Files().RowName[Files().CurrentRow], "BACKUP.ARJ");
  // A password left from an earlier archive; opening another one has to clear it.
  Archive().PasswordOption = " -gold";
  ASSERT_TRUE(RunToEnd([] { OpenOrCompress(); }).exhausted);
  // Fatal, because the first recorded run is read next.
  ASSERT_FALSE(Keys().child_runs.empty());
  // The saved screen takes 81 characters a row, 80 cells and a separator, so row 12 starts at 11 *
  // 81 = 891.
  const std::string during_list = Keys().child_runs[0].screen.substr(11 * 81, 80);  // row 12
  EXPECT_EQ(during_list.substr(27, 21), "Loading BACKUP.ARJ...") << during_list;
  // The work directory exists as long as the archive is open; the second half of the test checks
  // that closing removes it.
  EXPECT_TRUE(fs::is_directory(WorkDrive() / "t$$"));
  EXPECT_EQ(Archive().PasswordOption, "");
  EXPECT_EQ(Archive().ArchiveNameStack[0], "BACKUP.ARJ");
  EXPECT_EQ(Files().RowCount, 2);
  EXPECT_EQ(Files().RowName[2], "B.TXT");
  EXPECT_TRUE(ScreenHas("Arj filename  : D:\\WORK\\BACKUP.ARJ"));

  SetUp();
  ASSERT_TRUE(testing::RealArj(Work(), "a -y backup.arj a.txt b.txt"));
  Files().RowCount = static_cast<uint16_t>(BrowseScan(Files()));
  Files().CurrentRow = ArchiveRow();
  // A mark on the screen beneath the archive panel, looked for again after Esc has closed it.
  con::M().Cell(40, 17) = {'Q', 0x1E};
  Keys().Key(kw::Esc);
  ASSERT_FALSE(RunToEnd([] { OpenOrCompress(); }).exhausted);
  EXPECT_FALSE(fs::exists(WorkDrive() / "t$$"));
  EXPECT_FALSE(fs::exists(WorkDrive() / "k.l"));
  EXPECT_EQ(con::M().Cell(40, 17).ch, 'Q') << "rows 2 to 25 restored";
}

TEST_F(Dialog, EnterOnARowThatIsNoArchiveOpensNothing) {
  Files().RowCount = static_cast<uint16_t>(BrowseScan(Files()));
  Files().CurrentRow = 1;  // the row of "."
  // Set beforehand so that the check below shows the call clearing it.
  Files().FileListMode = true;
  ASSERT_FALSE(RunToEnd([] { OpenOrCompress(); }).exhausted);
  EXPECT_FALSE(Files().FileListMode);
  EXPECT_TRUE(Keys().child_runs.empty());
  EXPECT_FALSE(fs::exists(WorkDrive() / "t$$"));
}

}  // namespace
}  // namespace molvek
