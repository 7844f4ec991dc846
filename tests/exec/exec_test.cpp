// RunCommand, the DOS shell and the execute dialog on the scripted console,
// with real processes: a recording program (or molvek-cmd) as COMSPEC.
#include "exec/exec.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/cmd/cmdtest.h"
#include "platform/console/scripted.h"
#include "shell/shell_fixture.h"
#include "ui/windows.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;
using cmd::testing::BinPath;
using cmd::testing::MakeExecutable;
using cmd::testing::ReadRecord;
using testing::EnvVar;
using testing::ReadFile;
using testing::WriteFile;

// Each code holds the BIOS scan code in the high byte and the ASCII character in the low byte:
// 0x1C0D is scan code 0x1C with carriage return 0x0D.
constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D;

// Standard output into a file for the life of the object: the exec service
// writes the banner and the pause there, on the terminal.
class CaptureStdout {
 public:
  // Descriptor 1 itself is redirected, not just the C stream, so child processes write into the
  // file too. O_CLOEXEC stays with fd; the copy that dup2 makes on 1 does not carry it, so a child
  // still inherits its output.
  explicit CaptureStdout(const fs::path& file) : file_(file) {
    // Text already buffered must go to the old output, or it would turn up in the capture file.
    std::fflush(stdout);
    saved_ = dup(1);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 1);
    close(fd);
  }
  ~CaptureStdout() { Stop(); }
  // Restores descriptor 1 and returns what the file holds. A second call finds saved_ at -1, skips
  // the restoring and just reads the file again, so a test may call Stop and leave the destructor
  // to do the same after an exception.
  std::string Stop() {
    if (saved_ >= 0) {
      // Flushed while 1 still points at the file; after the dup2 the buffered rest would land on
      // the real output and be missing from the result.
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      saved_ = -1;
    }
    return ReadFile(file_);
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

// The pause after a screen run waits for a key on the controlling terminal.
// Runs the body in a child process that has none (and its standard output
// in `captured`), so a test never waits on the developer's terminal.
bool WithoutTerminal(const std::function<void()>& body, const fs::path& capture,
                     std::string& captured) {
  // Without this flush the child would inherit unwritten text and print it a second time.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal. The call needs a process that does not lead its
    // group, which a freshly forked child is not.
    setsid();
    CaptureStdout out(capture);
    // An exception leaving this block would unwind into the child's copy of the test runner, which
    // would then carry on with the remaining tests beside the parent.
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "exception";
    }
    out.Stop();
    std::fflush(stderr);
    // _exit skips the exit handlers and static destructors that belong to the parent, and flushes
    // no streams, hence the flush by hand above. The exit status is how a failure recorded in the
    // child gets to the parent, so the caller must check the returned bool.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  captured = ReadFile(capture);
  // A child ended by a signal counts as failed as well. What the body changes in memory, such as
  // Runs() or the console's keys, is lost with the child, so checks on it belong inside the body.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives each test a scratch drive map, a program state started in D:\WORK, a hidden cursor and a
// filled screen. COMSPEC names the recording program, so a run leaves its command tail, directory
// and arguments in record_ for Rec() to read.
class Exec : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = &testing::FreshConsole();
    Runs() = RunState{};
    scratch_.Start('D', "work");
    work_ = scratch_.Drive('D') / "work";
    ProgramState& p = Program();
    p.WorkRoot = "C:\\";
    // Drives count from A: as 0, so 3 is D:, in step with the two directories below.
    p.StartDrive = 3;
    p.StartDirectory = "D:\\WORK";
    p.CurrentDirectory = "D:\\WORK";
    // Differs from the hidden shape set next, so a test can tell a cursor restored for the
    // program's end from one left alone.
    p.SavedCursorShape = 0x0607;
    SetCursorShape(con::kCursorHidden);
    // A screen full of something that a clear would wipe.
    for (size_t i = 0; i < con::M().video.size(); ++i) {
      // The letters run a, b, c and on through z, then start over; a test that finds "abc" at
      // column 1 of row 1 knows the caller's screen is still there.
      con::M().video[i] = {static_cast<uint8_t>('a' + i % 26), 0x1E};
    }
    before_ = con::M().video;
  }

  cmd::testing::Record Rec() { return ReadRecord(record_); }
  // Compares characters and attributes of the whole video memory, so a change of colour alone
  // counts as a change.
  bool ScreenKept() { return con::M().video == before_; }
  // Rows above from_row are not looked at: a run with the banner passes 2, because row 1 then
  // holds text.
  bool ScreenCleared(int from_row = 1) {
    for (int row = from_row; row <= con::kRows; ++row) {
      for (int col = 1; col <= con::kColumns; ++col) {
        if (!(con::M().Cell(col, row) == con::ScreenCell{' ', 0x07})) return false;
      }
    }
    return true;
  }

  // Declared first because members are initialised in order of declaration: record_ and capture_
  // take their paths from its root, and record_var_ in turn uses record_.
  testing::Scratch scratch_;
  fs::path work_;
  fs::path record_ = scratch_.Root() / "record";
  fs::path capture_ = scratch_.Root() / "stdout";
  con::ScriptedBackend* console_ = nullptr;
  con::VideoMemory before_{};
  EnvVar comspec_{"COMSPEC", BinPath("cmd_record")};
  EnvVar record_var_{"CMD_RECORD", record_.string()};
};

TEST_F(Exec, ARedirectedRunKeepsTheScreenAndTheHiddenCursor) {
  // A window smaller than the screen, so that a reset to another window would show in the check
  // below.
  con::Window(5, 7, 28, 21);
  RunCommand("molvek-arj", "l BACKUP.ARJ > C:\\K.L");
  EXPECT_EQ(Runs().CommandRan, 1);
  cmd::testing::Record r = Rec();
  ASSERT_TRUE(r.valid);
  // The tail is "/C ", the program, a blank and the arguments as given. The redirection is passed
  // on as text for the interpreter to carry out.
  EXPECT_EQ(r.tail, "/C molvek-arj l BACKUP.ARJ > C:\\K.L");
  EXPECT_EQ(r.cwd, work_.string());
  EXPECT_TRUE(r.stdin_null);  // no question can hang the program
  EXPECT_TRUE(ScreenKept());
  EXPECT_EQ(GetCursorShape(), con::kCursorHidden);
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{5, 7, 28, 21}));
  ASSERT_EQ(console_->child_runs.size(), 1u);
  EXPECT_FALSE(console_->child_runs[0].screen_run);
}

TEST_F(Exec, WhatCountsAsARedirectionIntoAFile) {
  struct Case {
    const char* arguments;
    bool into_file;
  } cases[] = {
      {"p BACKUP.ARJ > LPT1", false},  // the printer is no file
      {"p BACKUP.ARJ > lpt1", true},   // the test is case-sensitive
      {"p BACKUP.ARJ >C:\\T.L", true},
      {"BACKUP.ARJ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    con::M().video = before_;
    // The list grows with each run; emptied here so that the size check and index 0 speak of this
    // case.
    console_->child_runs.clear();
    // The cases that are screen runs write to the real standard output, which would otherwise mix
    // with the test's own report.
    CaptureStdout out(capture_);
    RunCommand("ARJ", c.arguments);
    out.Stop();
    ASSERT_EQ(console_->child_runs.size(), 1u);
    EXPECT_EQ(console_->child_runs[0].screen_run, !c.into_file);
    EXPECT_EQ(c.into_file ? ScreenKept() : ScreenCleared(), true);
    EXPECT_EQ(GetCursorShape(), con::kCursorHidden);
    // The blank after the program name is there even with no arguments, giving "/C ARJ ".
    EXPECT_EQ(Rec().tail, std::string("/C ARJ ") + c.arguments);
    if (!c.into_file) {
      EXPECT_EQ(con::ActiveWindow(), con::Rect{});
    }
  }
}

TEST_F(Exec, AnEmptyProgramRunsNothing) {
  // A key left waiting as a probe: a pause on the console would take it, and Pending() would drop
  // from 1 to 0.
  console_->Key(kEsc);
  Runs().RunMode = 2;
  // Set to 1 beforehand, so the 0 found afterwards must have been written by RunCommand.
  Runs().CommandRan = 1;
  RunCommand("", "l BACKUP.ARJ");
  EXPECT_EQ(Runs().CommandRan, 0);
  EXPECT_TRUE(console_->child_runs.empty());
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_EQ(console_->Pending(), 1u);  // no pause
  EXPECT_TRUE(ScreenKept());
  EXPECT_EQ(GetCursorShape(), con::kCursorHidden);
}

TEST_F(Exec, AMissingInterpreterEndsTheProgramWithoutPause) {
  const char* comspecs[] = {"/nonexistent/molvek-cmd", "", "C:\\NOCMD.EXE"};
  for (const char* comspec : comspecs) {
    SCOPED_TRACE(comspec);
    EnvVar missing("COMSPEC", std::string(comspec));
    Hooks().output.clear();
    console_->Key(kEsc);
    fs::create_directories(scratch_.Drive('D') / "other");
    // Moves away from the start directory, so that D:\WORK found after the exit shows that the
    // program went back there.
    dos::ChDir("D:\\OTHER");
    Runs().RunMode = 2;
    bool ended = false;
    try {
      RunCommand("ARJ", "t BACKUP.ARJ");
    } catch (const ProgramExit& e) {
      ended = true;
      EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(Hooks().output, "Out of memory !\n");
    EXPECT_EQ(console_->Pending(), 1u);
    EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
    EXPECT_TRUE(ScreenCleared());
    EXPECT_EQ(GetCursorShape(), 0x0607);
    while (console_->Pending() > 0) ReadKeyCode();
  }
}

TEST_F(Exec, TheBannerAndTheTailOfAProgramAlone) {
  Runs().RunMode = 1;
  CaptureStdout out(capture_);
  RunCommand("COMMAND.COM", "");
  // The banner goes to two places, the console's video memory and the real standard output, and
  // both are checked. rfind with position 0 is a prefix test, since the recording program's own
  // output follows the banner.
  std::string terminal = out.Stop();
  EXPECT_EQ(Rec().tail, "/C COMMAND.COM ");
  EXPECT_EQ(con::RowText(1), std::string(kExitBanner) + std::string(80 - kExitBanner.size(), ' '));
  EXPECT_TRUE(ScreenCleared(2));
  EXPECT_EQ(terminal.rfind(std::string(kExitBanner) + "\n", 0), 0u) << terminal;
  EXPECT_EQ(GetCursorShape(), con::kCursorHidden);
}

TEST_F(Exec, ThePauseAfterARedirectedRunIsOnTheScreen) {
  console_->Key(kEsc);
  Runs().RunMode = 2;
  RunCommand("ARJ", "t BACKUP.ARJ > C:\\T.L");
  // A redirected run leaves the screen with the program, so its pause takes the key from the
  // console; the queued Esc is used up.
  EXPECT_EQ(console_->Pending(), 0u);
  EXPECT_NE(con::ScreenText().find(kPauseText), std::string::npos);
}

TEST_F(Exec, ThePauseAfterAScreenRunComesAfterTheProgramsOutput) {
  std::string terminal;
  bool ok = WithoutTerminal(
      [&] {
        Runs().RunMode = 2;
        RunCommand("PROG", "ARG");
        EXPECT_EQ(GetCursorShape(), con::kCursorHidden);
      },
      capture_, terminal);
  EXPECT_TRUE(ok) << terminal;
  EXPECT_EQ(terminal, "record-out\n\n" + std::string(kPauseText) + "\n");
}

TEST_F(Exec, TheChainThroughTheRealInterpreter) {
  EnvVar comspec("COMSPEC", BinPath("molvek-cmd"));
  // The interpreter is a separate process and learns the scratch drives from this variable; with
  // it C:\K.L becomes k.l in the scratch directory of C:.
  EnvVar drives("MOLVEK_DRIVES", "C=" + scratch_.Drive('C').string() + ";D=" +
                                     scratch_.Drive('D').string());
  RunCommand(BinPath("cmd_record"), "x -gSECRET A.ARJ > C:\\K.L");
  EXPECT_EQ(ReadFile(scratch_.Drive('C') / "k.l"), "record-out\n");
  // The redirection is gone from the arguments: the interpreter took it out and opened the file
  // itself.
  EXPECT_EQ(Rec().argv,
            (std::vector<std::string>{BinPath("cmd_record"), "x", "-gSECRET", "A.ARJ"}));
}

// ---- Archiver runs that fail -------------------------------------------------------

struct FailureLinesCase {
  const char* name;
  std::string output;
  int status;
  std::vector<std::string> lines;
};

// What the box shows of a failed run: the lines as the terminal showed them,
// or the count of what was extracted beside the refused entries.
TEST(ArchiverFailure, TheLinesOfTheBox) {
  // In the backspace case ten dots, ten backspaces, ten marks and ten backspaces leave the
  // position after "Testing a.txt   ", and the ten characters of "CRC error!" overwrite the marks
  // exactly. A carriage return likewise lets the 100% line replace the 50% one. With a refusal
  // beside two "Extracting" lines the box gives the count 2 and the refusal; with nothing
  // extracted there is no count line.
  const FailureLinesCase cases[] = {
      {"TheArchiversOwnWord", "Wrong password\n", 3, {"Wrong password"}},
      {"BlankLinesAndTrailingBlanksGo", "ARJ32 v 3.10\n\n   \nFound     2 error(s)!   \n", 1,
       {"ARJ32 v 3.10", "Found     2 error(s)!"}},
      {"ABarDrawnWithBackspacesAndCarriageReturns",
       "Testing a.txt   ..........\b\b\b\b\b\b\b\b\b\b##########\b\b\b\b\b\b\b\b\b\bCRC error!\n"
       "Unpacking x  50%\rUnpacking x 100%\n",
       3, {"Testing a.txt   CRC error!", "Unpacking x 100%"}},
      {"ControlCharactersGo", "Can't open \x1b]0;t\aname\n", 6, {"Can't open ]0;tname"}},
      {"NothingSaid", "", 7, {"The archiver ended with status 7."}},
      {"RefusedBesideExtracted",
       "Not extracted, the path leaves the target directory: a/../../x.txt\n"
       "Extracting good.txt     to /t/good.txt    \b\b\b..........\b\b\b##########\b\b\bOK        \n"
       "Extracting more.txt     to /t/more.txt    OK        \n"
       "     2 file(s)\n",
       1,
       {"2 file(s) extracted, 1 not extracted:",
        "Not extracted, the path leaves the target directory: a/../../x.txt"}},
      {"AllRefusedIsTheLinesAsTheyCame",
       "Not extracted, the path leaves the target directory: ../x\n", 1,
       {"Not extracted, the path leaves the target directory: ../x"}},
  };
  for (const FailureLinesCase& c : cases) {
    EXPECT_EQ(ArchiverFailureLines(c.output, c.status), c.lines) << c.name;
  }
}

// An interpreter that says something on both outputs and ends as told.
void SayingInterpreter(const fs::path& path, const std::string& lines, int status) {
  // The lines become the format of a printf in single quotes, so callers write a newline as \\n
  // and an apostrophe as \\047; a plain apostrophe would end the quoting. The line on the error
  // output comes whatever the status.
  MakeExecutable(path, "#!/bin/sh\nprintf '" + lines + "'\necho 'on the error output' >&2\nexit " +
                           std::to_string(status) + "\n");
}

TEST_F(Exec, AFailedArchiverRunKeepsItsLinesInABoxUntilAKey) {
  const fs::path interpreter = scratch_.Root() / "saying";
  EnvVar comspec("COMSPEC", interpreter.string());
  SayingInterpreter(interpreter, "Processing archive: A.ARJ\\nCan\\047t read file\\n", 2);
  CaptureStdout out(capture_);
  // The keys run out while the box waits: it is on the screen, over the
  // screen the run was started from.
  EXPECT_THROW(RunArchiverCommand("ARJ", "x A.ARJ"), con::ScriptExhausted);
  const std::string terminal = out.Stop();
  EXPECT_EQ(terminal, "Processing archive: A.ARJ\nCan't read file\non the error output\n")
      << "what the run said reached the terminal as it came";
  EXPECT_NE(con::RowText(10).find("[ERROR MESSAGE]"), std::string::npos) << con::ScreenText();
  EXPECT_EQ(con::TextAt(4, 11, 25), "Processing archive: A.ARJ");
  EXPECT_EQ(con::TextAt(4, 12, 15), "Can't read file");
  EXPECT_EQ(con::TextAt(4, 13, 19), "on the error output");
  EXPECT_EQ(con::TextAt(34, 14, 13), "Press any key");
  EXPECT_EQ(con::TextAt(1, 1, 3), "abc") << "the caller's screen around the box";

  // A key ends it; the screen is the one the run was started from.
  con::M().video = before_;
  console_->Key(kEsc);
  // A failed screen run ends with the whole screen as the window, not with this one, as the last
  // check shows.
  con::Window(5, 7, 28, 21);
  CaptureStdout again(capture_);
  EXPECT_FALSE(RunArchiverCommand("ARJ", "x A.ARJ"));
  again.Stop();
  EXPECT_EQ(console_->Pending(), 0u);
  EXPECT_TRUE(ScreenKept());
  EXPECT_EQ(con::ActiveWindow(), con::Rect(1, 1, con::kColumns, con::kRows));
}

TEST_F(Exec, AnArchiverRunThatSucceededOrLeftNothingOutShowsNoBox) {
  const fs::path interpreter = scratch_.Root() / "saying";
  EnvVar comspec("COMSPEC", interpreter.string());
  SayingInterpreter(interpreter, "Extracting a.txt  OK\\n", 0);
  CaptureStdout out(capture_);
  EXPECT_TRUE(RunArchiverCommand("ARJ", "x A.ARJ"));
  // With no box there is nothing to put back, so the screen stays as the run cleared it.
  EXPECT_TRUE(ScreenCleared()) << con::ScreenText();
  // Entries it says it left out are a failure whatever its status.
  SayingInterpreter(interpreter, "Not added, 4 GB or more: big.bin\\n", 0);
  EXPECT_THROW(RunArchiverCommand("ARJ", "a A.ARJ"), con::ScriptExhausted);
  EXPECT_NE(con::ScreenText().find("Not added, 4 GB or more: big.bin"), std::string::npos) << con::ScreenText();
}

// Into a file: the box shows what the file got.
TEST_F(Exec, AFailedArchiverRunIntoAFileShowsTheFile) {
  const fs::path interpreter = scratch_.Root() / "saying";
  EnvVar comspec("COMSPEC", interpreter.string());
  SayingInterpreter(interpreter, "", 9);
  WriteFile(scratch_.Drive('C') / "t.l", "A.ARJ is not an ARJ archive\n");
  EXPECT_THROW(RunArchiverCommand("ARJ", "j A.ARJ B.ARJ > C:\\T.L"), con::ScriptExhausted);
  EXPECT_NE(con::ScreenText().find("A.ARJ is not an ARJ archive"), std::string::npos) << con::ScreenText();
  con::M().video = before_;
  SayingInterpreter(interpreter, "", 0);
  EXPECT_TRUE(RunArchiverCommand("ARJ", "j A.ARJ B.ARJ > C:\\T.L"));
  EXPECT_TRUE(ScreenKept());
}

// ---- The DOS shell ------------------------------------------------------------------

TEST_F(Exec, DosShellGivesTheScreenBackCellForCell) {
  con::Window(5, 7, 28, 21);
  CaptureStdout out(capture_);
  // False means the directory was still there on return; the removed directory in the next test
  // gives true.
  EXPECT_FALSE(DosShell());
  std::string terminal = out.Stop();
  EXPECT_EQ(Rec().tail, "/C COMMAND.COM ");
  EXPECT_EQ(Rec().cwd, work_.string());
  EXPECT_EQ(terminal.rfind(std::string(kExitBanner) + "\n", 0), 0u) << terminal;
  ASSERT_EQ(console_->child_runs.size(), 1u);
  EXPECT_TRUE(console_->child_runs[0].screen_run);
  EXPECT_TRUE(ScreenKept());
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{5, 7, 28, 21}));
  EXPECT_EQ(Runs().RunMode, 0);
  EXPECT_EQ(GetCursorShape(), con::kCursorHidden);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
}

TEST_F(Exec, DosShellFallsBackToTheRootWhenTheDirectoryWasRemoved) {
  // The user's shell, through the real interpreter, removes the directory it runs in.
  fs::path shell = scratch_.Root() / "usershell";
  // COMMAND.COM reaches this script through molvek-cmd, which takes the shell from SHELL. It must
  // step out to the parent first, and rmdir works because the directory is empty.
  MakeExecutable(shell, "#!/bin/sh\ncd .. && rmdir work\n");
  EnvVar comspec("COMSPEC", BinPath("molvek-cmd"));
  EnvVar drives("MOLVEK_DRIVES", "C=" + scratch_.Drive('C').string() + ";D=" +
                                     scratch_.Drive('D').string());
  EnvVar user_shell("SHELL", shell.string());
  CaptureStdout out(capture_);
  EXPECT_TRUE(DosShell());
  out.Stop();
  EXPECT_FALSE(fs::exists(work_));
  EXPECT_EQ(dos::CurrentDrive(), 3);
  EXPECT_EQ(dos::GetDir(0), "D:\\");
  // The extract and copy targets move to the root with the current directory, so none of the three
  // still names the removed one.
  EXPECT_EQ(Program().CurrentDirectory, "D:\\");
  EXPECT_EQ(Program().ExtractPath, "D:\\");
  EXPECT_EQ(Program().CopyTargetPath, "D:\\");
  EXPECT_TRUE(ScreenKept());
}

// ---- The execute dialog ---------------------------------------------------------------

std::string Field() { return con::TextAt(12, 12, 13 + 46); }

// Opens the dialog with no keys left, so it stops inside the line editor.
std::string FieldOnOpening() {
  try {
    ExecuteDialog();
  } catch (const con::ScriptExhausted&) {
  }
  // Read before the wipe below. The wipe keeps a later call from reading an old field, but it also
  // means a caller must put before_ back before using ScreenKept().
  std::string field = Field();
  con::M().video = {};
  return field;
}

TEST_F(Exec, ExecuteDialogFirstShowsABlankField) {
  try {
    ExecuteDialog();
  } catch (const con::ScriptExhausted&) {
  }
  EXPECT_EQ(con::TextAt(27, 11, 27), "[Execute EXE,COM,BAT Files]");
  EXPECT_EQ(con::TextAt(31, 13, 19), "Press ESC to cancel");
  EXPECT_EQ(Field(), "ENTER NAME : " + std::string(46, ' '));
  EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);
  // The prompt "ENTER NAME : " takes 13 columns from column 12, so the input field begins at
  // column 25 and its 46 characters end at column 70.
  EXPECT_EQ(con::AttrAt(25, 12), Colors().InputField);
}

TEST_F(Exec, ExecuteDialogSplitsKeepsTheBlanksAndRemembersTheName) {
  std::string terminal;
  bool ok = WithoutTerminal(
      [&] {
        // Typed in lower case, taken in capitals.
        console_->Type("prog arg").Key(kEnter);
        ExecuteDialog();
        // The entry is split at its first blank: PROG is the program and is remembered, ARG is the
        // argument.
        EXPECT_EQ(Rec().tail, "/C PROG ARG");
        EXPECT_EQ(Runs().LastExecuteName, "PROG");
        EXPECT_EQ(Runs().RunMode, 0);
        EXPECT_TRUE(ScreenKept());
        EXPECT_EQ(FieldOnOpening(), "ENTER NAME : PROG" + std::string(42, ' '));
        // Two argument words keep the blank between them.
        con::M().video = before_;
        console_->Keys({0x0E7F}).Type("PROG ONE TWO").Key(kEnter);  // Ctrl-Backspace empties
        ExecuteDialog();
        EXPECT_EQ(Rec().tail, "/C PROG ONE TWO");
        // A new entry replaces the name offered, blanks and all.
        console_->Type("echo Hello  World").Key(kEnter);
        ExecuteDialog();
        EXPECT_EQ(Rec().tail, "/C ECHO HELLO  WORLD");
        // An editing key first keeps the offered name to edit.
        console_->Keys({0x4D00, 0x4D00, 0x4D00, 0x4D00}).Type(" AGAIN").Key(kEnter);  // Right four times
        ExecuteDialog();
        // The offered name ECHO has four letters, so four steps to the right put the cursor behind
        // it and " AGAIN" is appended.
        EXPECT_EQ(Rec().tail, "/C ECHO AGAIN");
        // A name alone: one blank after it.
        console_->Keys({0x0E7F}).Type("OTHER").Key(kEnter);
        ExecuteDialog();
        EXPECT_EQ(Rec().tail, "/C OTHER ");
        EXPECT_EQ(Runs().LastExecuteName, "OTHER");
      },
      capture_, terminal);
  EXPECT_TRUE(ok) << terminal;
  // Each run paused after the program's output.
  std::string once = "record-out\n\n" + std::string(kPauseText) + "\n";
  // Five entries were run; opening the dialog through FieldOnOpening ran nothing and so added no
  // output.
  EXPECT_EQ(terminal, once + once + once + once + once);
}

TEST_F(Exec, ExecuteDialogEscRunsNothingAndForgetsTheName) {
  // Set beforehand, so the empty name found after Esc is the dialog's doing and not just the
  // starting state.
  Runs().LastExecuteName = "PROG";
  console_->Type("x").Key(kEsc);
  ExecuteDialog();
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_TRUE(console_->child_runs.empty());
  EXPECT_TRUE(ScreenKept());
  EXPECT_EQ(Runs().LastExecuteName, "");
  EXPECT_EQ(FieldOnOpening(), "ENTER NAME : " + std::string(46, ' '));
}

}  // namespace
}  // namespace molvek
