// Every archiver command line form the program builds, run through
// molvek-cmd and molvek-arj on the real arj, checked by its effect on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"
#include "platform/arj/leftovers.h"
#include "platform/arj/listing.h"
#include "platform/arj/reader.h"
#include "platform/arj/runner.h"
#include "platform/dos/attrib.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace molvek::arj::testing {
namespace {

using Names = std::vector<std::string>;

class ArjLayer : public ::testing::Test {
 protected:
  fs::path D(const std::string& rel = "") const { return rel.empty() ? m_.D() : m_.D() / rel; }
  fs::path C(const std::string& rel = "") const { return rel.empty() ? m_.C() : m_.C() / rel; }

  void File(const fs::path& p, const std::string& text) const { WriteFile(p, text); }

  // An archive made by the real arj from files below `cwd` (D: when empty).
  void Archive(const std::string& archive, const Names& files, const fs::path& cwd = {},
               const Names& switches = {}) const {
    Names args = {"a", "-y", "-i"};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(archive);
    args.insert(args.end(), files.begin(), files.end());
    ProcessResult r = m_.RealArj(args, cwd);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // The stored paths, in archive order, as the real arj lists them.
  Names Stored(const fs::path& archive) const {
    ProcessResult r = m_.RealArj({"v", "-y", "-ja1", archive.string()});
    Names out;
    for (const auto& v : ParseVerboseListing(r.out).volumes)
      for (const auto& e : v.entries) out.push_back(e.path);
    return out;
  }

  // The bytes of a stored entry, taken out by the real arj.
  std::string Content(const fs::path& archive, const std::string& path, const std::string& pw = "") const {
    fs::path out = m_.tmp() / "content";
    fs::remove(out);
    Names args = {"e", "-y", "-i", "-p", "-jw" + out.string()};
    if (!pw.empty()) args.push_back("-g" + pw);
    args.push_back(archive.string());
    args.push_back(path);
    m_.RealArj(args);
    return fs::exists(out) ? ReadFile(out) : "<missing>";
  }

  ProcessResult Arj(const std::string& args, const std::string& input = "", const fs::path& cwd = {},
                Names env = {}) const {
    RunOptions o;
    o.input = input;
    o.cwd = cwd;
    o.extra_env = std::move(env);
    ProcessResult r = m_.Arj(args, o);
    EXPECT_FALSE(r.timed_out) << args;
    return r;
  }

  // The usual archive X.ARJ in D:\ and its files in D:\SRC.
  void UsualArchive() {
    File(D("src/readme.txt"), "hello\n");
    File(D("src/README"), "R\n");
    File(D("src/sub/inner.txt"), "inner\n");
    File(D("src/a-very-long-filename-here.txt"), "long\n");
    Archive("../x.arj", {"readme.txt", "README", "sub/inner.txt", "a-very-long-filename-here.txt"}, D("src"));
  }

  ArjMachine m_;
};

bool Has(const Names& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// ---- extraction (x) -------------------------------------------------------------------

TEST_F(ArjLayer, ExtractForms) {
  UsualArchive();
  fs::create_directory(D("OUT"));
  struct Case {
    std::string args;
    std::string list;
    Names present, absent;
  };
  const Case cases[] = {
      {"x -v -i1 -y X.ARJ D:\\OUT README.TXT", "", {"readme.txt"}, {"README", "sub/inner.txt"}},
      {"x -v -i1 -y X.ARJ D:\\OUT  *.*", "",
       {"readme.txt", "README", "sub/inner.txt", "a-very-long-filename-here.txt"}, {}},
      {"x -v -i1 -y X.ARJ D:\\OUT !C:\\L.L", "INNER.TXT\r\nREADME.\r\nA-VE~6U6.TXT\r\n",
       {"sub/inner.txt", "README", "a-very-long-filename-here.txt"}, {"readme.txt"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(D("OUT"));
    fs::create_directory(D("OUT"));
    if (!c.list.empty()) File(C("l.l"), c.list);
    ProcessResult r = Arj(c.args);
    for (const auto& p : c.present) EXPECT_TRUE(fs::exists(D("OUT") / p)) << c.args << " " << p << "\n" << r.out;
    for (const auto& p : c.absent) EXPECT_FALSE(fs::exists(D("OUT") / p)) << c.args << " " << p;
  }
  EXPECT_EQ(ReadFile(D("OUT/README")), "R\n");
}

TEST_F(ArjLayer, ExtractByAliasTakesOnlyThatEntry) {
  File(D("src/README.TXT"), "upper\n");
  File(D("src/readme.txt"), "lower\n");
  File(D("src/sub/readme.txt"), "in sub\n");
  Archive("../x.arj", {"README.TXT", "readme.txt", "sub/readme.txt"}, D("src"));
  fs::create_directory(D("OUT"));
  Arj("x -v -i1 -y X.ARJ D:\\OUT READ~WN4.TXT");
  EXPECT_EQ(ReadFile(D("OUT/readme.txt")), "lower\n");
  EXPECT_FALSE(fs::exists(D("OUT/README.TXT")));
  EXPECT_FALSE(fs::exists(D("OUT/sub")));
}

TEST_F(ArjLayer, MissingTargetDirectoryIsMade) {
  UsualArchive();
  Arj("x -v -i1 -y X.ARJ D:\\NEW\\DEEP  *.*");
  EXPECT_EQ(ReadFile(D("new/deep/sub/inner.txt")), "inner\n");
  // Without -y the question is the user's, as it was.
  ProcessResult r = Arj("x -v -i1 X.ARJ D:\\NEW2 README.TXT", "y\n");
  EXPECT_EQ(ReadFile(D("new2/readme.txt")), "hello\n") << r.out;
  EXPECT_FALSE(fs::exists(D("readme.txt")));
}

TEST_F(ArjLayer, OverwriteAsksWithoutY) {
  UsualArchive();
  File(D("OUT/readme.txt"), "old\n");
  Arj("x -v -i1 X.ARJ D:\\OUT README.TXT", "n\nn\n");
  EXPECT_EQ(ReadFile(D("OUT/readme.txt")), "old\n");
  Arj("x -v -i1 X.ARJ D:\\OUT README.TXT", "y\n");
  EXPECT_EQ(ReadFile(D("OUT/readme.txt")), "hello\n");
  File(D("OUT/readme.txt"), "old\n");
  Arj("x -v -i1 -y X.ARJ D:\\OUT README.TXT");
  EXPECT_EQ(ReadFile(D("OUT/readme.txt")), "hello\n");
}

TEST_F(ArjLayer, RedirectedQuestionDoesNotHang) {
  UsualArchive();
  File(D("OUT/readme.txt"), "old\n");
  RunOptions o;
  o.hold_input = true;  // an input that would never answer
  o.timeout_seconds = 20;
  ProcessResult r = m_.Arj("x -v -i1 X.ARJ D:\\OUT README.TXT > C:\\T.L", o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(ReadFile(D("OUT/readme.txt")), "old\n");
}

// The real archiver ended by a hangup leaves its temporary file beside the
// archive; the layer removes it (SIGTERM it cleans up itself).
TEST_F(ArjLayer, AnAddEndedByASignalLeavesNoTemporaryFile) {
  std::string big(24 << 20, '\0');
  uint32_t x = 12345;
  for (char& c : big) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  File(D("big.bin"), big);
  File(D("ARJTEMP.$01"), "another run's");
  for (int sig : {SIGHUP, SIGTERM}) {
    RunOptions o;
    o.signal_when = D("ARJTEMP.$00");
    o.signal = sig;
    ProcessResult r = m_.Arj("a X.ARJ BIG.BIN", o);
    EXPECT_FALSE(r.timed_out) << sig;
    EXPECT_NE(r.status, 0) << sig << ": the add was not cut short";
    EXPECT_FALSE(fs::exists(D("ARJTEMP.$00"))) << sig;
    EXPECT_TRUE(fs::exists(D("ARJTEMP.$01"))) << sig;
  }
}

// A hang-up or an interrupt sent to molvek-arj alone while the archiver
// adds or extracts: the run stops, the signal is named (the archive is not
// damaged), nothing is left, and molvek-arj ends by that signal.
TEST_F(ArjLayer, AStopFromOutsideIsNamedAndEndsByItsSignal) {
  std::string big(40 << 20, '\0');
  uint32_t x = 4321;
  for (char& c : big) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  File(D("big.bin"), big);
  File(D("small.txt"), "small\n");
  Archive("big.arj", {"-m0", "big.bin"});
  fs::create_directories(D("OUT"));
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    RunOptions o;
    o.signal = sig;
    o.signal_child_only = true;
    o.signal_when = D("ARJTEMP.$00");
    // The archiver stores the 40 MB in a fifth of a second: on a loaded
    // machine a stop can come after it finished (its count line printed,
    // the archive whole), which is not the case this is about; tried again.
    ProcessResult a;
    for (int attempt = 0; attempt < 4; ++attempt) {
      a = m_.Run(BinPath("molvek-arj"), {"a", "X.ARJ", "BIG.BIN", "SMALL.TXT"}, o);
      if (!fs::exists(D("x.arj")) || a.out.find(" file(s)") == std::string::npos) break;
      fs::remove(D("x.arj"));
    }
    EXPECT_FALSE(a.timed_out);
    EXPECT_EQ(a.status, 128 + sig) << a.out;
    EXPECT_NE(a.out.find("Stopped by " + SignalName(sig) + "."), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("crashed"), std::string::npos) << a.out;
    EXPECT_FALSE(fs::exists(D("ARJTEMP.$00")));
    EXPECT_FALSE(fs::exists(D("x.arj")));
    // Once the private directory in the target holds the first bytes.
    o.signal_when.clear();
    const fs::path out = D("OUT");
    o.signal_if = [out] {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(out, ec))
        if (e.path().filename() == "big.bin") return true;
      return false;
    };
    ProcessResult e = m_.Run(BinPath("molvek-arj"), {"x", "-y", "BIG.ARJ", "D:\\OUT\\"}, o);
    EXPECT_FALSE(e.timed_out);
    EXPECT_EQ(e.status, 128 + sig) << e.out;
    EXPECT_NE(e.out.find("Stopped by " + SignalName(sig) + "."), std::string::npos) << e.out;
    EXPECT_EQ(e.out.find("crashed"), std::string::npos) << e.out;
    EXPECT_TRUE(fs::is_empty(D("OUT")));
    EXPECT_TRUE(fs::is_empty(m_.tmp()));
  }
}

// molvek-arj killed during an extraction leaves its private directories;
// the next run of molvek-arj, whatever it does, removes the one in the
// temporary directory (and only what runs that ended made there), and the
// one in the target is found as left by an ended run.
TEST_F(ArjLayer, WhatAKilledRunLeftIsRemovedByTheNext) {
  std::string big(40 << 20, '\0');
  uint32_t x = 99;
  for (char& c : big) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  File(D("big.bin"), big);
  Archive("big.arj", {"-m0", "big.bin"});
  fs::create_directories(D("OUT"));
  RunOptions o;
  o.signal = SIGKILL;
  o.signal_child_only = true;
  const fs::path out = D("OUT");
  o.signal_if = [out] {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(out, ec))
      if (e.path().filename() == "big.bin") return true;
    return false;
  };
  ProcessResult k = m_.Run(BinPath("molvek-arj"), {"x", "-y", "BIG.ARJ", "D:\\OUT\\"}, o);
  ASSERT_EQ(k.status, 128 + SIGKILL) << k.out;
  ASSERT_FALSE(fs::is_empty(m_.tmp()));
  ASSERT_EQ(LeftExtractionDirectories(out.string()).size(), 1u);
  // Another user's run, a run still going, and a name not of this form stay.
  const std::string live = "molvek-arj." + std::to_string(getpid()) + ".abc123";
  for (const std::string& n : {live, std::string("molvek-arj.Xy12ab"), std::string("molvek-arj.1.abcdefg")})
    fs::create_directories(m_.tmp() / n);
  ProcessResult l = Arj("l BIG.ARJ");
  EXPECT_EQ(l.status, 0) << l.out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(m_.tmp())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{"molvek-arj.1.abcdefg", live, "molvek-arj.Xy12ab"}));
  // The next extraction into that target removes that one.
  Arj("x -y BIG.ARJ D:\\OUT\\");
  names.clear();
  for (const auto& e : fs::directory_iterator(D("OUT"))) names.push_back(e.path().filename());
  EXPECT_EQ(names, Names{"big.bin"});
}

TEST_F(ArjLayer, RemovePaths) {
  UsualArchive();
  Arj("r  X.ARJ D:\\  *.* ");
  EXPECT_TRUE(Has(Stored(D("x.arj")), "inner.txt"));
  EXPECT_FALSE(Has(Stored(D("x.arj")), "sub/inner.txt"));
}

// ---- maintenance (d n c v t p s w i) -----------------------------------------------------

TEST_F(ArjLayer, DeleteForms) {
  UsualArchive();
  Arj("d X.ARJ README.TXT");
  EXPECT_EQ(Stored(D("x.arj")), (Names{"README", "sub/inner.txt", "a-very-long-filename-here.txt"}));
  File(C("l.l"), "INNER.TXT\r\nA-VE~6U6.TXT\r\n");
  Arj("d X.ARJ !C:\\L.L");
  EXPECT_EQ(Stored(D("x.arj")), Names{"README"});
}

// One name, one entry: the same file name in two stored directories lists
// under two names, and each takes its own entry alone.
TEST_F(ArjLayer, OneEntryPerNameAcrossDirectories) {
  File(D("src/a/readme.txt"), "in a\n");
  File(D("src/b/readme.txt"), "in b\n");
  Archive("../x.arj", {"a/readme.txt", "b/readme.txt"}, D("src"));
  ProcessResult l = Arj("l X.ARJ");
  std::vector<std::string> names;
  for (size_t at = l.out.find("\n------------ ---------- ---------- ----- --"); at != std::string::npos;) {
    at = l.out.find('\n', at + 1);
    if (at == std::string::npos || l.out.compare(at + 1, 5, "-----") == 0) break;
    std::string name = l.out.substr(at + 1, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  ASSERT_EQ(names.size(), 2u) << l.out;
  EXPECT_EQ(names[0], "README.TXT");
  EXPECT_NE(names[1], "README.TXT");
  fs::create_directory(D("OUT"));
  Arj("e -y X.ARJ D:\\OUT " + names[1]);
  EXPECT_EQ(ReadFile(D("OUT") / dos::LowerAscii(names[1])), "in b\n");
  EXPECT_FALSE(fs::exists(D("OUT/readme.txt")));
  Arj("d -y X.ARJ " + names[1]);
  EXPECT_EQ(Stored(D("x.arj")), Names{"a/readme.txt"});
}

// Two entries stored as notes.txt (a join), a directory entry between:
// -# names a row of the listing, and each command acts on that entry alone.
TEST_F(ArjLayer, RowsByNumberActOnOneEntryEach) {
  File(D("a/notes.txt"), "first\n");
  File(D("a/o.txt"), "other\n");
  File(D("b/notes.txt"), "second, longer\n");
  fs::create_directories(D("c/dd"));
  auto make = [&] {
    fs::remove(D("x.arj"));
    fs::remove(D("y.arj"));
    Archive("../x.arj", {"notes.txt"}, D("a"));
    Archive("../x.arj", {"*"}, D("c"), {"-hbd"});
    Archive("../x.arj", {"o.txt"}, D("a"));
    Archive("../y.arj", {"notes.txt"}, D("b"));
    ASSERT_EQ(m_.RealArj({"j", "-y", "-i", "x.arj", "y.arj"}, D()).status, 0);
    ASSERT_EQ(Stored(D("x.arj")), (Names{"notes.txt", "dd", "o.txt", "notes.txt"}));
  };
  // The n-th entry as the real arj numbers them.
  auto entry = [&](int n) {
    fs::path out = m_.tmp() / "numbered";
    fs::remove_all(out);
    fs::create_directories(out);
    m_.RealArj({"e", "-y", "-i", "-#", D("x.arj").string(), out.string() + "/", std::to_string(n)});
    return fs::exists(out / "notes.txt") ? ReadFile(out / "notes.txt") : "<missing>";
  };
  make();
  fs::create_directory(D("OUT"));
  for (const auto& [row, text] : {std::pair{"1", "first\n"}, {"3", "second, longer\n"}}) {
    fs::remove(D("OUT/notes.txt"));
    ProcessResult r = Arj(std::string("e -y -# X.ARJ D:\\OUT ") + row);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(D("OUT/notes.txt")), text) << row;
  }
  fs::remove_all(D("OUT"));
  fs::create_directory(D("OUT"));
  Arj("x -y -# X.ARJ D:\\OUT 1");
  EXPECT_EQ(ReadFile(D("OUT/notes.txt")), "first\n");
  EXPECT_FALSE(fs::exists(D("OUT/o.txt")));
  // No target: a directory named like the row is no target.
  fs::create_directory(D("1"));
  ProcessResult here = Arj("e -y -# X.ARJ 1", "", D());
  EXPECT_EQ(ReadFile(D("notes.txt")), "first\n") << here.out;
  fs::remove(D("notes.txt"));
  // Two rows of one path in one run would land on one file: the second is refused.
  ProcessResult both = Arj("e -y -# X.ARJ D:\\OUT 1 3");
  EXPECT_NE(both.out.find("Not extracted, another entry of the name is extracted in this run: notes.txt"),
            std::string::npos)
      << both.out;

  // D on the first row leaves the second, and the archive.
  ProcessResult d = Arj("d -y -# X.ARJ 1");
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_EQ(Stored(D("x.arj")), (Names{"dd", "o.txt", "notes.txt"}));
  EXPECT_EQ(entry(3), "second, longer\n");
  make();
  Arj("d -y -# X.ARJ 3");
  EXPECT_EQ(Stored(D("x.arj")), (Names{"notes.txt", "dd", "o.txt"}));
  EXPECT_EQ(entry(1), "first\n");
  // R asks for the new name of that entry alone.
  make();
  ProcessResult n = Arj("n -# X.ARJ 3", "renamed.txt\n");
  EXPECT_EQ(Stored(D("x.arj")), (Names{"notes.txt", "dd", "o.txt", "renamed.txt"})) << n.out;

  // What is no row, and the commands that take no numbers.
  EXPECT_NE(Arj("d -y -# X.ARJ 4").out.find("No entry of that number: 4"), std::string::npos);
  EXPECT_NE(Arj("d -y -# X.ARJ NOTES.TXT").out.find("No entry of that number: NOTES.TXT"), std::string::npos);
  EXPECT_EQ(Arj("l -# X.ARJ 1").status, 7);
  EXPECT_EQ(Stored(D("x.arj")), (Names{"notes.txt", "dd", "o.txt", "renamed.txt"}));

  // A name shared across directories: the alias stays with its path when
  // the entry before it goes (the other notes.txt stays).
  File(D("a/sub/notes.txt"), "in sub\n");
  fs::remove(D("x.arj"));
  fs::remove(D("y.arj"));
  Archive("../x.arj", {"sub/notes.txt", "notes.txt"}, D("a"));
  Archive("../y.arj", {"notes.txt"}, D("b"));
  ASSERT_EQ(m_.RealArj({"j", "-y", "-i", "x.arj", "y.arj"}, D()).status, 0);
  auto rows = [&] {
    const std::string out = Arj("l X.ARJ").out;
    Names names;
    for (size_t at = out.find("\n------------ ---------- ---------- ----- --"); at != std::string::npos;) {
      at = out.find('\n', at + 1);
      if (at == std::string::npos || out.compare(at + 1, 5, "-----") == 0) break;
      std::string name = out.substr(at + 1, 12);
      names.push_back(name.erase(name.find_last_not_of(' ') + 1));
    }
    return names;
  };
  const Names before = rows();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[1], "NOTES.TXT");
  EXPECT_EQ(before[2], "NOTES.TXT");
  Arj("d -y -# X.ARJ 2");
  EXPECT_EQ(rows(), (Names{before[0], before[2]}));
}

TEST_F(ArjLayer, RenameTakesTheNewNameFromTheUser) {
  UsualArchive();
  Arj("n X.ARJ README.TXT", "renamed.txt\n");
  Names s = Stored(D("x.arj"));
  EXPECT_TRUE(Has(s, "renamed.txt"));
  EXPECT_FALSE(Has(s, "readme.txt"));
}

TEST_F(ArjLayer, CommentIsStoredAndShown) {
  UsualArchive();
  // The archive's comment first (an empty line keeps it), then the entry's.
  ProcessResult r = Arj("c -v -y -i1 X.ARJ D:\\ README.TXT", "\nA comment for readme\n\n");
  Arj("v -v -y -i1 X.ARJ > C:\\COMMENT.LST");
  std::string shown = ReadFile(C("comment.lst"));
  EXPECT_NE(shown.find("A comment for readme"), std::string::npos) << r.out << shown;
}

TEST_F(ArjLayer, TestPassesAndReportsDamage) {
  UsualArchive();
  ProcessResult ok = Arj("t -v -y -i1 X.ARJ");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("OK"), std::string::npos);
  // One byte of stored data changed.
  std::string data = ReadFile(D("x.arj"));
  size_t at = data.find("hello");
  ASSERT_NE(at, std::string::npos);
  data[at] = 'J';
  File(D("bad.arj"), data);
  ProcessResult bad = Arj("t -v -y -i1 BAD.ARJ");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("CRC error"), std::string::npos) << bad.out;
}

TEST_F(ArjLayer, PrintSendsBytesToSpooler) {
  UsualArchive();
  fs::create_symlink(BinPath("arj_fake_spooler"), m_.bin() / "lp");
  Names env = {"ARJ_SPOOL_OUT=" + (m_.tmp() / "spooled").string()};
  struct Case {
    std::string args, list, bytes;
  };
  const Case cases[] = {
      {"p  X.ARJ D:\\ README.TXT > LPT1", "", "hello\n"},
      {"p  X.ARJ D:\\ !C:\\L.L > LPT1", "INNER.TXT\r\nREADME\r\n", "R\ninner\n"},
      {"p  X.ARJ D:\\  *.*  > LPT1", "", "hello\nR\ninner\nlong\n"},
  };
  for (const Case& c : cases) {
    if (!c.list.empty()) File(C("l.l"), c.list);
    fs::remove(m_.tmp() / "spooled");
    ProcessResult r = Arj(c.args, "", {}, env);
    EXPECT_EQ(ReadFile(m_.tmp() / "spooled"), c.bytes) << c.args << "\n" << r.out << r.err;
  }
}

TEST_F(ArjLayer, ShowAndSearchAskTheUser) {
  UsualArchive();
  ProcessResult s = Arj("s  X.ARJ D:\\ README.TXT", "y\n");
  EXPECT_NE(s.out.find("hello"), std::string::npos) << s.out;
  // The string is found in the one entry that holds it, and counted.
  ProcessResult w = Arj("w  X.ARJ D:\\  *.* ", "y\n0\ninner\n\n");
  EXPECT_EQ(w.status, 0) << w.out;
  const size_t found = w.out.find("Found    1 occurrence(s) of INNER");
  ASSERT_NE(found, std::string::npos) << w.out;
  EXPECT_LT(w.out.find("Searching sub/inner.txt"), found) << w.out;
  EXPECT_GT(w.out.find("Searching a-very-long-filename-here.txt"), found) << w.out;
  ProcessResult none = Arj("w  X.ARJ D:\\  *.* ", "y\n0\nabsent\n\n");
  EXPECT_NE(none.out.find("Searching a-very-long-filename-here.txt"), std::string::npos) << none.out;
  EXPECT_EQ(none.out.find("occurrence"), std::string::npos) << none.out;
}

// "i" checks the archiver's own program: a copy with one byte changed is
// reported (the real arj waits 5 seconds before it says so).
TEST_F(ArjLayer, IntegrityCheckOfTheArchiverItself) {
  ProcessResult i = Arj("i ");
  EXPECT_EQ(i.status, 0) << i.out;
  EXPECT_NE(i.out.find("OK"), std::string::npos) << i.out;
  std::string program = ReadFile(FindRealArj());
  ASSERT_FALSE(program.empty());
  program.back() = static_cast<char>(program.back() ^ 1);
  WriteFile(m_.bin() / "arj", program);
  fs::permissions(m_.bin() / "arj", fs::perms::owner_all);
  ProcessResult damaged = Arj("i ");
  EXPECT_EQ(damaged.status, 3) << damaged.out;
  EXPECT_NE(damaged.out.find("CRC error!"), std::string::npos) << damaged.out;
}

TEST_F(ArjLayer, ListOfArchiveIntoFile) {
  UsualArchive();
  Arj("l -v -y X.ARJ > D:\\X.LST");
  std::string text = ReadFile(D("x.lst"));
  EXPECT_NE(text.find("A-VE~6U6.TXT "), std::string::npos) << text;
  EXPECT_NE(text.find("    4 files"), std::string::npos) << text;
}

// The real archiver's commands, as a wrapper before it on PATH notes them:
// none for a listing the headers give, the real one for a name no listing
// line can hold.
TEST_F(ArjLayer, ListReadsTheHeadersAndTheRealListingWhereItMust) {
  const fs::path log = m_.tmp() / "runs.log";
  WriteFile(m_.bin() / "arj", "#!/bin/sh\nsed -n 2p \"${1#@}\" >> '" + log.string() + "'\nexec '" + FindRealArj() +
                                  "' \"$@\"\n");
  fs::permissions(m_.bin() / "arj", fs::perms::owner_all);
  auto runs = [&] {
    std::string text = ReadFile(log);
    fs::remove(log);
    return text;
  };
  UsualArchive();
  File(D("src/two\nlines.txt"), "2\n");
  Archive("../nl.arj", {"readme.txt", "two\nlines.txt"}, D("src"));
  // A host the header reader has no meaning for (3), its header CRC made right.
  Archive("../host.arj", {"readme.txt"}, D("src"));
  {
    std::string a = ReadFile(D("host.arj"));
    size_t entry = 4 + (static_cast<unsigned char>(a[2]) | static_cast<unsigned char>(a[3]) << 8) + 4 + 2;
    size_t size = static_cast<unsigned char>(a[entry + 2]) | static_cast<unsigned char>(a[entry + 3]) << 8;
    a[entry + 4 + 3] = 3;
    uint32_t crc = Crc32(a.data() + entry + 4, size);
    for (int k = 0; k < 4; ++k) a[entry + 4 + size + k] = static_cast<char>(crc >> (8 * k));
    File(D("host.arj"), a);
  }
  runs();
  struct Case {
    std::string args, runs, row;
  };
  const Case cases[] = {
      {"l X.ARJ", "", "A-VE~6U6.TXT "},
      {"e -i1 -y X.ARJ D:\\OUT A-VE~6U6.TXT", "e\n", ""},
      {"l NL.ARJ", "l\nv\n", "TWO_~FTC.TXT "},
      {"l HOST.ARJ", "l\n", "README.TXT "},
  };
  fs::create_directory(D("OUT"));
  for (const Case& c : cases) {
    Arj(c.args + " > C:\\T.L");
    EXPECT_EQ(runs(), c.runs) << c.args;
    std::string listing = ReadFile(C("t.l"));
    if (!c.row.empty()) {
      EXPECT_NE(listing.find("\n" + c.row), std::string::npos) << c.args << "\n" << listing;
    }
  }
  EXPECT_EQ(ReadFile(D("OUT/a-ve~6u6.txt")), "long\n");
}

// ---- add, move, update, freshen -------------------------------------------------------------

TEST_F(ArjLayer, AddFamilyFromTheArchivePanel) {
  UsualArchive();
  File(D("src/new.txt"), "new\n");
  File(C("l.l"), "NEW.TXT\r\n");
  Arj("a -i1 -va -e -m1 D:\\X.ARJ !C:\\L.L", "", D("src"));
  EXPECT_TRUE(Has(Stored(D("x.arj")), "new.txt"));

  File(D("src/more.txt"), "more\n");
  File(D("src/moved.txt"), "moved\n");
  File(C("l.l"), "MOVED.TXT\r\n");
  Arj("m -i1 -va -e -m1 D:\\X.ARJ !C:\\L.L", "", D("src"));
  EXPECT_TRUE(Has(Stored(D("x.arj")), "moved.txt"));
  EXPECT_FALSE(fs::exists(D("src/moved.txt")));

  // Update all: the changed file is updated in place.
  File(D("src/readme.txt"), "changed\n");
  struct timeval later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
  utimes(D("src/readme.txt").c_str(), later);
  Arj("u -i1 -va -e -m1 D:\\X.ARJ *.*", "", D("src"));
  EXPECT_EQ(Content(D("x.arj"), "readme.txt"), "changed\n");
  EXPECT_TRUE(Has(Stored(D("x.arj")), "more.txt"));
}

TEST_F(ArjLayer, FreshenKeepsTheEntry) {
  UsualArchive();
  File(D("src/readme.txt"), "fresher\n");
  struct timeval later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
  utimes(D("src/readme.txt").c_str(), later);
  File(D("src/other.txt"), "not in the archive\n");
  File(C("l.l"), "README.TXT\r\nOTHER.TXT\r\n");
  Arj("f -i1 -va -e -m1 D:\\X.ARJ !C:\\L.L", "", D("src"));
  Names s = Stored(D("x.arj"));
  EXPECT_TRUE(Has(s, "readme.txt"));
  EXPECT_FALSE(Has(s, "other.txt"));
  EXPECT_EQ(Content(D("x.arj"), "readme.txt"), "fresher\n");
  Arj("f -i1 -va -e -m1 D:\\X.ARJ *.*", "", D("src"));
  EXPECT_TRUE(Has(Stored(D("x.arj")), "readme.txt"));
}

TEST_F(ArjLayer, AddFromListOfDosNames) {
  File(D("src/a-very-long-filename-here.txt"), "long\n");
  File(D("src/readme.txt"), "hello\n");
  File(D("src/noext"), "no dot\n");
  File(C("l.l"), "A-VE~6U6.TXT\r\nREADME.TXT\r\nNOEXT\r\n");
  ProcessResult r = Arj("A -m1 -i1 -va D:\\ARCH\\NEW.ARJ !C:\\L.L", "", D("src"));
  fs::create_directory(D("arch"));
  r = Arj("A -m1 -i1 -va D:\\ARCH\\NEW.ARJ !C:\\L.L", "", D("src"));
  EXPECT_EQ(Stored(D("arch/new.arj")), (Names{"a-very-long-filename-here.txt", "readme.txt", "noext"})) << r.out;
}

TEST_F(ArjLayer, AddWithVaAsksNothing) {
  File(D("src/readme.txt"), "hello\n");
  File(C("l.l"), "README.TXT\r\n");
  // The null device as input: a free-space question would end the run with nothing made.
  ProcessResult r = Arj("A -m1 -i1 -va D:\\NEW.ARJ !C:\\L.L", "", D("src"));
  EXPECT_EQ(Stored(D("new.arj")), Names{"readme.txt"}) << r.out;
  EXPECT_EQ(r.out.find("free disk space"), std::string::npos);
}

TEST_F(ArjLayer, CompressWithSubdirectoriesAndMove) {
  File(D("src/readme.txt"), "hello\n");
  File(D("src/noext"), "no dot\n");
  File(D("src/sub/inner.txt"), "inner\n");
  File(C("l.l"), "*.*\r\n");
  Arj("A -m1 -i1 -va -r D:\\ALL.ARJ !C:\\L.L", "", D("src"));
  Names s = Stored(D("all.arj"));
  std::sort(s.begin(), s.end());
  EXPECT_EQ(s, (Names{"noext", "readme.txt", "sub/inner.txt"}));
  Arj("M -m1 -i1 -va D:\\MOVED.ARJ !C:\\L.L", "", D("src"));
  EXPECT_FALSE(fs::exists(D("src/readme.txt")));
  EXPECT_FALSE(fs::exists(D("src/noext")));
  EXPECT_TRUE(fs::exists(D("src/sub/inner.txt")));
}

TEST_F(ArjLayer, HiddenFilesAreNotAdded) {
  File(D("src/seen.txt"), "seen\n");
  File(D("src/.hidden"), "hidden\n");
  File(D("src/sub/.hid2"), "hidden too\n");
  File(D("src/.hdir/x.txt"), "in a hidden directory\n");
  File(C("l.l"), "*.*\r\n");
  ProcessResult r = Arj("A -m1 -i1 -va -r D:\\H.ARJ !C:\\L.L", "", D("src"));
  EXPECT_EQ(Stored(D("h.arj")), Names{"seen.txt"}) << r.out;
}

TEST_F(ArjLayer, FilesWithTheHiddenAttributeAreNotAdded) {
  File(D("src/seen.txt"), "seen\n");
  File(D("src/marked.txt"), "hidden by its attribute\n");
  File(D("src/mdir/x.txt"), "in a directory hidden by its attribute\n");
  if (!dos::StoreAttributes(D("src/marked.txt"), dos::kHidden | dos::kArchive) ||
      !dos::StoreAttributes(D("src/mdir"), dos::kHidden | dos::kDirectory)) {
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  }
  File(C("l.l"), "*.*\r\n");
  ProcessResult r = Arj("A -m1 -i1 -va -r D:\\M.ARJ !C:\\L.L", "", D("src"));
  EXPECT_EQ(Stored(D("m.arj")), Names{"seen.txt"}) << r.out;
  r = Arj("a -i1 -va -e -m1 D:\\N.ARJ MARKED.TXT", "", D("src"));
  EXPECT_NE(r.out.find("Hidden file not added"), std::string::npos) << r.out;
}

TEST_F(ArjLayer, HugeFilesAreRefused) {
  File(D("src/small.txt"), "small\n");
  {
    std::ofstream(D("src/huge.bin")).close();
    fs::resize_file(D("src/huge.bin"), 4294967296ull);  // exactly 4 GiB: already too large
  }
  ProcessResult r = Arj("a -i1 -va -e -m1 D:\\X.ARJ *.*", "", D("src"));
  EXPECT_NE(r.out.find("huge.bin"), std::string::npos) << r.out;
  EXPECT_EQ(Stored(D("x.arj")), Names{"small.txt"});
}

TEST_F(ArjLayer, NamesThatLookLikeSwitches) {
  File(D("src/-dash.txt"), "dash\n");
  File(D("src/!bang.txt"), "bang\n");
  File(D("src/@at.txt"), "at\n");
  File(C("l.l"), "-DASH.TXT\r\n!BANG.TXT\r\n@AT.TXT\r\n");
  Arj("a -i1 -va -e -m1 D:\\W.ARJ !C:\\L.L", "", D("src"));
  EXPECT_EQ(Stored(D("w.arj")), (Names{"-dash.txt", "!bang.txt", "@at.txt"}));
  fs::create_directory(D("OUT"));
  for (const char* n : {"-DASH.TXT", "!BANG.TXT", "@AT.TXT"})
    Arj(std::string("x -v -i1 -y W.ARJ D:\\OUT ") + n);
  EXPECT_EQ(ReadFile(D("OUT/-dash.txt")), "dash\n");
  EXPECT_EQ(ReadFile(D("OUT/!bang.txt")), "bang\n");
  EXPECT_EQ(ReadFile(D("OUT/@at.txt")), "at\n");
}

// ---- the directory panel's archive operations -----------------------------------------------

TEST_F(ArjLayer, SelfExtractorBesideArchive) {
  UsualArchive();
  std::string before = ReadFile(D("x.arj"));
  Arj("f -je -y X.ARJ > C:\\T.L");
  EXPECT_EQ(ReadFile(D("x.arj")), before);
  ASSERT_TRUE(fs::exists(D("x.exe")));
  EXPECT_EQ(ReadFile(D("x.exe")).substr(0, 4), "\x7f" "ELF");
  EXPECT_TRUE((fs::status(D("x.exe")).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(ArjLayer, JoinAndOrder) {
  UsualArchive();
  File(D("src2/second.txt"), "second\n");
  Archive("../y.arj", {"second.txt"}, D("src2"));
  Arj("j X.ARJ Y.ARJ > C:\\T.L");
  EXPECT_TRUE(Has(Stored(D("x.arj")), "second.txt"));
  EXPECT_TRUE(fs::exists(D("y.arj")));
  // The sorted names, as the sort writes them (README comes back as "README.").
  File(C("l.l"), "SECOND.TXT\r\nREADME.\r\nA-VE~6U6.TXT\r\nINNER.TXT\r\nREADME.TXT\r\n");
  Arj("o  -y X.ARJ !C:\\L.L > C:\\T.L");
  EXPECT_EQ(Stored(D("x.arj")), (Names{"second.txt", "README", "a-very-long-filename-here.txt",
                                       "sub/inner.txt", "readme.txt"}));
}

// Links planted where join and the self-extractor write: replaced, never
// written through.
TEST_F(ArjLayer, PlantedLinksAreNeverWrittenThrough) {
  UsualArchive();
  File(D("src2/second.txt"), "second\n");
  Archive("../y.arj", {"second.txt"}, D("src2"));
  File(D("victim.txt"), "victim\n");
  for (const char* name : {"x.arj.molvek-arj", "x.exe.molvek-arj"}) fs::create_symlink("victim.txt", D(name));
  Arj("j X.ARJ Y.ARJ > C:\\T.L");
  EXPECT_EQ(ReadFile(D("victim.txt")), "victim\n");
  EXPECT_FALSE(fs::is_symlink(D("x.arj")));
  EXPECT_TRUE(Has(Stored(D("x.arj")), "second.txt"));
  Arj("f -je -y X.ARJ > C:\\T.L");
  EXPECT_EQ(ReadFile(D("victim.txt")), "victim\n");
  EXPECT_FALSE(fs::is_symlink(D("x.exe")));
  EXPECT_EQ(ReadFile(D("x.exe")).substr(0, 4), "\x7f" "ELF");
  // A link at the self-extractor's own name, with -y: the link goes, its target stays.
  fs::remove(D("x.exe"));
  fs::create_symlink("victim.txt", D("x.exe"));
  Arj("f -je -y X.ARJ > C:\\T.L");
  EXPECT_EQ(ReadFile(D("victim.txt")), "victim\n");
  EXPECT_FALSE(fs::is_symlink(D("x.exe")));
  // Nothing of the layer's own is left beside them.
  for (const auto& e : fs::directory_iterator(D()))
    EXPECT_EQ(e.path().filename().string().find(".molvek-arj-"), std::string::npos) << e.path();
}

// ---- taking entries out for view, edit, run, virus check; nested archives --------------------

TEST_F(ArjLayer, ViewEntryWithLongName) {
  File(D("src/report-2023-01.txt"), "january\n");
  File(D("src/report-2023-02.txt"), "february\n");
  Archive("../x.arj", {"report-2023-01.txt", "report-2023-02.txt"}, D("src"));
  fs::create_directories(C("t$$"));
  // The second one shows as REPO~0K3.TXT; the program looks for C:\T$$\REPO~0K3.TXT.
  Arj("e -i1 -y  D:\\X.ARJ C:\\T$$ REPO~0K3.TXT");
  EXPECT_EQ(ReadFile(C("t$$/repo~0k3.txt")), "february\n");
  EXPECT_FALSE(fs::exists(C("t$$/repo~h3w.txt")));
}

TEST_F(ArjLayer, EditedEntryGoesBackInPlace) {
  UsualArchive();
  fs::create_directories(C("t$$"));
  for (const char* name : {"A-VE~6U6.TXT", "INNER.TXT"}) {
    Arj(std::string("e -i1 -y  D:\\X.ARJ C:\\T$$ ") + name);
    fs::path f = C("t$$") / dos::LowerAscii(name);
    ASSERT_TRUE(fs::exists(f)) << name;
    File(f, std::string("edited ") + name + "\n");
    Arj(std::string("m -i1 -y -e D:\\X.ARJ C:\\T$$\\") + name);
    EXPECT_FALSE(fs::exists(f)) << name;
  }
  EXPECT_EQ(Stored(D("x.arj")).size(), 4u);
  EXPECT_EQ(Content(D("x.arj"), "a-very-long-filename-here.txt"), "edited A-VE~6U6.TXT\n");
  EXPECT_EQ(Content(D("x.arj"), "sub/inner.txt"), "edited INNER.TXT\n");
}

TEST_F(ArjLayer, NestedArchiveOpensAndGoesBack) {
  File(D("in/one.txt"), "one\n");
  Archive("../inner-archive.arj", {"one.txt"}, D("in"));
  fs::create_directories(D("pack/sub"));
  fs::rename(D("inner-archive.arj"), D("pack/sub/inner-archive.arj"));
  File(D("pack/top.txt"), "top\n");
  Archive("../outer.arj", {"top.txt", "sub/inner-archive.arj"}, D("pack"));
  Arj("e OUTER.ARJ INNE~PCG.ARJ > C:\\K.L");
  ASSERT_TRUE(fs::exists(D("inne~pcg.arj")));
  File(D("in/two.txt"), "two\n");
  ASSERT_EQ(m_.RealArj({"a", "-y", "-i", D("inne~pcg.arj").string(), "two.txt"}, D("in")).status, 0);
  Arj("u -e -d -y OUTER.ARJ INNE~PCG.ARJ > C:\\K.L");
  EXPECT_FALSE(fs::exists(D("inne~pcg.arj")));
  EXPECT_EQ(Stored(D("outer.arj")), (Names{"top.txt", "sub/inner-archive.arj"}));
  fs::create_directory(D("check"));
  m_.RealArj({"x", "-y", "-i", D("outer.arj").string(), D("check").string() + "/"});
  EXPECT_EQ(Stored(D("check/sub/inner-archive.arj")), (Names{"one.txt", "two.txt"}));
}

// A note of where a file came from serves the program's put-back lines
// alone: a user's own add of a file taken out elsewhere adds it at the top,
// and a file in T$$ that is not the one taken out (gone, then made again)
// is a new file too.
TEST_F(ArjLayer, PutBackNotesServeOnlyThePutBackOfTheFileTakenOut) {
  File(D("in/one.txt"), "one\n");
  Archive("../inner.arj", {"one.txt"}, D("in"));
  fs::create_directories(D("pack/deep"));
  fs::rename(D("inner.arj"), D("pack/deep/inner.arj"));
  File(D("pack/top.txt"), "top\n");
  fs::create_directories(D("tmp"));
  Archive("../tmp/o3.arj", {"top.txt", "deep/inner.arj"}, D("pack"));
  Arj("e O3.ARJ INNER.ARJ", "", D("tmp"));
  ASSERT_TRUE(fs::exists(D("tmp/inner.arj")));
  Arj("a -e -y O3.ARJ INNER.ARJ", "", D("tmp"));
  EXPECT_EQ(Stored(D("tmp/o3.arj")), (Names{"top.txt", "deep/inner.arj", "inner.arj"}));

  UsualArchive();
  fs::create_directories(C("t$$"));
  Arj("e -i1 -y  D:\\X.ARJ C:\\T$$ INNER.TXT");
  ASSERT_TRUE(fs::exists(C("t$$/inner.txt")));
  fs::remove(C("t$$/inner.txt"));
  File(D("other.txt"), "another file\n");
  fs::rename(D("other.txt"), C("t$$/inner.txt"));
  Arj("m -i1 -y -e D:\\X.ARJ C:\\T$$\\INNER.TXT");
  EXPECT_EQ(Content(D("x.arj"), "sub/inner.txt"), "inner\n");
  EXPECT_EQ(Content(D("x.arj"), "inner.txt"), "another file\n");
}

// An archive built inside the tree it is built from is not handed to the
// archiver as one of its own members.
TEST_F(ArjLayer, ArchiveInItsOwnTreeIsLeftOut) {
  File(D("src/a.txt"), "a\n");
  File(D("src/sub/b.txt"), "b\n");
  for (int run = 0; run < 2; ++run) {
    ProcessResult r = Arj("a -r D:\\SRC\\SELF.ARJ *.* *.*");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Can't find"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
  }
  EXPECT_EQ(Stored(D("src/self.arj")).size(), 2u);
}

TEST_F(ArjLayer, VirusCheckTakesPrograms) {
  File(D("src/game.exe"), "MZ game\n");
  File(D("src/tool.com"), "tool\n");
  File(D("src/readme.txt"), "text\n");
  Archive("../x.arj", {"game.exe", "tool.com", "readme.txt"}, D("src"));
  fs::create_directories(C("t$$"));
  Arj("e -i1 -y  -y D:\\X.ARJ C:\\T$$ *.exe *.com *.ovl");
  EXPECT_TRUE(fs::exists(C("t$$/game.exe")));
  EXPECT_TRUE(fs::exists(C("t$$/tool.com")));
  EXPECT_FALSE(fs::exists(C("t$$/readme.txt")));
}

TEST_F(ArjLayer, ViewEntryOfMultiVolumeArchive) {
  std::string random;
  uint32_t x = 5;
  for (int i = 0; i < 150000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  File(D("src/big.bin"), random);
  Archive("../mv.arj", {"big.bin"}, D("src"), {"-v50K"});
  ASSERT_TRUE(fs::exists(D("mv.a02")));
  fs::create_directories(C("t$$"));
  Arj("e -i1 -y  D:\\MV.ARJ C:\\T$$ BIG.BIN");
  EXPECT_EQ(ReadFile(C("t$$/big.bin")), random);
}

// A pipe in a volume's place, a list file or an archive that is a pipe:
// refused by name, never waited on.
TEST_F(ArjLayer, PipesBesideAnArchiveAreRefused) {
  std::string random;
  uint32_t x = 5;
  for (int i = 0; i < 150000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  File(D("src/big.bin"), random);
  File(D("src/small.txt"), "small\n");
  Archive("../mv.arj", {"big.bin"}, D("src"), {"-v50K"});
  ASSERT_TRUE(fs::exists(D("mv.a02")));
  fs::remove(D("mv.a01"));
  ASSERT_EQ(mkfifo(D("mv.a01").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(D("list.lst").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(D("pipe.arj").c_str(), 0600), 0);
  fs::create_directories(D("OUT"));
  RunOptions o;
  o.timeout_seconds = 20;
  for (const char* command : {"l MV.ARJ", "v MV.ARJ", "x -y MV.ARJ D:\\OUT\\", "d MV.ARJ BIG.BIN"}) {
    ProcessResult r = m_.Arj(command, o);
    EXPECT_FALSE(r.timed_out) << command;
    EXPECT_EQ(r.status, 6) << command;
    EXPECT_NE(r.out.find("Can't open MV.A01: not a regular file"), std::string::npos) << command << r.out;
  }
  ProcessResult r = m_.Arj("a N.ARJ !LIST.LST", o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(r.out.find("Can't open LIST.LST"), std::string::npos) << r.out;
  for (const char* command : {"l PIPE.ARJ", "x -y PIPE.ARJ D:\\OUT\\", "j PIPE.ARJ MV.ARJ"}) {
    r = m_.Arj(command, o);
    EXPECT_FALSE(r.timed_out) << command;
    EXPECT_EQ(r.status, 6) << command << r.out;
    EXPECT_NE(r.out.find("Can't open PIPE.ARJ: not a regular file"), std::string::npos) << command << r.out;
  }
  EXPECT_TRUE(fs::is_empty(D("OUT")));
}

// ---- the real archiver's faults, kept away -------------------------------------------------

TEST_F(ArjLayer, HostileArchiveStaysInTarget) {
  File(D("src/aaaaaaaaaa/x.txt"), "escaped\n");
  File(D("src/bbbbbb"), "absolute\n");
  File(D("src/good.txt"), "good\n");
  Archive("../honest.arj", {"aaaaaaaaaa/x.txt", "bbbbbb", "good.txt"}, D("src"));
  ProcessResult c = m_.Run("/usr/bin/python3",
                       {std::string(MOLVEK_SOURCE_DIR) + "/tests/platform/arj/craft-arj.py", D("honest.arj").string(),
                        D("evil.arj").string(), "aaaaaaaaaa/x.txt=a/../../../x.txt", "bbbbbb=/tmp/b"});
  ASSERT_EQ(c.status, 0) << c.out << c.err;
  fs::create_directories(D("dst/1/2"));
  ProcessResult r = Arj("x -v -i1 -y EVIL.ARJ D:\\DST\\1\\2  *.*");
  EXPECT_EQ(ReadFile(D("dst/1/2/good.txt")), "good\n");
  EXPECT_FALSE(fs::exists(D("dst/x.txt")));
  EXPECT_FALSE(fs::exists(D("dst/1/x.txt")));
  EXPECT_FALSE(fs::exists(D("x.txt")));
  EXPECT_FALSE(fs::exists(D("dst/1/2/tmp/b")));
  EXPECT_NE(r.out.find("a/../../../x.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/tmp/b"), std::string::npos) << r.out;
}

TEST_F(ArjLayer, DotEntryIsExtracted) {
  File(D("src/dsub/.conf"), "config\n");
  File(D("src/plain.txt"), "plain\n");
  // The same name below a directory too: a run of its own, so that the run
  // of the plain entries gets their names (and x would spin on a top-level
  // dot name among them).
  Archive("../dot.arj", {"dsub/.conf"}, D("src"));
  Archive("../dot.arj", {"dsub/.conf", "plain.txt"}, D("src"), {"-e"});
  ASSERT_TRUE(Has(Stored(D("dot.arj")), ".conf"));
  fs::create_directory(D("OUT"));
  ProcessResult r = Arj("x -v -i1 -y DOT.ARJ D:\\OUT  *.*");
  EXPECT_EQ(ReadFile(D("OUT/.conf")), "config\n") << r.out;
  EXPECT_EQ(ReadFile(D("OUT/dsub/.conf")), "config\n") << r.out;
  EXPECT_EQ(ReadFile(D("OUT/plain.txt")), "plain\n");
  EXPECT_EQ(r.out.find("stopped responding"), std::string::npos) << r.out;
}

TEST_F(ArjLayer, TruncatedArchiveCrashIsReported) {
  std::string numbers;
  for (int i = 0; i < 20000; ++i) numbers += std::to_string(i * 7919 % 100003) + "\n";
  File(D("src/first.txt"), std::string(60000, 'a'));
  File(D("src/numbers.txt"), numbers);
  // A dot part: an entry for a later run of its own (x spins on it).
  File(D("src/sub/.conf"), "conf\n");
  Archive("../whole.arj", {"sub/.conf", "first.txt", "numbers.txt"}, D("src"));
  File(D("trunc.arj"), ReadFile(D("whole.arj")).substr(0, 20000));
  fs::create_directory(D("OUT"));
  ProcessResult r = Arj("x -v -i1 -y TRUNC.ARJ D:\\OUT  *.*");
  const size_t crashed = r.out.find("crashed");
  EXPECT_NE(crashed, std::string::npos) << r.out;
  // The archiver is not run again on an archive it crashed on: the dot
  // entry's run of its own does not take place.
  EXPECT_EQ(r.out.find("crashed", crashed + 1), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(D("OUT/sub"))) << r.out;
  EXPECT_FALSE(fs::exists(D("OUT/numbers.txt")));
  EXPECT_EQ(ReadFile(D("OUT/first.txt")), std::string(60000, 'a'));
}

// An archive after a long program: listed only as far as the real
// archiver looks for its start, so that what is listed can be extracted.
TEST_F(ArjLayer, ArchiveFarIntoTheFileAsTheArchiverFindsIt) {
  UsualArchive();
  const std::string archive = ReadFile(D("x.arj"));
  fs::create_directory(D("OUT"));
  for (uint64_t at : {kMaxArchiveStart - 1, kMaxArchiveStart}) {
    SCOPED_TRACE(at);
    File(D("far.arj"), std::string(at, 'z') + archive);
    const bool found = at < kMaxArchiveStart;
    EXPECT_EQ(m_.RealArj({"l", "-y", D("far.arj").string()}).status, found ? 0 : 9);
    ProcessResult l = Arj("l FAR.ARJ");
    EXPECT_EQ(l.status, found ? 0 : 9) << l.out;
    EXPECT_EQ(l.out.find("README.TXT") != std::string::npos, found) << l.out;
    ProcessResult e = Arj("e -y FAR.ARJ D:\\OUT\\ README.TXT");
    EXPECT_EQ(e.status, found ? 0 : 9) << e.out;
    EXPECT_EQ(fs::exists(D("OUT/readme.txt")), found);
    fs::remove(D("OUT/readme.txt"));
  }
}

TEST_F(ArjLayer, ArchiveWithoutExtension) {
  UsualArchive();
  fs::rename(D("x.arj"), D("noext"));
  ProcessResult r = Arj("l NOEXT");
  EXPECT_NE(r.out.find("A-VE~6U6.TXT"), std::string::npos) << r.out;
  fs::create_directory(D("OUT"));
  Arj("x -v -i1 -y NOEXT D:\\OUT README.TXT");
  EXPECT_TRUE(fs::exists(D("OUT/readme.txt")));
}

TEST_F(ArjLayer, UserArjSwIsIgnored) {
  UsualArchive();
  ProcessResult r = Arj("l X.ARJ", "", {}, {"ARJ_SW=-jv -gLEAKED"});
  EXPECT_NE(r.out.find("A-VE~6U6.TXT"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("LEAKED"), std::string::npos);
}

TEST_F(ArjLayer, WildcardEntryNamesAreRefused) {
  File(D("src/a*b.txt"), "star\n");
  Archive("../w.arj", {"a*b.txt"}, D("src"));
  File(D("src/axb.txt"), "other\n");
  Archive("../w.arj", {"axb.txt"}, D("src"));
  ASSERT_EQ(Stored(D("w.arj")), (Names{"a*b.txt", "axb.txt"}));
  std::string listing = Arj("l W.ARJ").out;
  size_t at = listing.find("A_B");
  ASSERT_NE(at, std::string::npos) << listing;
  std::string alias = listing.substr(at, listing.find(' ', at) - at);
  Arj("d W.ARJ " + alias);
  EXPECT_EQ(Stored(D("w.arj")), (Names{"a*b.txt", "axb.txt"}));
}

TEST_F(ArjLayer, PasswordIsOnNoCommandLine) {
  std::string big;
  for (int i = 0; i < 400000; ++i) big += std::to_string(i * 31 % 997) + " words\n";
  File(D("src/big.txt"), big);
  File(C("l.l"), "BIG.TXT\r\n");
  const std::string pw = "Zq7PrivPw**********";  // no other test uses it
  std::atomic<bool> done{false}, seen_arj{false}, leaked{false};
  // A process may end while its cmdline is read: that read fails quietly.
  auto read_cmdline = [](const fs::path& file) {
    std::string text;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
  };
  std::thread poller([&] {
    while (!done) {
      std::error_code ec;
      for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        std::string name = p.filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::string cmdline = read_cmdline(p / "cmdline");
        if (cmdline.find("Zq7PrivPw") != std::string::npos) leaked = true;
        if (cmdline.find("@/proc/self/fd/") != std::string::npos) seen_arj = true;
      }
    }
  });
  ProcessResult a = Arj("A -m1 -i1 -va -g" + pw + " D:\\G.ARJ !C:\\L.L", "", D("src"));
  fs::create_directory(D("OUT"));
  ProcessResult x = Arj("x -v -i1 -g" + pw + " -y G.ARJ D:\\OUT  *.*");
  done = true;
  poller.join();
  EXPECT_TRUE(seen_arj);
  EXPECT_FALSE(leaked);
  EXPECT_EQ(ReadFile(D("OUT/big.txt")), big);
  for (const ProcessResult* r : {&a, &x}) EXPECT_EQ((r->out + r->err).find("Zq7PrivPw"), std::string::npos);
  // Garbled indeed: without the password nothing comes out.
  fs::remove_all(D("OUT"));
  fs::create_directory(D("OUT"));
  Arj("x -v -i1 -y G.ARJ D:\\OUT  *.*");
  EXPECT_FALSE(fs::exists(D("OUT/big.txt")));
}

// ---- volume sets and join ------------------------------------------------------------------

namespace {
std::string Incompressible(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}
}  // namespace

TEST_F(ArjLayer, VolumesAtMostTheSizeAsked) {
  struct Case {
    const char* size;
    uintmax_t most;
    int volumes;
  } cases[] = {{"100000", 100000, 4}, {"360", 360000, 1}};
  for (const Case& c : cases) {
    for (const char* v : {"x.arj", "x.a01", "x.a02", "x.a03", "x.a04"}) fs::remove(D(v));
    File(D("src/big.bin"), Incompressible(330000, 7));
    File(D("src/small.txt"), "small\n");
    File(C("l.l"), "BIG.BIN\r\nSMALL.TXT\r\n");
    // The question between volumes would meet the end of the input and fail the run.
    ProcessResult r = Arj(std::string("A -m1 -i1 -e -e1 -v") + c.size + "  D:\\X.ARJ !C:\\L.L", "", D("src"));
    EXPECT_EQ(r.status, 0) << r.out;
    int made = 0;
    for (const char* v : {"x.arj", "x.a01", "x.a02", "x.a03", "x.a04"}) {
      if (!fs::exists(D(v))) continue;
      ++made;
      EXPECT_LE(fs::file_size(D(v)), c.most) << c.size << " " << v;
    }
    EXPECT_EQ(made, c.volumes) << c.size;
    fs::remove_all(D("OUT"));
    fs::create_directory(D("OUT"));
    Arj("x -v -i1 -y X.ARJ D:\\OUT  *.*");
    EXPECT_EQ(ReadFile(D("OUT/big.bin")), ReadFile(D("src/big.bin"))) << c.size;
  }
}

TEST_F(ArjLayer, JoinKeepsBothSets) {
  UsualArchive();
  File(D("src2/second.txt"), "second\n");
  File(D("src2/third.txt"), "third\n");
  Archive("../y.arj", {"second.txt", "third.txt"}, D("src2"));
  const Names first = Stored(D("x.arj"));
  ProcessResult r = Arj("j X.ARJ Y.ARJ > C:\\T.L");
  EXPECT_EQ(r.status, 0) << ReadFile(C("t.l"));
  Names both = first;
  both.push_back("second.txt");
  both.push_back("third.txt");
  EXPECT_EQ(Stored(D("x.arj")), both);
  EXPECT_EQ(Content(D("x.arj"), "third.txt"), "third\n");

  // What is not an archive joins nothing, and the first archive stays as it was.
  File(D("bad.arj"), "not an archive at all\n");
  const std::string before = ReadFile(D("x.arj"));
  r = Arj("j X.ARJ BAD.ARJ > C:\\T.L");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(ReadFile(D("x.arj")), before);
}

}  // namespace
}  // namespace molvek::arj::testing
