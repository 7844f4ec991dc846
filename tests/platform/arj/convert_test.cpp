// molvek-convert on real files and the real arj: what it takes for an
// archive, the lines it prints, the name it builds, and the files it makes.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"

namespace molvek::arj::testing {
namespace {

class Converter : public ::testing::Test {
 protected:
  fs::path D(const std::string& rel = "") const { return rel.empty() ? m_.D() : m_.D() / rel; }

  // A file made by a few lines of Python, given its path as sys.argv[1].
  void MakeWithPython(const fs::path& file, const std::string& script) const {
    const fs::path py = m_.top() / "make.py";
    WriteFile(py, "import sys,io,tarfile,zipfile\n" + script);
    ProcessResult r = m_.Run("/usr/bin/python3", {py.string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  ProcessResult Convert(const std::string& name, RunOptions o = {}) const {
    o.timeout_seconds = 60;
    ProcessResult r = m_.Run(BinPath("molvek-convert"), {name}, o);
    EXPECT_FALSE(r.timed_out) << name;
    return r;
  }

  ArjMachine m_;
};

// Python that writes a tar of three small files, compressed as `mode` says.
std::string ThreeFileTar(const std::string& mode) {
  return "t=tarfile.open(sys.argv[1],'" + mode + "')\n"
         "for n in ['one.txt','sub/two.txt','three.txt']:\n"
         "  i=tarfile.TarInfo(n); d=(n+'\\n').encode(); i.size=len(d); t.addfile(i,io.BytesIO(d))\n"
         "t.close()\n";
}

TEST_F(Converter, WhatItTakesAndWhatItSays) {
  struct Case {
    const char* label;
    const char* host_name;  // the source, in D:'s root
    std::string script;     // Python that writes it, or
    std::string bytes;      // its bytes
    int status;
    std::vector<std::string> said;  // pieces of its output
    const char* made;       // the archive built, or null
  };
  std::string numbers;
  for (int i = 1; i <= 1000; ++i) numbers += std::to_string(i) + "\n";
  const Case cases[] = {
      {"numbers named as a zip", "LIST.ZIP", "", numbers, 2,
       {"LIST.ZIP is not an archive of a format this converter knows; nothing converted."}, nullptr},
      {"one word named as a tar", "WORD.TAR", "", "word\n", 2,
       {"WORD.TAR is not an archive of a format this converter knows; nothing converted."}, nullptr},
      {"control characters in names",
       "CTL.TAR",
       "t=tarfile.open(sys.argv[1],'w',format=tarfile.GNU_FORMAT,encoding='latin-1',errors='surrogateescape')\n"
       "for n in ['../\\x1b[2J\\x1b]0;T\\x07evil','.\\udc9bhidden','ok.txt']:\n"
       "  i=tarfile.TarInfo(n); d=b'x\\n'; i.size=len(d); t.addfile(i,io.BytesIO(d))\n"
       "t.close()\n",
       "", 1,
       {"Left out (refused, it would be written outside the archive's folder): ../^[[2J^[]0;T^Gevil",
        "Left out (hidden name): .M-^[hidden", "CTL.TAR converted into CTL.ARJ (1 file(s), 2 left out)."},
       "CTL.ARJ"},
      {"a gzipped tar, named after its host name", "conv2.tar.gz", ThreeFileTar("w:gz"), "", 0,
       {" converted into CONV2.ARJ (3 file(s))."}, "conv2.arj"},
      {"a tar of a long name", "a-long-name.tbz2", ThreeFileTar("w:bz2"), "", 0,
       {"A-LO~", " converted into A-LO~"}, "a-long-name.arj"},
  };
  // What a killed conversion left in the temporary directory goes with the next one.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  WriteFile(m_.tmp() / ("molvek-convert." + std::to_string(dead) + ".abc123") / "tree" / "one.txt", "x\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path source = D(c.host_name);
    if (c.script.empty()) {
      WriteFile(source, c.bytes);
    } else {
      MakeWithPython(source, c.script);
    }
    ProcessResult r = Convert(c.host_name);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& piece : c.said) EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
    for (char raw : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(r.out.find(raw), std::string::npos) << r.out;
    std::vector<std::string> arjs;
    for (const auto& e : fs::directory_iterator(D()))
      if (e.path().extension() == ".arj" || e.path().extension() == ".ARJ") arjs.push_back(e.path().filename());
    EXPECT_EQ(arjs, c.made ? std::vector<std::string>{c.made} : std::vector<std::string>{});
    for (const auto& a : arjs) fs::remove(D(a));
    EXPECT_TRUE(fs::is_empty(m_.tmp()));
  }
  // An archive of the name it would build is never replaced.
  MakeWithPython(D("conv2.tar.gz"), ThreeFileTar("w:gz"));
  WriteFile(D("conv2.arj"), "mine\n");
  ProcessResult r = Convert("conv2.tar.gz");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("CONV2.ARJ already exists; "), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(D("conv2.arj")), "mine\n");
}

// Built on another file system than the one it goes to, the archive is
// copied across into a file made new; a .part file that was there is not
// its to remove.
TEST_F(Converter, APartFileOfAnotherIsKept) {
  const fs::path other = "/dev/shm";
  struct stat a {}, b {};
  if (stat(other.c_str(), &a) != 0 || stat(D().c_str(), &b) != 0 || a.st_dev == b.st_dev || access(other.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";
  std::string tmpl = (other / "molvek-convert-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path tmp = tmpl;
  MakeWithPython(D("pack.tar"), ThreeFileTar("w"));
  WriteFile(D("pack.arj.part"), "mine\n");
  fs::create_symlink("victim.txt", D("pack.arj.part-x"));
  RunOptions o;
  o.extra_env = {"TMPDIR=" + tmp.string()};
  ProcessResult r = Convert("PACK.TAR", o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("PACK.TAR converted into PACK.ARJ (3 file(s))."), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(D("pack.arj.part")), "mine\n");
  EXPECT_FALSE(fs::exists(D("victim.txt")));
  ASSERT_TRUE(fs::exists(D("pack.arj")));
  EXPECT_EQ(ReadFile(D("pack.arj")).substr(0, 2), "\x60\xea");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(D())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pack.arj", "pack.arj.part", "pack.arj.part-x", "pack.tar"}));
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(tmp, ec));
  fs::remove_all(tmp, ec);
}

// Ctrl-C sent to the converter alone while the archiver builds: it stops
// as it does for a termination, nothing built and nothing left.
TEST_F(Converter, AnInterruptEndsItAsATerminationDoes) {
  MakeWithPython(D("big.tar"),
                 "import random\n"
                 "random.seed(3)\n"
                 "t=tarfile.open(sys.argv[1],'w')\n"
                 "d=random.randbytes(40*1024*1024)\n"
                 "i=tarfile.TarInfo('big.bin'); i.size=len(d); t.addfile(i,io.BytesIO(d))\n"
                 "t.close()\n");
  const fs::path tmp = m_.tmp();
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    RunOptions o;
    o.signal = sig;
    o.signal_child_only = true;
    // Once the archiver has begun its archive (as its temporary file) in
    // the converter's directory.
    o.signal_if = [tmp] {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(tmp, ec))
        if (e.path().filename().string().rfind("ARJTEMP.$", 0) == 0) return true;
      return false;
    };
    ProcessResult r = Convert("BIG.TAR", o);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("The archiver stopped before it was done; nothing converted."), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(D("big.arj")));
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

}  // namespace
}  // namespace molvek::arj::testing
