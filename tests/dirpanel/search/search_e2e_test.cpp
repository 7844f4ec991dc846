// The ARJ file search through the real programs in a terminal emulator: F in
// the directory panel, the list, the archive opened by the real arj, and the
// question on the way back.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

struct Answer {
  const char* key;
  const char* current;  // the panel's directory afterwards
};

class SearchE2e : public ::testing::TestWithParam<Answer> {
 protected:
  void SetUp() override {
    const fs::path arcs = m_.home() / "arcs";
    fs::create_directories(arcs);
    WriteFile(arcs / "member.txt", "hello");
    const std::string make = "cd '" + arcs.string() + "' && arj a found.arj member.txt </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    fs::remove(arcs / "member.txt");
    ASSERT_TRUE(m_.InstallAndConfigure());
  }
  MolvekInstall m_{"molvek-search-e2e"};
};

TEST_P(SearchE2e, FindOpenAndAnswer) {
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("F");
  ASSERT_TRUE(t.WaitForText("[ARJ FILE LIST]", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForText(" D:\\ARCS\\FOUND.ARJ", 3000)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("MEMBER", 10000)) << t.ScreenUtf8();
  EXPECT_TRUE(t.WaitForText("D:\\ARCS\\FOUND.ARJ", 1000)) << "opened in its own directory\n" << t.ScreenUtf8();
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForText("DO YOU WISH CHANGE DIRECTORY (Y/N):", 5000)) << t.ScreenUtf8();
  t.Key(GetParam().key);
  WaitForKeyBar(t, "F1=HELP    F2");  // the directory panel's bar, where the archive panel's stood
  ASSERT_TRUE(t.WaitForTextAt(13, 35, GetParam().current, 3000)) << t.ScreenUtf8();
  EXPECT_FALSE(fs::exists(m_.home() / "t$$")) << "the walk's marker is gone";
  Quit(t);
}

INSTANTIATE_TEST_SUITE_P(Answers, SearchE2e, ::testing::Values(Answer{"Y", "D:\\ARCS "}, Answer{"N", "D:\\PROJ "}),
                         [](const ::testing::TestParamInfo<Answer>& p) { return std::string(p.param.key); });

// A chain of directories "d" below a directory, made and removed through
// descriptors: its path is longer than any path the host takes whole. The
// bottom directory stays open.
class DeepChain {
 public:
  DeepChain(const fs::path& top, int depth) : top_(top), depth_(depth) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < depth; ++i) {
      const int next = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
      close(fd);
      fd = next;
    }
    bottom_ = fd;
  }
  ~DeepChain() {
    if (bottom_ < 0) return;
    // What the bottom holds (files, and directories of files), then the chain.
    RemoveEntries(bottom_);
    int fd = bottom_;
    for (int i = 0; fd >= 0 && i < depth_; ++i) {
      const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = parent;
      if (fd >= 0) unlinkat(fd, "d", AT_REMOVEDIR);
    }
    if (fd >= 0) close(fd);
  }
  int bottom() const { return bottom_; }
  std::string Read(const char* name) const {
    std::string out;
    const int fd = openat(bottom_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    DIR* d = fdopendir(dup(bottom_));
    if (d) rewinddir(d);  // the copy shares the position of every read before
    while (dirent* e = d ? readdir(d) : nullptr) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    }
    if (d) closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  static void RemoveEntries(int dir) {
    DIR* d = fdopendir(dup(dir));
    if (d) rewinddir(d);
    std::vector<std::string> names;
    while (dirent* e = d ? readdir(d) : nullptr) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    }
    if (d) closedir(d);
    for (const std::string& n : names) {
      if (unlinkat(dir, n.c_str(), 0) == 0) continue;
      const int sub = openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) RemoveEntries(sub), close(sub);
      unlinkat(dir, n.c_str(), AT_REMOVEDIR);
    }
  }
  fs::path top_;
  int depth_;
  int bottom_ = -1;
};

// An archive made by the real arj at the bottom of a chain longer than the
// host takes as one path (and far deeper than a DOS current directory):
// found, chosen, opened on a drive of its own; an entry extracted beside
// it, the archive tested, an entry viewed, an inner archive opened and
// stored back, one entry deleted and a file added, all by the real arj;
// Esc goes back to where the search began.
TEST(SearchDeepE2e, AnArchiveDeeperThanAnyHostPathOpensAndItsCommandsRun) {
  constexpr int kDepth = 5000;  // "/d" each: 10,000 characters
  MolvekInstall m("molvek-search-deep");
  const fs::path src = m.home() / "src";
  fs::create_directories(src);
  WriteFile(src / "alpha.txt", "text of alpha\n");
  WriteFile(src / "beta.txt", "text of beta\n");
  WriteFile(src / "gamma.txt", "text of gamma\n");
  const std::string arj = "timeout 30 arj a -y ";
  // The inner archive stored under a path: it must go back there, not beside it.
  fs::create_directories(src / "sub");
  const std::string make = "cd '" + src.string() + "' && " + arj + "sub/inner.arj gamma.txt </dev/null >/dev/null 2>&1 && " +
                           arj + "deep.arj alpha.txt beta.txt sub/inner.arj </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  fs::create_directories(m.home() / "chain");
  DeepChain chain(m.home() / "chain", kDepth);
  ASSERT_GE(chain.bottom(), 0);
  const int src_fd = open(src.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(renameat(src_fd, "deep.arj", chain.bottom(), "deep.arj"), 0);
  close(src_fd);
  fs::remove_all(src);
  WriteFile(m.proj() / "new.txt", "a new file\n");
  ASSERT_TRUE(m.Install({"arccmd_viewer"}));
  ASSERT_TRUE(m.Configure("--viewer=arccmd_viewer"));

  PtyHarness t = m.Start({"ARCCMD_VIEW_WAIT=1"});
  WaitForPanel(t);
  t.Key("F");
  ASSERT_TRUE(t.WaitForText("[ARJ FILE LIST]", 20000)) << t.ScreenUtf8();
  std::string line = " D:\\...";
  while (line.size() < 60 - 9) line += "\\D";
  ASSERT_TRUE(t.WaitForText(line + "\\DEEP.ARJ", 3000)) << t.ScreenUtf8();
  t.Key("Enter");
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");
  ASSERT_TRUE(t.WaitForText(" ALPHA    TXT", 3000)) << t.ScreenUtf8();
  EXPECT_TRUE(t.WaitForText(" BETA     TXT", 1000)) << t.ScreenUtf8();
  EXPECT_EQ(t.RowText(4).substr(3, 27), "Arj filename  : Z:\\DEEP.ARJ") << t.ScreenUtf8();
  EXPECT_EQ(t.RowText(3).substr(3, 19), "Extracted dir : Z:\\") << t.ScreenUtf8();
  EXPECT_EQ(t.ScreenUtf8().find("CANNOT ENTER"), std::string::npos) << t.ScreenUtf8();

  // E on ALPHA: into the archive's own directory.
  t.Key("E");
  ASSERT_TRUE(t.WaitUntil([&] { return !chain.Read("alpha.txt").empty(); }, 20000)) << t.ScreenUtf8();
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");
  EXPECT_EQ(chain.Read("alpha.txt"), "text of alpha\n");
  EXPECT_EQ(chain.Names(), (std::vector<std::string>{"alpha.txt", "deep.arj"})) << "nothing else left there";

  // T: the archiver tests it, and pauses.
  t.Key("T");
  ASSERT_TRUE(t.WaitForText("Press any key to return to MOLVEK v 5.00", 20000)) << t.ScreenUtf8();
  EXPECT_NE(t.ScreenUtf8().find("OK"), std::string::npos) << t.ScreenUtf8();
  for (int i = 0; i < 20 && !t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 500); ++i) t.Type("x");
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");

  // F2 on BETA: taken out and shown.
  t.Key("Down");
  t.Key("F2");
  ASSERT_TRUE(t.WaitForText("text of beta", 20000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForText("== end of view, press Enter ==", 5000)) << t.ScreenUtf8();
  t.Type("\r");
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");

  // Enter on INNER.ARJ: taken out beside the archive, shown, and stored
  // back when its panel is left.
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText(" GAMMA    TXT", 20000)) << t.ScreenUtf8();
  EXPECT_EQ(t.RowText(4).substr(3, 25), "Arj filename  : INNER.ARJ") << t.ScreenUtf8();
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  1 /  3]", 20000)) << t.ScreenUtf8();  // read again
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");
  EXPECT_EQ(t.ScreenUtf8().find("[ERROR MESSAGE]"), std::string::npos) << t.ScreenUtf8();
  EXPECT_EQ(chain.Names(), (std::vector<std::string>{"alpha.txt", "deep.arj"})) << "stored back, not left there";

  // D on BETA, then A of D:\PROJ\NEW.TXT: the listing read again after each.
  t.Key("Down");
  t.Key("D");
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "DELETE HIGHLIGHTED FILE (Y/N) :", 5000)) << t.ScreenUtf8();
  t.Type("y");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  1 /  2]", 20000)) << t.ScreenUtf8();
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");
  t.Key("A");
  ASSERT_TRUE(t.WaitForText("[Archive Option - ADD all file(s)]", 5000)) << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  Slowly(t, "D:\\PROJ\\NEW.TXT");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  1 /  3]", 20000)) << t.ScreenUtf8();
  WaitForKeyBar(t, "F1=HELP  F2=VIEW");
  EXPECT_TRUE(t.WaitForText(" NEW      TXT", 1000)) << t.ScreenUtf8();
  EXPECT_EQ(t.ScreenUtf8().find(" BETA     TXT"), std::string::npos) << t.ScreenUtf8();

  t.Key("Esc");
  WaitForKeyBar(t, "F1=HELP    F2");
  ASSERT_TRUE(t.WaitForTextAt(13, 35, "D:\\PROJ ", 3000)) << t.ScreenUtf8();
  EXPECT_EQ(t.ScreenUtf8().find("DO YOU WISH CHANGE DIRECTORY"), std::string::npos) << t.ScreenUtf8();
  Quit(t);
}

}  // namespace
