// molvek-cfg: the record it writes, its defaults on this system, its refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program/config.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Cfg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "mcXXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "out");
    fs::create_directories(root_ / "fakebin");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // A program of that name on the test's PATH.
  void Install(const char* name) {
    const fs::path p = root_ / "fakebin" / name;
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string Drives(bool with_root = true) const {
    return "C=" + (root_ / "c").string() + (with_root ? ";E=/" : "");
  }
  // Runs molvek-cfg with a clean environment; returns the exit status.
  int Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::string cmd = "env -i PATH=" + (root_ / "fakebin").string();
    bool drives_given = false;
    for (const std::string& e : env) {
      cmd += " '" + e + "'";
      drives_given |= e.rfind("MOLVEK_DRIVES=", 0) == 0;
    }
    if (!drives_given) cmd += " 'MOLVEK_DRIVES=" + Drives() + "'";
    cmd += " '" + std::string(MOLVEK_BIN_DIR) + "/molvek-cfg'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (root_ / "stdout").string() + "' 2>'" + (root_ / "stderr").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path Out() const { return root_ / "out"; }
  std::string Err() const { return ReadFile(root_ / "stderr"); }
  std::array<std::string, kConfigSlots> Slots() const {
    const std::string bytes = ReadFile(Out() / "MOLVEK.CFG");
    EXPECT_EQ(bytes.size(), 810u);
    ConfigRecord r{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
    std::array<std::string, kConfigSlots> s;
    for (int n = 0; n < kConfigSlots; ++n) s[static_cast<size_t>(n)] = ConfigSlot(r, n);
    return s;
  }

  fs::path root_;
};

TEST_F(Cfg, DefaultsForThisSystem) {
  Install("less");
  Install("nano");
  Install("vi");
  Install("clamscan");
  // D: is the directory that holds the build's bin directory.
  const std::string drives = Drives() + ";D=" + fs::canonical(MOLVEK_BIN_DIR).parent_path().string();
  ASSERT_EQ(Run({Out().string()}, {"MOLVEK_DRIVES=" + drives}), 0) << Err();
  const auto s = Slots();
  EXPECT_EQ(s[0], "molvek-arj");
  EXPECT_EQ(s[1], "less");
  EXPECT_EQ(s[2], "nano");
  EXPECT_EQ(s[3], "clamscan");
  EXPECT_EQ(s[4], "");
  EXPECT_EQ(s[5], "");
  EXPECT_EQ(s[6], "molvek-convert");
  EXPECT_EQ(s[7], "D:\\BIN") << "the directory of the help file beside the program";
  EXPECT_EQ(s[8], "1");
  EXPECT_EQ(s[9], "");
}

TEST_F(Cfg, EnvironmentChoosesViewerAndEditorWhenTheyAreInstalled) {
  Install("most");
  Install("vi");
  ASSERT_EQ(Run({Out().string()}, {"PAGER=most -s", "EDITOR=missing-editor"}), 0) << Err();
  auto s = Slots();
  EXPECT_EQ(s[1], "most");
  EXPECT_EQ(s[2], "vi") << "EDITOR names nothing installed, nano is missing";
  EXPECT_EQ(s[3], "") << "no virus checker installed";
}

TEST_F(Cfg, HelpFileInTheTargetDirectoryNamesIt) {
  std::ofstream(Out() / "MOLVEK.HLP") << "help";
  ASSERT_EQ(Run({Out().string()}, {"MOLVEK_DRIVES=" + Drives() + ";D=" + root_.string()}), 0) << Err();
  EXPECT_EQ(Slots()[7], "D:\\OUT");
}

TEST_F(Cfg, AnOptionForEverySlot) {
  ASSERT_EQ(Run({"--arj=C:\\ARJ\\ARJ.EXE", "--viewer=V", "--editor=E", "--virus-check=SCAN", "--slot4=four",
                 "--slot5=five", "--convert=CONV", "--program-dir=D:\\MOLVEK", "--method=3", "--slot9=z",
                 Out().string()}),
            0)
      << Err();
  const std::array<std::string, kConfigSlots> want = {"C:\\ARJ\\ARJ.EXE", "V", "E", "SCAN", "four", "five",
                                                     "CONV", "D:\\MOLVEK", "3", "z"};
  EXPECT_EQ(Slots(), want);
}

TEST_F(Cfg, Refusals) {
  struct Case {
    std::string arg;
    const char* says;
  } cases[] = {
      {"--viewer=less -R", "blank"},
      {"--editor=" + std::string(81, 'e'), "longer than 80"},
      {"--method=12", "longer than 1"},
      {"--method=7", "0 to 4"},
      {"--colour=red", "unknown option"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run({c.arg, Out().string()}), 2) << c.arg;
    EXPECT_NE(Err().find(c.says), std::string::npos) << c.arg << ": " << Err();
    EXPECT_FALSE(fs::exists(Out() / "MOLVEK.CFG")) << c.arg;
  }
  EXPECT_NE(Run({(root_ / "missing").string()}), 0);
}

// Without a directory: the user's own configuration directory, made when
// missing, where MOLVEK looks first.
TEST_F(Cfg, WithoutADirectoryIntoTheUsersConfigurationDirectory) {
  const fs::path home = root_ / "c" / "home";
  fs::create_directories(home);
  struct Case {
    std::vector<std::string> env;
    fs::path dir;
  } cases[] = {{{"XDG_CONFIG_HOME=" + (root_ / "c" / "xdg").string(), "HOME=" + home.string()}, root_ / "c/xdg/molvek"},
               {{"HOME=" + home.string()}, home / ".config/molvek"}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"--viewer=V"}, c.env), 0) << Err();
    EXPECT_EQ(fs::file_size(c.dir / "MOLVEK.CFG"), 810u) << c.dir;
    EXPECT_EQ(fs::status(c.dir).permissions() & fs::perms::all, fs::perms::owner_all) << c.dir;
    EXPECT_NE(ReadFile(root_ / "stdout").find(c.dir.string() + "/MOLVEK.CFG"), std::string::npos);
  }
  EXPECT_EQ(Run({}), 2) << "neither variable: a directory must be given";
  EXPECT_NE(Err().find("give the directory"), std::string::npos) << Err();
}

TEST_F(Cfg, AProgramDirectoryNoDriveHoldsStaysEmptyWithANote) {
  ASSERT_EQ(Run({Out().string()}, {"MOLVEK_DRIVES=" + Drives(false)}), 0) << Err();
  EXPECT_EQ(Slots()[7], "");
  EXPECT_NE(Err().find("looks for MOLVEK.HLP beside itself"), std::string::npos) << Err();
}

}  // namespace
}  // namespace molvek
