// The programs as a user meets them installed: the command-line answers of
// molvek, an installation into a prefix started from another directory with
// nothing else set up, and the Debian package's contents and relations.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/host.h"
#include "support/pty_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

const fs::path kBuild = fs::path(MOLVEK_BIN_DIR).parent_path();

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "molvek-install-XXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct ArgumentCase {
  std::vector<std::string> args;
  int code;
  std::vector<std::string> out_has;  // standard output
  bool one_error_line;               // standard error is exactly one line
};

// Run with no terminal at all (pipes and the null device): an answer that
// needed the terminal would end "no terminal to run on" with status 1.
TEST(CommandLine, HelpVersionAndRefusals) {
  const std::vector<ArgumentCase> cases = {
      {{"--help"}, 0, {"usage: molvek", "MOLVEK_DRIVES", "MOLVEK.CFG", "molvek-cfg", "F1", "Alt-Q", "man molvek"}, false},
      {{"--version"}, 0, {"molvek 5.0.0", "MOLVEK v 5.00"}, false},
      {{"-h"}, 2, {}, true},
      {{"--help", "x"}, 2, {}, true},
      {{"C:\\"}, 2, {}, true},
      {{""}, 2, {}, true},
  };
  TempDir tmp;
  for (const ArgumentCase& c : cases) {
    std::string line = "cd " + Quoted(tmp.path()) + " && timeout 10 " + Quoted(fs::path(MOLVEK_BIN_DIR) / "molvek");
    std::string shown;
    for (const std::string& a : c.args) {
      line += " '" + a + "'";
      shown += " " + a;
    }
    int status = -1;
    const std::string out = ShellOutput(line + " </dev/null 2>" + Quoted(tmp.path() / "err"), &status);
    const std::string err = ReadFile(tmp.path() / "err");
    EXPECT_EQ(ExitCode(status), c.code) << shown;
    for (const std::string& s : c.out_has) EXPECT_NE(out.find(s), std::string::npos) << shown << ": " << s;
    if (c.one_error_line) {
      EXPECT_TRUE(out.empty()) << shown;
      ASSERT_FALSE(err.empty()) << shown;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << shown << ": " << err;
    } else {
      EXPECT_TRUE(err.empty()) << shown << ": " << err;
    }
  }
}

// cmake --install into a fresh prefix; molvek started from a directory of
// its own with the default drive map, a PATH that does not hold the prefix
// and no configuration anywhere but the installed one.
TEST(Installed, StartsFromAnotherDirectoryAndShowsItsHelp) {
  TempDir tmp;
  const fs::path prefix = tmp.path() / "prefix", home = tmp.path() / "home", elsewhere = home / "away";
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / "hello.txt", "hello");
  ASSERT_TRUE(RealArj(elsewhere, "a -y pack.arj hello.txt"));
  int status = -1;
  const std::string log = ShellOutput("timeout 120 cmake --install " + Quoted(kBuild) + " --prefix " + Quoted(prefix) +
                                          " </dev/null 2>&1",
                                      &status);
  ASSERT_EQ(ExitCode(status), 0) << log;
  for (const char* f : {"bin/molvek", "bin/molvek-cmd", "bin/molvek-arj", "bin/molvek-cfg", "bin/molvek-convert", "share/molvek/MOLVEK.HLP",
                        "share/molvek/MOLVEK.CFG", "share/man/man1/molvek.1.gz"}) {
    EXPECT_TRUE(fs::exists(prefix / f)) << f << "\n" << log;
  }
  for (const auto& e : fs::directory_iterator(fs::path(MOLVEK_SOURCE_DIR) / "tools")) {
    if (!e.is_directory()) continue;
    EXPECT_TRUE(fs::exists(prefix / "bin" / ("molvek-" + e.path().filename().string())));
  }
  ASSERT_EQ(fs::file_size(prefix / "share/molvek/MOLVEK.CFG"), 810u);

  PtyOptions o;
  o.program = (prefix / "bin/molvek").string();
  o.cwd = elsewhere.string();
  o.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + home.string(), "PATH=/usr/bin:/bin"};
  PtyHarness t(o);
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_NE(t.ScreenUtf8().find("D:\\AWAY"), std::string::npos) << t.ScreenUtf8();
  t.Key("F1");
  ASSERT_TRUE(t.WaitForText("MOVING AND TAGGING", 5000)) << t.ScreenUtf8();
  t.Key("Esc");
  t.WaitForQuiet(150, 3000);
  // The archive opens: molvek-cmd finds molvek-arj beside itself, off PATH.
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("HELLO    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  t.Key("Alt-Q");
  EXPECT_TRUE(t.WaitForExit(5000));
  EXPECT_EQ(t.ExitCode(), 1);
}

std::string Field(const fs::path& deb, const std::string& field) {
  std::string v = ShellOutput("dpkg-deb -f " + Quoted(deb) + " " + field + " 2>/dev/null");
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

TEST(Package, DebianPackageHoldsTheInstallationAndNamesItsRelations) {
  if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-deb";
  TempDir tmp;
  int status = -1;
  const std::string log = ShellOutput("cd " + Quoted(tmp.path()) + " && timeout 200 cpack -G DEB --config " +
                                          Quoted(kBuild / "CPackConfig.cmake") + " -B " + Quoted(tmp.path()) +
                                          " </dev/null 2>&1",
                                      &status);
  ASSERT_EQ(ExitCode(status), 0) << log;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(tmp.path())) {
    if (e.path().extension() == ".deb") deb = e.path();
  }
  ASSERT_FALSE(deb.empty()) << log;
  EXPECT_EQ(Field(deb, "Package"), "molvek");
  EXPECT_EQ(Field(deb, "Depends"), "arj, libarchive13");
  EXPECT_EQ(Field(deb, "Recommends"), "less, nano, clamav, libarchive-tools");
  const std::string contents = ShellOutput("dpkg-deb -c " + Quoted(deb));
  for (const char* f : {"./usr/bin/molvek", "./usr/bin/molvek-cmd", "./usr/bin/molvek-arj", "./usr/bin/molvek-cfg", "./usr/bin/molvek-convert",
                        "./usr/share/molvek/MOLVEK.HLP", "./usr/share/molvek/MOLVEK.CFG",
                        "./usr/share/man/man1/molvek.1.gz"}) {
    EXPECT_NE(contents.find(std::string(f) + "\n"), std::string::npos) << f << "\n" << contents;
  }
  // The configuration names the help file where the package puts it, as the
  // default drive map sees it (E: is "/").
  ShellOutput("dpkg-deb -x " + Quoted(deb) + " " + Quoted(tmp.path() / "x"));
  const std::string cfg = ReadFile(tmp.path() / "x/usr/share/molvek/MOLVEK.CFG");
  ASSERT_EQ(cfg.size(), 810u);
  EXPECT_EQ(cfg.substr(7 * 81 + 1, static_cast<uint8_t>(cfg[7 * 81])), "E:\\USR\\SHARE\\MOLVEK");
  // Nothing outside what the package owns: no configuration scripts that
  // could leave files behind on removal.
  EXPECT_EQ(ShellOutput("dpkg-deb -I " + Quoted(deb) + " | grep -cE 'postinst|postrm|preinst|prerm|conffiles'"),
            "0\n");
}

}  // namespace
