// The set-up script's own paths, run for real on a copy of it beside stand-in
// cmake, cpack and dpkg-query programs that record what they were asked to
// do: what `run` builds, and how `bench` ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/host.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

class SetupScript : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "molvek-setup-XXXXXX").string();
    root_ = mkdtemp(t.data());
    fs::copy_file(fs::path(MOLVEK_SOURCE_DIR) / "setup", root_ / "setup");
    fs::create_directories(root_ / "bench");
    fs::create_directories(root_ / "fake");
    // cmake --build DIR ... makes DIR/bin with the programs `run` starts and
    // the benchmarks named in $BENCHES (each a script ending with its name's
    // status: bench-ok 0, bench-bad 1).
    Script("cmake",
           "echo \"$*\" >> \"$ROOT/cmake.log\"\n"
           "if [ \"$1\" = --build ]; then\n"
           "  mkdir -p \"$2/bin\"\n"
           "  printf '#!/bin/sh\\necho molvek ran\\n' > \"$2/bin/molvek\"\n"
           "  printf '#!/bin/sh\\ntouch \"$1/MOLVEK.CFG\"\\n' > \"$2/bin/molvek-cfg\"\n"
           "  for b in $BENCHES; do\n"
           "    case $b in bench-ok) c=0;; *) c=1;; esac\n"
           "    printf '#!/bin/sh\\necho %s\\nexit %s\\n' $b $c > \"$2/bin/$b\"\n"
           "  done\n"
           "  chmod +x \"$2\"/bin/*\n"
           "fi\n");
    Script("dpkg-query", "echo 'install ok installed'\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Script(const std::string& name, const std::string& body) {
    WriteFile(root_ / "fake" / name, "#!/bin/sh\n" + body);
    fs::permissions(root_ / "fake" / name, fs::perms::owner_all);
  }
  // The exit status of `./setup mode`; its output in *out.
  int Setup(const std::string& mode, const std::string& benches = "", std::string* out = nullptr) {
    int status = -1;
    std::string text = ShellOutput("cd '" + root_.string() + "' && ROOT='" + root_.string() + "' BENCHES='" + benches +
                                       "' PATH='" + (root_ / "fake").string() + ":/usr/bin:/bin' timeout 30 ./setup " +
                                       mode + " </dev/null 2>&1",
                                   &status);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path root_;
};

TEST_F(SetupScript, RunBuildsOnlyTheProgramsAndStartsMolvek) {
  std::string out;
  EXPECT_EQ(Setup("run", "", &out), 0) << out;
  EXPECT_NE(out.find("molvek ran"), std::string::npos) << out;
  const std::string log = ReadFile(root_ / "cmake.log");
  EXPECT_NE(log.find("--build " + (root_ / "build").string() + " -j"), std::string::npos) << log;
  EXPECT_NE(log.find("--target molvek-programs"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(root_ / "build/bin/MOLVEK.CFG"));
}

struct BenchCase {
  const char* benches;  // the benchmark programs the build makes
  const char* script;   // a bench/*.sh, or nullptr
  int code;
};

TEST_F(SetupScript, BenchEndsWithTheFiguresStatus) {
  const BenchCase cases[] = {
      {"", nullptr, 0},                   // nothing to run, no script
      {"bench-ok", nullptr, 0},           // every figure met
      {"bench-bad", nullptr, 1},          // a benchmark that fails
      {"bench-ok", "exit 0\n", 0},        // a script that passes
      {"bench-ok", "exit 3\n", 3},        // a script that fails
  };
  for (const BenchCase& c : cases) {
    fs::remove(root_ / "bench/extra.sh");
    fs::remove_all(root_ / "build");
    if (c.script) WriteFile(root_ / "bench/extra.sh", c.script);
    std::string out;
    EXPECT_EQ(Setup("bench", c.benches, &out), c.code) << c.benches << " " << (c.script ? c.script : "") << out;
  }
  const std::string log = ReadFile(root_ / "cmake.log");
  EXPECT_EQ(log.find("--target"), std::string::npos) << "bench builds everything: " << log;
}

TEST_F(SetupScript, UnknownModeNamesTheModes) {
  std::string out;
  EXPECT_EQ(Setup("fly", "", &out), 2);
  EXPECT_NE(out.find("run|test|bench|package"), std::string::npos) << out;
}

}  // namespace
