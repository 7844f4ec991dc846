// molvek-cmd as molvek starts it: the tail handed over privately, a scratch
// drive map, a private PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "platform/cmd/cmdtest.h"
#include "platform/dos/names.h"

namespace molvek::cmd {
namespace {

using testing::BinPath;
using testing::Machine;
using testing::MakeExecutable;
using testing::ReadFile;
using testing::ReadRecord;
using testing::Record;
using testing::WriteFile;
namespace fs = std::filesystem;

const std::string kRecord = BinPath("cmd_record");

class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = m_.D() / "work";
    fs::create_directories(work_);
    fs::create_directories(m_.D() / "sub");
  }
  Machine m_;
  fs::path work_;
};

TEST_F(Interpreter, TranslatesDosPathsAndNamesForOrdinaryPrograms) {
  fs::create_directories(m_.C() / "x");
  WriteFile(m_.C() / "x" / "y", "");
  WriteFile(work_ / "a-very-long-name.txt", "");
  WriteFile(work_ / "readme.txt", "");
  WriteFile(work_ / "notes", "");
  Machine::Result r = m_.Run("/C " + kRecord +
                                 " C:\\X\\Y !C:\\L.L A-VE~BZT.TXT readme.txt NOTES. -v /opt plain NOSUCH.TXT",
                             work_);
  ASSERT_EQ(r.status, 0) << r.output;
  Record rec = ReadRecord(m_.Record());
  ASSERT_TRUE(rec.valid);
  EXPECT_EQ(rec.cwd, work_.string());
  EXPECT_FALSE(rec.got_tail);
  std::vector<std::string> want{kRecord,
                                (m_.C() / "x" / "y").string(),
                                "!" + (m_.C() / "l.l").string(),
                                "a-very-long-name.txt",
                                "readme.txt",
                                "notes",  // a trailing dot is an empty extension
                                "-v",
                                "/opt",
                                "plain",
                                "NOSUCH.TXT"};
  EXPECT_EQ(rec.argv, want);
  EXPECT_EQ(r.output, "record-out\n");
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Alt-E types capitals: "cat /tmp/x/hello.txt" arrives as "CAT /TMP/X/HELLO.TXT".
TEST_F(Interpreter, HostPathsInCapitalsFindTheOnePathThatMatchesWithoutRegardToCase) {
  fs::create_directories(m_.D() / "Mixed" / "x");
  WriteFile(m_.D() / "Mixed" / "x" / "hello.txt", "hello\n");
  WriteFile(m_.D() / "Mixed" / "x" / "Twin.txt", "");
  WriteFile(m_.D() / "Mixed" / "x" / "twin.TXT", "");
  WriteFile(m_.D() / "Mixed" / "x" / "EXACT.TXT", "");
  WriteFile(m_.D() / "Mixed" / "x" / "exact.txt", "");
  const std::string top = m_.D().string();
  struct Case {
    std::string given, passed;
  } cases[] = {
      {Upper(top + "/Mixed/x/hello.txt"), top + "/Mixed/x/hello.txt"},
      {Upper(top) + "/mixed/X/./HELLO.TXT", top + "/Mixed/x/./hello.txt"},
      {Upper(top + "/Mixed/x/twin.txt"), Upper(top + "/Mixed/x/twin.txt")},  // two match: as written
      {top + "/Mixed/x/EXACT.TXT", top + "/Mixed/x/EXACT.TXT"},                // exists as written
      {Upper(top + "/Mixed/x/none.txt"), Upper(top + "/Mixed/x/none.txt")},
      {Upper(top + "/Mixed/x/hello.txt/more"), Upper(top + "/Mixed/x/hello.txt/more")},
  };
  std::string tail = "/C " + kRecord;
  std::vector<std::string> want{kRecord};
  for (const Case& c : cases) {
    tail += " " + c.given;
    want.push_back(c.passed);
  }
  Machine::Result r = m_.Run(tail, work_);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadRecord(m_.Record()).argv, want);

  // The program named by a host path in capitals, and its argument.
  r = m_.Run("/C " + Upper("/bin/cat") + " " + Upper(top + "/Mixed/x/hello.txt"), work_);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "hello\n");
}

TEST_F(Interpreter, ShellCharactersInNamesAndCommandsAreData) {
  const std::string weird = "x;y&&$(touch PWNED1)`touch PWNED2`'q\"> z.txt";
  WriteFile(work_ / weird, "data");
  std::string alias = dos::AssignDosNames({weird})[0];
  ASSERT_NE(alias, weird);
  Machine::Result r = m_.Run("/C " + kRecord + " " + alias +
                                 " ; && $(touch PWNED3) `touch PWNED4` 'q' \"r\" |touch PWNED5",
                             work_);
  ASSERT_EQ(r.status, 0) << r.output;
  Record rec = ReadRecord(m_.Record());
  std::vector<std::string> want{kRecord, weird, ";", "&&", "$(touch", "PWNED3)", "`touch",
                                "PWNED4`", "'q'", "\"r\"", "|touch", "PWNED5"};
  EXPECT_EQ(rec.argv, want);
  for (const auto& e : fs::recursive_directory_iterator(m_.Top())) {
    EXPECT_FALSE(e.path().filename().string().starts_with("PWNED")) << e.path();
  }
  EXPECT_EQ(ReadFile(work_ / weird), "data");
}

TEST_F(Interpreter, ExitStatusIsPassedOn) {
  m_.SetEnv("CMD_RECORD_EXIT=7");
  EXPECT_EQ(m_.Run("/C " + kRecord, work_).status, 7);
}

// While an ordinary program runs, Ctrl-C and Ctrl-\ are its own: the
// interpreter ignores them, the program gets them as the interpreter had them.
TEST_F(Interpreter, WhileAProgramRunsCtrlCIsItsOwn) {
  const fs::path signals = m_.D() / "signals";
  m_.SetEnv("CMD_RECORD_SIGNALS=" + signals.string());
  ASSERT_EQ(m_.Run("/C " + kRecord, work_).status, 0);
  std::istringstream lines(ReadFile(signals));
  std::string own, parent;
  std::getline(lines, own);
  std::getline(lines, parent);
  auto ignores = [](const std::string& line, int sig) {
    return line.size() > 8 && ((std::strtoull(line.c_str() + 8, nullptr, 16) >> (sig - 1)) & 1) != 0;
  };
  EXPECT_TRUE(ignores(parent, SIGINT)) << parent;
  EXPECT_TRUE(ignores(parent, SIGQUIT)) << parent;
  EXPECT_FALSE(ignores(own, SIGINT)) << own;
  EXPECT_FALSE(ignores(own, SIGQUIT)) << own;
}

TEST_F(Interpreter, WhatCannotRunIsABadCommand) {
  Machine::Result r = m_.Run("/C NOSUCHPROG x", work_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Bad command or file name\n");
  // Redirected, the message goes where the caller looks for the output.
  r = m_.Run("/C NOSUCHPROG x > C:\\K.L", work_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(ReadFile(m_.C() / "k.l"), "Bad command or file name\n");
  // A directory is no program.
  EXPECT_EQ(m_.Run("/C D:\\SUB", work_).output, "Bad command or file name\n");
}

TEST_F(Interpreter, FindsProgramsWithoutRegardToCase) {
  fs::create_symlink(kRecord, m_.Bin() / "Rec-Prog");
  for (const char* name : {"rec-prog", "REC-PROG", "Rec-Prog"}) {
    Machine::Result r = m_.Run(std::string("/C ") + name + " arg", work_);
    ASSERT_EQ(r.status, 0) << name << ": " << r.output;
    Record rec = ReadRecord(m_.Record());
    EXPECT_EQ(rec.argv, (std::vector<std::string>{(m_.Bin() / "Rec-Prog").string(), "arg"}));
    fs::remove(m_.Record());
  }
  // A DOS path to the program, resolved through the DOS names.
  fs::create_symlink(kRecord, m_.C() / "recprog");
  EXPECT_EQ(m_.Run("/C C:\\RECPROG", work_).status, 0);
  EXPECT_EQ(ReadRecord(m_.Record()).argv[0], (m_.C() / "recprog").string());
}

// A name exactly as typed anywhere on PATH wins over a name that differs
// in case earlier on PATH; a name found only in another case must be the
// one such program of the first directory that has any.
TEST_F(Interpreter, TheExactNameAlongPathBeforeAnyOtherCase) {
  const fs::path later = m_.Top() / "later";
  fs::create_directories(later);
  m_.AddToPath(later.string());
  MakeExecutable(m_.Bin() / "LS", "#!/bin/sh\n: > \"$0.ran\"\n");
  fs::create_symlink(kRecord, later / "ls");
  struct Case {
    const char* typed;
    std::string runs;
  } cases[] = {{"ls", (later / "ls").string()},
               {"LS", (m_.Bin() / "LS").string()},
               {"Ls", (m_.Bin() / "LS").string()}};
  for (const Case& c : cases) {
    fs::remove(m_.Record());
    fs::remove(m_.Bin() / "LS.ran");
    Machine::Result r = m_.Run(std::string("/C ") + c.typed + " arg", work_);
    ASSERT_EQ(r.status, 0) << c.typed << ": " << r.output;
    const bool script = c.runs == (m_.Bin() / "LS").string();
    EXPECT_EQ(fs::exists(m_.Bin() / "LS.ran"), script) << c.typed;
    if (!script) {
      EXPECT_EQ(ReadRecord(m_.Record()).argv[0], c.runs) << c.typed;
    }
  }
  // Two programs of one name in two cases in the first directory that has
  // any: neither is taken, nor one further along PATH.
  MakeExecutable(m_.Bin() / "Tool", "#!/bin/sh\n: > \"$0.ran\"\n");
  MakeExecutable(m_.Bin() / "TOOL", "#!/bin/sh\n: > \"$0.ran\"\n");
  fs::create_symlink(kRecord, later / "tOOl");
  fs::remove(m_.Record());
  EXPECT_EQ(m_.Run("/C tool", work_).output, "Bad command or file name\n");
  EXPECT_FALSE(fs::exists(m_.Bin() / "Tool.ran"));
  EXPECT_FALSE(fs::exists(m_.Bin() / "TOOL.ran"));
  EXPECT_FALSE(fs::exists(m_.Record()));
}

// The programs of this system come from the interpreter's own directory
// before PATH, so a build never runs an installed molvek-arj.
TEST_F(Interpreter, SystemProgramsFromTheInterpretersOwnDirectoryFirst) {
  const fs::path own = m_.Top() / "own";
  m_.UseInterpreterIn(own);
  MakeExecutable(m_.Bin() / "molvek-arj", "#!/bin/sh\n: > \"$0.ran\"\n");
  fs::create_symlink(kRecord, own / "molvek-arj");
  ASSERT_EQ(m_.Run("/C molvek-arj l BACKUP.ARJ", work_).status, 0);
  EXPECT_FALSE(fs::exists(m_.Bin() / "molvek-arj.ran"));
  EXPECT_EQ(ReadRecord(m_.Record()).argv[0], (own / "molvek-arj").string());
  // Without one of its own, the one on PATH.
  fs::remove(own / "molvek-arj");
  ASSERT_EQ(m_.Run("/C molvek-arj l BACKUP.ARJ", work_).status, 0);
  EXPECT_TRUE(fs::exists(m_.Bin() / "molvek-arj.ran"));
}

TEST_F(Interpreter, TheCurrentDirectoryIsSearchedOnlyForDosProgramNames) {
  // A file lying in the browsed directory cannot stand in for a tool on PATH.
  MakeExecutable(work_ / "less", "#!/bin/sh\ntouch \"$0.ran\"\n");
  fs::create_symlink(kRecord, m_.Bin() / "less");
  ASSERT_EQ(m_.Run("/C LESS README.TXT", work_).status, 0);
  EXPECT_FALSE(fs::exists(work_ / "less.ran"));
  EXPECT_EQ(ReadRecord(m_.Record()).argv[0], (m_.Bin() / "less").string());
  // Without a program on PATH the bare name is not found at all.
  MakeExecutable(work_ / "tool", "#!/bin/sh\ntouch \"$0.ran\"\n");
  EXPECT_EQ(m_.Run("/C TOOL", work_).output, "Bad command or file name\n");
  EXPECT_FALSE(fs::exists(work_ / "tool.ran"));
}

TEST_F(Interpreter, BatchFilesRunUnderTheShell) {
  // Neither executable nor with "#!": .BAT is enough.
  WriteFile(work_ / "run.bat", "printf '%s|' \"$@\" > \"$BAT_OUT\"\n");
  WriteFile(work_ / "readme.txt", "");
  WriteFile(m_.Bin() / "hello.bat", "printf 'hello %s' \"$1\" > \"$BAT_OUT\"\n");
  m_.SetEnv("BAT_OUT=" + (m_.Top() / "bat-out").string());
  ASSERT_EQ(m_.Run("/C RUN.BAT README.TXT $(id)", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.Top() / "bat-out"), "readme.txt|$(id)|");
  // A name without an extension finds NAME.BAT on PATH.
  ASSERT_EQ(m_.Run("/C HELLO world", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.Top() / "bat-out"), "hello world");
}

TEST_F(Interpreter, SystemProgramsGetTheArgumentTextOffTheArgumentList) {
  m_.UseInterpreterIn(m_.Bin());
  fs::create_symlink(kRecord, m_.Bin() / "molvek-arj");
  for (const char* name : {"molvek-arj", "MOLVEK-ARJ"}) {
    Machine::Result r = m_.Run(
        std::string("/C ") + name + " x -v -gSECRET BACKUP.ARJ  D:\\SUB\\ !C:\\L.L > C:\\K.L",
        work_);
    ASSERT_EQ(r.status, 0) << r.output;
    Record rec = ReadRecord(m_.Record());
    EXPECT_TRUE(rec.got_tail);
    EXPECT_EQ(rec.tail, "x -v -gSECRET BACKUP.ARJ  D:\\SUB\\ !C:\\L.L");
    EXPECT_EQ(rec.argv, std::vector<std::string>{(m_.Bin() / "molvek-arj").string()});
    EXPECT_EQ(ReadFile(m_.C() / "k.l"), "record-out\n");
  }
}

// The interpreter has nothing left to do after a program of this system, so
// the program takes its place and the caller waits on one process, not two;
// a print run keeps the interpreter, which finishes the print job.
TEST_F(Interpreter, ASystemProgramTakesTheInterpretersPlaceUnlessItPrintsOrIsCopied) {
  m_.UseInterpreterIn(m_.Bin());
  fs::create_symlink(kRecord, m_.Bin() / "molvek-arj");
  const fs::path parent = m_.Top() / "parent";
  m_.SetEnv("CMD_RECORD_PARENT=" + parent.string());
  const std::string us = std::to_string(getpid());

  // Output that the interpreter copies into its file keeps the interpreter
  // there to see the copy through.
  Machine::Result r = m_.Run("/C molvek-arj l BACKUP.ARJ > C:\\K.L", work_);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(ReadFile(parent), us);
  EXPECT_EQ(ReadFile(m_.C() / "k.l"), "record-out\n");
  // Nothing to finish after it: the program takes the interpreter's place.
  EXPECT_EQ(m_.Run("/C molvek-arj l BACKUP.ARJ", work_).status, 0);
  EXPECT_EQ(ReadFile(parent), us);
  m_.SetEnv("CMD_RECORD_EXIT=3");
  EXPECT_EQ(m_.Run("/C molvek-arj t BACKUP.ARJ", work_).status, 3);
  EXPECT_EQ(ReadFile(parent), us);

  r = m_.Run("/C molvek-arj p BACKUP.ARJ > LPT1", work_);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(ReadFile(parent), us);
  EXPECT_EQ(ReadFile(work_ / "lpt1.prn"), "record-out\n");
  EXPECT_EQ(r.output, "No printer spooler (lp, lpr): the output was added to " + (work_ / "lpt1.prn").string() +
                          "\n");

  // A file that cannot be run: the interpreter is still there to say so.
  fs::remove(m_.Bin() / "molvek-arj");
  MakeExecutable(m_.Bin() / "molvek-arj", std::string("\x7f" "ELF not really", 15));
  r = m_.Run("/C molvek-arj l BACKUP.ARJ > C:\\K.L", work_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(m_.C() / "k.l"), "Bad command or file name\n");
}

TEST_F(Interpreter, RedirectionTruncatesAppendsAndReads) {
  ASSERT_EQ(m_.Run("/C " + kRecord + " > C:\\OUT.TXT", work_).status, 0);
  ASSERT_EQ(m_.Run("/C " + kRecord + " > C:\\OUT.TXT", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.C() / "out.txt"), "record-out\n");  // made in lower case
  ASSERT_EQ(m_.Run("/C " + kRecord + " >> C:\\OUT.TXT", work_).status, 0);
  ASSERT_EQ(m_.Run("/C " + kRecord + ">>c:\\out.txt", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.C() / "out.txt"), "record-out\nrecord-out\nrecord-out\n");
  // A host path, and input from a file.
  WriteFile(m_.C() / "in.txt", "typed\n");
  m_.SetEnv("CMD_RECORD_ECHO=1");
  fs::path host_out = m_.Top() / "host-out";
  Machine::Result r = m_.Run("/C " + kRecord + " < C:\\IN.TXT > " + host_out.string(), work_);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadFile(host_out), "typed\n");
  EXPECT_EQ(r.output, "");
  // Into a directory that does not exist: nothing runs.
  fs::remove(m_.Record());
  r = m_.Run("/C " + kRecord + " > C:\\NODIR\\OUT.TXT", work_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "File creation error\n");
  EXPECT_FALSE(fs::exists(m_.Record()));
}

TEST_F(Interpreter, RedirectionToNulDiscardsTheOutput) {
  for (const char* target : {"NUL", "nul", "NUL:"}) {
    fs::remove(m_.Record());
    Machine::Result r = m_.Run("/C " + kRecord + " > " + target, work_);
    ASSERT_EQ(r.status, 0) << target;
    EXPECT_EQ(r.output, "") << target << ": the output stayed on the caller's standard output";
    EXPECT_TRUE(ReadRecord(m_.Record()).valid) << target << ": the program did not run";
    EXPECT_TRUE(fs::is_empty(m_.C())) << target;
    EXPECT_TRUE(fs::is_empty(work_)) << target;
  }
}

// The program writing into the file does not tell; the interpreter does.
TEST_F(Interpreter, AFileThatCannotTakeTheOutputIsInsufficientDiskSpace) {
  const std::string arj = BinPath("molvek-arj");
  m_.AddToPath("/usr/bin:/bin");  // the real arj
  WriteFile(m_.D() / "sub" / "a.txt", "alpha");
  ASSERT_EQ(m_.Run("/C " + arj + " a D:\\X.ARJ D:\\SUB\\A.TXT", work_, 60).status, 0);
  for (const std::string& command : {kRecord, arj + " l D:\\X.ARJ"}) {
    for (const char* redirection : {" > /dev/full", " >> /dev/full"}) {
      Machine::Result r = m_.Run("/C " + command + redirection, work_, 60);
      EXPECT_EQ(r.status, 39) << command << redirection;
      EXPECT_EQ(r.output, "Insufficient disk space\n") << command << redirection;
    }
  }
  // A file that takes it all is written whole.
  Machine::Result r = m_.Run("/C " + arj + " l D:\\X.ARJ > C:\\K.L", work_, 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(ReadFile(m_.C() / "k.l").find("A.TXT"), std::string::npos);
  // And added to with ">>".
  const std::string once = ReadFile(m_.C() / "k.l");
  r = m_.Run("/C " + arj + " l D:\\X.ARJ >> C:\\K.L", work_, 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadFile(m_.C() / "k.l"), once + once);
}

TEST_F(Interpreter, PrinterGoesToTheSpooler) {
  fs::create_symlink(BinPath("cmd_fake_lp"), m_.Bin() / "lp");
  fs::path printed = m_.Top() / "printed";
  m_.SetEnv("FAKE_LP_OUT=" + printed.string());
  for (const char* device : {"LPT1", "prn", "lpt1:"}) {
    fs::remove(printed);
    Machine::Result r = m_.Run("/C " + kRecord + " p BACKUP.ARJ > " + device, work_);
    ASSERT_EQ(r.status, 0) << device << ": " << r.output;
    EXPECT_EQ(ReadFile(printed), "[lp]\nrecord-out\n") << device;
    EXPECT_EQ(r.output, "");
  }
  // lpr when there is no lp.
  fs::remove(m_.Bin() / "lp");
  fs::create_symlink(BinPath("cmd_fake_lp"), m_.Bin() / "lpr");
  fs::remove(printed);
  ASSERT_EQ(m_.Run("/C COPY NOPE.TXT > LPT1", work_).status, 1);
  EXPECT_EQ(ReadFile(printed), "[lpr]\nFile not found - NOPE.TXT\n        0 file(s) copied\n");
}

// Without a spooler the printout lasts: LPT1.PRN in the directory the
// program was started in (the interpreter's own when it was started alone),
// else in the user's data directory; the line names the file.
TEST_F(Interpreter, PrinterWithoutSpoolerFillsLpt1PrnInTheStartDirectory) {
  const fs::path data = m_.Top() / "data";
  m_.SetEnv("XDG_DATA_HOME=" + data.string());
  Machine::Result r = m_.Run("/C " + kRecord + " > LPT1", work_);
  ASSERT_EQ(r.status, 0) << r.output;
  r = m_.Run("/C " + kRecord + " > PRN", work_);
  ASSERT_EQ(r.status, 0) << r.output;
  fs::path file = work_ / "lpt1.prn";
  EXPECT_EQ(ReadFile(file), "record-out\nrecord-out\n");
  EXPECT_EQ(r.output,
            "No printer spooler (lp, lpr): the output was added to " + file.string() + "\n");
  // The directory molvek was started in.
  m_.SetEnv("MOLVEK_START_DIRECTORY=" + m_.D().string());
  ASSERT_EQ(m_.Run("/C " + kRecord + " > LPT1", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.D() / "lpt1.prn"), "record-out\n");
  // One that cannot take it (a link lies there): the data directory, made.
  fs::remove(m_.D() / "lpt1.prn");
  fs::create_symlink(m_.Top() / "victim", m_.D() / "lpt1.prn");
  r = m_.Run("/C " + kRecord + " > LPT1", work_);
  ASSERT_EQ(r.status, 0) << r.output;
  file = data / "molvek" / "lpt1.prn";
  EXPECT_EQ(ReadFile(file), "record-out\n");
  EXPECT_EQ(r.output, "No printer spooler (lp, lpr): the output was added to " + file.string() + "\n");
  EXPECT_FALSE(fs::exists(m_.Top() / "victim"));
}

TEST_F(Interpreter, CommandComIsTheUsersShellInTheCurrentDirectory) {
  fs::path shell = m_.Top() / "myshell";
  MakeExecutable(shell, "#!/bin/sh\npwd > \"$SHELL.ran\"\necho \"$#\" >> \"$SHELL.ran\"\nexit 3\n");
  m_.SetEnv("SHELL=" + shell.string());
  Machine::Result r = m_.Run("/C COMMAND.COM ", work_);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(ReadFile(m_.Top() / "myshell.ran"), work_.string() + "\n0\n");
  EXPECT_EQ(m_.Run("/C EXIT", work_).status, 0);
  EXPECT_EQ(m_.Run("/C ", work_).status, 0);
}

// ---- COPY ---------------------------------------------------------------------

class Copy : public Interpreter {
 protected:
  void SetUp() override {
    Interpreter::SetUp();
    WriteFile(work_ / "a.txt", "alpha");
    WriteFile(work_ / "b.txt", "beta");
    WriteFile(work_ / "c.doc", "gamma");
    WriteFile(work_ / "a-very-long-name.txt", "long");
  }
  std::string Y() { return ReadFile(m_.C() / "y.l"); }
};

TEST_F(Copy, OneFileIntoADirectoryAsTheDirectoryPanelRunsIt) {
  auto old = fs::last_write_time(work_ / "a.txt") - std::chrono::hours(48);
  fs::last_write_time(work_ / "a.txt", old);
  Machine::Result r = m_.Run("/C COPY  A.TXT D:\\SUB\\ > C:\\Y.L", work_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(Y(), "        1 file(s) copied\n");
  EXPECT_EQ(ReadFile(m_.D() / "sub" / "a.txt"), "alpha");
  EXPECT_EQ(fs::last_write_time(m_.D() / "sub" / "a.txt"), old);
  // A long name keeps its host name; an existing target is replaced.
  WriteFile(m_.D() / "sub" / "a-very-long-name.txt", "old");
  ASSERT_EQ(m_.Run("/C COPY  A-VE~BZT.TXT D:\\SUB > C:\\Y.L", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.D() / "sub" / "a-very-long-name.txt"), "long");
}

TEST_F(Copy, ToAFile) {
  Machine::Result r = m_.Run("/C COPY A.TXT C:\\B.TXT", work_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "        1 file(s) copied\n");
  EXPECT_EQ(ReadFile(m_.C() / "b.txt"), "alpha");
  // Onto an existing file, found through its DOS name.
  WriteFile(m_.C() / "Target.TXT", "old");
  ASSERT_EQ(m_.Run("/C COPY B.TXT C:\\TARGET.TXT", work_).status, 0);
  EXPECT_EQ(ReadFile(m_.C() / "Target.TXT"), "beta");
}

TEST_F(Copy, WildcardListsEachFile) {
  Machine::Result r = m_.Run("/C COPY *.TXT D:\\SUB", work_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "A-VE~BZT.TXT\nA.TXT\nB.TXT\n        3 file(s) copied\n");
  EXPECT_EQ(ReadFile(m_.D() / "sub" / "b.txt"), "beta");
  EXPECT_FALSE(fs::exists(m_.D() / "sub" / "c.doc"));
  r = m_.Run("/C COPY D:\\WORK\\?.TXT C:\\", work_);
  EXPECT_EQ(r.output, "D:\\WORK\\A.TXT\nD:\\WORK\\B.TXT\n        2 file(s) copied\n");
  // A directory as the source: all its files.
  r = m_.Run("/C COPY D:\\WORK C:\\", work_);
  EXPECT_EQ(r.output,
            "D:\\WORK\\A-VE~BZT.TXT\nD:\\WORK\\A.TXT\nD:\\WORK\\B.TXT\nD:\\WORK\\C.DOC\n"
            "        4 file(s) copied\n");
}

TEST_F(Copy, WildcardToOneFileCombinesAndATemplateRenames) {
  Machine::Result r = m_.Run("/C COPY ?.TXT C:\\ALL.TXT", work_);
  EXPECT_EQ(r.output, "A.TXT\nB.TXT\n        1 file(s) copied\n");
  EXPECT_EQ(ReadFile(m_.C() / "all.txt"), "alphabeta");
  r = m_.Run("/C COPY ?.TXT *.BAK", work_);
  EXPECT_EQ(r.output, "A.TXT\nB.TXT\n        2 file(s) copied\n");
  EXPECT_EQ(ReadFile(work_ / "a.bak"), "alpha");
  EXPECT_EQ(ReadFile(work_ / "b.bak"), "beta");
}

TEST_F(Copy, MissingSourceIsReportedAndNothingIsMade) {
  Machine::Result r = m_.Run("/C COPY  NOPE.TXT D:\\SUB\\ > C:\\Y.L", work_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Y(), "File not found - NOPE.TXT\n        0 file(s) copied\n");
  EXPECT_TRUE(fs::is_empty(m_.D() / "sub"));
  r = m_.Run("/C COPY nope.* C:\\NEW.TXT", work_);
  EXPECT_EQ(r.output, "File not found - NOPE.*\n        0 file(s) copied\n");
  EXPECT_FALSE(fs::exists(m_.C() / "new.txt"));
  r = m_.Run("/C COPY A.TXT C:\\NODIR\\", work_);
  EXPECT_EQ(r.output, "Path not found\n        0 file(s) copied\n");
  EXPECT_EQ(m_.Run("/C COPY", work_).output, "Required parameter missing\n");
}

TEST_F(Copy, NeverOntoItself) {
  Machine::Result r = m_.Run("/C COPY A.TXT", work_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "File cannot be copied onto itself\n        0 file(s) copied\n");
  r = m_.Run("/C COPY A.TXT D:\\WORK\\a.txt", work_);
  EXPECT_EQ(r.output, "File cannot be copied onto itself\n        0 file(s) copied\n");
  EXPECT_EQ(ReadFile(work_ / "a.txt"), "alpha");
}

}  // namespace
}  // namespace molvek::cmd
