// What a new user meets where the DOS screen meets Linux, each in a real
// terminal emulator on a scratch installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

// The drive map of the installation without E: (the host's root), so that a
// directory beside the installation's drives is out of every drive's reach.
PtyOptions WithoutRootDrive(const MolvekInstall& m, const fs::path& cwd) {
  PtyOptions o = m.Options();
  for (std::string& e : o.env) {
    if (e.rfind("MOLVEK_DRIVES=", 0) == 0) e = "MOLVEK_DRIVES=C=" + m.work().string() + ";D=" + m.home().string();
  }
  o.cwd = cwd.string();
  return o;
}

TEST(StartedOutsideTheDrives, TheFirstScreenSaysWhereAndOnWhichDrive) {
  MolvekInstall m("molvek-away");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  const fs::path away = m.root() / "away";
  fs::create_directories(away);
  PtyHarness t(WithoutRootDrive(m, away));
  ASSERT_TRUE(t.WaitForText("No drive reaches", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  EXPECT_NE(t.RowUtf8(12).find("No drive reaches " + away.string()), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(13).find("Started on C:\\"), std::string::npos) << t.ScreenUtf8();
  EXPECT_NE(t.RowUtf8(11).find("[MESSAGE]"), std::string::npos) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("No drive reaches") == std::string::npos; }, 5000))
      << t.ScreenUtf8();
  WaitForPanel(t);
  Quit(t);
}

TEST(StartedOutsideTheDrives, InsideADriveNothingIsSaid) {
  MolvekInstall m("molvek-away");
  ASSERT_TRUE(m.Install());
  ASSERT_TRUE(m.Configure());
  PtyHarness t(WithoutRootDrive(m, m.proj()));
  WaitForPanel(t);
  EXPECT_EQ(t.ScreenUtf8().find("No drive reaches"), std::string::npos) << t.ScreenUtf8();
  Quit(t);
}

}  // namespace
