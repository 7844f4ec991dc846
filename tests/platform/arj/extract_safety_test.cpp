// Extraction from hostile and unlucky archives, through molvek-cmd and
// molvek-arj on the real arj: archives built here by the real archiver,
// then renamed in their headers (craft-arj.py fixes the header CRCs).
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"

namespace molvek::arj::testing {
namespace {

using Names = std::vector<std::string>;

class ArjExtract : public ::testing::Test {
 protected:
  fs::path D(const std::string& rel = "") const { return rel.empty() ? m_.D() : m_.D() / rel; }

  void RealArj(const Names& args, const fs::path& cwd) const {
    ProcessResult r = m_.RealArj(args, cwd);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.out;
  }

  // Stored names renamed (same lengths), header CRCs made right.
  void Craft(const fs::path& from, const fs::path& to, const Names& renames) const {
    Names args = {std::string(MOLVEK_SOURCE_DIR) + "/tests/platform/arj/craft-arj.py", from.string(), to.string()};
    args.insert(args.end(), renames.begin(), renames.end());
    ProcessResult c = m_.Run("/usr/bin/python3", args);
    ASSERT_EQ(c.status, 0) << c.out << c.err;
  }

  ProcessResult Arj(const std::string& args, const std::string& input = "") const {
    RunOptions o;
    o.input = input;
    o.timeout_seconds = 60;
    ProcessResult r = m_.Arj(args, o);
    EXPECT_FALSE(r.timed_out) << args;
    return r;
  }

  static mode_t ModeOf(const fs::path& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  // Every path below `dir`, relative to it, sorted.
  static Names Tree(const fs::path& dir) {
    Names out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      out.push_back(it->path().lexically_relative(dir).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  ArjMachine m_;
};

// Directory entries are checked like files: none is made or re-permissioned
// outside the target, and one that exists inside keeps its mode.
TEST_F(ArjExtract, DirectoryEntriesStayInTheTarget) {
  const mode_t mask = umask(022);
  umask(mask);
  fs::create_directories(D("src/aaaaaaaaaaaa"));
  fs::create_directories(D("src/bbbbbbbbbbbbb"));
  fs::create_directories(D("src/keep"));
  fs::create_directories(D("src/fresh"));
  for (const char* d : {"aaaaaaaaaaaa", "bbbbbbbbbbbbb", "keep", "fresh"}) chmod(D("src").append(d).c_str(), 0777);
  WriteFile(D("src/good.txt"), "good\n");
  RealArj({"a", "-y", "-i", "-hbd", "../honest.arj", "*"}, D("src"));
  RealArj({"a", "-y", "-i", "../honest.arj", "good.txt"}, D("src"));
  Craft(D("honest.arj"), D("evil.arj"), {"aaaaaaaaaaaa=a/../../vict", "bbbbbbbbbbbbb=b/../../fresh"});

  for (const char* form : {"x -v -i1 -y EVIL.ARJ D:\\DST\\1\\2  *.*", "x -v -i1 EVIL.ARJ D:\\DST\\1\\2  *.*"}) {
    fs::remove_all(D("dst"));
    fs::create_directories(D("dst/1/2/keep"));
    fs::create_directories(D("dst/vict"));
    chmod(D("dst/vict").c_str(), 0700);
    chmod(D("dst/1/2/keep").c_str(), 0700);
    ProcessResult r = Arj(form, "y\ny\ny\ny\n");
    EXPECT_EQ(ModeOf(D("dst/vict")), 0700u) << form << "\n" << r.out;
    EXPECT_FALSE(fs::exists(D("dst/fresh"))) << form;
    EXPECT_EQ(Tree(D("dst")), (Names{"1", "1/2", "1/2/fresh", "1/2/good.txt", "1/2/keep", "vict"})) << r.out;
    EXPECT_EQ(ModeOf(D("dst/1/2/keep")), 0700u) << "an existing directory keeps its mode";
    EXPECT_EQ(ModeOf(D("dst/1/2/fresh")), 0777u & ~mask) << "the archive's mode less the umask";
    EXPECT_NE(r.out.find("a/../../vict"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("b/../../fresh"), std::string::npos) << r.out;
  }
}

// The archive is swapped between an honest and a hostile one (link and
// rename, over and over) while it is extracted: what was checked is what
// the archiver reads, so nothing ever lands outside the target. The climb
// is deep enough to leave the private directory the archiver writes in.
TEST_F(ArjExtract, SwappedArchiveNeverEscapes) {
  WriteFile(D("src/aaaaaaaaaaaaa/evil.txt"), "escaped\n");
  WriteFile(D("src/good.txt"), "good\n");
  RealArj({"a", "-y", "-i", "../honest.arj", "aaaaaaaaaaaaa/evil.txt", "good.txt"}, D("src"));
  Craft(D("honest.arj"), D("hostile.arj"), {"aaaaaaaaaaaaa/evil.txt=a/../../../../evil.txt"});
  fs::copy_file(D("honest.arj"), D("x.arj"));
  std::atomic<bool> done{false};
  struct Join {
    std::atomic<bool>& done;
    std::thread& t;
    ~Join() {
      done = true;
      t.join();
    }
  };
  std::thread swapper([&] {
    const std::string tmp = D("x.new").string(), x = D("x.arj").string();
    for (bool hostile = true; !done; hostile = !hostile) {
      unlink(tmp.c_str());
      if (link(D(hostile ? "hostile.arj" : "honest.arj").c_str(), tmp.c_str()) == 0) rename(tmp.c_str(), x.c_str());
      usleep(500);
    }
  });
  Join join{done, swapper};
  int extracted = 0;
  for (int i = 0; i < 40; ++i) {
    fs::remove_all(D("dst"));
    fs::create_directories(D("dst/1/2"));
    Arj("x -v -i1 -y X.ARJ D:\\DST\\1\\2  *.*");
    if (fs::exists(D("dst/1/2/aaaaaaaaaaaaa/evil.txt"))) ++extracted;
    ASSERT_FALSE(fs::exists(D("dst/evil.txt"))) << "try " << i;
    ASSERT_FALSE(fs::exists(D("dst/1/evil.txt"))) << "try " << i;
  }
  EXPECT_GT(extracted, 0) << "the honest archive was never the one read";
}

// What the real archiver fails on leaves what was there: a wrong password
// or a damaged entry with -y, a link in the target, no empty directories.
TEST_F(ArjExtract, AFailedEntryLeavesWhatWasThere) {
  WriteFile(D("src/a.txt"), "archived a\n");
  WriteFile(D("src/sub/b.txt"), "archived b\n");
  RealArj({"a", "-y", "-i", "-gright", "../g.arj", "a.txt", "sub/b.txt"}, D("src"));
  RealArj({"a", "-y", "-i", "../plain.arj", "a.txt", "sub/b.txt"}, D("src"));
  std::string damaged = ReadFile(D("plain.arj"));
  size_t at = damaged.find("archived a");
  ASSERT_NE(at, std::string::npos);
  damaged[at] = 'X';
  WriteFile(D("bad.arj"), damaged);
  // A file large enough to be summed in parts, on threads.
  const std::string big = "archived a\n" + std::string(20 << 20, 'b');
  WriteFile(D("big/a.txt"), big);
  RealArj({"a", "-y", "-i", "-m0", "../big.arj", "a.txt"}, D("big"));
  WriteFile(D("victim.txt"), "not to be written through the link\n");
  // Headers of a host the header reader has no meaning for: nothing to check the entries by.
  Craft(D("plain.arj"), D("host.arj"), {"--host=3"});

  struct Case {
    std::string args, said;
  };
  const Case cases[] = {
      {"x -v -i1 -gwrong -y G.ARJ D:\\OUT  *.*", "Wrong password"},
      {"x -v -i1 -y BAD.ARJ D:\\OUT  *.*", "a.txt"},
      {"x -v -i1 -y HOST.ARJ D:\\OUT  *.*",
       "Not extracted, the archive's headers cannot be checked: main header: host OS 3 at offset 0\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(D("OUT"));
    WriteFile(D("OUT/a.txt"), "the user's a\n");
    ProcessResult r = Arj(c.args);
    EXPECT_EQ(ReadFile(D("OUT/a.txt")), "the user's a\n") << c.args << "\n" << r.out;
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(Tree(D("OUT")), (c.said == "a.txt" ? Names{"a.txt", "sub", "sub/b.txt"} : Names{"a.txt"})) << r.out;
  }
  EXPECT_EQ(Arj("x -v -i1 -gwrong -y G.ARJ D:\\OUT  *.*").status, 3);
  // The sums of its parts joined are its own: it arrives whole.
  fs::remove_all(D("OUT"));
  fs::create_directories(D("OUT"));
  ProcessResult whole = Arj("x -v -i1 -y BIG.ARJ D:\\OUT  *.*");
  EXPECT_EQ(whole.status, 0) << whole.out;
  EXPECT_TRUE(ReadFile(D("OUT/a.txt")) == big) << whole.out;

  // A link where an entry goes is replaced with -y, never written through;
  // a link where a directory of the path goes is refused.
  fs::remove_all(D("OUT"));
  fs::create_directories(D("OUT"));
  fs::create_symlink(D("victim.txt"), D("OUT/a.txt"));
  fs::create_directory_symlink(D("elsewhere"), D("OUT/sub"));
  fs::create_directories(D("elsewhere"));
  ProcessResult r = Arj("x -v -i1 -y PLAIN.ARJ D:\\OUT  *.*");
  EXPECT_EQ(ReadFile(D("victim.txt")), "not to be written through the link\n");
  EXPECT_EQ(ReadFile(D("OUT/a.txt")), "archived a\n");
  EXPECT_FALSE(fs::is_symlink(D("OUT/a.txt")));
  EXPECT_TRUE(fs::is_empty(D("elsewhere"))) << r.out;
  EXPECT_NE(r.out.find("sub/b.txt"), std::string::npos) << r.out;
  // Nothing private is left behind.
  EXPECT_EQ(Tree(D("OUT")), (Names{"a.txt", "sub"}));
  EXPECT_TRUE(fs::is_empty(m_.tmp()));

  // A directory where a file goes stays as it is, and the file is named;
  // without -y the archiver's line about it is shown without its "OK".
  fs::remove_all(D("OUT"));
  fs::create_directories(D("OUT/a.txt/inner"));
  ProcessResult in_way = Arj("x -v -i1 PLAIN.ARJ D:\\OUT A.TXT");
  EXPECT_EQ(Tree(D("OUT")), (Names{"a.txt", "a.txt/inner"})) << in_way.out;
  EXPECT_NE(in_way.out.find("Not extracted, a directory of that name is in the way: a.txt\n"), std::string::npos)
      << in_way.out;
  const size_t line = in_way.out.find("Extracting a.txt");
  ASSERT_NE(line, std::string::npos) << in_way.out;
  EXPECT_EQ(in_way.out.substr(line, in_way.out.find('\n', line) - line).find("OK"), std::string::npos) << in_way.out;
  EXPECT_NE(in_way.out.find("     0 file(s)\n"), std::string::npos) << in_way.out;
  EXPECT_EQ(in_way.status, 1) << in_way.out;
}

// SIGTERM while the archiver writes: the run ends, and neither the private
// directory in the target nor anything of the layer's own is left.
TEST_F(ArjExtract, SignalLeavesNothingBehind) {
  std::string random;
  uint32_t x = 7;
  for (int i = 0; i < 40000000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFile(D("src/big.bin"), random);
  RealArj({"a", "-y", "-i", "-m0", "../big.arj", "big.bin"}, D("src"));
  fs::create_directories(D("OUT"));
  ProcessResult r;
  std::thread run([&] { r = Arj("x -v -i1 -y BIG.ARJ D:\\OUT  *.*"); });
  // The private directory is named after the process that made it.
  long pid = 0;
  for (int i = 0; i < 2000 && pid == 0; ++i) {
    for (const auto& e : fs::directory_iterator(D("OUT"))) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".molvek-arj-", 0) == 0) pid = std::atol(n.c_str() + 12);
    }
    if (pid == 0) usleep(5000);
  }
  ASSERT_GT(pid, 0);
  kill(static_cast<pid_t>(pid), SIGTERM);
  run.join();
  EXPECT_EQ(Tree(D("OUT")), Names{}) << r.out;
  EXPECT_TRUE(fs::is_empty(m_.tmp()));

  // A stop while the overwrite question waits for its answer (molvek-arj
  // blocked reading its standard input, the archiver's run over): the file
  // asked about stays, and so does nothing private.
  WriteFile(D("src/a.txt"), "archived a\n");
  RealArj({"a", "-y", "-i", "../a.arj", "a.txt"}, D("src"));
  const fs::path out = D("OUT");
  auto asking = [out] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(out, ec)) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".molvek-arj-", 0) != 0) continue;
      std::ifstream sys("/proc/" + std::to_string(std::atol(n.c_str() + 12)) + "/syscall");
      std::string number, fd;
      return sys >> number >> fd && number == "0" && fd == "0x0";  // read(0, ...)
    }
    return false;
  };
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    WriteFile(D("OUT/a.txt"), "the user's a\n");
    RunOptions o;
    o.hold_input = true;
    o.signal = sig;
    o.signal_child_only = true;
    o.signal_if = asking;
    ProcessResult q = m_.Run(BinPath("molvek-arj"), {"x", "A.ARJ", "D:\\OUT\\"}, o);
    EXPECT_FALSE(q.timed_out);
    EXPECT_EQ(q.status, 128 + sig) << q.out;
    EXPECT_NE(q.out.find("Overwrite? "), std::string::npos) << q.out;
    EXPECT_EQ(Tree(D("OUT")), Names{"a.txt"}) << q.out;
    EXPECT_EQ(ReadFile(D("OUT/a.txt")), "the user's a\n");
    EXPECT_TRUE(fs::is_empty(m_.tmp()));
  }
}

// Without -y the overwrite question is asked, in the archiver's words: the
// sizes and times of both files, and whether the one on the disk is the
// same or newer (the times set apart, never left to the clock).
TEST_F(ArjExtract, OverwriteQuestionInTheArchiversWords) {
  auto stamp = [](const fs::path& p, time_t t) {
    timeval tv[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(p.c_str(), tv), 0) << p;
  };
  constexpr time_t kArchived = 1709647629;  // 2024-03-05 14:07:09 UTC
  WriteFile(D("src/a.txt"), "archived a\n");
  stamp(D("src/a.txt"), kArchived);
  RealArj({"a", "-y", "-i", "../x.arj", "a.txt"}, D("src"));
  struct Case {
    time_t disk;
    const char* sizes_and_times;
    const char* question;
  };
  for (const Case& c : {Case{kArchived + 68571, "ARJ         11 24-03-05 14:07:09, DISK         13 24-03-06 09:10:00",
                             "is same or newer, Overwrite? "},
                        Case{kArchived, "ARJ         11 24-03-05 14:07:09, DISK         13 24-03-05 14:07:09",
                             "is same or newer, Overwrite? "},
                        Case{kArchived - 1, "ARJ         11 24-03-05 14:07:09, DISK         13 24-03-05 14:07:08",
                             "exists, Overwrite? "}}) {
    SCOPED_TRACE(c.sizes_and_times);
    WriteFile(D("OUT/a.txt"), "the user's a\n");
    stamp(D("OUT/a.txt"), c.disk);
    ProcessResult r = Arj("x -v -i1 X.ARJ D:\\OUT A.TXT", "n\nn\n");
    // The archiver's own lines before the entries, held back, come first and whole.
    EXPECT_EQ(r.out.rfind("ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\nProcessing archive: ", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find(std::string(c.sizes_and_times) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.question), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OK to extract to a new filename? "), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(D("OUT/a.txt")), "the user's a\n");
    // Nothing is said about the entry before the question, and no "OK" for
    // what never reached the target.
    EXPECT_EQ(r.out.find("Extracting"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("OK  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("     0 file(s)"), std::string::npos) << r.out;
  }
  ProcessResult r = Arj("x -v -i1 X.ARJ D:\\OUT A.TXT", "y\n");
  EXPECT_EQ(ReadFile(D("OUT/a.txt")), "archived a\n") << r.out;
  const size_t asked = r.out.find("Overwrite? "), said = r.out.find("Extracting a.txt");
  ASSERT_NE(said, std::string::npos) << r.out;
  EXPECT_LT(asked, said) << r.out;
  EXPECT_NE(r.out.find("OK  ", said), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("     1 file(s)"), std::string::npos) << r.out;
}

// The answers to the overwrite question, each with what it leaves: a new
// name (in the current directory), a skip, quitting (nothing more is put in
// place), no answer at all, an answer that is none of them, and "always";
// then those to the question about a directory of the path to be made.
TEST_F(ArjExtract, AnswersToTheArchiversQuestions) {
  WriteFile(D("src/a.txt"), "archived a\n");
  WriteFile(D("src/b.txt"), "archived b\n");
  RealArj({"a", "-y", "-i", "../x.arj", "a.txt", "b.txt"}, D("src"));
  struct Case {
    std::string input;
    bool b_there;  // b.txt in the target beforehand
    int status;
    std::string a, b, renamed;  // the target's a.txt and b.txt afterwards, D:\NEW.TXT ("": none)
    std::string count;
    int questions;
  };
  const std::string user_a = "the user's a\n", user_b = "the user's b\n", arj_a = "archived a\n",
                    arj_b = "archived b\n";
  const Case cases[] = {
      {"n\ny\nNEW.TXT\n", false, 0, user_a, arj_b, arj_a, "     2 file(s)\n", 1},
      {"n\ny\n\n", false, 0, user_a, arj_b, "", "     1 file(s)\n", 1},
      {"n\nn\n", false, 0, user_a, arj_b, "", "     1 file(s)\n", 1},
      {"q\n", false, 1, user_a, "", "", "     0 file(s)\n", 1},
      {"", false, 2, user_a, "", "", "     0 file(s)\n", 1},
      {"x\ny\n", false, 0, arj_a, arj_b, "", "     2 file(s)\n", 1},
      {"\ny\n", false, 0, arj_a, arj_b, "", "     2 file(s)\n", 1},
      {"a\n", true, 0, arj_a, arj_b, "", "     2 file(s)\n", 1},
      {"y\nn\nn\n", true, 0, arj_a, user_b, "", "     1 file(s)\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answers: " + c.input);
    fs::remove_all(D("OUT"));
    fs::remove(D("new.txt"));
    WriteFile(D("OUT/a.txt"), user_a);
    if (c.b_there) WriteFile(D("OUT/b.txt"), user_b);
    ProcessResult r = Arj("x -v -i1 X.ARJ D:\\OUT  *.*", c.input);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(ReadFile(D("OUT/a.txt")), c.a) << r.out;
    EXPECT_EQ(fs::exists(D("OUT/b.txt")) ? ReadFile(D("OUT/b.txt")) : "", c.b) << r.out;
    EXPECT_EQ(fs::exists(D("new.txt")) ? ReadFile(D("new.txt")) : "", c.renamed) << r.out;
    EXPECT_NE(r.out.find(c.count), std::string::npos) << r.out;
    size_t asked = 0;
    for (size_t at = r.out.find("Overwrite? "); at != std::string::npos; at = r.out.find("Overwrite? ", at + 1)) ++asked;
    EXPECT_EQ(asked, static_cast<size_t>(c.questions)) << r.out;
    EXPECT_EQ(r.out.find("Enter new filename (C/R skips): ") != std::string::npos, c.input.rfind("n\ny\n", 0) == 0)
        << r.out;
    EXPECT_EQ(r.out.find("\aYes, No, or Quit? ") != std::string::npos, c.input[0] == 'x' || c.input[0] == '\n')
        << r.out;
    if (c.a == user_a) {
      EXPECT_EQ(r.out.find("Extracting a.txt"), std::string::npos) << "said only of what got there\n" << r.out;
    }
    EXPECT_TRUE(fs::is_empty(m_.tmp()));
  }

  WriteFile(D("src/sub/inner.txt"), "inner\n");
  RealArj({"a", "-y", "-i", "../z.arj", "sub/inner.txt", "b.txt"}, D("src"));
  struct DirCase {
    std::string input;
    int status;
    Names tree;
    std::string count;
  };
  for (const DirCase& c : {DirCase{"y\n", 0, {"b.txt", "sub", "sub/inner.txt"}, "     2 file(s)\n"},
                           DirCase{"n\n", 0, {"b.txt"}, "     1 file(s)\n"},
                           DirCase{"q\n", 1, {}, "     0 file(s)\n"}, DirCase{"", 2, {}, "     0 file(s)\n"}}) {
    SCOPED_TRACE("answer to the directory question: " + c.input);
    fs::remove_all(D("OUT"));
    fs::create_directories(D("OUT"));
    ProcessResult r = Arj("x -v -i1 Z.ARJ D:\\OUT  *.*", c.input);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(Tree(D("OUT")), c.tree) << r.out;
    EXPECT_NE(r.out.find("sub/inner.txt, Create this directory? "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.count), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Extracting sub/inner.txt") != std::string::npos, c.input == "y\n") << r.out;
  }
}

// A target that cannot be made or reached is named, with why, and nothing is
// written: one below a file, one through a link, a missing one the user
// would not have made (no, quit, no answer).
TEST_F(ArjExtract, ATargetThatCannotBeUsedIsNamed) {
  WriteFile(D("src/a.txt"), "a\n");
  RealArj({"a", "-y", "-i", "../x.arj", "a.txt"}, D("src"));
  WriteFile(D("afile"), "a file\n");
  fs::create_directories(D("real"));
  fs::create_directory_symlink("real", D("lnk"));
  struct Case {
    std::string target, input;
    bool yes;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {"D:\\AFILE\\SUB", "", true, 5, "Can't make the directory " + D("afile/sub").string() + "\n"},
      {"D:\\LNK\\SUB", "", true, 5, "Can't extract to " + D("lnk/sub").string() + ": the path goes through a link\n"},
      {"D:\\LNK\\", "", true, 5, "Can't extract to " + D("lnk").string() + ": the path goes through a link\n"},
      {"D:\\NEWT\\SUB", "n\n", false, 1, D("newt/sub").string() + "/, Create this directory? "},
      {"D:\\NEWT\\SUB", "q\n", false, 1, D("newt/sub").string() + "/, Create this directory? "},
      {"D:\\NEWT\\SUB", "", false, 2, D("newt/sub").string() + "/, Create this directory? \n"},
  };
  const Names before = Tree(D());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.input);
    ProcessResult r = Arj(std::string("x -v -i1 ") + (c.yes ? "-y " : "") + "X.ARJ " + c.target + "  *.*", c.input);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out, c.said);
    EXPECT_EQ(Tree(D()), before);
  }
}

// A target that climbs with ".." stops at its drive's root, however it
// is written (from the root, through a directory still to be made, from
// the current directory): nothing lands above the drive.
TEST_F(ArjExtract, TargetClimbingAboveTheDriveStaysOnTheDrive) {
  WriteFile(D("src/climbq.txt"), "climbed\n");
  RealArj({"a", "-y", "-i", "../n.arj", "climbq.txt"}, D("src"));
  struct Case {
    const char* target;
    const char* lands;  // below the drive's root
  } cases[] = {{"D:\\..\\..\\..\\", "climbq.txt"},
               {"D:\\..\\..\\..", "climbq.txt"},
               {"\\..\\..\\OUT", "out/climbq.txt"},
               {"D:\\NEW\\..\\..\\..\\..\\OUT\\", "out/climbq.txt"},
               {"..\\..\\..\\..\\..\\..\\", "climbq.txt"}};
  for (const Case& c : cases) {
    fs::remove(D("climbq.txt"));
    fs::remove_all(D("out"));
    ProcessResult r = Arj(std::string("e -y N.ARJ ") + c.target);
    EXPECT_EQ(ReadFile(D(c.lands)), "climbed\n") << c.target << "\n" << r.out;
    for (fs::path above = m_.top();; above = above.parent_path()) {
      EXPECT_FALSE(fs::exists(above / "climbq.txt")) << c.target << " wrote into " << above;
      EXPECT_FALSE(fs::exists(above / "out/climbq.txt")) << c.target << " wrote into " << above;
      if (above == above.root_path()) break;
    }
  }
}

// Entries with a dot part anywhere in their path (the real x spins on
// them) come out, with the honest ones of the same run.
TEST_F(ArjExtract, DotPartsAnywhereInThePath) {
  WriteFile(D("src/aaaaaaaa"), "dot dir dot name\n");
  WriteFile(D("src/bbbbbbbbbbbb"), "three dots\n");
  WriteFile(D("src/sub/.conf"), "conf\n");
  WriteFile(D("src/honest.txt"), "honest\n");
  RealArj({"a", "-y", "-i", "../h.arj", "aaaaaaaa", "bbbbbbbbbbbb", "sub/.conf", "honest.txt"}, D("src"));
  Craft(D("h.arj"), D("dots.arj"), {"aaaaaaaa=./.hidd2", "bbbbbbbbbbbb=.../....x.tx"});
  fs::create_directories(D("OUT"));
  ProcessResult r = Arj("x -v -i1 -y DOTS.ARJ D:\\OUT  *.*");
  EXPECT_EQ(ReadFile(D("OUT/.hidd2")), "dot dir dot name\n") << r.out;
  EXPECT_EQ(ReadFile(D("OUT/.../....x.tx")), "three dots\n") << r.out;
  EXPECT_EQ(ReadFile(D("OUT/sub/.conf")), "conf\n");
  EXPECT_EQ(ReadFile(D("OUT/honest.txt")), "honest\n");
  EXPECT_EQ(r.out.find("stopped responding"), std::string::npos) << r.out;
}

// A part of a stored name over the file system's limit: refused by name,
// the other entries extracted, no crash reported.
TEST_F(ArjExtract, NameTooLongForTheHostIsRefusedByName) {
  // Stored as two directories and a file (501 characters, about the most
  // the real arj stores), then made one part.
  std::string honest;
  for (int k = 0; k < 2; ++k) honest += std::string(249, static_cast<char>('a' + k)) + "/";
  honest += "f";
  WriteFile(D("src/" + honest), "long\n");
  WriteFile(D("src/ok.txt"), "ok\n");
  RealArj({"a", "-y", "-i", "../h.arj", honest, "ok.txt"}, D("src"));
  std::string long_part = honest;
  std::replace(long_part.begin(), long_part.end(), '/', 'x');
  Craft(D("h.arj"), D("long.arj"), {honest + "=" + long_part});
  // A part of exactly the limit is no longer than the file system allows.
  const std::string at_limit = std::string(255, 'c');
  WriteFile(D("src/" + at_limit), "at the limit\n");
  RealArj({"a", "-y", "-i", "../long.arj", at_limit}, D("src"));
  fs::create_directories(D("OUT"));
  ProcessResult r = Arj("x -v -i1 -y LONG.ARJ D:\\OUT  *.*");
  EXPECT_EQ(ReadFile(D("OUT/ok.txt")), "ok\n") << r.out;
  EXPECT_EQ(ReadFile(D("OUT/" + at_limit)), "at the limit\n") << r.out;
  EXPECT_NE(r.out.find("longer than this file system allows: " + long_part + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("longer than this file system allows: " + at_limit), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("crashed"), std::string::npos) << r.out;
  EXPECT_EQ(Tree(D("OUT")), (Names{at_limit, "ok.txt"}));
}

// An entry whose path goes through a link stored in the same archive is
// refused by name: nothing is written where the link points.
TEST_F(ArjExtract, PathThroughALinkOfTheSameArchiveIsRefused) {
  fs::create_directories(D("elsewhere"));
  fs::create_directories(D("src"));
  fs::create_symlink(D("elsewhere"), D("src/lnk"));
  fs::create_symlink(D("elsewhere"), D("src/k"));  // a name of one character
  WriteFile(D("src/ddd/x.txt"), "through the link\n");
  WriteFile(D("src/e/y.txt"), "through the short link\n");
  WriteFile(D("src/lnk.txt"), "beside the link\n");  // begins with the link's name, goes not through it
  RealArj({"a", "-y", "-i", "-a1", "../h.arj", "lnk", "k", "ddd/x.txt", "e/y.txt", "lnk.txt"}, D("src"));
  Craft(D("h.arj"), D("via.arj"), {"ddd/x.txt=lnk/x.txt", "e/y.txt=k/y.txt"});
  fs::create_directories(D("OUT"));
  ProcessResult r = Arj("x -v -i1 -y VIA.ARJ D:\\OUT  *.*");
  EXPECT_NE(r.out.find("Not extracted, the path goes through a link stored in the archive: lnk/x.txt\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Not extracted, the path goes through a link stored in the archive: k/y.txt\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::is_empty(D("elsewhere"))) << r.out;
  EXPECT_EQ(ReadFile(D("OUT/lnk.txt")), "beside the link\n") << r.out;
  EXPECT_FALSE(fs::exists(D("OUT/lnk/x.txt"))) << r.out;
  EXPECT_EQ(r.status, 1) << "what was refused ends the run with a warning, for the caller to see";
}

// The private directory a dead extraction left in the target is removed by
// the next one; that of a live one (this process) is kept.
TEST_F(ArjExtract, PrivateDirectoryOfADeadRunIsRemovedOfALiveOneKept) {
  WriteFile(D("src/a.txt"), "a\n");
  RealArj({"a", "-y", "-i", "../x.arj", "a.txt"}, D("src"));
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string dead_dir = ".molvek-arj-" + std::to_string(dead) + "-AbCdEf";
  const std::string live_dir = ".molvek-arj-" + std::to_string(getpid()) + "-GhIjKl";
  WriteFile(D("OUT/" + dead_dir + "/left.txt"), "left by a dead run\n");
  WriteFile(D("OUT/" + live_dir + "/busy.txt"), "a run still writing\n");
  ProcessResult r = Arj("x -v -i1 -y X.ARJ D:\\OUT  *.*");
  EXPECT_EQ(Tree(D("OUT")), (Names{live_dir, live_dir + "/busy.txt", "a.txt"})) << r.out;
}

// Control characters from an archive never reach the terminal raw: in the
// archiver's lines, in the layer's own and in a comment, redirected or not.
TEST_F(ArjExtract, ControlCharactersAreShownAsText) {
  WriteFile(D("src/aaaaaaaaaaaaaa.txt"), "x\n");
  WriteFile(D("src/comment.txt"), "\x1b[?25lhidden cursor\n");
  RealArj({"a", "-y", "-i", "-z" + D("src/comment.txt").string(), "../h.arj", "aaaaaaaaaaaaaa.txt"}, D("src"));
  Craft(D("h.arj"), D("esc.arj"), {"aaaaaaaaaaaaaa.txt=a\x1b]2;NAMEPWN\x07" "b.txt"});
  fs::create_directories(D("OUT"));
  ProcessResult x = Arj("x -v -i1 -y ESC.ARJ D:\\OUT  *.*");
  EXPECT_TRUE(fs::exists(D("OUT/a\x1b]2;NAMEPWN\x07" "b.txt"))) << x.out;
  ProcessResult t = Arj("t -v -y -i1 ESC.ARJ");
  Arj("v -v -y -i1 ESC.ARJ > D:\\COMMENT.LST");
  const std::string listed = ReadFile(D("comment.lst"));
  for (const std::string* out : std::vector<const std::string*>{&x.out, &t.out, &listed}) {
    EXPECT_EQ(out->find('\x1b'), std::string::npos) << *out;
    EXPECT_EQ(out->find('\x07'), std::string::npos) << *out;
  }
  EXPECT_NE(x.out.find("a^[]2;NAMEPWN^Gb.txt"), std::string::npos) << x.out;
  EXPECT_NE(t.out.find("^[[?25lhidden cursor"), std::string::npos) << t.out;
  EXPECT_NE(listed.find("^[[?25lhidden cursor"), std::string::npos) << listed;
}

// An archive whose host name begins with "-" is the archive, not a switch.
TEST_F(ArjExtract, ArchiveNamedLikeASwitch) {
  WriteFile(D("src/a.txt"), "a\n");
  RealArj({"a", "-y", "-i", "../-rf.arj", "a.txt"}, D("src"));
  ProcessResult l = Arj("l -RF.ARJ");
  EXPECT_EQ(l.status, 0) << l.out;
  EXPECT_NE(l.out.find("\nA.TXT "), std::string::npos) << l.out;
  fs::create_directories(D("OUT"));
  Arj("x -v -i1 -y -RF.ARJ D:\\OUT  *.*");
  EXPECT_EQ(ReadFile(D("OUT/a.txt")), "a\n");
  EXPECT_EQ(Arj("l -RX.ARJ").status, 7) << "no such file: a switch, and not one there is";
}

// The typed password reaches the archiver padded with "*" to 19
// characters; archives garbled elsewhere with the plain word open too. A
// word that fails both ways extracts nothing and says so.
TEST_F(ArjExtract, PaddedAndPlainPasswords) {
  WriteFile(D("src/big.txt"), std::string(5000, 'b'));
  WriteFile(D("src/small.txt"), "small\n");
  RealArj({"a", "-y", "-i", "-gkey", "../plain.arj", "big.txt", "small.txt"}, D("src"));
  RealArj({"a", "-y", "-i", "-gkey****************", "../padded.arj", "big.txt", "small.txt"}, D("src"));
  RealArj({"a", "-y", "-i", "-gkey*", "../star.arj", "big.txt", "small.txt"}, D("src"));
  struct Case {
    std::string archive, password;
    bool opens;
  };
  const Case cases[] = {
      {"PLAIN.ARJ", "key****************", true},
      {"PADDED.ARJ", "key****************", true},
      {"PLAIN.ARJ", "kez****************", false},
      {"STAR.ARJ", "key****************", false},  // the plain word is "key", not "key*"
  };
  for (const Case& c : cases) {
    fs::remove_all(D("OUT"));
    fs::create_directories(D("OUT"));
    ProcessResult r = Arj("x -v -i1 -g" + c.password + " -y " + c.archive + " D:\\OUT  *.*");
    if (c.opens) {
      EXPECT_EQ(r.status, 0) << c.archive << "\n" << r.out;
      EXPECT_EQ(ReadFile(D("OUT/big.txt")), std::string(5000, 'b')) << c.archive << "\n" << r.out;
      EXPECT_EQ(ReadFile(D("OUT/small.txt")), "small\n");
    } else {
      EXPECT_EQ(r.status, 3) << c.archive;
      EXPECT_NE(r.out.find("Wrong password\n"), std::string::npos) << r.out;
      EXPECT_TRUE(fs::is_empty(D("OUT"))) << c.archive;
    }
  }
  // An archive whose only garbled file has a name the archiver would take
  // for a wildcard: no file to try the word on, so the archiver is left to it.
  WriteFile(D("wild/w*.txt"), "starred\n");
  RealArj({"a", "-y", "-i", "-gkey****************", "../wild.arj", "--", "w*.txt"}, D("wild"));
  fs::remove_all(D("OUT"));
  fs::create_directories(D("OUT"));
  ProcessResult wild = Arj("x -v -i1 -gkey**************** -y WILD.ARJ D:\\OUT  *.*");
  EXPECT_EQ(wild.status, 0) << wild.out;
  EXPECT_EQ(ReadFile(D("OUT/w*.txt")), "starred\n") << wild.out;
  // Testing and printing check it the same way.
  EXPECT_EQ(Arj("t -v -y -i1 -gkey**************** PLAIN.ARJ").status, 0);
  EXPECT_EQ(Arj("t -v -y -i1 -gkez**************** PLAIN.ARJ").status, 3);
}


// The target swapped for a link to another directory, over and over, while
// entries are extracted into it (x and e, with -y): the other directory
// receives nothing and loses nothing, and nothing private stays anywhere.
TEST_F(ArjExtract, TargetSwappedForALinkReceivesNothing) {
  Names files;
  for (int i = 0; i < 400; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    files.push_back(name);
    WriteFile(D("src") / name, "archived\n");
    WriteFile(D("other") / name, "the other directory's\n");
  }
  Names args = {"a", "-y", "-i", "../r.arj"};
  args.insert(args.end(), files.begin(), files.end());
  RealArj(args, D("src"));
  // Named like what a killed run leaves, which a run removes from its target.
  WriteFile(D("other/.molvek-arj-4194303-kept/keep.txt"), "kept\n");
  fs::create_directories(D("shared/out"));
  fs::create_directory_symlink("../other", D("shared/swap"));
  const Names other_before = Tree(D("other"));

  std::atomic<bool> done{false};
  std::atomic<int> tries{0};
  std::thread attacker([&] {
    const std::string out = D("shared/out").string(), swap = D("shared/swap").string();
    while (!done) {
      if (renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++tries;
      usleep(100);
    }
  });
  struct Join {
    std::atomic<bool>& done;
    std::thread& t;
    ~Join() {
      done = true;
      t.join();
    }
  } join{done, attacker};
  // A run that meets the link first refuses it; one that opened the
  // directory extracts into it, whatever the name comes to stand for.
  int extracted = 0;
  for (int run = 0; run < 100 && (run < 4 || tries < 1000 || extracted == 0); ++run) {
    ProcessResult r = Arj(std::string(run % 2 ? "e" : "x") + " -v -i1 -y R.ARJ D:\\SHARED\\OUT\\  *.*");
    if (r.status == 0) ++extracted;
    ASSERT_EQ(Tree(D("other")), other_before) << "run " << run << "\n" << r.out;
  }
  done = true;
  EXPECT_GE(tries, 1000);
  EXPECT_GT(extracted, 0);
  for (const auto& name : files) ASSERT_EQ(ReadFile(D("other") / name), "the other directory's\n") << name;
  // Wherever the target is now, it holds the entries and nothing private.
  const fs::path real = fs::is_symlink(D("shared/out")) ? D("shared/swap") : D("shared/out");
  EXPECT_EQ(Tree(real), files);
  EXPECT_EQ(ReadFile(D("other/.molvek-arj-4194303-kept/keep.txt")), "kept\n");
  EXPECT_TRUE(fs::is_empty(m_.tmp()));
}

// Entries the real "arj x" extracts come out as it makes them, the refused
// ones are named: hard links (the archiver's default), an older copy stored
// after the current chapter's, names with wildcard characters, a directory
// of mode 000, a hard link to no file of the archive (the archive itself).
TEST_F(ArjExtract, EntriesAsTheRealArchiverExtractsThem) {
  struct Case {
    std::string what;
    std::function<void()> build;  // makes D:\CASE.ARJ
    std::string select;
    std::map<std::string, std::string> files;  // in the target afterwards, with their contents
    std::string said;                           // a line of the output
    std::string not_said;
    std::string command = "x";
  };
  auto in_src = [&](const Names& a) { RealArj(a, D("src")); };
  const std::string kLongFile = "a-file-whose-name-is-longer-than-thirty-one.txt",
                    kLongLink = "its-hard-link-named-longer-than-thirty-one.txt";
  const Case cases[] = {
      {"hard links",
       [&] {
         WriteFile(D("src/one.txt"), "one\n");
         fs::create_hard_link(D("src/one.txt"), D("src/two.txt"));
         WriteFile(D("src/sub/three.txt"), "three\n");
         fs::create_hard_link(D("src/sub/three.txt"), D("src/sub/four.txt"));
         // A name of 31 characters or more: its length in two bytes of its own.
         WriteFile(D("src/" + kLongFile), "long\n");
         fs::create_hard_link(D("src/" + kLongFile), D("src/" + kLongLink));
         in_src({"a", "-y", "-i", "../case.arj", "one.txt", "two.txt", "sub/three.txt", "sub/four.txt", kLongFile,
                 kLongLink});
       },
       "*.*",
       {{"one.txt", "one\n"}, {"two.txt", "one\n"}, {"sub/three.txt", "three\n"}, {"sub/four.txt", "three\n"},
        {kLongFile, "long\n"}, {kLongLink, "long\n"}},
       "",
       "Not extracted"},
      {"a hard link alone, with its file taken for it",
       [&] {
         WriteFile(D("src/one.txt"), "one\n");
         fs::create_hard_link(D("src/one.txt"), D("src/two.txt"));
         in_src({"a", "-y", "-i", "../case.arj", "one.txt", "two.txt"});
       },
       "TWO.TXT",
       {{"two.txt", "one\n"}},
       "",
       "one.txt"},
      {"a hard link in a directory, taken out without paths",
       [&] {
         WriteFile(D("src/sub/three.txt"), "three\n");
         fs::create_hard_link(D("src/sub/three.txt"), D("src/sub/four.txt"));
         in_src({"a", "-y", "-i", "../case.arj", "sub/three.txt", "sub/four.txt"});
       },
       "FOUR.TXT",
       {{"four.txt", "three\n"}},
       "",
       "Not extracted",
       "e"},
      {"older copy stored after the current chapter's",
       [&] {
         WriteFile(D("src/a.txt"), "v1\n");
         in_src({"ac", "-y", "-i", "../chap.arj", "a.txt"});
         WriteFile(D("src/a.txt"), "version2\n");
         in_src({"ac", "-y", "-i", "../chap.arj", "a.txt"});
         // The two copies of a.txt change places (each header with its data).
         std::string data = ReadFile(D("chap.arj"));
         auto u16 = [&](size_t at) {
           const auto* b = reinterpret_cast<const unsigned char*>(data.data() + at);
           return static_cast<size_t>(b[0] | b[1] << 8);
         };
         std::vector<std::pair<size_t, size_t>> blocks;
         size_t pos = 0;
         for (bool main = true;; main = false) {
           ASSERT_EQ(data.substr(pos, 2), "\x60\xea");
           const size_t size = u16(pos + 2);
           if (size == 0) break;
           size_t next = pos + 8 + size;
           for (size_t ext; (ext = u16(next)) != 0;) next += 2 + ext + 4;
           next += 2;
           if (!main) {
             uint32_t compressed;
             std::memcpy(&compressed, data.data() + pos + 4 + 12, 4);
             next += compressed;
             blocks.emplace_back(pos, next);
           }
           pos = next;
         }
         ASSERT_GE(blocks.size(), 2u);
         ASSERT_EQ(blocks[0].second, blocks[1].first);
         const std::string first = data.substr(blocks[0].first, blocks[0].second - blocks[0].first);
         const std::string second = data.substr(blocks[1].first, blocks[1].second - blocks[1].first);
         ASSERT_NE(second.find("a.txt"), std::string::npos);
         data.replace(blocks[0].first, first.size() + second.size(), second + first);
         WriteFile(D("case.arj"), data);
       },
       "*.*",
       {{"a.txt", "version2\n"}},
       "",
       "Not extracted"},
      {"names with wildcard characters",
       [&] {
         WriteFile(D("src/a*b.txt"), "star\n");
         WriteFile(D("src/aXb.txt"), "plain\n");
         WriteFile(D("src/d?r/x.txt"), "question\n");
         WriteFile(D("src/zzzzzzzzzzzzzz"), "climbs\n");
         // Longer than the refused name's last part, by more than a wildcard.
         WriteFile(D("src/v.txt?x"), "longer\n");
         in_src({"a", "-y", "-i", "../w.arj", "--", "a*b.txt", "d?r/x.txt", "zzzzzzzzzzzzzz", "v.txt?x"});
         in_src({"a", "-y", "-i", "../w.arj", "aXb.txt"});
         Craft(D("w.arj"), D("case.arj"), {"zzzzzzzzzzzzzz=zz/../../v.txt"});
       },
       "*.*",
       {{"a*b.txt", "star\n"}, {"aXb.txt", "plain\n"}, {"d?r/x.txt", "question\n"}, {"v.txt?x", "longer\n"}},
       "Not extracted, the path leaves the target directory: zz/../../v.txt",
       "the name cannot be passed"},
      {"a name that could select an entry never to be extracted",
       [&] {
         WriteFile(D("src/Q"), "all\n");
         WriteFile(D("src/zzzzzzzzzzzzzz"), "climbs\n");
         WriteFile(D("src/ok.txt"), "ok\n");
         in_src({"a", "-y", "-i", "../w.arj", "Q", "zzzzzzzzzzzzzz", "ok.txt"});
         Craft(D("w.arj"), D("case.arj"), {"zzzzzzzzzzzzzz=zz/../../v.txt", "Q=*"});
       },
       "*.*",
       {{"ok.txt", "ok\n"}},
       "Not extracted, the name cannot be passed to the archiver: *\n",
       ""},
      {"a name that could select the whole name of an entry never to be extracted",
       [&] {
         WriteFile(D("src/Qd"), "all\n");
         WriteFile(D("src/abcd"), "newline\n");
         WriteFile(D("src/ok.txt"), "ok\n");
         in_src({"a", "-y", "-i", "../w.arj", "Qd", "abcd", "ok.txt"});
         Craft(D("w.arj"), D("case.arj"), {"Qd=*d", "abcd=ab\nd"});
       },
       "*.*",
       {{"ok.txt", "ok\n"}},
       "Not extracted, the name cannot be passed to the archiver: *d\n",
       ""},
      {"an entry named \".\"",
       [&] {
         WriteFile(D("src/q"), "dot\n");
         WriteFile(D("src/ok.txt"), "ok\n");
         in_src({"a", "-y", "-i", "../w.arj", "q", "ok.txt"});
         Craft(D("w.arj"), D("case.arj"), {"q=."});
       },
       "*.*",
       {{"ok.txt", "ok\n"}},
       "Not extracted, the path leaves the target directory: .\n",
       ""},
      {"a name with a wildcard whose last part another entry has, taken out without paths",
       [&] {
         WriteFile(D("src/a*b.txt"), "top\n");
         WriteFile(D("src/sub/a*b.txt"), "sub\n");
         in_src({"a", "-y", "-i", "../case.arj", "--", "a*b.txt", "sub/a*b.txt"});
       },
       "*.*",
       {{"a_b~v65.txt", "sub\n"}},  // its DOS name: no DOS name holds a wildcard
       "Not extracted, the name cannot be passed to the archiver: a*b.txt\n",
       "",
       "e"},
      {"a directory of mode 000",
       [&] {
         WriteFile(D("src/locked/f.txt"), "inside\n");
         chmod(D("src/locked").c_str(), 0);
         in_src({"a", "-y", "-i", "-hbd", "../case.arj", "*"});
         chmod(D("src/locked").c_str(), 0755);
         in_src({"a", "-y", "-i", "../case.arj", "locked/f.txt"});
       },
       "*.*",
       {{"locked/f.txt", "inside\n"}},
       "",
       "Not extracted"},
      {"stored directories two deep, with modes of their own",
       [&] {
         WriteFile(D("src/outer/inner/f.txt"), "deep\n");
         chmod(D("src/outer/inner").c_str(), 0750);
         chmod(D("src/outer").c_str(), 0751);
         in_src({"a", "-y", "-i", "-r", "-hbd", "../case.arj", "*"});
         in_src({"a", "-y", "-i", "../case.arj", "outer/inner/f.txt"});
       },
       "*.*",
       {{"outer/inner/f.txt", "deep\n"}},
       "",
       "Not extracted"},
      {"a hard link to the archive's own name",
       [&] {
         WriteFile(D("src/case.arj"), "a file named as the archive\n");
         fs::create_hard_link(D("src/case.arj"), D("src/two.txt"));
         in_src({"a", "-y", "-i", "../case.arj", "case.arj", "two.txt"});
         in_src({"d", "-y", "-i", "../case.arj", "case.arj"});
       },
       "*.*",
       {},
       "Not extracted, the link points to no file extracted with it: two.txt\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* d : {"src", "OUT"}) fs::remove_all(D(d));
    for (const char* f : {"case.arj", "w.arj", "chap.arj"}) fs::remove(D(f));
    fs::create_directories(D("src"));
    fs::create_directories(D("OUT"));
    c.build();
    ProcessResult r = Arj(c.command + " -v -i1 -y CASE.ARJ D:\\OUT  " + c.select);
    Names expected;
    for (const auto& [path, text] : c.files) {
      EXPECT_EQ(ReadFile(D("OUT") / path), text) << path << "\n" << r.out;
      for (fs::path p = path; !p.empty(); p = p.parent_path()) expected.push_back(p.string());
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(Tree(D("OUT")), expected) << r.out;
    if (!c.said.empty()) {
      EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    if (!c.not_said.empty()) {
      EXPECT_EQ(r.out.find(c.not_said), std::string::npos) << r.out;
    }
    for (const auto& e : fs::recursive_directory_iterator(D("OUT"))) {
      EXPECT_FALSE(e.is_symlink()) << e.path();
      if (e.is_directory()) {
        EXPECT_EQ(ModeOf(e.path()) & 0700, 0700u) << e.path();
      }
    }
    if (c.what == "hard links") {
      EXPECT_TRUE(fs::equivalent(D("OUT/one.txt"), D("OUT/two.txt")));
      EXPECT_TRUE(fs::equivalent(D("OUT/sub/three.txt"), D("OUT/sub/four.txt")));
      EXPECT_TRUE(fs::equivalent(D("OUT") / kLongFile, D("OUT") / kLongLink));
    }
    if (c.what == "stored directories two deep, with modes of their own") {
      const mode_t mask = umask(022);
      umask(mask);
      EXPECT_EQ(ModeOf(D("OUT/outer")), 0751u & ~mask);
      EXPECT_EQ(ModeOf(D("OUT/outer/inner")), 0750u & ~mask);
    }
  }
}


// The note a take-out leaves of where its file came from is written to a
// new file: a link planted under the note's name beforehand is left as it
// was, and so is the file it links to.
TEST_F(ArjExtract, TakeOutNoteIsWrittenToANewFile) {
  WriteFile(D("src/sub/a.txt"), "archived\n");
  RealArj({"a", "-y", "-i", "../n.arj", "sub/a.txt"}, D("src"));
  fs::create_directories(D("OUT"));
  uint64_t h = 1469598103934665603ull;
  for (const std::string& s : {fs::canonical(D("n.arj")).string(), (fs::canonical(D("OUT")) / "a.txt").string()}) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h *= 1099511628211ull;
  }
  char key[32];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
  const fs::path notes = m_.top() / "run" / "molvek-arj";
  fs::create_directories(notes);
  chmod(notes.c_str(), 0700);
  WriteFile(D("victim.txt"), "the user's\n");
  fs::create_hard_link(D("victim.txt"), notes / (std::string(key) + ".new"));
  ProcessResult r = Arj("e -i1 -y N.ARJ D:\\OUT A.TXT");
  EXPECT_EQ(ReadFile(D("OUT/a.txt")), "archived\n") << r.out;
  EXPECT_EQ(ReadFile(D("victim.txt")), "the user's\n");
  EXPECT_TRUE(fs::exists(notes / key)) << "the note is made all the same";
}


// A stored directory of mode 000, extracted by a user the mode binds (root
// runs the extraction as "nobody"): the directory comes out usable by its
// owner, with the file stored in it.
TEST_F(ArjExtract, ADirectoryOfMode000HoldsItsFiles) {
  WriteFile(D("src/locked/f.txt"), "inside\n");
  chmod(D("src/locked").c_str(), 0);
  RealArj({"a", "-y", "-i", "-hbd", "../locked.arj", "*"}, D("src"));
  chmod(D("src/locked").c_str(), 0755);
  RealArj({"a", "-y", "-i", "../locked.arj", "locked/f.txt"}, D("src"));
  const fs::path own = m_.top() / "own";
  fs::create_directories(own);
  Names program;
  if (geteuid() == 0) {
    for (const fs::path& p : {m_.top(), m_.D(), own}) chmod(p.c_str(), 0777);
    chmod(D("locked.arj").c_str(), 0644);
    program = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (!fs::exists(program[0])) GTEST_SKIP() << "no setpriv to leave root with";
  }
  program.push_back("/usr/bin/env");
  for (const std::string& e : {"TMPDIR=" + own.string(), "XDG_RUNTIME_DIR=" + own.string(), "HOME=" + own.string()})
    program.push_back(e);
  program.push_back(BinPath("molvek-cmd"));
  RunOptions o;
  o.use_tail = true;
  o.tail = "/C molvek-arj x -v -i1 -y LOCKED.ARJ D:\\OUT\\";
  ProcessResult r = m_.Run(program[0], Names(program.begin() + 1, program.end()), o);
  EXPECT_EQ(ReadFile(D("out/locked/f.txt")), "inside\n") << r.out << r.err;
  EXPECT_EQ(ModeOf(D("out/locked")) & 0700, 0700u) << r.out;
  EXPECT_EQ(r.out.find("Not extracted"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace molvek::arj::testing
