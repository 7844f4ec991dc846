// molvek-convert on real files and the real arj: what it takes for an
// archive, the lines it prints, the name it builds, and the files it makes.
#include <signal.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cctype>
#include <sstream>
#include <string>
#include <thread>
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

  // What the real arj lists of an archive: a line per entry with its path,
  // size, date and time modified and mode.
  std::string Listed(const fs::path& archive) const {
    ProcessResult r = m_.RealArj({"v", "-i", archive.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string out, line, name;
    std::istringstream in(r.out);
    while (std::getline(in, line)) {
      if (line.size() > 5 && line.compare(3, 2, ") ") == 0 && std::isdigit(static_cast<unsigned char>(line[0]))) {
        name = line.substr(5);
      } else if (!name.empty()) {
        std::istringstream row(line);
        std::string rev, host, size, packed, ratio, date, time, mode;
        row >> rev >> host >> size >> packed >> ratio >> date >> time >> mode;
        out += name + " " + size + " " + date + " " + time + " " + mode + "\n";
        name.clear();
      }
    }
    return out;
  }

  // The converter's own lines: the archiver's, from its banner to its
  // count of files, taken out.
  static std::string Own(std::string out) {
    const size_t from = out.find("ARJ32 v");
    const size_t count = from == std::string::npos ? from : out.find(" file(s)\n", from);
    if (count != std::string::npos) out.erase(from, count + 9 - from);
    return out;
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

// Python that writes a tar of one entry's header of that size and 1000
// bytes of its data.
std::string HugeTar(uint64_t size) {
  return "i=tarfile.TarInfo('huge.bin'); i.size=" + std::to_string(size) + "\n"
         "open(sys.argv[1],'wb').write(i.tobuf(tarfile.GNU_FORMAT)+b'x'*1000)\n";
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
    std::vector<std::string> env = {};
  };
  std::string numbers;
  for (int i = 1; i <= 1000; ++i) numbers += std::to_string(i) + "\n";
  const Case cases[] = {
      {"numbers named as a zip", "LIST.ZIP", "", numbers, 2,
       {"LIST.ZIP is not an archive of a format this converter knows; nothing converted."}, nullptr},
      {"one word named as a tar", "WORD.TAR", "", "word\n", 2,
       {"WORD.TAR is not an archive of a format this converter knows; nothing converted."}, nullptr},
      {"an empty file", "EMPTY.TAR", "", "", 2,
       {"EMPTY.TAR is not an archive of a format this converter knows; nothing converted.\n"}, nullptr},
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
      {"only a folder", "FOLDER.TAR",
       "t=tarfile.open(sys.argv[1],'w'); i=tarfile.TarInfo('sub'); i.type=tarfile.DIRTYPE; t.addfile(i); t.close()\n",
       "", 1, {"FOLDER.TAR holds no files to convert; nothing converted.\n"}, nullptr},
      // A header warned of is no damage.
      {"a tar with a malformed pax record", "PAX.TAR",
       "def hdr(name, size, kind):\n"
       "  i=tarfile.TarInfo(name); i.size=size; i.type=kind; return i.tobuf(tarfile.USTAR_FORMAT)\n"
       "rec=b'99 x=y\\n'\n"
       "open(sys.argv[1],'wb').write(hdr('PaxHeader',len(rec),b'x')+rec+bytes(512-len(rec))+hdr('ok.txt',3,b'0')+\n"
       "  b'ok\\n'+bytes(509+1024))\n",
       "", 0, {"PAX.TAR converted into PAX.ARJ (1 file(s)).\n"}, "PAX.ARJ"},
      // Names in UTF-8 are read as such in the C locale too.
      {"a zip of a name in UTF-8, in the C locale", "UTF.ZIP",
       "z=zipfile.ZipFile(sys.argv[1],'w'); z.writestr('caf\\u00e9.txt','x\\n'); z.close()\n", "", 0,
       {"UTF.ZIP converted into UTF.ARJ (1 file(s)).\n"}, "UTF.ARJ", {"LANG=C"}},
      // Only a header: what it says of its data is all there is to go by.
      {"an entry of 4 GB", "HUGE.TAR", HugeTar(4294967296), "", 2,
       {"Left out (4 GB or more): huge.bin\n"
        "HUGE.TAR is damaged or cannot be read (Truncated input file (needed 4294967296 bytes, only 1000 "
        "available)); nothing converted.\n"},
       nullptr},
      {"an entry of a byte less", "HUGE.TAR", HugeTar(4294967295), "", 2,
       {"Can't unpack huge.bin from HUGE.TAR (Truncated tar archive); nothing converted.\n"}, nullptr},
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
    RunOptions o;
    o.extra_env = c.env;
    ProcessResult r = Convert(c.host_name, o);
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

// Each kind of entry a tar can hold: what is stored of it (with its mode
// and time), what is left out and why, line by line.
TEST_F(Converter, EachKindOfEntry) {
  MakeWithPython(D("every.tar"),
                 "t=tarfile.open(sys.argv[1],'w',format=tarfile.PAX_FORMAT)\n"
                 "def add(name, kind=tarfile.REGTYPE, data=b'', mode=0o644, link=''):\n"
                 "  i=tarfile.TarInfo(name); i.type=kind; i.mode=mode; i.mtime=981173106; i.linkname=link\n"
                 "  i.size=len(data); t.addfile(i, io.BytesIO(data))\n"
                 "add('d', tarfile.DIRTYPE, mode=0o755)\n"
                 "add('d/f.txt', data=b'f\\n', mode=0o777)\n"
                 "add('ro.txt', data=b'ro\\n', mode=0o444)\n"
                 "add('one.b', data=b'1')\n"
                 "i=tarfile.TarInfo('GNUSparseFile.0/hole.bin'); i.mtime=981173106\n"
                 "i.pax_headers={'GNU.sparse.major':'1','GNU.sparse.minor':'0','GNU.sparse.name':'hole.bin',\n"
                 "               'GNU.sparse.realsize':'1048576'}\n"
                 "d=b'1\\n0\\n1\\n'.ljust(512,b'\\0')+b'x'; i.size=len(d); t.addfile(i, io.BytesIO(d))\n"
                 "add('list', data=b'l\\n')\n"
                 "add('.', data=b'x\\n')\n"
                 "add('hard.txt', tarfile.LNKTYPE, link='d/f.txt')\n"
                 "add('soft.txt', tarfile.SYMTYPE, link='d/f.txt')\n"
                 "add('d/up', tarfile.SYMTYPE, link='../ro.txt')\n"
                 "add('abs', tarfile.SYMTYPE, link='/etc/passwd')\n"
                 "add('dangling', tarfile.SYMTYPE, link='nothere')\n"
                 "add('lnk', tarfile.SYMTYPE, link='d')\n"
                 "add('lnk/e', tarfile.DIRTYPE)\n"
                 "add('lnk/g.txt', data=b'g\\n')\n"
                 "add('lnk/s', tarfile.SYMTYPE, link='x')\n"
                 "add('lnk/h', tarfile.LNKTYPE, link='d/f.txt')\n"
                 "add('h2', tarfile.LNKTYPE, link='lnk/f.txt')\n"
                 "add('h3', tarfile.LNKTYPE, link='nothere')\n"
                 "add('h4', tarfile.LNKTYPE, link='../x')\n"
                 "add('h5', tarfile.LNKTYPE, link='./')\n"
                 "add('pipe', tarfile.FIFOTYPE)\n"
                 "for n in ['a*b.txt', 'q?.txt', 'cr\\r.txt', ' lead.txt', 'trail.txt ', '\\tlead.txt',\n"
                 "          'trail.txt\\t', 'sub/.cfg']:\n"
                 "  add(n, data=b'x\\n')\n"
                 "add('./e//f/./g.txt', data=b'g\\n', mode=0o600)\n"
                 "add('.', tarfile.DIRTYPE)\n"
                 "add('dup.txt', data=b'1\\n')\n"
                 "add('dup.txt', data=b'22\\n')\n"
                 "add('dup.txt', tarfile.LNKTYPE, link='ro.txt')\n"
                 "t.close()\n");
  ProcessResult r = Convert("every.tar");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Own(r.out),
            "Left out (refused, its link points outside the archive's folder): d/up\n"
            "Left out (refused, its link points outside the archive's folder): abs\n"
            "Left out (refused, it would be written through a link): lnk/e/\n"
            "Left out (refused, it would be written through a link): lnk/g.txt\n"
            "Left out (refused, it would be written through a link): lnk/s\n"
            "Left out (its link cannot be made): lnk/h\n"
            "Left out (its link cannot be made): h2\n"
            "Left out (its link cannot be made): h3\n"
            "Left out (refused, its link points outside the archive's folder): h4\n"
            "Left out (refused, its link points outside the archive's folder): h5\n"
            "Left out (not a file): pipe\n"
            "Left out (the archiver cannot be given this name): a*b.txt\n"
            "Left out (the archiver cannot be given this name): q?.txt\n"
            "Left out (the archiver cannot be given this name): cr^M.txt\n"
            "Left out (the archiver cannot be given this name):  lead.txt\n"
            "Left out (the archiver cannot be given this name): trail.txt \n"
            "Left out (the archiver cannot be given this name): \tlead.txt\n"
            "Left out (the archiver cannot be given this name): trail.txt\t\n"
            "Left out (hidden name): sub/.cfg\n"
            "EVERY.TAR converted into EVERY.ARJ (9 file(s), 19 left out).\n");
  EXPECT_EQ(Listed(D("every.arj")),
            "d/f.txt 2 01-02-03 04:05:06 -rwxr-xr-x\n"
            "ro.txt 3 01-02-03 04:05:06 -rw-r--r--\n"
            "one.b 1 01-02-03 04:05:06 -rw-r--r--\n"
            "hole.bin 1048576 01-02-03 04:05:06 -rw-r--r--\n"
            "list 2 01-02-03 04:05:06 -rw-r--r--\n"
            "hard.txt 0 01-02-03 04:05:06 urwxr-xr-x\n"
            "soft.txt 2 01-02-03 04:05:06 -rwxr-xr-x\n"
            "e/f/g.txt 2 01-02-03 04:05:06 -rw-------\n"
            "dup.txt 0 01-02-03 04:05:06 urw-r--r--\n");
  // Extracted where it stands (the archiver makes a hard link from there).
  fs::create_directory(D("out"));
  ProcessResult x = m_.RealArj({"x", "-y", "-i", "../every.arj"}, D("out"));
  EXPECT_EQ(x.status, 0) << x.out;
  for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
           {"d/f.txt", "f\n"}, {"ro.txt", "ro\n"}, {"one.b", "1"}, {"hole.bin", "x" + std::string(1048575, '\0')}, {"list", "l\n"}, {"hard.txt", "f\n"},
           {"soft.txt", "f\n"}, {"e/f/g.txt", "g\n"}, {"dup.txt", "ro\n"}})
    EXPECT_EQ(ReadFile(D("out/" + path)), text) << path;
  EXPECT_TRUE(fs::is_empty(m_.tmp()));
}

// What is refused before anything is unpacked: its one line and its
// status, and nothing made or left.
TEST_F(Converter, RefusedBeforeItBegins) {
  fs::create_directory(D("DIR.TAR"));
  WriteFile(D("..zip"), "x\n");
  MakeWithPython(D("pack.tar"), ThreeFileTar("w"));
  WriteFile(D("PACK.ARJ"), "mine\n");
  MakeWithPython(D("three.tar"), ThreeFileTar("w"));
  const std::string usage = "Usage: molvek-convert ARCHIVE  (builds NAME.ARJ in the current directory)\n";
  const fs::path none = m_.top() / "none";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::vector<std::string> env = {};
  };
  const Case cases[] = {
      {{}, 2, usage},
      {{" \t", "\r\n"}, 2, usage},
      {{"NONE.TAR"}, 2, "Can't read NONE.TAR: No such file or directory; nothing converted.\n"},
      {{"DIR.TAR"}, 2, "Can't read DIR.TAR: it is a directory; nothing converted.\n"},
      {{"..zip"}, 1, "ZIP~UUI leaves no name for the archive; nothing converted.\n"},
      // Its host name is in lower case, the archive there in upper case.
      {{"pack.tar"}, 1, "PACK.ARJ already exists; PACK.TAR was not converted.\n"},
      {{"THREE.TAR"}, 2, "No temporary directory can be made: No such file or directory; nothing converted.\n",
       {"TMPDIR=" + none.string()}},
      {{"THREE.TAR"}, 2, "The archiver arj cannot be run; nothing converted.\n", {"PATH=" + none.string()}},
      {{"THREE.TAR"}, 2, "MOLVEK_DRIVES: drive C: directory \"" + none.string() + "\" does not exist\n",
       {"MOLVEK_DRIVES=C=" + none.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    RunOptions o;
    o.extra_env = c.env;
    ProcessResult r = m_.Run(BinPath("molvek-convert"), c.args, o);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
  // A source that cannot be read at all.
  ProcessResult r = m_.Run(BinPath("molvek-convert"), {"/proc/self/mem"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.rfind("Can't read mem: ", 0), 0u) << r.out;
  EXPECT_TRUE(r.out.ends_with("; nothing converted.\n")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_EQ(ReadFile(D("PACK.ARJ")), "mine\n");
  for (const char* made : {"pack.arj", "three.arj", "mem.arj"}) EXPECT_FALSE(fs::exists(D(made))) << made;
  EXPECT_TRUE(fs::is_empty(m_.tmp()));
}

// Given by hand, the arguments are one name, with no blanks or line end
// around it.
TEST_F(Converter, TheArgumentsAreOneName) {
  MakeWithPython(D("two words.tar"), ThreeFileTar("w"));
  // The user's switches for the archiver (here: leave the paths out) do
  // not change what it builds.
  RunOptions o;
  o.extra_env = {"ARJ_SW=-e"};
  ProcessResult r = m_.Run(BinPath("molvek-convert"), {" \t two", "words.tar", "\t \r\n"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Own(r.out), "TWOW~5VE.TAR converted into TWOW~4DZ.ARJ (3 file(s)).\n");
  EXPECT_EQ(r.out.find('\b'), std::string::npos) << "the archiver shows no running figures";
  EXPECT_EQ(Listed(D("two words.arj")),
            "one.txt 8 70-01-01 00:00:00 -rw-r--r--\nsub/two.txt 12 70-01-01 00:00:00 -rw-r--r--\n"
            "three.txt 10 70-01-01 00:00:00 -rw-r--r--\n");
}

// A tar of exactly `size` bytes: one file of zeros and the two blocks that
// end it.
std::string TarOfSize(size_t size) {
  return "i=tarfile.TarInfo('zeros.bin'); i.size=" + std::to_string(size - 1536) + "\n"
         "open(sys.argv[1],'wb').write(i.tobuf(tarfile.GNU_FORMAT)+bytes(i.size)+bytes(1024))\n";
}

// From 4 MiB on, the unpacking shows how far it has come: into a file or a
// pipe a line at each tenth, on a terminal every percent in place.
TEST_F(Converter, ProgressFromFourMiB) {
  const std::string done = "PROG.TAR converted into PROG.ARJ (1 file(s)).\n";
  MakeWithPython(D("prog.tar"), TarOfSize(4 * 1024 * 1024 - 512));
  ProcessResult r = Convert("PROG.TAR");
  EXPECT_EQ(Own(r.out), done);
  fs::remove(D("prog.arj"));
  MakeWithPython(D("prog.tar"), TarOfSize(4 * 1024 * 1024));
  r = Convert("PROG.TAR");
  EXPECT_EQ(r.status, 0);
  r.out = Own(r.out);
  std::vector<int> tenths;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Unpacking PROG.TAR ", 0) != 0) break;
    ASSERT_EQ(line.size(), 23u) << r.out;
    ASSERT_EQ(line.back(), '%') << r.out;
    tenths.push_back(std::stoi(line.substr(19, 3)) / 10);
  }
  EXPECT_EQ(tenths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << r.out;
  // The figures as read in blocks of 64 KiB.
  EXPECT_EQ(r.out.substr(0, r.out.find("Unpacking PROG.TAR 100%")),
            "Unpacking PROG.TAR  10%\nUnpacking PROG.TAR  20%\nUnpacking PROG.TAR  31%\nUnpacking PROG.TAR  40%\n"
            "Unpacking PROG.TAR  50%\nUnpacking PROG.TAR  60%\nUnpacking PROG.TAR  70%\nUnpacking PROG.TAR  81%\n"
            "Unpacking PROG.TAR  90%\n");
  EXPECT_EQ(r.out.substr(r.out.size() - done.size()), done);
  EXPECT_NE(r.out.find("Unpacking PROG.TAR 100%\n" + done), std::string::npos) << r.out;
  fs::remove(D("prog.arj"));

  // Compressed, the figures go with the bytes read, not with those unpacked:
  // 20 MiB of zeros first are hardly any of them, so what is left out next
  // is said before the first tenth.
  MakeWithPython(D("prog.tar.gz"),
                 "import random\n"
                 "random.seed(5)\n"
                 "t=tarfile.open(sys.argv[1],'w:gz')\n"
                 "for n, d in [('zeros.bin', bytes(20<<20)), ('.hidden', b'x'), ('random.bin', random.randbytes(9<<19))]:\n"
                 "  i=tarfile.TarInfo(n); i.size=len(d); t.addfile(i, io.BytesIO(d))\n"
                 "t.close()\n");
  r = Convert("prog.tar.gz");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("Left out (hidden name): .hidden\nUnpacking PROG~", 0), 0u) << r.out;
  fs::remove(D("prog.arj"));

  // On a terminal (an archive of 8 MiB here): each figure over the one
  // before it from 0 %, the line ended only after 100 %.
  MakeWithPython(D("prog.tar"), TarOfSize(8 * 1024 * 1024));
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  struct termios raw {};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::string shown;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) shown.append(buf, static_cast<size_t>(n));
  });
  RunOptions o;
  o.stdout_file = slave_name;
  r = Convert("PROG.TAR", o);
  close(slave);
  reader.join();
  close(master);
  EXPECT_EQ(r.status, 0);
  shown = Own(shown);
  std::vector<std::string> updates;
  for (size_t at = 0; (at = shown.find('\r', at)) != std::string::npos; ++at)
    updates.push_back(shown.substr(at + 1, shown.find('\r', at + 1) - at - 1));
  ASSERT_GT(updates.size(), 20u) << shown;
  EXPECT_EQ(shown[0], '\r') << shown;
  EXPECT_EQ(updates[0], "Unpacking PROG.TAR   0%");
  EXPECT_EQ(updates.back(), "Unpacking PROG.TAR 100%\n" + done);
  for (size_t i = 0; i + 1 < updates.size(); ++i) {
    SCOPED_TRACE(updates[i]);
    ASSERT_EQ(updates[i].size(), 23u);
    EXPECT_EQ(updates[i].substr(0, 19), "Unpacking PROG.TAR ");
    EXPECT_LT(std::stoi(updates[i].substr(19, 3)), std::stoi(updates[i + 1].substr(19, 3)));
  }
}

// Run by an ordinary user (not as root, where modes hold nobody back):
// the tree it unpacks, its list and its folders are its own to read, and
// they all go again.
TEST_F(Converter, AsAnOrdinaryUser) {
  MakeWithPython(D("pack.tar"), ThreeFileTar("w"));
  const fs::path own = m_.top() / "own";
  fs::create_directories(own);
  std::vector<std::string> program;
  if (geteuid() == 0) {
    for (const fs::path& p : {m_.top(), m_.C(), m_.D(), own}) chmod(p.c_str(), 0777);
    program = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (!fs::exists(program[0])) GTEST_SKIP() << "no setpriv to leave root with";
  }
  program.push_back("/usr/bin/env");
  for (const std::string& e : {"TMPDIR=" + own.string(), "XDG_RUNTIME_DIR=" + own.string(), "HOME=" + own.string()})
    program.push_back(e);
  program.push_back(BinPath("molvek-convert"));
  program.push_back("PACK.TAR");
  RunOptions o;
  o.timeout_seconds = 60;
  ProcessResult r = m_.Run(program[0], std::vector<std::string>(program.begin() + 1, program.end()), o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Own(r.out), "PACK.TAR converted into PACK.ARJ (3 file(s)).\n") << r.out;
  EXPECT_EQ(Listed(D("pack.arj")).substr(0, 8), "one.txt ");
  EXPECT_TRUE(fs::is_empty(own));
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
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(D("pack.arj")).permissions(), static_cast<fs::perms>(0644 & ~mask));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(D())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pack.arj", "pack.arj.part", "pack.arj.part-x", "pack.tar"}));
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(tmp, ec));
  fs::remove_all(tmp, ec);
}

// Whether a file of that name, of `size` bytes or more, is below dir (the
// converter's tree in the temporary directory).
bool Unpacked(const fs::path& dir, const std::string& name, uintmax_t size = 0) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.path().filename() == name && fs::file_size(e.path(), ec) >= size && !ec) return true;
  return false;
}

// A tar header of the ustar format, for a tar written by hand.
std::string TarHeader(const std::string& name, size_t size) {
  std::string h(512, '\0');
  std::snprintf(h.data(), 100, "%s", name.c_str());
  std::snprintf(h.data() + 100, 8, "%07o", 0644);
  std::snprintf(h.data() + 124, 12, "%011zo", size);
  std::snprintf(h.data() + 136, 12, "%011o", 981173106);
  std::memcpy(h.data() + 148, "        ", 8);
  h[156] = '0';
  std::memcpy(h.data() + 257, "ustar\00000", 8);
  unsigned sum = 0;
  for (unsigned char ch : h) sum += ch;
  std::snprintf(h.data() + 148, 8, "%06o", sum);
  return h;
}

// Converts SLOW.TAR, a pipe in D: through which a tar comes: one.txt and
// the first `head` bytes of big.bin (of `big` bytes) at once, the rest only
// once `more` says so.
ProcessResult ConvertFromPipe(const ArjMachine& m, size_t big, size_t head, const std::function<bool()>& more,
                              RunOptions o) {
  const fs::path fifo = m.D() / "slow.tar";
  if (!fs::exists(fifo)) {
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  }
  const std::string first =
      TarHeader("one.txt", 4) + "one\n" + std::string(508, '\0') + TarHeader("big.bin", big) + std::string(head, 'b');
  const std::string rest = std::string(big - head, 'b') + std::string(1024, '\0');
  std::atomic<bool> ended{false};
  std::thread writer([&] {
    int fd;  // not opened while the converter has not opened its end
    while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !ended)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    bool ok = write(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size());
    while (ok && !ended && !more()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (size_t at = 0; ok && at < rest.size();) {
      const ssize_t n = write(fd, rest.data() + at, rest.size() - at);
      ok = n > 0;
      at += ok ? static_cast<size_t>(n) : 0;
    }
    close(fd);
  });
  o.timeout_seconds = 60;
  ProcessResult r = m.Run(BinPath("molvek-convert"), {"SLOW.TAR"}, o);
  EXPECT_FALSE(r.timed_out);
  ended = true;
  writer.join();
  return r;
}

// Ctrl-C while the archive is still being unpacked (here the rest of it
// comes only then, the converter waiting for it in the middle of a file):
// it stops with its line, nothing built and nothing left. Killed outright
// there, what it left goes with the next conversion.
TEST_F(Converter, AnInterruptWhileItUnpacks) {
  const fs::path tmp = m_.tmp();
  std::atomic<bool> sent{false};
  RunOptions o;
  o.signal = SIGINT;
  o.signal_child_only = true;
  o.signal_if = [&] { return sent = Unpacked(tmp, "big.bin", 100000); };
  ProcessResult r = ConvertFromPipe(m_, 64u << 20, 100000, [&] { return sent.load(); }, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Stopped; nothing converted.\n");
  EXPECT_FALSE(fs::exists(D("slow.arj")));
  EXPECT_TRUE(fs::is_empty(tmp));

  sent = false;
  o.signal = SIGKILL;
  o.signal_if = [&] { return sent = Unpacked(tmp, "one.txt"); };
  r = ConvertFromPipe(m_, 1u << 20, 0, [&] { return sent.load(); }, o);
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_FALSE(fs::is_empty(tmp)) << "a killed conversion leaves its tree";
  MakeWithPython(D("pack.tar"), ThreeFileTar("w"));
  r = Convert("PACK.TAR");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::is_empty(tmp));
}

// NAME.ARJ made by another while the conversion runs is not replaced,
// whether the archive built is linked into place or copied from another
// file system; nothing of the conversion is left.
TEST_F(Converter, AnArchiveThatCameMeanwhileIsKept) {
  std::vector<fs::path> tmps = {m_.tmp()};
  struct stat a {}, b {};
  std::string tmpl = "/dev/shm/molvek-convert-test-XXXXXX";
  if (stat("/dev/shm", &a) == 0 && stat(D().c_str(), &b) == 0 && a.st_dev != b.st_dev && mkdtemp(tmpl.data()))
    tmps.push_back(tmpl);
  for (const fs::path& tmp : tmps) {
    SCOPED_TRACE(tmp);
    RunOptions o;
    o.extra_env = {"TMPDIR=" + tmp.string()};
    auto more = [&] {
      if (!Unpacked(tmp, "one.txt")) return false;
      WriteFile(D("slow.arj"), "mine\n");
      return true;
    };
    ProcessResult r = ConvertFromPipe(m_, 1u << 20, 0, more, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Own(r.out), "SLOW.ARJ already exists; SLOW.TAR was not converted.\n");
    EXPECT_EQ(ReadFile(D("slow.arj")), "mine\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(D())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"slow.arj", "slow.tar"}));
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove(D("slow.arj"));
  }
  std::error_code ec;
  if (tmps.size() > 1) fs::remove_all(tmps[1], ec);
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
  // The archiver alone killed from elsewhere while it builds: the same.
  RunOptions o;
  o.signal = SIGCONT;  // for the converter, nothing
  o.signal_if = [tmp] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string pid = e.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
      const std::string cwd = fs::read_symlink(e.path() / "cwd", ec).string();
      if (exe.filename() == "arj" && cwd.rfind(tmp.string() + "/", 0) == 0 && Unpacked(tmp, "big.bin")) {
        kill(std::stoi(pid), SIGKILL);
        return true;
      }
    }
    return false;
  };
  ProcessResult r = Convert("BIG.TAR", o);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("The archiver stopped before it was done; nothing converted."), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(D("big.arj")));
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
}  // namespace molvek::arj::testing
