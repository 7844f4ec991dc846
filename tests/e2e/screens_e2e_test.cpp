// The main screens at 80 x 25, cell for cell (glyph and colour) against the
// captures kept in screens/. MOLVEK_WRITE_SCREENS=1 writes the captures
// instead (to take new ones on purpose). Row 1 (the date and time) and the
// free space of the DISK INFO box change from run to run and are left out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host.h"
#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

const fs::path kScreens = fs::path(MOLVEK_SOURCE_DIR) / "tests" / "e2e" / "screens";

void AppendUtf8(std::string& s, char32_t u) {
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (u >> 18));
    s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Rows 2..25: the text, then the colours as two hex digits a cell; the
// free-space figure (row 18, columns 59 to 73) as '#'.
std::string Capture(const PtyHarness& t) {
  std::string s;
  for (int r = 2; r <= 25; ++r) {
    std::string text, attrs;
    for (int c = 1; c <= 80; ++c) {
      if (r == 18 && c >= 59 && c <= 73) {
        text += '#';
        attrs += "##";
        continue;
      }
      const TermCell cell = t.Cell(c, r);
      AppendUtf8(text, cell.ch);
      // A blank's foreground is never seen and not sent: its background only.
      const bool blank = cell.cp437 == ' ' || cell.cp437 == 0 || cell.cp437 == 0xFF;
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", blank ? cell.DosAttr() & 0xF0 : cell.DosAttr());
      attrs += hex;
    }
    s += text + "\n" + attrs + "\n";
  }
  return s;
}

// The screen changes from `before` and then settles.
bool Changes(PtyHarness& t, const std::string& before) {
  if (!t.WaitUntil([&] { return Capture(t) != before; }, 5000)) return false;
  t.WaitForQuiet(150, 3000);
  return true;
}

void Check(const PtyHarness& t, const std::string& name) {
  const std::string got = Capture(t);
  const fs::path file = kScreens / (name + ".txt");
  const char* write = std::getenv("MOLVEK_WRITE_SCREENS");
  if (write != nullptr && std::string(write) == "1") {
    WriteFile(file, got);
    return;
  }
  EXPECT_EQ(got, ReadFile(file)) << name;
}

void SetTime(const fs::path& p) {
  utimbuf t{};
  t.actime = t.modtime = 1700000000;  // 14 November 2023
  ::utime(p.c_str(), &t);
}

TEST(Screens, TheMainScreensAt80x25AreAsCaptured) {
  MolvekInstall m("molvek-screens");
  ASSERT_TRUE(m.InstallAndConfigure());
  fs::create_directories(m.proj() / "docs");
  WriteFile(m.proj() / "docs" / "report-2023.txt", "one\n");
  WriteFile(m.proj() / "notes.txt", "two\n");
  WriteFile(m.proj() / "plain.txt", "three\n");
  for (const char* n : {"docs/report-2023.txt", "notes.txt", "plain.txt"}) SetTime(m.proj() / n);
  ASSERT_TRUE(RealArj(m.proj(), "a -y pack.arj docs/report-2023.txt notes.txt plain.txt"));
  SetTime(m.proj() / "pack.arj");
  SetTime(m.proj() / "docs");
  PtyHarness t = m.Start();
  WaitForPanel(t);
  Check(t, "panel");
  t.Key("Down");
  t.Key("Down");
  t.Key("Down");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(7, 10).DosAttr() == 0x0F; }, 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  Check(t, "bar");
  t.Key("Tab");
  ASSERT_TRUE(t.WaitForTextAt(6, 52, "[FILE LIST]", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  Check(t, "filelist");
  t.Key("Tab");
  ASSERT_TRUE(t.WaitUntil([&] { return t.RowUtf8(6).find("[FILE LIST]") == std::string::npos; }, 3000));
  const std::string before_menu = Capture(t);
  t.Key("/");
  ASSERT_TRUE(Changes(t, before_menu));
  t.WaitForQuiet(150, 3000);
  Check(t, "menu");
  t.Key("Esc");
  t.WaitForQuiet(300, 3000);
  t.Key("F1");
  ASSERT_TRUE(t.WaitForText("PgDn next page, Esc closes help", 5000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  Check(t, "help");
  t.Key("Esc");
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenUtf8().find("[HELP]") == std::string::npos; }, 3000));
  t.Key("Home");
  t.Key("Down");
  t.Key("Down");
  t.Key("Down");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("PLAIN    TXT", 10000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  Check(t, "archive");
  t.Key("Esc");
  WaitForPanel(t);
  t.Key("Esc");
  ASSERT_TRUE(t.WaitForText("Exit MOLVEK (Y/N):", 3000)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 3000);
  Check(t, "exit");
  t.Type("y");
  ASSERT_TRUE(t.WaitForExit(5000));
}

}  // namespace
