#include "program/workarea.h"

#include "shell/shell_fixture.h"

namespace molvek {
namespace {

using testing::FreshConsole;
using testing::Scratch;
using testing::WriteFile;
namespace fs = std::filesystem;

class WorkArea : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshConsole();
    scratch_.Start('D');
    Program().WorkRoot = "C:\\";
  }
  fs::path Temp() const { return scratch_.Drive('C') / "t$$"; }
  void MakeTemp(std::initializer_list<const char*> files) {
    fs::create_directories(Temp());
    for (const char* f : files) WriteFile(Temp() / f, "x");
  }
  Scratch scratch_;
};

TEST_F(WorkArea, SingleFileFormDeletesOnlyAnExistingFile) {
  WriteFile(scratch_.Drive('C') / "l.l", "names");
  fs::create_directories(scratch_.Drive('C') / "k.l");
  DeleteFiles("C:\\L.L");
  DeleteFiles("C:\\K.L");        // a directory is not a file
  DeleteFiles("C:\\MISSING.L");  // silently nothing
  EXPECT_FALSE(fs::exists(scratch_.Drive('C') / "l.l"));
  EXPECT_TRUE(fs::is_directory(scratch_.Drive('C') / "k.l"));
  EXPECT_TRUE(Hooks().output.empty());
}

// The user's read-only file stays, read-only; one of T$$ goes.
TEST_F(WorkArea, SingleFileFormTakesReadOnlyAwayOnlyInsideTempDir) {
  MakeTemp({"locked.txt"});
  WriteFile(scratch_.Drive('D') / "mine.txt", "user's own");
  ASSERT_EQ(dos::SetFAttr("C:\\T$$\\LOCKED.TXT", dos::kReadOnly), 0);
  ASSERT_EQ(dos::SetFAttr("D:\\MINE.TXT", dos::kReadOnly), 0);
  DeleteFiles("C:\\T$$\\LOCKED.TXT");
  DeleteFiles("D:\\MINE.TXT");
  EXPECT_FALSE(fs::exists(Temp() / "locked.txt"));
  ASSERT_TRUE(fs::exists(scratch_.Drive('D') / "mine.txt"));
  uint8_t attr = 0;
  ASSERT_EQ(dos::GetFAttr("D:\\MINE.TXT", attr), 0);
  EXPECT_TRUE(attr & dos::kReadOnly);
}

TEST_F(WorkArea, MarkerWithoutTempDirDoesNothing) {
  WriteFile(scratch_.Drive('C') / "keep.txt", "x");
  DeleteFiles("KRAJ");
  EXPECT_TRUE(fs::exists(scratch_.Drive('C') / "keep.txt"));
}

TEST_F(WorkArea, MarkerEmptiesAndRemovesTempDir) {
  MakeTemp({"a.txt", "b.arj", "c"});
  DeleteFiles("KRAJ");
  EXPECT_FALSE(fs::exists(Temp()));
}

TEST_F(WorkArea, ReadOnlyFilesAndSubdirectoriesDoNotStopTheRemoval) {
  MakeTemp({"plain.txt", "locked.txt", ".hidden"});
  fs::create_directories(Temp() / "sub" / "deeper");
  WriteFile(Temp() / "sub" / "x.txt", "x");
  WriteFile(Temp() / "sub" / "deeper" / "y.txt", "y");
  ASSERT_EQ(dos::SetFAttr("C:\\T$$\\LOCKED.TXT", dos::kReadOnly), 0);
  ASSERT_EQ(dos::SetFAttr("C:\\T$$\\SUB\\X.TXT", dos::kReadOnly), 0);
  DeleteFiles("KRAJ");
  EXPECT_FALSE(fs::exists(Temp()));
}

TEST_F(WorkArea, PatternFormDeletesMatchingFilesOfTempDir) {
  MakeTemp({"a.txt", "b.txt", "c.arj"});
  DeleteFiles("C:\\T$$\\*.TXT");
  EXPECT_FALSE(fs::exists(Temp() / "a.txt"));
  EXPECT_FALSE(fs::exists(Temp() / "b.txt"));
  EXPECT_TRUE(fs::exists(Temp() / "c.arj"));
}

TEST_F(WorkArea, PatternFormWhileTempDirIsCurrent) {
  MakeTemp({"a.txt", "b.txt"});
  ASSERT_EQ(dos::ChDir("C:\\T$$"), 0);
  DeleteFiles("*.*");
  EXPECT_TRUE(fs::is_empty(Temp()));
}

TEST_F(WorkArea, LeftoverRemovalKeepsTheCurrentDirectory) {
  fs::create_directories(scratch_.Drive('D') / "work");
  ASSERT_EQ(dos::ChDir("D:\\WORK"), 0);
  MakeTemp({"x.arj"});
  fs::create_directories(Temp() / "sub");
  RemoveLeftoverTempDir();
  EXPECT_FALSE(fs::exists(Temp()));
  EXPECT_EQ(dos::CurrentDrive(), 3);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
}

TEST_F(WorkArea, TempDirThatIsADrivesCurrentDirectoryIsStillRemoved) {
  MakeTemp({"x.arj"});
  ASSERT_EQ(dos::ChDir("C:\\T$$"), 0);
  ASSERT_EQ(dos::ChDir("D:\\"), 0);
  DeleteFiles("KRAJ");
  EXPECT_FALSE(fs::exists(Temp()));
  EXPECT_EQ(dos::GetDir(0), "D:\\");
}

TEST_F(WorkArea, NoWorkDriveDeletesNothing) {
  Program().WorkRoot = "";
  WriteFile(scratch_.Drive('D') / "l.l", "user's own");
  ASSERT_EQ(dos::ChDir("D:\\"), 0);
  DeleteFiles(ListFile(kListL));
  EXPECT_TRUE(fs::exists(scratch_.Drive('D') / "l.l"));
}

}  // namespace
}  // namespace molvek
