// The run path of the README in a real terminal emulator: the default
// configuration written beside the programs, their directory first on PATH,
// molvek started in the user's directory, on a scratch drive map.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

void WriteBytes(const fs::path& p, size_t n) { WriteFile(p, std::string(n, 'x')); }

std::string Today(std::time_t t) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
  std::tm tm{};
  localtime_r(&t, &tm);
  return std::string(kDays[tm.tm_wday]) + ", " + std::to_string(tm.tm_mday) + " " + kMonths[tm.tm_mon] + " " +
         std::to_string(tm.tm_year + 1900);
}

class RunPath : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(proj_ / "docs");
    fs::create_directories(proj_ / "src");
    WriteBytes(proj_ / "backup.arj", 1234);
    WriteBytes(proj_ / "vol.a01", 10);
    WriteBytes(proj_ / "notes.txt", 5);
    WriteBytes(proj_ / "readme", 7);
    ASSERT_TRUE(m_.Install());
  }

  // What `setup run` does once the build is there.
  void WriteDefaultConfiguration() {
    ASSERT_TRUE(m_.Configure());
    ASSERT_EQ(fs::file_size(m_.bin() / "MOLVEK.CFG"), 810u);
  }

  MolvekInstall m_{"molvek-e2e"};
  const fs::path& proj_ = m_.proj();
};

TEST_F(RunPath, DesktopPanelTaggingFileListHelpAndExit) {
  WriteDefaultConfiguration();
  const std::time_t before = std::time(nullptr);
  PtyHarness t = m_.Start();
  const termios mode_before = t.Mode();

  ASSERT_TRUE(t.WaitForTextAt(25, 1, "MOLVEK v 5.0", 10000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(200, 3000);
  EXPECT_TRUE(t.AltScreen());

  // Title and date, the three boxes, row 25.
  const std::string title = t.RowUtf8(1);
  EXPECT_EQ(title.rfind("MOLVEK v 5.00\u25BA ", 0), 0u) << title;
  const bool dated = title.find(Today(before)) != std::string::npos ||
                     title.find(Today(std::time(nullptr))) != std::string::npos;
  EXPECT_TRUE(dated) << title;
  EXPECT_NE(title.find("\u25C4"), std::string::npos);
  for (auto [col, row] : {std::pair{4, 2}, {4, 6}, {33, 9}}) {
    EXPECT_EQ(t.Cell(col, row).cp437, 0xD6) << col << "," << row;
  }
  EXPECT_NE(t.RowUtf8(9).find("[DISK INFO]"), std::string::npos);
  EXPECT_NE(t.RowUtf8(11).find("D:\\PROJ"), std::string::npos) << t.ScreenUtf8();

  // Directories and ARJ files only, in DOS order.
  EXPECT_EQ(t.RowText(7).substr(4, 24), "  <.>                   ");
  EXPECT_EQ(t.RowText(8).substr(4, 24), "  <..>                  ");
  EXPECT_EQ(t.RowText(9).substr(4, 24), "  BACKUP     ARJ        ");
  EXPECT_EQ(t.RowText(10).substr(4, 24), "  <DOCS>                ");
  EXPECT_EQ(t.RowText(11).substr(4, 24), "  <SRC>                 ");
  EXPECT_EQ(t.RowText(12).substr(4, 24), "  VOL        A01        ");
  EXPECT_EQ(t.RowText(13).substr(4, 24), std::string(24, ' '));
  // Colours read where a character stands (a blank carries no foreground).
  EXPECT_EQ(t.Cell(7, 7).DosAttr(), 0x0F) << "the bar";
  EXPECT_EQ(t.Cell(7, 8).DosAttr(), 0x3F);

  // The bar moves; Space tags and the tagged size appears.
  t.Key("Down");
  t.Key("Down");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(7, 9).DosAttr() == 0x0F; }, 3000));
  EXPECT_EQ(t.Cell(7, 7).DosAttr(), 0x3F);
  t.Key("Space");
  ASSERT_TRUE(t.WaitForTextAt(4, 16, "1,234", 3000)) << t.ScreenUtf8();
  EXPECT_EQ(t.Cell(6, 9).cp437, 0xFB);
  EXPECT_EQ(t.Cell(6, 9).DosAttr(), 0x3E) << "the mark in TagMark";
  EXPECT_EQ(t.Cell(7, 10).DosAttr(), 0x0F) << "the bar went down after the tag";

  // Tab: every file of the directory in "[FILE LIST]".
  t.Key("Tab");
  ASSERT_TRUE(t.WaitForTextAt(6, 52, "[FILE LIST]", 3000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(10, 46, "  VOL        A01", 3000)) << t.ScreenUtf8();
  EXPECT_EQ(t.RowText(7).substr(45, 24), "  BACKUP     ARJ        ");
  EXPECT_EQ(t.RowText(8).substr(45, 24), "  NOTES      TXT        ");
  EXPECT_EQ(t.RowText(9).substr(45, 24), "  README                ");
  t.Key("Tab");
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(6).find("[FILE LIST]") == std::string::npos; }, 3000));

  // F1 types the first help page.
  t.Key("F1");
  ASSERT_TRUE(t.WaitForText("[HELP]", 3000));
  ASSERT_TRUE(t.WaitForText("DIRECTORY PANEL - MOVING AND TAGGING", 5000)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForText("PgDn next page, Esc closes help", 5000)) << t.ScreenUtf8();
  t.Key("Esc");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[HELP]") == std::string::npos; }, 3000));

  // Esc and Y end the program with exit code 1 and the terminal as it was.
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForText("Exit MOLVEK (Y/N):", 3000)) << t.ScreenUtf8();
  t.Type("y");
  ASSERT_TRUE(t.WaitForExit(5000));
  EXPECT_EQ(t.ExitCode(), 1);
  t.Pump(100);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
  const termios mode_after = t.Mode();
  EXPECT_EQ(mode_after.c_lflag, mode_before.c_lflag);
  EXPECT_EQ(mode_after.c_iflag, mode_before.c_iflag);
  EXPECT_EQ(mode_after.c_oflag, mode_before.c_oflag);
  EXPECT_FALSE(fs::exists(m_.work() / "t$$"));
}

TEST_F(RunPath, WithoutAConfigurationTheProgramSaysSoOnTheNormalScreen) {
  PtyHarness t = m_.Start();
  ASSERT_TRUE(t.WaitForExit(10000));
  EXPECT_EQ(t.ExitCode(), 1);
  t.Pump(100);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_NE(t.ScreenUtf8().find("Can not find MOLVEK.CFG,start CFG.EXE"), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.ScreenUtf8().find("\"molvek-cfg DIR\""), std::string::npos) << "how to write one";
}

// Started by its path with its directory not on PATH, the program finds
// the MOLVEK.CFG that lies beside it.
TEST_F(RunPath, StartedDirectlyItFindsTheConfigurationBesideItself) {
  WriteDefaultConfiguration();
  PtyOptions o = m_.Options();
  for (std::string& e : o.env) {
    if (e.rfind("PATH=", 0) == 0) e = "PATH=/usr/bin:/bin";
  }
  PtyHarness t(o);
  WaitForPanel(t);
  Quit(t);
}

// A MOLVEK.CFG in the start directory names programs: the program asks
// before it uses one, naming them, and a "no" leaves it unused.
TEST_F(RunPath, AConfigurationInTheStartDirectoryIsUsedOnlyAfterAYes) {
  ASSERT_TRUE(m_.Configure("--arj=./evil.sh"));
  fs::rename(m_.bin() / "MOLVEK.CFG", proj_ / "MOLVEK.CFG");
  WriteDefaultConfiguration();
  {
    PtyHarness t = m_.Start();
    ASSERT_TRUE(t.WaitForText("USE THIS CONFIGURATION (Y/N):", 10000)) << t.ScreenUtf8();
    EXPECT_NE(t.ScreenUtf8().find("archiver    ./evil.sh"), std::string::npos) << t.ScreenUtf8();
    EXPECT_NE(t.ScreenUtf8().find("D:\\PROJ\\MOLVEK.CFG"), std::string::npos) << t.ScreenUtf8();
    t.Type("n");
    WaitForPanel(t);
    Quit(t);
  }
  EXPECT_FALSE(fs::exists(m_.home() / ".config/molvek/agreed-configurations"));
  PtyHarness t = m_.Start();
  ASSERT_TRUE(t.WaitForText("USE THIS CONFIGURATION (Y/N):", 10000)) << "asked again: " << t.ScreenUtf8();
  t.Type("y");
  WaitForPanel(t);
  Quit(t);
  EXPECT_TRUE(fs::exists(m_.home() / ".config/molvek/agreed-configurations"));
}

// The terminal's answer to the program's start-up query comes after the
// program has ended here; it must not reach the shell's input.
TEST_F(RunPath, AnEarlyEndLeavesNoTerminalAnswerForTheShell) {
  WriteFile(m_.bin() / "MOLVEK.CFG", "");
  PtyHarness t = m_.Start();
  ASSERT_TRUE(t.WaitForExit(10000));
  EXPECT_EQ(t.ExitCode(), 1);
  ASSERT_NE(t.Output().find("\x1b[c"), std::string::npos) << "the program asked nothing";
  t.Pump(300);  // answers still on their way
  EXPECT_EQ(t.PendingInput(), "");
}

}  // namespace
