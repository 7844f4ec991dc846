// Running the real arj: the watchdog for runs that spin, the private response.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"
#include "platform/arj/leftovers.h"
#include "platform/arj/runner.h"
#include "platform/arj/visible.h"

namespace molvek::arj::testing {
namespace {

TEST(ArjRunner, SpinningRunIsStopped) {
  ArjMachine m;
  WriteFile(m.D() / ".hidden", "x\n");  // the real arj spins when it adds a top-level dotfile
  RunSpec spec;
  spec.args = {"a", "-+", "-y", "h.arj", ".hidden"};
  spec.working_directory = m.D().string();
  spec.capture = true;
  spec.stdin_null = true;
  spec.spin_seconds = 1.5;
  spec.timeout_seconds = 60;
  auto start = std::chrono::steady_clock::now();
  arj::RunResult r = RunRealArj(spec);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.hung);
  EXPECT_LT(took, 20.0);
}

// a.arj holding a.txt of the given text, made by the real arj in m's
// directory; the spec that made it, for the next run there.
RunSpec ArchiveOneFile(const ArjMachine& m, const std::string& text) {
  WriteFile(m.D() / "a.txt", text);
  RunSpec spec;
  spec.args = {"a", "-+", "a.arj", "a.txt"};
  spec.working_directory = m.D().string();
  spec.capture = true;
  spec.stdin_null = true;
  spec.timeout_seconds = 60;
  EXPECT_EQ(RunRealArj(spec).exit_code, 0);
  return spec;
}

TEST(ArjRunner, WaitingForAnAnswerIsNotSpinning) {
  ArjMachine m;
  RunSpec spec = ArchiveOneFile(m, "a\n");
  // The overwrite question of an extraction, on an input that answers late.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    (void)!write(p[1], "y\n", 2);
    close(p[1]);
  });
  int saved = dup(0);
  dup2(p[0], 0);
  close(p[0]);
  spec.args = {"e", "-+", "a.arj"};
  spec.stdin_null = false;
  spec.spin_seconds = 1;
  arj::RunResult r = RunRealArj(spec);
  dup2(saved, 0);
  close(saved);
  answer.join();
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

// Output shown as it comes: the archiver's question reaches the reader
// while the archiver waits for the answer, with no line end after it (the
// answer is given only once the question was seen, or at a deadline).
TEST(ArjRunner, QuestionShowsBeforeTheArchiverGetsItsAnswer) {
  ArjMachine m;
  RunSpec spec = ArchiveOneFile(m, "archived\n");
  WriteFile(m.D() / "a.txt", "the user's\n");
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  std::string shown, on_disk_when_asked;
  bool asked = false;
  std::thread reader([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (in[1] >= 0 && (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0)) {
        (void)!write(in[1], "y\n", 2);  // never seen: answered all the same, so that the run ends
        close(in[1]);
        in[1] = -1;
        continue;
      }
      char buf[4096];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<size_t>(n));
      if (in[1] >= 0 && shown.find("Overwrite? ") != std::string::npos) {
        asked = true;
        on_disk_when_asked = ReadFile(m.D() / "a.txt");
        (void)!write(in[1], "y\n", 2);
        close(in[1]);
        in[1] = -1;
      }
    }
    close(out[0]);
  });
  int saved_in = dup(0), saved_err = dup(2);
  dup2(in[0], 0);
  close(in[0]);
  dup2(out[1], 2);
  close(out[1]);
  spec.args = {"e", "-+", "a.arj"};
  spec.capture = false;
  spec.stdin_null = false;
  spec.stdout_to_stderr = true;
  arj::RunResult r = RunRealArj(spec);
  dup2(saved_in, 0);
  close(saved_in);
  dup2(saved_err, 2);  // the output's last writing end: the reader sees its end
  close(saved_err);
  reader.join();
  EXPECT_EQ(r.exit_code, 0) << shown;
  EXPECT_TRUE(asked) << shown;
  EXPECT_EQ(on_disk_when_asked, "the user's\n") << shown;
  EXPECT_EQ(ReadFile(m.D() / "a.txt"), "archived\n") << shown;
  EXPECT_NE(shown.find("Extracting a.txt"), std::string::npos) << shown;
}

TEST(ArjRunner, ResponseHoldsNamesWithBlanks) {
  ArjMachine m;
  WriteFile(m.D() / " lead.txt", "lead\n");
  WriteFile(m.D() / "trail.txt ", "trail\n");
  RunSpec spec;
  spec.args = {"a", "-+", "-y", "b.arj", "--", " lead.txt", "trail.txt "};
  spec.working_directory = m.D().string();
  spec.capture = true;
  spec.timeout_seconds = 60;
  ASSERT_EQ(RunRealArj(spec).exit_code, 0);
  spec.args = {"v", "-+", "b.arj"};
  std::string out = RunRealArj(spec).output;
  EXPECT_NE(out.find(")  lead.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find(") trail.txt \n"), std::string::npos) << out;
}

// Every private directory goes into $TMPDIR only when that is an absolute
// path: a relative one would follow the working directory.
TEST(PrivateDir, InTheTemporaryDirectoryOnlyWhenItIsAbsolute) {
  ArjMachine m;
  const std::string own = m.tmp().string();
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was ? was : "";
  struct Case {
    std::optional<std::string> tmpdir;
    std::string in;
  } cases[] = {{own, own}, {"relative", "/tmp"}, {"", "/tmp"}, {std::nullopt, "/tmp"}};
  for (const Case& c : cases) {
    if (c.tmpdir) {
      setenv("TMPDIR", c.tmpdir->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    const std::string dir = MakePrivateDir("molvek-test");
    EXPECT_EQ(TempDirectory(), c.in) << c.tmpdir.value_or("(unset)");
    EXPECT_EQ(fs::path(dir).parent_path().string(), c.in) << c.tmpdir.value_or("(unset)");
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
    fs::remove(dir);
  }
  if (was) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace molvek::arj::testing

#include "platform/arj/layer.h"

namespace molvek::arj::testing {
namespace {

// Each row of the translation table names a test of this binary that shows it.
TEST(TranslationTable, EveryRowNamesATest) {
  const ::testing::UnitTest* u = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < kTranslationCount; ++i) {
    std::string want = kTranslations[i].test;
    bool found = false;
    for (int s = 0; s < u->total_test_suite_count() && !found; ++s) {
      const ::testing::TestSuite* suite = u->GetTestSuite(s);
      for (int t = 0; t < suite->total_test_count() && !found; ++t)
        found = want == std::string(suite->name()) + "." + suite->GetTestInfo(t)->name();
    }
    EXPECT_TRUE(found) << want;
  }
}

}  // namespace
}  // namespace molvek::arj::testing

namespace molvek::arj {
namespace {

// Control characters shown as text, whole or in pieces split anywhere;
// UTF-8 text, whose continuation bytes lie in the C1 range, passes.
TEST(VisibleText, ControlsAsTextAndUtf8AsItIs) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"plain\ttext\n", "plain\ttext\n"},
      {"\x1b[2J\x07", "^[[2J^G"},
      {"\x7f", "^?"},
      {"a\xc2\x9b" "b", "aM-^[b"},             // U+009B, CSI in UTF-8
      {"a\x9b" "b", "aM-^[b"},                 // a lone 0x9B: CSI to an 8-bit terminal
      {"\x85\x9f", "M-^EM-^_"},
      {"\xe2\x80\xba \xe2\x82\xac \xc3\xa9", "\xe2\x80\xba \xe2\x82\xac \xc3\xa9"},  // › € é
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\xe2\x9b", "\xe2M-^["},                // a sequence cut short
      {"\xc3", "\xc3"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(VisibleText(r.in), r.out) << r.in;
    for (size_t cut = 0; cut <= r.in.size(); ++cut) {
      VisibleStream s;
      std::string got = s.Feed(r.in.substr(0, cut));
      got += s.Feed(r.in.substr(cut));
      got += s.Finish();
      EXPECT_EQ(got, r.out) << r.in << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace molvek::arj
