#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>


#include "platform/dos/dosfixture.h"
#include "ui/drives.h"

namespace molvek::dos {
namespace {

using testing::DosFixture;
namespace fs = std::filesystem;

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

class Paths : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    Touch("c/Projects/Long Directory Name/file.txt");
    Touch("c/a-very-long-name.txt");
    Dir("c/sub/inner");
    Dir("d/backups");
    InitializeWith(map_, c_.string());
  }
};

// Each step: a change of directory, its result, and the current directory after it.
TEST_F(Paths, ChangeDirectoryThroughAliasesAndDots) {
  struct Step {
    const char* path;
    int result;
    const char* after;
  } steps[] = {
      {"\\PROJECTS", 0, "C:\\PROJECTS"},
      {"LONG~419", 0, "C:\\PROJECTS\\LONG~419"},
      {"..", 0, "C:\\PROJECTS"},
      {"..\\SUB\\.\\INNER", 0, "C:\\SUB\\INNER"},
      {"\\sub", 0, "C:\\SUB"},
      {"C:\\Projects\\Long Directory Name", 0, "C:\\PROJECTS\\LONG~419"},
      {"\\PROJECTSXYZ", 0, "C:\\PROJECTS"},  // DOS cuts a name to 8 + 3
      {"\\..", 0, "C:\\"},  // ".." at a drive root stays there
      {"C:\\..\\..\\PROJECTS", 0, "C:\\PROJECTS"},
      {"..\\..\\..\\SUB\\..\\PROJECTS", 0, "C:\\PROJECTS"},
      {"\\A-VE~BZT.TXT", kErrPathNotFound, "C:\\PROJECTS"},
      {"\\PROJECTS\\LONGDI~1", kErrPathNotFound, "C:\\PROJECTS"},  // a numbered alias of old
      {"\\NOSUCH", kErrPathNotFound, "C:\\PROJECTS"},
      {"E:\\", kErrInvalidDrive, "C:\\PROJECTS"},
      {"\\", 0, "C:\\"},
      {"..", 0, "C:\\"},
      {".", 0, "C:\\"},
      {"D:\\BACKUPS", 0, "D:\\BACKUPS"},
      {"C:SUB", 0, "C:\\SUB"},
      {"D:", 0, "D:\\BACKUPS"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(ChDir(s.path), s.result) << s.path;
    EXPECT_EQ(GetDir(), s.after) << s.path;
  }
  EXPECT_EQ(GetDir(3), "C:\\SUB");
  EXPECT_EQ(GetDir(4), "D:\\BACKUPS");
  EXPECT_EQ(GetDir(5), "E:\\");
}

TEST_F(Paths, ProcessWorkingDirectoryFollowsTheCurrentDrive) {
  ASSERT_EQ(ChDir("C:\\SUB\\INNER"), 0);
  EXPECT_EQ(Cwd(), (c_ / "sub" / "inner").string());
  ASSERT_EQ(ChDir("D:\\BACKUPS"), 0);
  EXPECT_EQ(Cwd(), (d_ / "backups").string());
  SelectDrive(2);
  EXPECT_EQ(CurrentDrive(), 2);
  EXPECT_EQ(Cwd(), (c_ / "sub" / "inner").string());
  SelectDrive(4);  // E: does not exist
  EXPECT_EQ(CurrentDrive(), 2);
  ASSERT_EQ(ChDir("D:\\"), 0);
  EXPECT_EQ(CurrentDrive(), 3);
}

TEST_F(Paths, HostPathsBothWays) {
  std::string host;
  ASSERT_EQ(HostPathOf("C:\\PROJECTS\\LONG~419\\FILE.TXT", host), 0);
  EXPECT_EQ(host, (c_ / "Projects/Long Directory Name/file.txt").string());
  ASSERT_EQ(HostPathOf("\\a-very-long-name.txt", host), 0);
  EXPECT_EQ(host, (c_ / "a-very-long-name.txt").string());
  ASSERT_EQ(HostPathOf((c_ / "sub" / "INNER").string(), host), 0);  // a host path, names through DOS
  EXPECT_EQ(host, (c_ / "sub" / "inner").string());
  EXPECT_EQ(HostPathOf("C:\\SUB\\NEW.TXT", host), kErrFileNotFound);
  ASSERT_EQ(HostPathOf("C:\\SUB\\NEW.TXT", host, false), 0);
  EXPECT_EQ(host, (c_ / "sub" / "new.txt").string());
  EXPECT_EQ(HostPathOf("C:\\NOSUCH\\NEW.TXT", host, false), kErrPathNotFound);
  EXPECT_EQ(HostPathOf("E:\\X", host), kErrInvalidDrive);

  EXPECT_EQ(DosPathOf((c_ / "Projects/Long Directory Name").string()), "C:\\PROJECTS\\LONG~419");
  EXPECT_EQ(DosPathOf(c_.string()), "C:\\");
  EXPECT_EQ(DosPathOf((d_ / "backups").string()), "D:\\BACKUPS");
  EXPECT_EQ(DosPathOf("/"), "");
  EXPECT_EQ(*HostNameOf(c_.string(), "a-ve~bzt.txt"), "a-very-long-name.txt");
}

// A trailing dot is an empty extension, as DOS read it: every way a DOS
// name is resolved finds the file without the dot.
TEST_F(Paths, ANameWithATrailingDotIsTheFileWithoutIt) {
  Touch("c/sub/README");
  Touch("c/sub/notes.txt");
  ASSERT_EQ(ChDir("C:\\SUB"), 0);
  struct Case {
    const char* name;
    const char* host;  // "" for no file
  } cases[] = {{"README.", "README"}, {"readme.", "README"}, {"README", "README"},
               {"README..", "README"}, {"NOTES.TXT.", "notes.txt"}, {"NOTES.", ""}};
  for (const Case& c : cases) {
    const std::string want = *c.host ? (c_ / "sub" / c.host).string() : "";
    std::string host;
    for (const std::string& path : {std::string(c.name), "C:\\SUB\\" + std::string(c.name),
                                    "..\\SUB\\" + std::string(c.name)}) {
      EXPECT_EQ(HostPathOf(path, host), *c.host ? 0 : kErrFileNotFound) << path;
      if (*c.host) {
        EXPECT_EQ(host, want) << path;
      }
      host.clear();
    }
    EXPECT_EQ(HostNameOf((c_ / "sub").string(), c.name).value_or(""), c.host) << c.name;
    int handle = 0;
    EXPECT_EQ(Open(c.name, OpenMode::kRead, handle), *c.host ? 0 : kErrFileNotFound) << c.name;
    if (*c.host) Close(handle);
  }
  // Made through such a name, the file is made without the dot.
  EXPECT_EQ(WriteWholeFile("NEW.", "new"), 0);
  EXPECT_TRUE(fs::exists(c_ / "sub/new"));
  std::string host;
  EXPECT_EQ(HostPathOf("C:\\SUB\\README.\\X", host), kErrPathNotFound) << "a file is no directory";
}

TEST_F(Paths, AliasesStayWhileTheDirectoryIsUnchanged) {
  Touch("c/many/alpha-long-name.txt");
  Touch("c/many/Alpha-Long-Name.TXT");
  Touch("c/many/zeta-long-name.txt");
  std::vector<DosEntry> first = DirectoryView((c_ / "many").string());
  // Another process touches the files, not the directory.
  testing::WriteFile(c_ / "many" / "zeta-long-name.txt", "changed");
  InitializeWith(map_, c_.string());  // a fresh cache: read again from the disk
  EXPECT_EQ(DirectoryView((c_ / "many").string()).size(), 3u);
  std::vector<DosEntry> second = DirectoryView((c_ / "many").string());
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].dos_name, second[i].dos_name);
    EXPECT_EQ(first[i].host_name, second[i].host_name);
  }
  EXPECT_EQ(*HostNameOf((c_ / "many").string(), "ALPH~YND.TXT"), "Alpha-Long-Name.TXT");
  EXPECT_EQ(*HostNameOf((c_ / "many").string(), "ALPH~Z9S.TXT"), "alpha-long-name.txt");
  // A new entry is seen at once.
  Touch("c/many/new.txt");
  EXPECT_TRUE(FileExists("C:\\MANY\\NEW.TXT"));
}

// "C:\" and 63 more characters is the longest directory path.
TEST_F(Paths, DirectoryPathLengthLimit) {
  std::string dos = "C:";
  for (int i = 0; i < 6; ++i) {
    dos += "\\AAAAAAA" + std::to_string(i);
    ASSERT_EQ(MkDir(dos), 0) << dos;
  }
  ASSERT_EQ(dos.size(), 56u);
  EXPECT_EQ(MkDir(dos + "\\ABCDEFGH.I"), kErrPathNotFound);  // 67 characters
  EXPECT_EQ(MkDir(dos + "\\ABCDEFG.H"), 0);                  // 66 characters
  EXPECT_EQ(ChDir(dos + "\\ABCDEFG.H"), 0);
  EXPECT_EQ(GetDir().size(), kMaxDirectoryPath);
  // One made on the host cannot be entered.
  std::string host;
  ASSERT_EQ(HostPathOf(dos, host), 0);
  fs::create_directories(fs::path(host) / "abcdefgh.ij");
  EXPECT_EQ(ChDir(dos + "\\ABCDEFGH.IJ"), kErrPathNotFound);
  EXPECT_EQ(GetDir().size(), kMaxDirectoryPath);
  // Starting below the limit starts at the deepest directory DOS can hold.
  InitializeWith(map_, (fs::path(host) / "abcdefgh.ij").string());
  EXPECT_EQ(GetDir(), dos);
}

TEST_F(Paths, CurrentDirectoryRemovedFailsTheNextChangeCleanly) {
  ASSERT_EQ(ChDir("C:\\SUB\\INNER"), 0);
  fs::remove(c_ / "sub" / "inner");
  EXPECT_EQ(ChDir(".."), kErrPathNotFound);
  EXPECT_EQ(GetDir(), "C:\\SUB\\INNER");
  SearchRec rec;
  EXPECT_EQ(FindFirst("*.*", 0x3F, rec), kErrPathNotFound);
  EXPECT_EQ(ChDir("\\SUB"), 0);
  EXPECT_EQ(GetDir(), "C:\\SUB");
}

TEST_F(Paths, StartDirectoryGivesTheDrive) {
  InitializeWith(map_, (d_ / "backups").string());
  EXPECT_EQ(CurrentDrive(), 3);
  EXPECT_EQ(GetDir(), "D:\\BACKUPS");
  EXPECT_EQ(GetDir(3), "C:\\");
  InitializeWith(map_, "/");  // no drive holds it: the first drive's root
  EXPECT_EQ(GetDir(), "C:\\");
}

// A directory deeper than a current directory can be, and than the host
// takes as one path (a chain of 2,100 "d" made through descriptors), gets
// a drive of its own: entered, searched and read there, lent to a program
// started in it, and given up again; a link or a ".." on the way is refused.
TEST_F(Paths, ADirectoryTooDeepForACurrentDirectoryGetsADriveOfItsOwn) {
  constexpr int kDepth = 2100;
  Dir("c/chain");
  Touch("c/real/x/inner.txt");
  fs::create_directory_symlink("real", c_ / "link");
  int fd = open((c_ / "chain").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; fd >= 0 && i < kDepth; ++i) {
    const int next = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  const int file = openat(fd, "inner.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  ASSERT_EQ(mkdirat(fd, "sub", 0755), 0);
  std::string host = (c_ / "chain").string();
  for (int i = 0; i < kDepth; ++i) host += "/d";
  std::string dos = "C:\\CHAIN";
  for (int i = 0; i < kDepth; ++i) dos += "\\D";
  ASSERT_EQ(ChDir(dos), kErrPathNotFound) << "the limit stays for every path";

  const int z = SubstDirectory(host);
  ASSERT_EQ(z, 25) << "the free letter nearest Z:";
  const std::string root = Drives().root[25];
  EXPECT_EQ(root.rfind("/proc/self/fd/", 0), 0u) << root;
  EXPECT_EQ(GetEnv(kLentDrivesVariable), "Z=" + root);
  EXPECT_TRUE(DriveValid(25));
  EXPECT_EQ(ChDir("Z:\\SUB"), 0);
  EXPECT_EQ(GetDir(), "Z:\\SUB");
  EXPECT_EQ(ChDir(".."), 0);
  EXPECT_EQ(ChDir(".."), 0);
  EXPECT_EQ(GetDir(), "Z:\\") << "no DOS path leads out of the drive";
  EXPECT_EQ(Found("*.*", kDirectory), (testing::Names{"INNER.TXT", "SUB"}));
  std::string text;
  EXPECT_EQ(ReadWholeFile("INNER.TXT", text), 0);
  EXPECT_EQ(text, "deep");
  EXPECT_EQ(DosPathOf(root + "/sub"), "Z:\\SUB");

  // A program started there finds itself on the lent drive, with its file.
  ASSERT_EQ(ChDir("Z:\\SUB"), 0);
  const std::string record = (scratch_.path() / "record").string();
  const std::string program = std::string(MOLVEK_BIN_DIR) + "/dosstart";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv(kDrivesVariable, ("C=" + c_.string() + ";D=" + d_.string()).c_str(), 1);
    execl(program.c_str(), "dosstart", record.c_str(), "..\\INNER.TXT", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::ReadFile(record), "Z:\\SUB|deep");

  // Given up: the drive is gone, for this program and the next ones.
  DropSubstDrive(z);
  EXPECT_FALSE(DriveValid(25));
  EXPECT_EQ(CurrentDrive(), 2) << "off the dropped drive";
  EXPECT_EQ(ChDir("Z:\\"), kErrInvalidDrive);
  EXPECT_EQ(GetEnv(kLentDrivesVariable), "");
  EXPECT_EQ(fcntl(std::stoi(root.substr(14)), F_GETFD), -1) << "its descriptor closed";

  // Never through a link, never above the drive's root, never a missing part.
  EXPECT_EQ(SubstDirectory((c_ / "real" / "x").string()), 25);
  DropSubstDrive(25);
  EXPECT_EQ(SubstDirectory((c_ / "link" / "x").string()), -1);
  EXPECT_EQ(SubstDirectory(c_.string() + "/real/x/.."), -1);
  EXPECT_EQ(SubstDirectory((c_ / "missing").string()), -1);
  EXPECT_EQ(GetEnv(kLentDrivesVariable), "");

  // The chain goes through descriptors too.
  unlinkat(fd, "inner.txt", 0);
  unlinkat(fd, "sub", AT_REMOVEDIR);
  for (int i = 0; fd >= 0 && i < kDepth; ++i) {
    const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = parent;
    if (fd >= 0) unlinkat(fd, "d", AT_REMOVEDIR);
  }
  if (fd >= 0) close(fd);
}

// ---- the drive map --------------------------------------------------------------

TEST(DriveMap, Parse) {
  testing::ScratchDir dir;
  fs::create_directories(dir / "c");
  testing::WriteFile(dir / "file", "");
  std::string c = (dir / "c").string(), d = dir.path().string();
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"C=" + c, true},
      {"C=" + c + ";D=" + d + ";E=/", true},
      {"c=" + c + ";", true},
      {"C:=" + c, true},
      {"1=" + c, false},
      {"CD=" + c, false},
      {"=" + c, false},
      {"C", false},
      {"C=" + d + "/missing", false},
      {"C=" + d + "/file", false},
      {"C=relative/dir", false},
      {"C=" + c + ";C=" + d, false},
      {"", false},
      {";;", false},
      // Found by the drive map's fuzz target: the system saw "/" and the map kept the rest.
      {std::string("i=/\0\0x", 7), false},
  };
  for (const Case& k : cases) {
    DriveMap map;
    std::string err = ParseDriveMap(k.text, map);
    EXPECT_EQ(err.empty(), k.ok) << k.text << ": " << err;
    EXPECT_EQ(err.find('\n'), std::string::npos);
  }
  DriveMap map;
  ASSERT_EQ(ParseDriveMap("C=" + c + "/;D=" + d + ";E=/", map), "");
  EXPECT_EQ(map.root[2], c);
  EXPECT_EQ(map.root[3], d);
  EXPECT_EQ(map.root[4], "/");
  EXPECT_FALSE(map.Mapped(5));
}

TEST(DriveMap, DriveOfHostPathTakesTheLongestRoot) {
  DriveMap map;
  map.root[2] = "/s/c";
  map.root[3] = "/s";
  map.root[4] = "/";
  EXPECT_EQ(DriveOfHostPath(map, "/s/c/x"), 2);
  EXPECT_EQ(DriveOfHostPath(map, "/s/c"), 2);
  EXPECT_EQ(DriveOfHostPath(map, "/s/cc"), 3);
  EXPECT_EQ(DriveOfHostPath(map, "/s"), 3);
  EXPECT_EQ(DriveOfHostPath(map, "/usr/bin"), 4);
  map.root[4].clear();
  EXPECT_EQ(DriveOfHostPath(map, "/usr/bin"), -1);
}

class EnvGuard {
 public:
  explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& n : names_) {
      const char* v = std::getenv(n.c_str());
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (saved_[i]) setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
      else unsetenv(names_[i].c_str());
    }
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> saved_;
};

TEST(DriveMap, DefaultMap) {
  EnvGuard guard({"MOLVEK_DRIVES", "HOME", "XDG_CACHE_HOME"});
  testing::ScratchDir dir;
  fs::create_directories(dir / "home");
  unsetenv("MOLVEK_DRIVES");
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  DriveMap map;
  ASSERT_EQ(DriveMapFromEnvironment(map), "");
  EXPECT_EQ(map.root[2], (dir / "cache" / "molvek").string());
  EXPECT_TRUE(fs::is_directory(dir / "cache" / "molvek"));
  EXPECT_EQ(map.root[3], (dir / "home").string());
  EXPECT_EQ(map.root[4], "/");
  unsetenv("XDG_CACHE_HOME");
  ASSERT_EQ(DriveMapFromEnvironment(map), "");
  EXPECT_EQ(map.root[2], (dir / "home" / ".cache" / "molvek").string());
  setenv("MOLVEK_DRIVES", "Q", 1);
  EXPECT_FALSE(DriveMapFromEnvironment(map).empty());
  EXPECT_FALSE(Initialize().empty());
}

// Without HOME, D: is the home directory the system's user database gives.
TEST(DriveMap, WithoutHomeTheUsersHomeFromThePasswordFile) {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || user->pw_dir == nullptr || !fs::is_directory(user->pw_dir)) {
    GTEST_SKIP() << "this user has no home directory";
  }
  EnvGuard guard({"MOLVEK_DRIVES", "HOME", "XDG_CACHE_HOME"});
  testing::ScratchDir dir;
  unsetenv("MOLVEK_DRIVES");
  unsetenv("HOME");
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  DriveMap map;
  ASSERT_EQ(DriveMapFromEnvironment(map), "");
  EXPECT_EQ(map.root[3], fs::path(user->pw_dir).lexically_normal().string());
}

// ---- the toolkit's drive services ----------------------------------------------

TEST_F(Paths, ToolkitDriveServices) {
  EXPECT_EQ(molvek::CurrentDriveLetter(), "C");
  EXPECT_EQ(molvek::CurrentDrive(), 2);
  EXPECT_TRUE(molvek::DriveExists(0));
  EXPECT_TRUE(molvek::DriveExists(3));   // C:
  EXPECT_TRUE(molvek::DriveExists(4));   // D:
  EXPECT_FALSE(molvek::DriveExists(5));  // E:
  EXPECT_FALSE(molvek::DriveExists(1));  // A:
  molvek::SelectDrive(3);
  EXPECT_EQ(molvek::CurrentDriveLetter(), "D");
  molvek::SelectDrive(25);
  EXPECT_EQ(molvek::CurrentDrive(), 3);
  molvek::SelectDrive(2);
  EXPECT_TRUE(molvek::FileExists("*.TXT"));
  EXPECT_TRUE(molvek::FileExists("SUB"));  // directories count
  EXPECT_TRUE(molvek::FileExists("C:\\PROJECTS\\LONG~419\\*.*"));
  EXPECT_FALSE(molvek::FileExists("*.ARJ"));
  Touch("c/.hidden.arj");
  EXPECT_TRUE(molvek::FileExists("*.ARJ"));
}

// The free space that statvfs gives for the file system holding a directory.
int64_t FreeOnHost(const fs::path& dir) {
  struct statvfs v {};
  EXPECT_EQ(statvfs(dir.c_str(), &v), 0) << dir;
  return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

TEST_F(Paths, FreeSpaceAbove4GiBThroughTheSeam) {
  // Others write to the same file system meanwhile: the same within 64 MiB.
  constexpr double kSlack = 64.0 * 1024 * 1024;
  EXPECT_NEAR(static_cast<double>(DiskFree(3)), static_cast<double>(FreeOnHost(c_)), kSlack);
  EXPECT_EQ(DiskFree(5), -1);
  SetFreeSpaceForTesting(2, int64_t{5} << 30);
  EXPECT_EQ(DiskFree(3), int64_t{5} << 30);
  EXPECT_EQ(DiskFree(0), int64_t{5} << 30);
  SetFreeSpaceForTesting(2, 70000);
  EXPECT_EQ(DiskFree(3), 70000);
  EXPECT_TRUE(molvek::DriveExists(3));
  SetFreeSpaceForTesting(2, std::nullopt);
  EXPECT_NEAR(static_cast<double>(DiskFree(3)), static_cast<double>(FreeOnHost(c_)), kSlack);
  EXPECT_GT(DiskSize(3), 0);
}

}  // namespace
}  // namespace molvek::dos
