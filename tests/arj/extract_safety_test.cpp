// Extraction from hostile and unlucky archives, through molvek-cmd and
// molvek-arj on the real arj: archives built here by the real archiver,
// then renamed in their headers (craft-arj.py fixes the header CRCs).
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "arj/arj_fixture.h"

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
    Names args = {std::string(MOLVEK_SOURCE_DIR) + "/tests/arj/craft-arj.py", from.string(), to.string()};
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
  WriteFile(D("victim.txt"), "not to be written through the link\n");

  struct Case {
    std::string args, said;
  };
  const Case cases[] = {
      {"x -v -i1 -gwrong -y G.ARJ D:\\OUT  *.*", "Wrong password"},
      {"x -v -i1 -y BAD.ARJ D:\\OUT  *.*", "a.txt"},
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
    EXPECT_NE(r.out.find(std::string(c.sizes_and_times) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.question), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OK to extract to a new filename? "), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(D("OUT/a.txt")), "the user's a\n");
  }
  ProcessResult r = Arj("x -v -i1 X.ARJ D:\\OUT A.TXT", "y\n");
  EXPECT_EQ(ReadFile(D("OUT/a.txt")), "archived a\n") << r.out;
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
  WriteFile(D("src/ddd/x.txt"), "through the link\n");
  WriteFile(D("src/lnk.txt"), "beside the link\n");  // begins with the link's name, goes not through it
  RealArj({"a", "-y", "-i", "-a1", "../h.arj", "lnk", "ddd/x.txt", "lnk.txt"}, D("src"));
  Craft(D("h.arj"), D("via.arj"), {"ddd/x.txt=lnk/x.txt"});
  fs::create_directories(D("OUT"));
  ProcessResult r = Arj("x -v -i1 -y VIA.ARJ D:\\OUT  *.*");
  EXPECT_NE(r.out.find("Not extracted, the path goes through a link stored in the archive: lnk/x.txt\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::is_empty(D("elsewhere"))) << r.out;
  EXPECT_EQ(ReadFile(D("OUT/lnk.txt")), "beside the link\n") << r.out;
  EXPECT_FALSE(fs::exists(D("OUT/lnk/x.txt"))) << r.out;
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
  // Testing and printing check it the same way.
  EXPECT_EQ(Arj("t -v -y -i1 -gkey**************** PLAIN.ARJ").status, 0);
  EXPECT_EQ(Arj("t -v -y -i1 -gkez**************** PLAIN.ARJ").status, 3);
}

}  // namespace
}  // namespace molvek::arj::testing
