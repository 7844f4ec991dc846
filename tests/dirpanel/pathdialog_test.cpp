// PathDialog in its contexts, and Alt-P of the directory panel.
#include "dirpanel/pathdialog.h"

#include "arcpanel/arc_fixture.h"
#include "arcpanel/maintain.h"
#include "compress/compress.h"
#include "ui/colors.h"

namespace molvek {
namespace {

using testing::ArcTest;
using testing::RunToEnd;
using testing::ScreenHas;
namespace fs = std::filesystem;

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kClearField = 0x0E7F;

class Path : public ArcTest {
 protected:
  void SetUp() override {
    ArcTest::SetUp();
    fs::create_directories(Work() / "sub");
    testing::WriteFile(Work() / "a.txt", "a");
    testing::WriteFile(scratch_.Drive('D') / "top.txt", "t");
  }
  // Runs the dialog with a fresh field holding answer; false when it asks
  // again.
  bool Ask(std::string_view answer, PathContext context = PathContext::kCopyMove) {
    Keys().Key(kClearField).Type(answer).Key(kEnter);
    return Run(context);
  }
  bool Run(PathContext context, std::string_view title = {}) {
    return !RunToEnd([&] { answer_ = PathDialog(context, title); }).exhausted;
  }
  PathAnswer answer_;
};

TEST_F(Path, CompressSourceSplitsTheAnswer) {
  struct Case {
    const char* answer;
    const char* directory;
    const char* mask;
    int result;
  } cases[] = {
      {"*.TXT", "D:\\WORK", "*.TXT", 0},
      {"A.TXT", "D:\\WORK", "A.TXT", 0},
      {"D:\\WORK", "D:\\WORK", "*.*", 0},
      {"D:\\WORK\\SUB", "D:\\WORK\\SUB", "*.*", 0},
      {"D:\\WORK\\*.TXT", "D:\\WORK", "*.TXT", 0},
      {"D:\\*.TXT", "D:\\", "D:\\*.TXT", 1},
      {"D:", "D:\\", "D:\\*.*", 0},
      {"A:\\", "A:\\", "A:\\*.*", 0},
      {"  D:\\WO RK  ", "D:\\WORK", "*.*", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(Ask(c.answer, PathContext::kCompressSource)) << c.answer;
    EXPECT_EQ(answer_.directory, c.directory) << c.answer;
    EXPECT_EQ(answer_.mask, c.mask) << c.answer;
    EXPECT_EQ(answer_.result, c.result) << c.answer;
    EXPECT_EQ(Program().CopyTargetPath, c.directory) << c.answer;
    EXPECT_EQ(dos::GetDir(0), "D:\\WORK") << "every test of a directory is undone";
    EXPECT_EQ(dos::CurrentDrive(), 3);
  }
}

TEST_F(Path, AMaskAloneKeepsAWholeLongCurrentDirectory) {
  // 65 characters: a DOS current directory may be longer than the field.
  const std::string deep = "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF";
  const fs::path host = scratch_.Drive('D') / "WORK/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF";
  fs::create_directories(host);
  testing::WriteFile(host / "n.txt", "n");
  ASSERT_EQ(dos::ChDir("D:\\WORK" + deep), 0);
  const std::string whole = "D:\\WORK" + deep;
  ASSERT_EQ(whole.size(), 61u);
  for (PathContext context : {PathContext::kCompressSource, PathContext::kCopyMove}) {
    ASSERT_TRUE(Ask("*.TXT", context));
    EXPECT_EQ(answer_.directory, whole);
    EXPECT_EQ(Program().CopyTargetPath, whole);
  }
}

TEST_F(Path, AnswersThatFindNothingAreAskedAgain) {
  for (const char* answer : {"D:\\NOWHERE", "*.ZZZ", "Q:\\", ""}) {
    SetUp();
    EXPECT_FALSE(Ask(answer, PathContext::kCompressSource)) << answer;
    EXPECT_EQ(con::TextAt(7, 14, 22), "ENTER PATH          : ");
  }
}

// Three characters with ":\\" are a root only for the letter of a drive
// that exists; "1:" once passed for the current drive.
TEST_F(Path, ARootNeedsTheLetterOfADrive) {
  for (PathContext context : {PathContext::kCopyMove, PathContext::kCompressSource, PathContext::kExtractPath}) {
    for (const char* answer : {"1:", "[:", "Q:", "1:\\", "@:\\"}) {
      SetUp();
      EXPECT_FALSE(Ask(answer, context)) << answer;
    }
    SetUp();
    EXPECT_TRUE(Ask("E:", context));
    EXPECT_EQ(answer_.directory, "E:\\");
  }
}

// The directory part of the archive path is a root only as letter, ":" and
// "\\"; a three-letter directory is a directory.
TEST_F(Path, TheArchivePathTakesAThreeLetterDirectoryAsADirectory) {
  fs::create_directories(Work() / "src");
  fs::create_directories(Work() / "arc");
  for (const char* typed : {"src\\new.arj", "ARC\\NEW.ARJ"}) {
    SetUp();
    Keys().Type(typed).Key(kEnter);
    ASSERT_TRUE(RunToEnd([] { CompressDialog(); }).exhausted) << typed;
    EXPECT_EQ(con::TextAt(7, 11, 22), "ADD/MOVE FILES (A/M): ") << "the answer was taken: " << typed;
    // Kept in full: the archiver runs in the source directory.
    const char* full = std::string(typed).substr(0, 3) == "src" ? "D:\\WORK\\SRC" : "D:\\WORK\\ARC";
    EXPECT_EQ(Program().CompressedFilesPath, full) << typed;
    EXPECT_EQ(Compress().ArchiveFileName, "NEW.ARJ") << typed;
  }
  SetUp();
  Keys().Type("abc\\new.arj").Key(kEnter);  // no such directory: asked again
  ASSERT_TRUE(RunToEnd([] { CompressDialog(); }).exhausted);
  EXPECT_NE(con::TextAt(7, 11, 22), "ADD/MOVE FILES (A/M): ");
}

TEST_F(Path, PathOnlyRefusesMasksAndNames) {
  EXPECT_FALSE(Ask("D:\\WORK\\*.*", PathContext::kExtractPath));
  EXPECT_TRUE(ScreenHas("[Archive Option - PATH"));
  EXPECT_EQ(con::TextAt(12, 12, 6), "PATH: ");

  SetUp();
  EXPECT_FALSE(Ask("A.TXT", PathContext::kExtractPath));

  SetUp();
  ASSERT_TRUE(Ask("D:\\WORK\\SUB", PathContext::kExtractPath));
  EXPECT_EQ(Program().ExtractPath, "D:\\WORK\\SUB");
  EXPECT_EQ(answer_.result, 0);
  EXPECT_FALSE(ScreenHas("[Archive Option - PATH")) << "rows 2 to 25 restored";

  SetUp();
  ASSERT_TRUE(Ask("A:", PathContext::kExtractPath));
  EXPECT_EQ(Program().ExtractPath, "A:\\");
}

TEST_F(Path, EscCancels) {
  Program().ExtractPath = "D:\\WORK";
  Files().PendingAdd = 4;
  Keys().Key(kEsc);
  ASSERT_TRUE(Run(PathContext::kExtractPath));
  EXPECT_EQ(answer_.result, 3);
  EXPECT_EQ(Files().PendingAdd, 0);
  EXPECT_EQ(Program().ExtractPath, "D:\\WORK");
}

TEST_F(Path, TheFieldStartsFromTheLastTarget) {
  Program().CopyTargetPath = "D:\\WORK\\SUB";
  Keys().Key(kEnter);
  ASSERT_TRUE(Run(PathContext::kCopyMove));
  EXPECT_EQ(Program().CopyTargetPath, "D:\\WORK\\SUB");
}

TEST_F(Path, AddContextTitles) {
  const char* titles[] = {"[Archive Option - ADD taged file(s)]",   "[Archive Option - MOVE taged file(s)]",
                          "[Archive Option - UPDATE taged file(s)]", "[Archive Option - ADD all file(s)]",
                          "[Archive Option - MOVE all file(s)]",     "[Archive Option - UPDATE all file(s)]",
                          "[Archive Option - FRESHEN all file(s)]",  "[Archive Option - FRESHEN taged file(s)]"};
  for (int add = 1; add <= 8; ++add) {
    SetUp();
    ASSERT_FALSE(Run(PathContext::kAdd, AddTitle(static_cast<uint8_t>(add))));
    EXPECT_TRUE(ScreenHas(titles[add - 1])) << add;
  }
}

TEST_F(Path, CopyAndMoveKeepTheirCallersScreen) {
  ASSERT_TRUE(Ask("D:\\WORK\\SUB"));
  EXPECT_EQ(Program().CopyTargetPath, "D:\\WORK\\SUB");
  EXPECT_EQ(con::TextAt(12, 12, 6), "PATH: ") << "the caller restores rows 2 to 25";
}

TEST_F(Path, AltPInTheDirectoryPanelSetsTheExtractionPath) {
  con::M().Cell(1, 12) = {'Q', 0x1E};
  Keys().Key(kClearField).Type("D:\\WORK\\SUB").Key(kEnter);
  ASSERT_FALSE(RunToEnd([] { ArchiveOptionPath(); }).exhausted);
  EXPECT_EQ(Program().ExtractPath, "D:\\WORK\\SUB");
  EXPECT_EQ(con::M().Cell(1, 12).ch, 'Q');
  EXPECT_FALSE(ScreenHas("[Archive Option - PATH"));
}

}  // namespace
}  // namespace molvek
