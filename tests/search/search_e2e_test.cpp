// The ARJ file search through the real programs in a terminal emulator: F in
// the directory panel, the list, the archive opened by the real arj, and the
// question on the way back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

struct Answer {
  const char* key;
  const char* current;  // the panel's directory afterwards
};

class SearchE2e : public ::testing::TestWithParam<Answer> {
 protected:
  void SetUp() override {
    const fs::path arcs = m_.home() / "arcs";
    fs::create_directories(arcs);
    WriteFile(arcs / "member.txt", "hello");
    const std::string make = "cd '" + arcs.string() + "' && arj a found.arj member.txt </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    fs::remove(arcs / "member.txt");
    ASSERT_TRUE(m_.InstallAndConfigure());
  }
  MolvekInstall m_{"molvek-search-e2e"};
};

TEST_P(SearchE2e, FindOpenAndAnswer) {
  PtyHarness t = m_.Start();
  WaitForPanel(t);
  t.Key("F");
  ASSERT_TRUE(t.WaitForText("[ARJ FILE LIST]", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForText(" D:\\ARCS\\FOUND.ARJ", 3000)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("MEMBER", 10000)) << t.ScreenUtf8();
  EXPECT_TRUE(t.WaitForText("D:\\ARCS\\FOUND.ARJ", 1000)) << "opened in its own directory\n" << t.ScreenUtf8();
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForText("DO YOU WISH CHANGE DIRECTORY (Y/N):", 5000)) << t.ScreenUtf8();
  t.Key(GetParam().key);
  WaitForKeyBar(t, "F1=HELP    F2");  // the directory panel's bar, where the archive panel's stood
  ASSERT_TRUE(t.WaitForTextAt(13, 35, GetParam().current, 3000)) << t.ScreenUtf8();
  EXPECT_FALSE(fs::exists(m_.home() / "t$$")) << "the walk's marker is gone";
  Quit(t);
}

INSTANTIATE_TEST_SUITE_P(Answers, SearchE2e, ::testing::Values(Answer{"Y", "D:\\ARCS "}, Answer{"N", "D:\\PROJ "}),
                         [](const ::testing::TestParamInfo<Answer>& p) { return std::string(p.param.key); });

}  // namespace
