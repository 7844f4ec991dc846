#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/dos/dosfixture.h"

namespace molvek::dos {
namespace {

using testing::DosFixture;
using testing::Names;
namespace fs = std::filesystem;

TEST(WildcardMatch, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},  {"*.*", "MAKEFILE", true},   {"*.*", "..", true},
      {"*.", "MAKEFILE", true},     {"*.", "README.TXT", false}, {"*.", ".", true},
      {"*", "MAKEFILE", true},      {"*", "README.TXT", false},  {"?", "A", true},
      {"?", "AB", false},           {"??.TXT", "A.TXT", true},   {"A?C", "ABC", true},
      {"A?C", "AC", false},         {"*.ARJ", "BACKUP.ARJ", true}, {"*.ARJ", "BACKUP.A01", false},
      {"*.arj", "BACKUP.ARJ", true}, {"X*.A0?", "XYZ.A01", true}, {"X*.A0?", "X.A09", true},
      {"X*.A0?", "X.A0", true},     {"X*.A0?", "Y.A01", false},  {"X*.A0?", "X.A10", false},
      {"README.TXT", "README.TXT", true}, {"README.TX", "README.TXT", false},
      {"A*B.TXT", "AXYZ.TXT", true},  // "*" ends the base: the "B" is never looked at
      {"*.T*", "A.TXT", true},      {"", "A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

class Search : public DosFixture {};

TEST_F(Search, AttributeMasks) {
  Touch("c/sub/plain.txt");
  Touch("c/sub/backup.arj");
  Touch("c/sub/.hidden.arj");
  Dir("c/sub/inner");
  Dir("c/sub/.git");
  fs::path ro = Touch("c/sub/ro.txt");
  chmod(ro.c_str(), 0444);
  ASSERT_EQ(ChDir("C:\\SUB"), 0);
  struct Case {
    const char* mask;
    uint8_t attr;
    Names names;
  } cases[] = {
      {"*.*", 0x00, {"BACKUP.ARJ", "PLAIN.TXT", "RO.TXT"}},
      {"*.*", 0x20, {"BACKUP.ARJ", "PLAIN.TXT", "RO.TXT"}},
      {"*.*", 0x10, {".", "..", "BACKUP.ARJ", "INNER", "PLAIN.TXT", "RO.TXT"}},
      {"*.*", 0x3F, {".", "..", "BACKUP.ARJ", "GIT~2WS", "HIDD~C3W.ARJ", "INNER", "PLAIN.TXT", "RO.TXT"}},
      {"*.*", 0x02, {"BACKUP.ARJ", "HIDD~C3W.ARJ", "PLAIN.TXT", "RO.TXT"}},
      {"*.", 0x10, {".", "..", "INNER"}},
      {"*.ARJ", 0x3F, {"BACKUP.ARJ", "HIDD~C3W.ARJ"}},
      {"*.*", 0x08, {}},
      {"C:\\SUB\\*.TXT", 0x00, {"PLAIN.TXT", "RO.TXT"}},
      {"..\\SUB\\B*.*", 0x00, {"BACKUP.ARJ"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.mask, c.attr), c.names) << c.mask << " " << int(c.attr);

  SearchRec rec;
  ASSERT_EQ(FindFirst("*.*", 0x3F, rec), 0);
  EXPECT_EQ(rec.attr, kDirectory);  // "."
  ASSERT_EQ(FindFirst("RO.TXT", 0, rec), 0);
  EXPECT_EQ(rec.attr, kReadOnly | kArchive);
  ASSERT_EQ(FindFirst("INNER", 0x10, rec), 0);
  EXPECT_EQ(rec.attr, kDirectory);
  EXPECT_EQ(rec.size, 0);
  ASSERT_EQ(FindFirst("HIDD~C3W.ARJ", 0x02, rec), 0);
  EXPECT_EQ(rec.attr, kHidden | kArchive);
  EXPECT_EQ(rec.host_name, ".hidden.arj");
}

TEST_F(Search, RootHasNoDotEntries) {
  Touch("c/a.txt");
  Dir("c/sub");
  EXPECT_EQ(Found("C:\\*.*", 0x3F), (Names{"A.TXT", "SUB"}));
  EXPECT_EQ(Found("*.*", 0x10), (Names{"A.TXT", "SUB"}));
  ASSERT_EQ(ChDir("SUB"), 0);
  EXPECT_EQ(Found("*.*", 0x10), (Names{".", ".."}));
}

TEST_F(Search, ErrorsAndEmptyResults) {
  Dir("c/empty");
  SearchRec rec;
  EXPECT_EQ(FindFirst("C:\\*.*", 0, rec), kErrNoMoreFiles);
  EXPECT_EQ(FindFirst("C:\\NOSUCH\\*.*", 0x3F, rec), kErrPathNotFound);
  EXPECT_EQ(FindFirst("E:\\*.*", 0x3F, rec), kErrPathNotFound);
  EXPECT_EQ(FindFirst("C:\\EMPTY\\*.*", 0, rec), kErrNoMoreFiles);
  ASSERT_EQ(FindFirst("C:\\EMPTY\\*.*", 0x10, rec), 0);
  EXPECT_EQ(FindNext(rec), 0);
  EXPECT_EQ(FindNext(rec), kErrNoMoreFiles);
  EXPECT_EQ(FindNext(rec), kErrNoMoreFiles);
}

TEST_F(Search, UnreadableDirectoryYieldsNoEntries) {
  Touch("c/locked/secret.arj");
  chmod((c_ / "locked").c_str(), 0111);
  auto check = [this] {
    return Found("C:\\LOCKED\\*.*", 0x3F) == Names{".", ".."} &&
           Found("C:\\LOCKED\\*.*", 0x00) == Names{} && ChDir("C:\\LOCKED") == 0 &&
           GetDir() == "C:\\LOCKED";
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(check());
  } else {
    // Root reads every directory: look as an ordinary user instead.
    chmod(scratch_.path().c_str(), 0755);
    pid_t pid = fork();
    if (pid == 0) {
      bool ok = setgid(65534) == 0 && setuid(65534) == 0;
      if (ok) InitializeWith(map_, c_.string());
      _exit(ok && check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  chmod((c_ / "locked").c_str(), 0755);
}

TEST_F(Search, SymbolicLinkLoopsDoNotHang) {
  Dir("c/sub");
  ASSERT_EQ(symlink("b-link", (c_ / "sub" / "a-link").c_str()), 0);
  ASSERT_EQ(symlink("a-link", (c_ / "sub" / "b-link").c_str()), 0);
  ASSERT_EQ(symlink(".", (c_ / "sub" / "self").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (c_ / "sub" / "dangling").c_str()), 0);
  EXPECT_EQ(Found("C:\\SUB\\*.*", 0x10), (Names{".", "..", "SELF"}));
  EXPECT_EQ(Found("C:\\SUB\\*.*", 0x3F), (Names{".", "..", "A-LINK", "B-LINK", "DANGLING", "SELF"}));
  uint8_t attr = 0;
  ASSERT_EQ(GetFAttr("C:\\SUB\\A-LINK", attr), 0);
  EXPECT_EQ(attr, kSystem);
  int h;
  EXPECT_EQ(Open("C:\\SUB\\A-LINK", OpenMode::kRead, h), kErrAccessDenied);
  // Going round the loop ends at the length limit.
  int depth = 0;
  ASSERT_EQ(ChDir("C:\\SUB"), 0);
  while (ChDir("SELF") == 0 && depth < 100) ++depth;
  EXPECT_LT(depth, 20);
  EXPECT_LE(GetDir().size(), kMaxDirectoryPath);
}

TEST_F(Search, HostileNamesGetAliasesAndStayInert) {
  const std::string names[] = {
      std::string(255, 'n'), "with blank.txt", "quote\"d.arj", "semi;colon.arj", "dollar$(x).arj",
      "back`tick`.arj", "new\nline.arj", "bad\xff\xfeutf8.arj", "-rf.arj",
  };
  fs::create_directories(c_ / "h");
  for (const std::string& n : names) testing::WriteFile(c_ / "h" / n, n);
  SearchRec rec;
  int count = 0;
  for (int e = FindFirst("C:\\H\\*.*", 0, rec); e == 0; e = FindNext(rec)) {
    ++count;
    EXPECT_TRUE(IsValid83(rec.name)) << rec.name;
    std::string text;
    ASSERT_EQ(ReadWholeFile("C:\\H\\" + rec.name, text), 0) << rec.name;
    EXPECT_EQ(text, rec.host_name);
  }
  EXPECT_EQ(count, static_cast<int>(std::size(names)));
}

// A directory big enough to be read by several workers gives the same
// answers as a small one; details read once stay until this process
// changes a file (or a child program ends), then are read again.
TEST_F(Search, BigDirectoryDetailsAreRightAndFollowChanges) {
  for (int i = 0; i < 2500; ++i) Touch("c/big/quarterly-report-" + std::to_string(10000 + i) + ".txt", "");
  Touch("c/big/sized.txt", "12345");
  chmod(Touch("c/big/ro.txt").c_str(), 0444);
  Touch("c/big/.dot.arj");
  Dir("c/big/inner");
  ASSERT_EQ(symlink("nowhere", (c_ / "big" / "broken").c_str()), 0);
  ASSERT_EQ(ChDir("C:\\BIG"), 0);
  ASSERT_EQ(SetFAttr("SIZED.TXT", kArchive | kHidden), 0);
  // A directory last changed a while ago, so its view is kept.
  const timespec long_ago[2] = {{0, UTIME_OMIT}, {time(nullptr) - 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (c_ / "big").c_str(), long_ago, 0), 0);
  const bool stored = [&] {
    uint8_t a = 0;
    return GetFAttr("SIZED.TXT", a) == 0 && (a & kHidden);
  }();
  struct Want {
    uint8_t attr;
    int64_t size;
  };
  std::map<std::string, Want> want = {
      {"SIZED.TXT", {static_cast<uint8_t>(kArchive | (stored ? kHidden : 0)), 5}},
      {"RO.TXT", {kReadOnly | kArchive, 1}},
      {"DOT~Q3S.ARJ", {kHidden | kArchive, 1}},
      {"INNER", {kDirectory, 0}},
      {"BROKEN", {kSystem, 0}},
      {"QUAR~89R.TXT", {kArchive, 0}},
  };
  auto check = [&](const char* when) {
    SearchRec rec;
    int n = 0;
    for (int rc = FindFirst("*.*", 0x3F, rec); rc == 0; rc = FindNext(rec)) {
      ++n;
      if (auto it = want.find(rec.name); it != want.end()) {
        EXPECT_EQ(int(rec.attr), int(it->second.attr)) << when << " " << rec.name;
        EXPECT_EQ(rec.size, it->second.size) << when << " " << rec.name;
        want.erase(it);
      }
    }
    EXPECT_EQ(n, 2 + 2500 + 5) << when;
  };
  auto again = want;
  check("first read");
  EXPECT_TRUE(want.empty()) << want.begin()->first;
  want = again;
  // Through the DOS layer: seen at once.
  ASSERT_EQ(WriteWholeFile("SIZED.TXT", "1234567"), 0);
  want["SIZED.TXT"].size = 7;
  check("after a write");
}

// The sizes of a directory are read without its attributes (a large
// directory's first screen needs its size); a search afterwards still gets
// the stored ones, read when asked in a small directory and ahead, in the
// background, in a large one; the total follows a change.
TEST_F(Search, SizesAloneLeaveTheAttributesToBeRead) {
  for (const int files : {3, 2500}) {
    const std::string dir = "c/d" + std::to_string(files);
    for (int i = 0; i < files; ++i) Touch(dir + "/f" + std::to_string(10000 + i) + ".txt", "");
    Touch(dir + "/kept.txt", "1234");
    Touch(dir + "/gone.txt", "12");
    Dir(dir + "/inner");
    ASSERT_EQ(ChDir("C:\\D" + std::to_string(files)), 0);
    const timespec long_ago[2] = {{0, UTIME_OMIT}, {time(nullptr) - 10, 0}};
    ASSERT_EQ(SetFAttr("GONE.TXT", kArchive | kHidden), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, (c_ / ("d" + std::to_string(files))).c_str(), long_ago, 0), 0);
    uint8_t a = 0;
    if (GetFAttr("GONE.TXT", a) != 0 || !(a & kHidden)) GTEST_SKIP() << "no stored attributes here";
    ASSERT_EQ(WriteWholeFile("KEPT.TXT", "12345"), 0);  // details read before are old now
    EXPECT_EQ(FileBytes("*.*"), 7) << files;
    EXPECT_EQ(FileBytes("K*.*"), 5) << files;
    ReadAheadAttributes();  // in the background for the large one
    EXPECT_EQ(Found("G*.*", 0), Names{}) << files;
    EXPECT_EQ(Found("G*.*", kHidden), Names{"GONE.TXT"}) << files;
    EXPECT_EQ(Found("*.*", 0).size(), static_cast<size_t>(files) + 1) << files;
    ASSERT_EQ(WriteWholeFile("KEPT.TXT", "1"), 0);
    EXPECT_EQ(FileBytes("*.*"), 3) << files;
    EXPECT_EQ(FileBytes("NONE\\*.*"), 0) << files;
    ASSERT_EQ(ChDir("\\"), 0);
  }
}

}  // namespace
}  // namespace molvek::dos
