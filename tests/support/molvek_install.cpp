#include "support/molvek_install.h"

#include <cstdlib>

namespace molvek::test {

namespace fs = std::filesystem;

MolvekInstall::MolvekInstall(std::string_view prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    ADD_FAILURE() << "no scratch directory " << tmpl;
    return;
  }
  root_ = tmpl;
  bin_ = root_ / "bin";
  home_ = root_ / "home";
  proj_ = home_ / "proj";
  work_ = root_ / "work";
  fs::create_directories(bin_);
  fs::create_directories(work_);
  fs::create_directories(proj_);
  drives_ = "C=" + work_.string() + ";D=" + home_.string() + ";E=/";
  const char* path = std::getenv("PATH");
  path_ = bin_.string() + ":" + (path ? path : "/usr/bin:/bin");
}

MolvekInstall::~MolvekInstall() {
  if (root_.empty()) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

::testing::AssertionResult MolvekInstall::Install(std::initializer_list<std::string_view> extra) {
  for (std::string_view p : {"molvek", "molvek-cfg", "molvek-cmd", "molvek-arj"}) {
    if (::testing::AssertionResult linked = Link(p); !linked) return linked;
  }
  for (std::string_view p : extra) {
    if (::testing::AssertionResult linked = Link(p); !linked) return linked;
  }
  std::error_code ec;
  fs::copy_file(fs::path(MOLVEK_BIN_DIR) / "MOLVEK.HLP", bin_ / "MOLVEK.HLP", ec);
  if (ec) return ::testing::AssertionFailure() << "MOLVEK.HLP: " << ec.message();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MolvekInstall::Link(std::string_view program, std::string_view as) {
  if (root_.empty()) return ::testing::AssertionFailure() << "no scratch directory";
  const fs::path built = fs::path(MOLVEK_BIN_DIR) / program;
  if (!fs::exists(built)) return ::testing::AssertionFailure() << program << " is not built";
  std::error_code ec;
  fs::create_symlink(built, bin_ / (as.empty() ? program : as), ec);
  if (ec) return ::testing::AssertionFailure() << program << ": " << ec.message();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MolvekInstall::Configure(std::string_view options) {
  const std::string line = "cd '" + proj_.string() + "' && env MOLVEK_DRIVES='" + drives_ + "' PATH='" + path_ +
                           "' '" + (bin_ / "molvek-cfg").string() + "' " +
                           (options.empty() ? "" : std::string(options) + " ") + "'" + bin_.string() +
                           "' >/dev/null";
  if (std::system(line.c_str()) != 0) return ::testing::AssertionFailure() << "failed: " << line;
  return ::testing::AssertionSuccess();
}

PtyOptions MolvekInstall::Options(const std::vector<std::string>& env) const {
  PtyOptions o;
  o.program = (bin_ / "molvek").string();
  o.cwd = proj_.string();
  o.env = PtyHarness::DefaultEnv(home_.string());
  for (std::string& e : o.env) {
    if (e.rfind("PATH=", 0) == 0) e = "PATH=" + path_;
  }
  o.env.push_back("MOLVEK_DRIVES=" + drives_);
  o.env.insert(o.env.end(), env.begin(), env.end());
  return o;
}

void WaitForKeyBar(PtyHarness& t, std::string_view key_bar, int timeout_ms) {
  ASSERT_TRUE(t.WaitForTextAt(24, 1, key_bar, timeout_ms)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
}

void Slowly(PtyHarness& t, std::string_view text, int pause_ms) {
  for (char c : text) {
    t.Type(std::string(1, c));
    t.Pump(pause_ms);
  }
}

void Quit(PtyHarness& t) {
  t.Key("Alt-Q");
  ASSERT_TRUE(t.WaitForExit(5000));
  EXPECT_EQ(t.ExitCode(), 1);
}

}  // namespace molvek::test
