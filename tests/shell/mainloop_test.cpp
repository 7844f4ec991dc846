// Start-up, the main loop and Shutdown, run whole on a scratch machine.
#include <sys/wait.h>
#include <unistd.h>

#include "dirpanel/panel.h"
#include "shell/shell_fixture.h"
#include "program/workarea.h"
#include "ui/video.h"

namespace molvek {
namespace {

using testing::EnvVar;
using testing::FreshConsole;
using testing::RunEnd;
using testing::RunToEnd;
using testing::Scratch;
using testing::ScreenHas;
using testing::WriteConfig;
using testing::WriteFile;
namespace fs = std::filesystem;
namespace kw = testing::kw;

// C: is the work drive, the user starts in D:\WORK, which holds the
// subdirectories SUB and ZED; its rows are ".", "..", BACKUP.ARJ, SUB and
// ZED. The configuration is the user's own.
class ShellRun : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = &FreshConsole();
    fs::create_directories(scratch_.Drive('D') / "work" / "sub");
    fs::create_directories(scratch_.Drive('D') / "work" / "zed");
    WriteFile(scratch_.Drive('D') / "work" / "backup.arj", "not really");
    fs::create_directories(scratch_.Root() / "config" / "molvek");
    WriteConfig(scratch_.Root() / "config" / "molvek");
    scratch_.Start('D', "work");
  }
  RunEnd Run() { return RunToEnd([] { RunMolvek(); }); }
  con::ScriptedBackend& Keys() { return *script_; }

  Scratch scratch_;
  EnvVar path_{"PATH", "/nonexistent"};
  EnvVar config_home_{"XDG_CONFIG_HOME", (scratch_.Root() / "config").string()};
  con::ScriptedBackend* script_ = nullptr;
};

TEST_F(ShellRun, ExitAnswers) {
  struct Case {
    uint16_t answer;
    bool exits;
  } cases[] = {
      {0x1579 /* y */, true}, {0x1559 /* Y */, true}, {kw::AltQ, true},  {0x314E /* N */, false},
      {kw::Esc, false},       {kw::Enter, false},     {kw::Space, false}, {kw::F1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Keys().Keys({kw::Esc, c.answer});
    const RunEnd end = Run();
    EXPECT_EQ(end.exited, c.exits) << std::hex << c.answer;
    if (c.exits) {
      EXPECT_EQ(end.code, 1);
    } else {
      EXPECT_TRUE(end.exhausted);
      EXPECT_FALSE(ScreenHas("Exit MOLVEK")) << "the question was not taken away";
      EXPECT_EQ(con::TextAt(5, 7, 24), "  <.>                   ") << "no fresh panel";
      EXPECT_EQ(con::AttrAt(5, 7), Colors().HighlightBar);
    }
  }
}

TEST_F(ShellRun, ExitQuestionLooksAsItShould) {
  Keys().Key(kw::Esc);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(con::TextAt(12, 12, 18), "Exit MOLVEK (Y/N):");
  EXPECT_EQ(con::AttrAt(12, 12), Colors().PromptText);
  EXPECT_NE(con::RowText(11).find("[Do you wish to exit MOLVEK]"), std::string::npos);
}

TEST_F(ShellRun, EnterOnADirectoryChangesIntoIt) {
  Keys().Keys({kw::Down, kw::Down, kw::Down, kw::Enter /* on SUB */});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK\\SUB");
  EXPECT_EQ(Program().CurrentDirectory, "D:\\WORK\\SUB");
  EXPECT_EQ(Program().ExtractPath, "D:\\WORK\\SUB");
  EXPECT_EQ(Program().CopyTargetPath, "D:\\WORK\\SUB");
  EXPECT_EQ(con::TextAt(5, 7, 7), "  <.>  ");
}

TEST_F(ShellRun, EnterOnDotGoesToTheParentLikeDotDot) {
  for (int downs : {0, 1}) {
    SetUp();
    Keys().Keys({kw::Down, kw::Down, kw::Down, kw::Enter});  // into SUB
    for (int i = 0; i < downs; ++i) Keys().Key(kw::Down);
    Keys().Key(kw::Enter);  // on "." or ".."
    ASSERT_TRUE(Run().exhausted);
    EXPECT_EQ(dos::GetDir(0), "D:\\WORK") << downs;
  }
}

TEST_F(ShellRun, AChangeOfDirectoryThatFailsStaysAndScansAgain) {
  // A directory whose path would be longer than DOS allows is listed but
  // cannot be entered.
  const std::string deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg";
  fs::create_directories(scratch_.Drive('D') / deep / "toolong");
  WriteConfig(scratch_.Drive('D') / deep);
  scratch_.Start('D', deep);
  Keys().Keys({kw::Down, kw::Down, kw::Enter});
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(dos::GetDir(0), "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG");
  EXPECT_EQ(con::TextAt(5, 9, 12), "  <TOOLONG> ");
  EXPECT_EQ(con::AttrAt(5, 7), Colors().HighlightBar) << "a fresh scan puts the bar on row 1";
}

TEST_F(ShellRun, CtrlQEndsInThePanelsDirectoryAltQAndTheExitQuestionInTheStartDirectory) {
  struct Case {
    uint16_t quit;
    const char* dir;
    uint16_t answer;  // to the exit question when quit is Esc
  } cases[] = {{kw::CtrlQ, "D:\\WORK\\SUB", 0},
               {kw::AltQ, "D:\\WORK", 0},
               {kw::Esc, "D:\\WORK", 0x1559 /* Y */},
               {kw::Esc, "D:\\WORK", kw::AltQ}};
  for (const Case& c : cases) {
    SetUp();
    Keys().Keys({kw::Down, kw::Down, kw::Down, kw::Enter, c.quit});
    if (c.answer != 0) Keys().Key(c.answer);
    const RunEnd end = Run();
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(dos::GetDir(0), c.dir) << std::hex << c.quit << " " << c.answer;
  }
}

TEST_F(ShellRun, AltQReturnsToTheStartDrive) {
  Keys().Key(kw::AltQ);
  const RunEnd end = RunToEnd([] {
    StartUp();
    dos::SelectDrive(2);  // the panel now shows C:
    MainLoop();
  });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(dos::CurrentDrive(), 3);
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
}

TEST_F(ShellRun, DesktopAfterStartUp) {
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 5;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  dos::SetClockForTesting(std::mktime(&noon));  // a Thursday
  ASSERT_TRUE(Run().exhausted);
  dos::SetClockForTesting(std::nullopt);
  const std::string title = "MOLVEK v 5.00\x10 Thu, 5 March 2026 \x11 ";
  EXPECT_EQ(con::TextAt(1, 1, static_cast<int>(title.size()) + 1), title + " ");
  EXPECT_EQ(con::AttrAt(1, 1), 0x0F);
  EXPECT_EQ(con::AttrAt(20, 1), 0x0F);
  EXPECT_EQ(con::TextAt(1, 25, 13), "MOLVEK v 5.0 ");
  EXPECT_EQ(con::AttrAt(1, 25), 0x07);
  EXPECT_EQ(con::AttrAt(2, 2), 0x10) << "the desktop in DesktopBackground";
  // The three boxes, frame style 4.
  EXPECT_EQ(con::CharAt(4, 2), 0xD6);
  EXPECT_EQ(con::CharAt(29, 5), 0xBD);
  EXPECT_EQ(con::CharAt(4, 6), 0xD6);
  EXPECT_EQ(con::CharAt(29, 22), 0xBD);
  EXPECT_EQ(con::CharAt(33, 9), 0xD6);
  EXPECT_EQ(con::CharAt(76, 20), 0xBD);
  EXPECT_EQ(con::TextAt(49, 9, 11), "[DISK INFO]");
  EXPECT_EQ(con::TextAt(5, 3, 11), "Dir Size  :");
  EXPECT_EQ(con::TextAt(35, 11, 7), "D:\\WORK");
  EXPECT_EQ(con::TextAt(1, 24, 11), "F1=HELP    ");
  EXPECT_EQ(con::AttrAt(1, 24), Colors().KeyName);
  EXPECT_EQ(con::AttrAt(3, 24), Colors().PromptText);
  EXPECT_EQ(con::M().cursor_shape, con::kCursorHidden);
}

// The hidden private directory of an extraction that was killed, in the
// start directory: told at the start; one of a run still going is not.
TEST_F(ShellRun, AnExtractionThatWasKilledIsToldAtTheStart) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const fs::path work = scratch_.Drive('D') / "work";
  fs::create_directories(work / (".molvek-arj-" + std::to_string(getpid()) + "-live00"));
  ASSERT_TRUE(Run().exhausted);
  EXPECT_FALSE(ScreenHas("An ended extraction left"));
  const std::string left = ".molvek-arj-" + std::to_string(dead) + "-abc123";
  fs::create_directories(work / left);
  WriteFile(work / left / "big.bin", "part");
  ASSERT_TRUE(Run().exhausted);
  EXPECT_TRUE(ScreenHas("An ended extraction left (the next one there removes it):"));
  // The path whole, or its end after "..." where it is longer than the row's 58 places.
  const std::string full = (work / left).string();
  std::string shown = con::TextAt(12, 13, 58);
  shown.erase(shown.find_last_not_of(' ') + 1);
  if (full.size() <= 58) {
    EXPECT_EQ(shown, full);
  } else {
    EXPECT_EQ(shown, "..." + full.substr(full.size() - 55));
  }
  EXPECT_TRUE(fs::exists(work / left / "big.bin")) << "told, not removed";
}

TEST_F(ShellRun, MonochromeDisplayGetsTheMonochromeSet) {
  con::InstallScripted(true);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_EQ(Colors().RowText, kMonochromeScheme.RowText);
  EXPECT_EQ(con::AttrAt(2, 2), 0x70);
}

TEST_F(ShellRun, KeysTypedAheadAreDiscarded) {
  Keys().TypeAhead(kw::Esc);
  Keys().TypeAhead(0x1559);
  ASSERT_TRUE(Run().exhausted);
  EXPECT_FALSE(ScreenHas("Exit MOLVEK"));
}

TEST_F(ShellRun, TheWorkDriveNeedsMoreThan70000BytesFree) {
  struct Case {
    int64_t c_free, d_free;
    const char* root;
  } cases[] = {{70000, 70001, "D:\\"}, {70001, 0, "C:\\"}, {0, 1'000'000, "D:\\"}};
  for (const Case& c : cases) {
    SetUp();
    Scratch::SetFree('C', c.c_free);
    Scratch::SetFree('D', c.d_free);
    ASSERT_TRUE(Run().exhausted);
    EXPECT_EQ(Program().WorkRoot, c.root);
    EXPECT_EQ(dos::GetEnv("MOLVEK_WORK_ROOT"), c.root) << "for the programs the interpreter starts";
  }
}

TEST_F(ShellRun, OnlyDrivesAAndBWithSpaceEndTheProgramBeforeAnythingIsDrawn) {
  Scratch floppy("ABC");
  WriteConfig(floppy.Drive('C'));
  floppy.Start('C');
  Scratch::SetFree('C', 70000);
  const RunEnd end = Run();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(Hooks().output, "No free disk space to run MOLVEK v 5.00 !\nFree space = 70000 bytes\n");
  EXPECT_EQ(con::ScreenText().find_first_not_of(" \n"), std::string::npos);
  EXPECT_FALSE(fs::exists(floppy.Drive('C') / "t$$"));
}

TEST_F(ShellRun, ALeftoverTempDirIsRemovedAtStartUp) {
  fs::create_directories(scratch_.Drive('C') / "t$$" / "sub");
  WriteFile(scratch_.Drive('C') / "t$$" / "entry.txt", "x");
  ASSERT_TRUE(Run().exhausted);
  EXPECT_FALSE(fs::exists(scratch_.Drive('C') / "t$$"));
  EXPECT_EQ(dos::GetDir(0), "D:\\WORK") << "the panel still shows the start directory";
  EXPECT_EQ(con::TextAt(5, 10, 24), "  <SUB>                 ");
}

TEST_F(ShellRun, ShutdownRemovesTheWorkFilesAndClearsTheScreen) {
  const fs::path c = scratch_.Drive('C');
  Keys().Keys({kw::AltQ});
  const RunEnd end = RunToEnd([&] {
    StartUp();
    fs::create_directories(c / "t$$");
    WriteFile(c / "t$$" / "a.txt", "x");
    for (const char* f : {"l.l", "k.l", "y.l", "t.l", "comment.lst"}) WriteFile(c / f, "x");
    con::M().cursor_shape = 0x0607;  // as if the user's cursor had been saved
    Program().SavedCursorShape = 0x0607;
    SetCursorShape(con::kCursorHidden);
    MainLoop();
  });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_TRUE(fs::is_empty(c));
  EXPECT_EQ(con::ScreenText().find_first_not_of(" \n"), std::string::npos);
  EXPECT_EQ(con::AttrAt(1, 1), 0x07);
  EXPECT_EQ(con::M().cursor_shape, 0x0607);
  EXPECT_TRUE(Hooks().output.empty());
}

TEST_F(ShellRun, ShutdownWritesTheFinalLine) {
  const RunEnd end = RunToEnd([] {
    StartUp();
    Shutdown(true, "Out of memory !");
  });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(Hooks().output, "Out of memory !\n");
}

TEST_F(ShellRun, AStartDirectoryRemovedMeanwhileLeavesTheRootOfTheStartDrive) {
  const RunEnd end = RunToEnd([&] {
    StartUp();
    ASSERT_EQ(dos::ChDir("D:\\WORK\\SUB"), 0);
    Program().StartDirectory = "D:\\WORK\\SUB";
    ASSERT_EQ(dos::ChDir("C:\\"), 0);
    fs::remove(scratch_.Drive('D') / "work" / "sub");
    Shutdown(true);
  });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(dos::CurrentDrive(), 3);
  EXPECT_EQ(dos::GetDir(0), "D:\\");
}

}  // namespace
}  // namespace molvek
