#include "ui/pager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

#include "ui/video.h"
#include "ui/windows.h"
#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;

constexpr uint16_t kSpace = 0x3920, kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100,
                   kHome = 0x4700, kEnd = 0x4F00, kCtrlPgUp = 0x8400, kCtrlPgDn = 0x7600, kEsc = 0x011B,
                   kF1 = 0x3B00;

// The program's window: text from column 17, rows 5 to 20; the cleared area
// is columns 16 to 64, rows 4 to 20.
constexpr int kA = 17, kB = 4, kD = 64, kE = 20, kF = 16;

std::string LineText(int n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Line %03d of page %d", n, (n - 1) / kF + 1);
  return buf;
}

// `lines` lines of CR LF text; line n says which line and page it is.
// `special` replaces chosen lines.
std::string HelpText(int lines, const std::vector<std::pair<int, std::string>>& special = {}) {
  std::string t;
  for (int n = 1; n <= lines; ++n) {
    std::string line = n == 1 ? "*" + LineText(n) : LineText(n);
    for (const auto& [at, text] : special)
      if (at == n) line = text;
    t += line + "\r\n";
  }
  return t;
}

class PagerTest : public UiTest {
 protected:
  void Show(std::string text, int g, int h, int effect = kPagerDelay) {
    ShowTextPagesOf(std::move(text), kA, kB, kD, kE, kF, g, h, effect, 7, 0x74, 0x70);
  }
  // The first text line shown, for identifying the page on the screen.
  static std::string FirstLine(int page) {
    return page == 1 ? "*" + LineText(1) : LineText((page - 1) * kF + 1);
  }
  static void ExpectPage(int page, const char* why) {
    const int first = (page - 1) * kF + 1;
    for (int i = 0; i < kF; ++i) {
      const std::string want = LineText(first + i);
      const int col = page == 1 && i == 0 ? kA - 1 : kA;
      ASSERT_EQ(con::TextAt(col, kB + 1 + i, static_cast<int>(want.size())), want) << why << " row " << kB + 1 + i;
    }
  }
};

TEST_F(PagerTest, DirectoryHelpPages) {
  struct Step {
    uint16_t key;
    int page;
  };
  const Step steps[] = {
      {kPgUp, 1}, {kHome, 1}, {kUp, 1}, {kCtrlPgUp, 1}, {kEnd, 4}, {kSpace, 4}, {kDown, 4},
      {kPgDn, 4}, {kCtrlPgDn, 4}, {kUp, 3}, {kPgUp, 2}, {kSpace, 3}, {kHome, 1}, {kDown, 2},
      {kF1, 2}, {'Q', 2}, {kCtrlPgDn, 4},
  };
  const std::string text = HelpText(9 * kF);
  for (size_t n = 0; n <= std::size(steps); ++n) {
    Install(false);
    for (size_t i = 0; i < n; ++i) Script().Key(steps[i].key);
    Script().Key(kEsc);
    Show(text, 1, 4);
    EXPECT_EQ(Script().Pending(), 0u);
    ExpectPage(n == 0 ? 1 : steps[n - 1].page, ("after step " + std::to_string(n)).c_str());
  }
}

TEST_F(PagerTest, PageOneDropsTheFirstByte) {
  Script().Key(kEsc);
  Show(HelpText(4 * kF), 1, 4);
  EXPECT_EQ(con::TextAt(kA - 1, kB + 1, 19), LineText(1) + " ");  // "*" is not shown
  EXPECT_EQ(con::TextAt(kA, kB + 2, 19), LineText(2) + " ");
  EXPECT_EQ(con::RowText(kB).substr(kA - 2, kD - kA + 2), std::string(kD - kA + 2, ' '));
  EXPECT_EQ(con::AttrAt(kA, kB + 2), 0x70);
  EXPECT_EQ(con::AttrAt(kD, kE), 0x70);
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
}

TEST_F(PagerTest, ArchiveHelpStartsOnPageFive) {
  Script().Keys({kUp, kPgUp, kHome, kEsc});
  Show(HelpText(9 * kF), 5, 9);
  ExpectPage(5, "archive help");
  Install(false);
  Script().Keys({kEnd, kSpace, kEsc});
  Show(HelpText(9 * kF), 5, 9);
  ExpectPage(9, "archive help end");
}

TEST_F(PagerTest, ColourCodes) {
  // Line 18 is the second line of page 2.
  const std::string text = HelpText(3 * kF, {{18, "#Keys! more"}, {19, "\x96T\x97P&x$y%z(a)b?c"}});
  Script().Keys({kSpace, kSpace, kUp, kEsc});
  Show(text, 1, 3);
  const int r = kB + 2;
  EXPECT_EQ(con::TextAt(kA, r, 11), " Keys  more");
  const uint8_t want18[] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(con::AttrAt(kA + i, r), want18[i]) << i;
  EXPECT_EQ(con::TextAt(kA, r + 1, 16), " T P x y z a b c");
  const uint8_t want19[] = {0x74, 0x74, 0x70, 0x70, 0x70, 0x70, 0x8F, 0x8F, 0xF0, 0xF0, 0x09, 0x09, 0x01, 0x01, 0x87, 0x87};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(con::AttrAt(kA + i, r + 1), want19[i]) << i;
  // The first line of the page is typed before any code: black on grey.
  EXPECT_EQ(con::AttrAt(kA, kB + 1), 0x70);
  // The attribute of the last code carries on to the next lines.
  EXPECT_EQ(con::AttrAt(kA, r + 2), 0x87);
}

TEST_F(PagerTest, ClickEffect) {
  const std::string text = HelpText(2 * kF, {{17, "ab cd"}});
  Script().Key(kEsc);
  Show(text, 2, 2, kPagerClicks);
  std::vector<int> clicks;
  for (const auto& t : Script().tones)
    if (t.hz != 0) clicks.push_back(t.hz);
  ASSERT_GE(clicks.size(), 4u);
  EXPECT_EQ(std::vector<int>(clicks.begin(), clicks.begin() + 4), (std::vector<int>{838, 250, 838, 250}));
  // Opening CR and LF: 3 ms each; "a" and "b": 2 + 7; the blank: 3.
  const auto& d = Script().delays;
  ASSERT_GE(d.size(), 9u);
  EXPECT_EQ(std::vector<int>(d.begin(), d.begin() + 9), (std::vector<int>{3, 3, 2, 7, 2, 7, 3, 2, 7}));
}

TEST_F(PagerTest, TypewriterDelayPerCharacter) {
  const std::string text = HelpText(2 * kF);
  Script().Key(kEsc);
  Show(text, 2, 2, kPagerDelay);
  // Page 2: its opening CR LF, then lines 17 to 32 with their CR LF but
  // without the LF after the closing CR.
  size_t chars = 2;
  for (int n = 17; n <= 32; ++n) chars += LineText(n).size() + 2;
  chars -= 1;
  EXPECT_EQ(Script().delays.size(), chars);
  for (int ms : Script().delays) ASSERT_EQ(ms, 2);
}

TEST_F(PagerTest, NoEffectNoDelay) {
  Script().Key(kEsc);
  Show(HelpText(kF), 1, 1, kPagerNoEffect);
  EXPECT_TRUE(Script().delays.empty());
  ExpectPage(1, "no effect");
}

TEST_F(PagerTest, KeysTypedAheadWaitForTheEndOfThePage) {
  Script().TypeAhead(kSpace);
  Script().TypeAhead(kSpace);
  Script().Key(kEsc);
  Show(HelpText(4 * kF), 1, 4);
  ExpectPage(3, "typed ahead");
}

TEST_F(PagerTest, ShortFileShowsThePagesItHas) {
  Script().Keys({kEnd, kEsc});
  Show(HelpText(kF + 3), 1, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(con::TextAt(kA, kB + 1 + i, 18), LineText(kF + 1 + i));
  EXPECT_EQ(con::TextAt(kA, kB + 4, 18), std::string(18, ' '));

  Install(false);
  FillPattern();
  Show(HelpText(kF), 5, 9);  // nothing to show: returns without reading a key
  EXPECT_EQ(con::M().Cell(kA, kB + 1), PatternAt(kA, kB + 1));
  Show("", 1, 4);
  EXPECT_EQ(con::M().Cell(kA, kB + 1), PatternAt(kA, kB + 1));
}

// A scratch drive C: for help files, and E: on the source tree.
class PagerFileTest : public PagerTest {
 protected:
  void SetUp() override {
    PagerTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "molvek-pager-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = std::filesystem::canonical(tmpl).string();
    dos::DriveMap map;
    map.root[2] = dir_;
    map.root[4] = std::filesystem::canonical(MOLVEK_SOURCE_DIR).string();
    dos::InitializeWith(map, dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Put(const std::string& name, const std::string& data) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << data;
  }
  std::string dir_;
};

TEST_F(PagerFileTest, MissingFileShowsNothing) {
  FillPattern();
  ShowTextPages("C:\\NO\\SUCH\\MOLVEK.HLP", kA, kB, kD, kE, kF, 1, 4, kPagerDelay, 7, 0x74, 0x70);
  ShowTextPages("C:\\MOLVEK.HLP", kA, kB, kD, kE, kF, 1, 4, kPagerDelay, 7, 0x74, 0x70);
  std::filesystem::create_directory(dir_ + "/molvek.hlp");  // a directory is no help file
  ShowTextPages("C:\\MOLVEK.HLP", kA, kB, kD, kE, kF, 1, 4, kPagerDelay, 7, 0x74, 0x70);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(con::M().Cell(col, row), PatternAt(col, row));
}

TEST_F(PagerFileTest, ReadsTheFileThroughItsDosName) {
  Put("molvek.hlp", HelpText(9 * kF));
  Script().Keys({kSpace, kEsc});
  ShowTextPages("C:\\MOLVEK.HLP", kA, kB, kD, kE, kF, 1, 4, kPagerDelay, 7, 0x74, 0x70);
  ExpectPage(2, "from file");
}

TEST_F(PagerFileTest, ShippedHelpFileFillsBothRanges) {
  const std::string name = "E:\\DATA\\MOLVEK.HLP";
  std::string data;
  ASSERT_EQ(dos::ReadWholeFile(name, data), 0);
  // Line n of the file, without its line end.
  auto line = [&](int n) {
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = data.find("\r\n", at) + 2;
    return data.substr(at, data.find('\r', at) - at);
  };
  auto shown = [](std::string s) {
    for (char& c : s)
      if (std::string_view("!#$(&)?%\x96\x97").find(c) != std::string_view::npos) c = ' ';
    return s;
  };
  Script().Keys({kEnd, kEsc});
  ShowTextPages(name, kA, kB, kD, kE, kF, 1, 4, kPagerDelay, 7, 0x74, 0x70);
  EXPECT_EQ(con::TextAt(kA, kB + 1, 48).substr(0, line(49).size()), shown(line(49)));
  EXPECT_EQ(con::TextAt(kA, kB + kF, 48).substr(0, line(64).size()), shown(line(64)));
  Install(false);
  Script().Keys({kEsc});
  ShowTextPages(name, kA, kB, kD, kE, kF, 5, 9, kPagerDelay, 7, 0x74, 0x70);
  EXPECT_EQ(con::TextAt(kA, kB + 1, 48).substr(0, line(65).size()), shown(line(65)));
}

// A taller screen: the text of the same pages, more lines to a screen, and
// never a line of the page after the last.
TEST_F(PagerTest, ATallerScreenShowsTheSamePagesMoreLinesAtATime) {
  con::SetRows(40);
  constexpr int kTall = kF + 15;
  const std::string text = HelpText(4 * kF);
  Script().Key(kEsc);
  ShowTextPagesOf(text, kA, kB, kD, kE + 15, kF, 2, 3, kPagerNoEffect, 7, 0x74, 0x70, kTall);
  for (int i = 0; i < kTall; ++i) {
    const std::string want = LineText(kF + 1 + i);
    ASSERT_EQ(con::TextAt(kA, kB + 1 + i, static_cast<int>(want.size())), want) << i;
  }
  Script().Key(kPgDn);
  Script().Key(kPgDn);
  Script().Key(kEsc);
  ShowTextPagesOf(text, kA, kB, kD, kE + 15, kF, 2, 3, kPagerNoEffect, 7, 0x74, 0x70, kTall);
  EXPECT_EQ(con::TextAt(kA, kB + 1, 18), LineText(3 * kF));
  EXPECT_EQ(con::TextAt(kA, kB + 2, 19), std::string(19, ' ')) << "page 4 is not shown";
}

}  // namespace
}  // namespace molvek
