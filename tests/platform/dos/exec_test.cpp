#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/console/scripted.h"
#include "platform/dos/dosfixture.h"

namespace molvek::dos {
namespace {

using testing::DosFixture;
using testing::FakeCmdPath;
using testing::ReadFile;
using testing::ReadRecord;
namespace fs = std::filesystem;

// The fake interpreter is configured through the environment the program
// hands to its children.
class Exec : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    for (const char* n : kVars) {
      const char* v = std::getenv(n);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    console_ = &con::InstallScripted();
    setenv("COMSPEC", FakeCmdPath().c_str(), 1);
    setenv("FAKECMD_RECORD", (scratch_.path() / "rec").c_str(), 1);
    unsetenv("FAKECMD_READY");
    unsetenv("FAKECMD_EXIT");
    Dir("c/work");
    ASSERT_EQ(ChDir("C:\\WORK"), 0);
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kVars); ++i) {
      if (saved_[i]) setenv(kVars[i], saved_[i]->c_str(), 1);
      else unsetenv(kVars[i]);
    }
    DosFixture::TearDown();
  }
  static constexpr const char* kVars[] = {"COMSPEC", "FAKECMD_RECORD", "FAKECMD_READY", "FAKECMD_GO",
                                          "FAKECMD_EXIT"};
  std::vector<std::optional<std::string>> saved_;
  con::ScriptedBackend* console_ = nullptr;
};

TEST_F(Exec, ScreenAndRedirectedRuns) {
  struct Case {
    bool screen_run;
    std::string tail;
  } cases[] = {
      {true, "/C COMMAND.COM "},
      {false, "/C ARJ.EXE l BACKUP.ARJ > C:\\K.L"},
      {false, "/C COPY  A.TXT D:\\ > C:\\Y.L"},
  };
  for (const Case& c : cases) {
    ExecOptions o;
    o.screen_run = c.screen_run;
    console_->child_runs.clear();
    ASSERT_EQ(ExecInterpreter(c.tail, o), 0) << c.tail;
    testing::FakeRecord r = ReadRecord(scratch_.path() / "rec");
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.tail, c.tail);
    EXPECT_EQ(r.cwd, (c_ / "work").string());
    if (!c.screen_run) {
      EXPECT_TRUE(r.stdin_null);
    }
    ASSERT_EQ(console_->child_runs.size(), 1u);
    EXPECT_EQ(console_->child_runs[0].screen_run, c.screen_run);
    EXPECT_TRUE(console_->child_runs[0].ended);
  }
}

TEST_F(Exec, TailIsNotOnTheInterpretersArgumentList) {
  setenv("FAKECMD_READY", (scratch_.path() / "ready").c_str(), 1);
  setenv("FAKECMD_GO", (scratch_.path() / "go").c_str(), 1);
  const std::string tail = "/C ARJ.EXE x -v -i1 -gTopSecret BACKUP.ARJ C:\\ !C:\\L.L";
  ExecOptions o;
  o.screen_run = false;
  auto run = std::async(std::launch::async, [&] { return ExecInterpreter(tail, o); });
  std::string pid;
  for (int i = 0; i < 2000 && pid.empty(); ++i) {
    std::string s = ReadFile(scratch_.path() / "ready");
    if (s.find('\n') != std::string::npos) pid = s.substr(0, s.find('\n'));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(pid.empty());
  std::string cmdline = ReadFile("/proc/" + pid + "/cmdline");
  testing::WriteFile(scratch_.path() / "go", "");
  EXPECT_EQ(run.get(), 0);
  EXPECT_EQ(cmdline, std::string("fakecmd") + '\0');
  EXPECT_EQ(ReadRecord(scratch_.path() / "rec").tail, tail);
}

TEST_F(Exec, InterpreterNamedByComspec) {
  // A DOS path.
  fs::path bin = Dir("d/bin");
  fs::copy_file(FakeCmdPath(), bin / "fake.exe");
  setenv("COMSPEC", "D:\\BIN\\FAKE.EXE", 1);
  EXPECT_EQ(InterpreterPath(), (bin / "fake.exe").string());
  setenv("FAKECMD_EXIT", "3", 1);
  ASSERT_EQ(ExecInterpreter("/C X ", {}), 0);
  EXPECT_EQ(DosExitCode(), 3);
  EXPECT_EQ(ReadRecord(scratch_.path() / "rec").tail, "/C X ");

  // Nothing to start: reported, and the screen is left alone.
  console_->child_runs.clear();
  struct Case {
    const char* comspec;
    int error;
  } cases[] = {
      {"D:\\BIN\\NOSUCH.EXE", kErrFileNotFound},
      {"/nonexistent/molvek-cmd", kErrFileNotFound},
      {"", kErrFileNotFound},
      {"D:\\BIN", kErrAccessDenied},
  };
  for (const Case& c : cases) {
    setenv("COMSPEC", c.comspec, 1);
    EXPECT_EQ(ExecInterpreter("/C X ", {}), c.error) << c.comspec;
  }
  fs::permissions(bin / "fake.exe", fs::perms::owner_read | fs::perms::owner_write);
  setenv("COMSPEC", "D:\\BIN\\FAKE.EXE", 1);
  EXPECT_EQ(ExecInterpreter("/C X ", {}), kErrAccessDenied);
  EXPECT_TRUE(console_->child_runs.empty());

  // Unset: the molvek-cmd beside the running program.
  unsetenv("COMSPEC");
  EXPECT_EQ(InterpreterPath(), std::string(MOLVEK_BIN_DIR) + "/molvek-cmd");
}

}  // namespace
}  // namespace molvek::dos
