#include "platform/dos/tail.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/dos/testutil.h"

extern char** environ;

namespace molvek::dos {
namespace {

using testing::FakeCmdPath;
using testing::ReadFile;
using testing::ReadRecord;
using testing::ScratchDir;

std::vector<std::string> EnvWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

TEST(SpawnWithTail, TailArrivesWholeAndIsTakenOnce) {
  ScratchDir dir;
  const std::string tails[] = {
      "",
      "/C COPY  A.TXT D:\\ > C:\\Y.L",
      "x -v -i1 -gs3cr3t BACKUP.ARJ C:\\ !C:\\L.L",
      std::string("line1\nline2\r\n\x01\xff;$`\"' end"),
      std::string(200000, 'z'),
  };
  for (const std::string& tail : tails) {
    SpawnOptions o;
    o.environment = EnvWith({"FAKECMD_RECORD=" + (dir / "rec").string()});
    o.stdout_path = "/dev/null";
    ASSERT_EQ(SpawnWithTail(FakeCmdPath(), {"fakecmd"}, tail, o), 0);
    testing::FakeRecord r = ReadRecord(dir / "rec");
    ASSERT_TRUE(r.valid);
    EXPECT_TRUE(r.got_tail);
    EXPECT_EQ(r.tail, tail);
    EXPECT_FALSE(r.var_left);
    EXPECT_FALSE(r.fd_left);
  }
}

TEST(SpawnWithTail, TailIsNotOnTheArgumentList) {
  ScratchDir dir;
  const std::string tail = "/C molvek-arj x -gPASSWORD-ON-THE-TAIL BACKUP.ARJ";
  SpawnOptions o;
  o.environment = EnvWith({"FAKECMD_RECORD=" + (dir / "rec").string(),
                           "FAKECMD_READY=" + (dir / "ready").string(),
                           "FAKECMD_GO=" + (dir / "go").string()});
  o.stdout_path = "/dev/null";
  auto run = std::async(std::launch::async,
                        [&] { return SpawnWithTail(FakeCmdPath(), {"fakecmd"}, tail, o); });
  std::string pid;
  for (int i = 0; i < 2000 && pid.empty(); ++i) {
    std::string s = ReadFile(dir / "ready");
    if (s.find('\n') != std::string::npos) pid = s.substr(0, s.find('\n'));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(pid.empty());
  std::string cmdline = ReadFile("/proc/" + pid + "/cmdline");
  std::string environ_text = ReadFile("/proc/" + pid + "/environ");
  testing::WriteFile(dir / "go", "");
  EXPECT_EQ(run.get(), 0);
  EXPECT_FALSE(cmdline.empty());
  EXPECT_EQ(cmdline.find("PASSWORD"), std::string::npos) << cmdline;
  EXPECT_EQ(environ_text.find("PASSWORD"), std::string::npos);
  EXPECT_EQ(ReadRecord(dir / "rec").tail, tail);
}

bool Ignored(const std::string& status, int sig) {
  size_t at = status.find("SigIgn:\t");
  if (at == std::string::npos) return false;
  return (std::strtoull(status.c_str() + at + 8, nullptr, 16) >> (sig - 1)) & 1;
}

void Noted(int) {}

// While the child runs, Ctrl-C and Ctrl-\ are the child's (ignored here,
// not in the child); a hang-up reaches a child of our group through us, and
// one leading its own group is left to the end signal's handler.
TEST(SpawnWithTail, WhileTheChildRunsCtrlCIsItsAndAHangUpIsPassedOn) {
  struct sigaction noted {}, before {};
  noted.sa_handler = Noted;
  sigemptyset(&noted.sa_mask);
  // Caught, not fatal: a hang-up that is not passed on leaves this process.
  sigaction(SIGHUP, &noted, &before);
  for (bool own_group : {false, true}) {
    SCOPED_TRACE(own_group);
    ScratchDir dir;
    SpawnOptions o;
    o.environment = EnvWith({"FAKECMD_READY=" + (dir / "ready").string(), "FAKECMD_GO=" + (dir / "go").string()});
    o.stdout_path = "/dev/null";
    o.own_group = own_group;
    auto run = std::async(std::launch::async, [&] { return SpawnWithTail(FakeCmdPath(), {"fakecmd"}, "t", o); });
    std::string pid;
    for (int i = 0; i < 2000 && pid.empty(); ++i) {
      std::string s = ReadFile(dir / "ready");
      if (s.find('\n') != std::string::npos) pid = s.substr(0, s.find('\n'));
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(pid.empty());
    const std::string status = ReadFile("/proc/" + pid + "/status");
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGQUIT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    EXPECT_FALSE(Ignored(status, SIGINT));
    EXPECT_FALSE(Ignored(status, SIGQUIT));
    if (own_group) {
      sigaction(SIGHUP, nullptr, &now);
      EXPECT_EQ(now.sa_handler, Noted);
      testing::WriteFile(dir / "go", "");
      EXPECT_EQ(run.get(), 0);
    } else {
      kill(getpid(), SIGHUP);
      EXPECT_EQ(run.get(), 128 + SIGHUP);
    }
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, Noted);
  }
  sigaction(SIGHUP, &before, nullptr);
}

TEST(SpawnWithTail, OptionsAndStatus) {
  ScratchDir dir;
  std::string rec = "FAKECMD_RECORD=" + (dir / "rec").string();
  SpawnOptions o;
  o.environment = EnvWith({rec, "FAKECMD_EXIT=7"});
  o.working_directory = dir.path().string();
  o.stdin_null = true;
  o.stdout_path = (dir / "out.txt").string();
  EXPECT_EQ(SpawnWithTail(FakeCmdPath(), {}, "t", o), 7);
  testing::FakeRecord r = ReadRecord(dir / "rec");
  EXPECT_EQ(r.cwd, dir.path().string());
  EXPECT_TRUE(r.stdin_null);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "out\n");

  o.stdout_append = true;
  o.environment = EnvWith({rec});
  EXPECT_EQ(SpawnWithTail(FakeCmdPath(), {}, "t", o), 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "out\nout\n");
  o.stdout_append = false;
  EXPECT_EQ(SpawnWithTail(FakeCmdPath(), {}, "t", o), 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "out\n");
}

TEST(SpawnWithTail, CannotStart) {
  ScratchDir dir;
  testing::WriteFile(dir / "not-executable", "#!/bin/sh\n");
  SpawnOptions bad_dir;
  bad_dir.working_directory = (dir / "missing").string();
  SpawnOptions bad_out;
  bad_out.stdout_path = (dir / "missing" / "out").string();
  struct Case {
    std::string program;
    SpawnOptions options;
  } cases[] = {
      {(dir / "no-such-program").string(), {}},
      {(dir / "not-executable").string(), {}},
      {dir.path().string(), {}},
      {FakeCmdPath(), bad_dir},
      {FakeCmdPath(), bad_out},
  };
  for (const Case& c : cases) EXPECT_EQ(SpawnWithTail(c.program, {}, "/C X", c.options), -1) << c.program;
}

TEST(TakeInheritedTail, IgnoresWhatIsNoHandOver) {
  unsetenv(kTailFdVariable);
  EXPECT_FALSE(TakeInheritedTail().has_value());
  for (const char* v : {"0", "2", "-1", "abc", "12x", "999999"}) {
    setenv(kTailFdVariable, v, 1);
    EXPECT_FALSE(TakeInheritedTail().has_value()) << v;
    EXPECT_EQ(std::getenv(kTailFdVariable), nullptr);
  }
}

}  // namespace
}  // namespace molvek::dos
