#include "program/workarea.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "platform/dos/workdrive.h"
#include "shell/shell_fixture.h"
#include "support/host.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {
namespace {

using testing::EnvVar;
using testing::FreshConsole;
using testing::Scratch;
using testing::ReadFile;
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
  // Outside the work area: the user's file goes; a pipe is not a file.
  WriteFile(scratch_.Drive('D') / "old.txt", "user's own");
  ASSERT_EQ(mkfifo((scratch_.Drive('D') / "pipe").c_str(), 0600), 0);
  DeleteFiles("D:\\OLD.TXT");
  DeleteFiles("D:\\PIPE");
  EXPECT_FALSE(fs::exists(scratch_.Drive('D') / "old.txt"));
  EXPECT_TRUE(fs::is_fifo(scratch_.Drive('D') / "pipe"));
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
  // A name that only begins as T$$ does is not inside it.
  WriteFile(scratch_.Drive('C') / "T$$.TXT", "user's own");
  ASSERT_EQ(dos::SetFAttr("C:\\T$$.TXT", dos::kReadOnly), 0);
  DeleteFiles("C:\\T$$.TXT");
  EXPECT_TRUE(fs::exists(scratch_.Drive('C') / "T$$.TXT"));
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
  fs::permissions(Temp() / "sub" / "deeper", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    DeleteFiles("KRAJ");
    EXPECT_FALSE(fs::exists(Temp()));
    return;
  }
  // Root empties a read-only directory anyway: remove as an ordinary user.
  for (const auto& e : fs::recursive_directory_iterator(scratch_.Root()))
    ASSERT_EQ(lchown(e.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(scratch_.Root().c_str(), 65534, 65534), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const bool ok = setgid(65534) == 0 && setuid(65534) == 0;
    if (ok) DeleteFiles("KRAJ");
    _exit(ok && !fs::exists(Temp()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
  EXPECT_EQ(dos::GetDir(3), "C:\\") << "C:'s current directory went back to its root first";
  // A directory inside T$$ as well.
  MakeTemp({"x.arj"});
  fs::create_directories(Temp() / "sub");
  ASSERT_EQ(dos::ChDir("C:\\T$$\\SUB"), 0);
  ASSERT_EQ(dos::ChDir("D:\\"), 0);
  DeleteFiles("KRAJ");
  EXPECT_FALSE(fs::exists(Temp()));
  EXPECT_EQ(dos::GetDir(3), "C:\\");
}

TEST_F(WorkArea, NoWorkDriveDeletesNothing) {
  Program().WorkRoot = "";
  WriteFile(scratch_.Drive('D') / "l.l", "user's own");
  ASSERT_EQ(dos::ChDir("D:\\"), 0);
  DeleteFiles(ListFile(kListL));
  EXPECT_TRUE(fs::exists(scratch_.Drive('D') / "l.l"));
  // A work drive that is not mapped: nothing of the host's working
  // directory is taken for T$$.
  Program().WorkRoot = "E:\\";
  fs::create_directories(scratch_.Drive('D') / "t$$");
  WriteFile(scratch_.Drive('D') / "t$$" / "mine.txt", "user's own");
  fs::current_path(scratch_.Drive('D'));
  DeleteFiles(kRemoveTempDir);
  RemoveLeftoverTempDir();
  NoteTakenOut(SnapshotTempDir());
  EXPECT_EQ(ReadFile(scratch_.Drive('D') / "t$$" / "mine.txt"), "user's own");
  EXPECT_FALSE(fs::exists(scratch_.Drive('D') / ".t$$-taken"));
}

// ---- the program's own files: links, changed files, leftovers ----------------

// What a link leads to is never emptied, written or removed: the link goes.
TEST_F(WorkArea, LinksWhereTheProgramsFilesBelongAreNeverFollowed) {
  const fs::path victim = scratch_.Drive('D') / "victim";
  fs::create_directories(victim / "sub");
  WriteFile(victim / "keep.txt", "mine");
  WriteFile(victim / "sub" / "deep.txt", "mine too");
  fs::permissions(victim / "keep.txt", fs::perms::owner_read);
  const fs::path file = scratch_.Drive('D') / "file.txt";
  WriteFile(file, "user's own");

  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"the marker form", [] { DeleteFiles(kRemoveTempDir); }},
      {"the leftover removal", [] { RemoveLeftoverTempDir(); }},
      {"the start-up", [] { RemoveLeftoverWorkFiles(); }},
      {"making T$$", [] { ASSERT_TRUE(MakeTempDir()); }},
  };
  for (const Step& step : steps) {
    std::error_code ec;
    fs::remove_all(Temp(), ec);
    fs::create_directory_symlink(victim, Temp());
    step.run();
    EXPECT_EQ(ReadFile(victim / "keep.txt"), "mine") << step.what;
    EXPECT_EQ(ReadFile(victim / "sub" / "deep.txt"), "mine too") << step.what;
    EXPECT_FALSE(fs::is_symlink(Temp())) << step.what;
  }
  EXPECT_TRUE(fs::is_directory(Temp())) << "made fresh";

  const fs::path l = scratch_.Drive('C') / "l.l";
  fs::create_symlink(file, l);
  ASSERT_EQ(WriteListFile(ListFile(kListL), "NAMES\r\n"), 0);
  EXPECT_EQ(ReadFile(file), "user's own");
  EXPECT_FALSE(fs::is_symlink(l));
  EXPECT_EQ(ReadFile(l), "NAMES\r\n");

  const fs::path k = scratch_.Drive('C') / "k.l";
  fs::create_directory_symlink(victim, k);
  EXPECT_EQ(FreshListFile(kListK), "C:\\K.L");
  EXPECT_FALSE(fs::exists(fs::symlink_status(k)));
  fs::create_symlink(scratch_.Drive('D') / "nowhere", k);
  DeleteFiles(ListFile(kListK));
  EXPECT_FALSE(fs::exists(fs::symlink_status(k))) << "a link that leads nowhere is still ours to remove";
  EXPECT_TRUE(fs::exists(victim / "keep.txt"));
}

// Taken out, then changed (an edit not put back): kept, with a line that
// says where; what is as it was taken out, and what was never taken out, go.
TEST_F(WorkArea, AFileChangedSinceItWasTakenOutIsKeptNotDeleted) {
  // On a mapped drive the recovery directory is in its root; a work drive of
  // the program's own keeps it beside the work drives, in the cache directory.
  for (const bool own_drive : {false, true}) {
    SCOPED_TRACE(own_drive ? "own work drive" : "mapped drive");
    EnvVar work_drive(dos::kWorkDriveVariable, std::nullopt);
    const fs::path cache = scratch_.Root() / "cache";
    fs::path c_drive = scratch_.Drive('C');
    if (own_drive) {
      fs::create_directories(cache);
      c_drive = dos::MakePrivateWorkDrive(cache.string());
      ASSERT_FALSE(c_drive.empty());
      dos::DriveMap map;
      map.root[2] = c_drive.string();
      map.root[3] = scratch_.Drive('D').string();
      dos::InitializeWith(map, scratch_.Drive('D').string());
    }
    const fs::path temp = c_drive / "t$$";
    fs::create_directories(temp);
    const TempDirSnapshot before = SnapshotTempDir();
    WriteFile(temp / "edited.txt", "as stored");
    WriteFile(temp / "viewed.txt", "as stored, only viewed");  // a size of two digits
    NoteTakenOut(before);
    WriteFile(temp / "edited.txt", "the user's edit");
    // A later take-out does not make the edit the state taken out.
    const TempDirSnapshot again = SnapshotTempDir();
    WriteFile(temp / "other.txt", "as stored");
    // One taken out anew over an earlier take-out is as taken out now.
    WriteFile(temp / "viewed.txt", "as stored, taken out again");
    NoteTakenOut(again);

    Hooks().output.clear();
    DeleteFiles(kRemoveTempDir);
    EXPECT_FALSE(fs::exists(temp));
    const fs::path base = (own_drive ? cache : c_drive) / "recover";
    ASSERT_TRUE(fs::is_directory(base));
    std::vector<fs::path> kept;
    for (const auto& e : fs::recursive_directory_iterator(base))
      if (e.is_regular_file()) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename(), "edited.txt");
    EXPECT_EQ(ReadFile(kept[0]), "the user's edit");
    EXPECT_EQ(Hooks().output, "Changed files from T$$ kept in " + kept[0].parent_path().string() + "\n");
    if (own_drive) dos::RemovePrivateWorkDrive();
  }
}

// A file taken out into a directory of T$$ is followed there, and kept with
// its directory.
TEST_F(WorkArea, AChangedFileInADirectoryOfTheTempDirIsKeptToo) {
  fs::create_directories(Temp() / "sub");
  const TempDirSnapshot before = SnapshotTempDir();
  WriteFile(Temp() / "sub" / "inner.txt", "as stored");
  WriteFile(Temp() / "outer.txt", "as stored");
  NoteTakenOut(before);
  WriteFile(Temp() / "sub" / "inner.txt", "the user's edit");
  WriteFile(Temp() / "outer.txt", "the user's other edit");
  DeleteFiles(kRemoveTempDir);
  EXPECT_FALSE(fs::exists(Temp()));
  std::vector<fs::path> kept;
  for (const auto& e : fs::recursive_directory_iterator(scratch_.Drive('C') / "recover"))
    if (e.is_regular_file()) kept.push_back(e.path());
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].filename(), "inner.txt");
  EXPECT_EQ(kept[1].parent_path().filename(), "sub");
  EXPECT_EQ(ReadFile(kept[1]), "the user's edit");
  // Both edits of one removal in one directory, the one the line names.
  EXPECT_EQ(kept[0].filename(), "outer.txt");
  EXPECT_EQ(kept[0].parent_path(), kept[1].parent_path().parent_path());
  EXPECT_EQ(Hooks().output, "Changed files from T$$ kept in " + kept[0].parent_path().string() + "\n");
}

// A recovery directory on another file system: the edit is copied there
// whole, readable and writable by its owner only, and then removed from T$$.
TEST_F(WorkArea, AChangedFileIsCopiedToARecoveryDirectoryOnAnotherFileSystem) {
  const fs::path recover = scratch_.Drive('C') / "recover";
  fs::create_directories(recover);
  fs::create_directories(Temp());
  const std::string why = test::WithPrivateMounts([&] { return test::MountSmallTmpfs(recover, "256k"); }, [&] {
    const TempDirSnapshot before = SnapshotTempDir();
    WriteFile(Temp() / "edited.txt", "as stored");
    NoteTakenOut(before);
    WriteFile(Temp() / "edited.txt", "the user's edit");
    DeleteFiles(kRemoveTempDir);
    EXPECT_FALSE(fs::exists(Temp()));
    std::vector<fs::path> kept;
    for (const auto& e : fs::recursive_directory_iterator(recover))
      if (e.is_regular_file()) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), "the user's edit");
    EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

// A work drive of the program's own left by a run that died: the next start
// keeps its changed take-outs beside the work drives, in the cache
// directory's recovery directory, and removes it.
TEST_F(WorkArea, AnAbandonedOwnWorkDriveIsRescuedIntoTheCacheDirectory) {
  EnvVar work_drive(dos::kWorkDriveVariable, std::nullopt);
  const fs::path cache = scratch_.Root() / "cache";
  fs::create_directories(cache);
  auto own_drive = [&] {
    const std::string made = dos::MakePrivateWorkDrive(cache.string());
    dos::DriveMap map;
    map.root[2] = made;
    map.root[3] = scratch_.Drive('D').string();
    dos::InitializeWith(map, scratch_.Drive('D').string());
    return fs::path(made);
  };
  const fs::path dead = own_drive();
  ASSERT_FALSE(dead.empty());
  fs::create_directories(dead / "t$$");
  const TempDirSnapshot before = SnapshotTempDir();
  WriteFile(dead / "t$$" / "edited.txt", "as stored");
  NoteTakenOut(before);
  WriteFile(dead / "t$$" / "edited.txt", "the user's edit");
  // The next start: a work drive of its own; the first one's lock is gone.
  const fs::path live = own_drive();
  ASSERT_NE(live, dead);
  RemoveLeftoverWorkFiles();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::is_directory(live));
  std::vector<fs::path> kept;
  for (const auto& e : fs::recursive_directory_iterator(cache / "recover"))
    if (e.is_regular_file()) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(kept[0]), "the user's edit");
  dos::RemovePrivateWorkDrive();
}

// Without a cache directory there is no work drive of the program's own.
TEST_F(WorkArea, NoOwnWorkDriveWithoutACacheDirectory) {
  EnvVar work_drive(dos::kWorkDriveVariable, std::nullopt);
  EXPECT_EQ(dos::MakePrivateWorkDrive(""), "");
  EXPECT_EQ(std::getenv(dos::kWorkDriveVariable), nullptr);
}

// A killed run: the next start keeps the edit and removes the list files.
TEST_F(WorkArea, TheNextStartKeepsTheEditOfAKilledRunAndRemovesItsListFiles) {
  fs::create_directories(Temp());
  const TempDirSnapshot before = SnapshotTempDir();
  WriteFile(Temp() / "edited.txt", "as stored");
  NoteTakenOut(before);
  WriteFile(Temp() / "edited.txt", "the user's edit, longer");
  for (const char* list : {"l.l", "k.l", "y.l", "t.l", "comment.lst"}) WriteFile(scratch_.Drive('C') / list, "x");

  // The next run: nothing of this one in memory.
  Program() = ProgramState{};
  Program().WorkRoot = "C:\\";
  RemoveLeftoverWorkFiles();
  EXPECT_FALSE(fs::exists(Temp()));
  for (const char* list : {"l.l", "k.l", "y.l", "t.l", "comment.lst"})
    EXPECT_FALSE(fs::exists(scratch_.Drive('C') / list)) << list;
  bool found = false;
  for (const auto& e : fs::recursive_directory_iterator(scratch_.Drive('C') / "recover"))
    found |= e.is_regular_file() && ReadFile(e.path()) == "the user's edit, longer";
  EXPECT_TRUE(found);
  EXPECT_NE(Hooks().output.find("Changed files from T$$ kept in "), std::string::npos);
}

// A file of the user's named "recover" in the root of a mapped work drive
// is never removed to make the recovery directory: the edit goes beside it.
TEST_F(WorkArea, AUsersFileNamedRecoverIsNeverRemoved) {
  WriteFile(scratch_.Drive('C') / "recover", "the user's own file");
  fs::create_directories(Temp());
  const TempDirSnapshot before = SnapshotTempDir();
  WriteFile(Temp() / "edited.txt", "as stored");
  NoteTakenOut(before);
  WriteFile(Temp() / "edited.txt", "the user's edit");
  DeleteFiles(kRemoveTempDir);
  EXPECT_EQ(ReadFile(scratch_.Drive('C') / "recover"), "the user's own file");
  const fs::path base = scratch_.Drive('C') / "recover-2";
  ASSERT_TRUE(fs::is_directory(base));
  bool kept = false;
  for (const auto& e : fs::recursive_directory_iterator(base))
    kept |= e.is_regular_file() && ReadFile(e.path()) == "the user's edit";
  EXPECT_TRUE(kept);
  EXPECT_NE(Hooks().output.find("kept in " + base.string() + "/"), std::string::npos) << Hooks().output;

  // The names tried end with "recover-98": with the user's files at all
  // before it, the edit goes there; with one there too, it stays in T$$.
  fs::remove_all(base);
  for (int n = 2; n <= 97; ++n) WriteFile(scratch_.Drive('C') / ("recover-" + std::to_string(n)), "the user's own file");
  auto edit_and_remove = [&] {
    fs::create_directories(Temp());
    const TempDirSnapshot taken = SnapshotTempDir();
    WriteFile(Temp() / "edited.txt", "as stored");
    NoteTakenOut(taken);
    WriteFile(Temp() / "edited.txt", "the user's edit");
    DeleteFiles(kRemoveTempDir);
  };
  edit_and_remove();
  const fs::path last = scratch_.Drive('C') / "recover-98";
  ASSERT_TRUE(fs::is_directory(last));
  EXPECT_FALSE(fs::exists(Temp()));
  fs::remove_all(last);
  WriteFile(last, "the user's own file");
  edit_and_remove();
  EXPECT_EQ(ReadFile(Temp() / "edited.txt"), "the user's edit");
  EXPECT_FALSE(fs::exists(scratch_.Drive('C') / "recover-99"));
  EXPECT_EQ(ReadFile(last), "the user's own file");
}

// A "new-" directory has a minute to take its lock and its name: at 59
// seconds it is another start's, at 60 it was left half made.
TEST_F(WorkArea, AHalfMadeWorkDriveIsTakenAfterAMinute) {
  const fs::path cache = scratch_.Root() / "cache";
  for (const int age : {59, 60}) {
    SCOPED_TRACE(age);
    const fs::path dir = cache / ("new-age" + std::to_string(age));
    fs::create_directories(dir);
    std::vector<dos::AbandonedWorkDrive> taken;
    // Again when the clock's second turned meanwhile: the age is exact.
    for (int tries = 0; tries < 10; ++tries) {
      for (dos::AbandonedWorkDrive& d : taken) dos::Release(d);
      const std::time_t t0 = std::time(nullptr);
      const struct timespec times[2] = {{t0 - age, 0}, {t0 - age, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
      taken = dos::TakeAbandonedWorkDrives(cache.string());
      if (std::time(nullptr) == t0) break;
    }
    ASSERT_EQ(taken.size(), age == 60 ? 1u : 0u);
    for (dos::AbandonedWorkDrive& d : taken) {
      EXPECT_EQ(d.host_path, dir.string());
      dos::Release(d);
    }
    fs::remove_all(dir);
  }
  // Another user's is never taken (one can be made only when the tests run
  // as root).
  if (geteuid() != 0) return;
  const fs::path other = cache / "work-other";
  fs::create_directories(other);
  ASSERT_EQ(lchown(other.c_str(), 65534, 65534), 0);
  std::vector<dos::AbandonedWorkDrive> taken = dos::TakeAbandonedWorkDrives(cache.string());
  EXPECT_TRUE(taken.empty());
  for (dos::AbandonedWorkDrive& d : taken) dos::Release(d);
}

// Two rescues at one start: one box shows both lines whole, a long path
// carried on in the next row.
TEST_F(WorkArea, TwoRecoveriesAreShownWholeInOneBox) {
  ForgetKeptFilesNote();  // notes an earlier test left for the box
  const std::string deep = "d:\\a-rather-long-directory-name\\another-long-directory-name";
  fs::create_directories(scratch_.Drive('D') / "a-rather-long-directory-name/another-long-directory-name");
  std::vector<std::string> names = {"first-inner-archive.arj", "second-inner-archive.arj"};
  // Rescues in a second whose directory is taken get one beside it, numbered.
  const fs::path base = scratch_.Drive('C') / "recover";
  for (std::time_t t = std::time(nullptr), k = 0; k < 4; ++k) {
    const std::time_t at = t + k;
    std::tm tm{};
    localtime_r(&at, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::create_directories(base / stamp);
  }
  for (const std::string& n : names) {
    WriteFile(scratch_.Drive('D') / "a-rather-long-directory-name/another-long-directory-name" / n, "inner");
    KeepInRecovery(deep + "\\" + n);
  }
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = Hooks().output.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(Hooks().output.substr(at, end - at));
  ASSERT_EQ(lines.size(), 2u) << Hooks().output;
  ASSERT_GT(lines[0].size(), 74u);
  for (const std::string& line : lines) EXPECT_NE(line.find("kept in " + base.string() + "/"), std::string::npos) << line;
  // The first beside its second's directory is "-2", the next "-2" or "-3".
  auto numbered = [](const std::string& line) { return line.substr(line.rfind('/') + 1); };
  EXPECT_EQ(numbered(lines[0]).size(), 17u) << lines[0];
  EXPECT_EQ(numbered(lines[0]).substr(15), "-2") << lines[0];
  const std::string second = numbered(lines[1]);
  EXPECT_TRUE(second.size() == 17 && (second.substr(15) == "-2" || second.substr(15) == "-3")) << lines[1];
  for (const std::string& n : names) {
    bool kept = false;
    for (const auto& e : fs::recursive_directory_iterator(base)) kept |= e.path().filename() == n;
    EXPECT_TRUE(kept) << n << " kept under its own name";
  }
  ASSERT_TRUE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  std::string shown;
  for (int row = 2; row <= 24; ++row) shown += con::TextAt(4, row, 74);
  for (const std::string& line : lines) {
    std::string padded = line;
    padded.resize((line.size() + 73) / 74 * 74, ' ');
    EXPECT_NE(shown.find(padded), std::string::npos) << line << "\n" << con::ScreenText();
  }
  // The box of columns 2 to 79, as many rows as the text, about row 12.
  int rows = 0;
  for (const std::string& line : lines) rows += static_cast<int>((line.size() + 73) / 74);
  const int top = std::max(2, 12 - (rows + 1) / 2);
  for (const int col : {2, 79}) {
    EXPECT_GE(con::CharAt(col, top), 0xB3) << col;
    EXPECT_LE(con::CharAt(col, top), 0xDA) << col;
    EXPECT_GE(con::CharAt(col, top + rows + 1), 0xB3) << col;
  }
  EXPECT_LT(con::CharAt(80, top), 0xB3) << "the right frame is in column 79";
  EXPECT_LT(con::CharAt(3, top - 1), 0xB3) << "nothing of the box above its top row";
}

// A note of exactly two rows' width takes two rows, no empty third.
TEST_F(WorkArea, ANoteOfExactlyTwoRowsTakesTwoRows) {
  ForgetKeptFilesNote();  // notes an earlier test left for the box
  const fs::path base = scratch_.Drive('C') / "recover";
  const std::string words = " could not be put back; kept in ";
  // "D:\" + name + words + base + "/" + a 15-character time stamp.
  const long n = 148 - static_cast<long>(3 + words.size() + base.string().size() + 1 + 15);
  if (n < 5 || n > 200) GTEST_SKIP() << "the scratch path is too long for this";
  const std::string name = std::string(static_cast<size_t>(n - 4), 'x') + ".arj";
  WriteFile(scratch_.Drive('D') / name, "inner");
  KeepInRecovery("D:\\" + name);
  ASSERT_EQ(Hooks().output.size(), 149u) << Hooks().output;
  ASSERT_TRUE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  // Two rows: the frame from row 11 to row 14.
  EXPECT_GE(con::CharAt(2, 11), 0xB3);
  EXPECT_GE(con::CharAt(2, 14), 0xB3);
  EXPECT_LT(con::CharAt(2, 10), 0xB3);
}

// The box holds 21 rows of notes: notes of exactly 21 rows are shown whole;
// past that the 21st row reads "..." (the final output has every line).
TEST_F(WorkArea, NotesOfTwentyOneRowsAreShownWholeAndMoreEndInDots) {
  ForgetKeptFilesNote();  // notes an earlier test left for the box
  const fs::path base = scratch_.Drive('C') / "recover";
  const std::string words = " could not be put back; kept in ";
  // "D:\" + name + words + base + "/" + a 15-character time stamp (a few
  // more where one second has several).
  const long fixed = static_cast<long>(3 + words.size() + base.string().size() + 1 + 15);
  if (111 - fixed < 8) GTEST_SKIP() << "the scratch path is too long for this";
  int made = 0;
  // A note of about `length` characters: 111 takes two rows, 185 three.
  auto keep = [&](long length) {
    const std::string name = "n" + std::to_string(100 + made++) + std::string(static_cast<size_t>(length - fixed - 8), 'x') + ".arj";
    WriteFile(scratch_.Drive('D') / name, "inner");
    KeepInRecovery("D:\\" + name);
  };
  auto rows_of_output = [] {
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = Hooks().output.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = Hooks().output.substr(at, end - at);
      for (size_t k = 0; k < line.size(); k += 74) rows.push_back(line.substr(k, 74));
    }
    for (std::string& r : rows) r.resize(74, ' ');
    return rows;
  };
  // Nothing to tell: no box, no key waited for.
  EXPECT_FALSE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  // Three rows: the box from row 10 to row 14, about row 12.
  keep(185);
  ASSERT_EQ(rows_of_output().size(), 3u) << Hooks().output;
  ASSERT_TRUE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  EXPECT_LT(con::CharAt(2, 9), 0xB3);
  EXPECT_EQ(con::CharAt(2, 10), 0xD6);  // the frame of double sides and single rules
  EXPECT_EQ(con::CharAt(2, 12), 0xBA);
  EXPECT_EQ(con::CharAt(2, 14), 0xD3);
  EXPECT_LT(con::CharAt(1, 12), 0xB3) << "nothing of the box left of column 2";
  EXPECT_LT(con::CharAt(3, 15), 0xB3) << "nothing of the box below row 14";
  Hooks().output.clear();
  keep(185);
  for (int k = 0; k < 9; ++k) keep(111);
  std::vector<std::string> rows = rows_of_output();
  ASSERT_EQ(rows.size(), 21u) << Hooks().output;
  ASSERT_TRUE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(con::TextAt(4, 3 + i, 74), rows[static_cast<size_t>(i)]) << "row " << 3 + i;
  EXPECT_EQ(GetCursorShape(), con::kCursorHidden) << "no cursor while the box waits";
  EXPECT_GE(con::CharAt(2, 2), 0xB3);
  EXPECT_GE(con::CharAt(2, 24), 0xB3);

  Hooks().output.clear();
  for (int k = 0; k < 11; ++k) keep(111);
  rows = rows_of_output();
  ASSERT_EQ(rows.size(), 22u) << Hooks().output;
  ASSERT_TRUE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(con::TextAt(4, 3 + i, 74), rows[static_cast<size_t>(i)]) << "row " << 3 + i;
  EXPECT_EQ(con::TextAt(4, 23, 74), "..." + std::string(71, ' '));
  EXPECT_GE(con::CharAt(2, 24), 0xB3);

  // After the key the screen is as it was, the shadow's cells too.
  for (int row = 1; row <= 25; ++row)
    WriteAtAttr(row, 1, static_cast<uint8_t>(0x10 + row), 0, std::string(80, static_cast<char>('A' + row)));
  auto cells = [] {
    std::string all = con::ScreenText();
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) all += static_cast<char>(con::AttrAt(col, row));
    return all;
  };
  const std::string before = cells();
  for (int k = 0; k < 11; ++k) keep(111);
  con::Scripted().Key(0x1C0D);  // Enter
  ASSERT_FALSE(testing::RunToEnd([] { TellKeptFiles(); }).exhausted);
  EXPECT_EQ(cells(), before);
}

// The recovery directory cannot be written: the edit stays where it is,
// and T$$ with it, named now and at every start until it is gone; the
// other take-outs go with T$$ once nothing is left to keep.
TEST_F(WorkArea, AChangedFileThatCannotBeKeptElsewhereStaysAndIsNamedUntilGone) {
  fs::create_directories(Temp());
  const fs::path base = scratch_.Drive('C') / "recover";
  fs::create_directories(base);
  const TempDirSnapshot before = SnapshotTempDir();
  WriteFile(Temp() / "edited.txt", "as stored");
  NoteTakenOut(before);
  WriteFile(Temp() / "edited.txt", "the user's edit");
  const std::string line =
      "Changed, not put back, could not be kept elsewhere; left in " + (Temp() / "edited.txt").string();
  const std::string why = test::WithPrivateMounts([&] { return test::BindReadOnly(base); }, [&] {
    DeleteFiles(kRemoveTempDir);
    EXPECT_EQ(ReadFile(Temp() / "edited.txt"), "the user's edit");
    EXPECT_EQ(Hooks().output, line + "\n");
    EXPECT_EQ(KeepChangedTakeOuts().all_moved, false);

    // The next start: named again.
    Hooks().output.clear();
    Program() = ProgramState{};
    Program().WorkRoot = "C:\\";
    RemoveLeftoverWorkFiles();
    EXPECT_EQ(ReadFile(Temp() / "edited.txt"), "the user's edit");
    EXPECT_EQ(Hooks().output, line + "\n");
    // Gone (the user took it): T$$ goes, nothing said.
    fs::remove(Temp() / "edited.txt");
    Hooks().output.clear();
    RemoveLeftoverWorkFiles();
    EXPECT_FALSE(fs::exists(Temp()));
    EXPECT_EQ(Hooks().output, "");
    // Two left in one run, the second's name the start of the first's: each
    // is named once.
    auto take_out_and_edit = [&](const char* name) {
      fs::create_directories(Temp());
      const TempDirSnapshot taken = SnapshotTempDir();
      WriteFile(Temp() / name, "as stored");
      NoteTakenOut(taken);
      WriteFile(Temp() / name, "the user's edit");
      DeleteFiles(kRemoveTempDir);
    };
    take_out_and_edit("edited.txt");
    take_out_and_edit("edited.tx");
    EXPECT_EQ(Hooks().output, line + "\n" + line.substr(0, line.size() - 1) + "\n");
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

TEST(WrapLine, WholeAtABlankOrASeparatorNearTheEnd) {
  EXPECT_EQ(WrapLine("short", 10), std::vector<std::string>{"short"});
  EXPECT_EQ(WrapLine("left in /a/bb/ccc/d.txt", 12),
            (std::vector<std::string>{"left in /a/", "bb/ccc/d.txt"}));
  // CutLine cuts anywhere.
  EXPECT_EQ(CutLine("abc", 1), (std::vector<std::string>{"a", "b", "c"}));
  // A blank at half the width is still near enough.
  EXPECT_EQ(WrapLine("aaaaa bbbbbbbbb", 10), (std::vector<std::string>{"aaaaa ", "bbbbbbbbb"}));
  EXPECT_EQ(WrapLine(std::string(25, 'x'), 10),
            (std::vector<std::string>{std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}));
}

}  // namespace
}  // namespace molvek
