#include "ui/picker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/strings.h"
#include "ui_fixture.h"

namespace molvek {
namespace {

using testing_ui::UiTest;

constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100, kHome = 0x4700,
                   kEnd = 0x4F00, kCtrlPgUp = 0x8400, kCtrlPgDn = 0x7600, kEnter = 0x1C0D, kEsc = 0x011B;

// The program's geometry: entries on rows 7 to 18 from column 10.
constexpr int kT = 6, kL = 10, kD = 12;

std::string EntryText(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ENTRY%03d", n);
  return AppendSpaces(1, buf, 52);
}

PickList Entries(int count) {
  PickList list(static_cast<size_t>(count < 1 ? 1 : count));
  for (int n = 1; n <= count; ++n) list[static_cast<size_t>(n - 1)] = EntryText(n);
  return list;
}

// What the entry rows show: entry numbers, 0 for a blank row; and the
// highlighted row's entry.
struct View {
  std::vector<int> rows;
  int highlighted = 0;
};

View Read() {
  View v;
  for (int r = kT + 1; r <= kT + kD; ++r) {
    const std::string text = con::TextAt(kL, r, 60);
    int n = 0;
    if (text.rfind("ENTRY", 0) == 0) n = std::stoi(text.substr(5, 3));
    else EXPECT_EQ(text, std::string(60, ' ')) << "row " << r;
    v.rows.push_back(n);
    if (con::AttrAt(kL, r) == 0x0F) {
      EXPECT_EQ(v.highlighted, 0) << "two highlighted rows";
      v.highlighted = n;
    }
  }
  return v;
}

std::vector<int> Range(int from, int to, int blanks = 0) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  v.insert(v.end(), static_cast<size_t>(blanks), 0);
  return v;
}

struct PickCase {
  const char* name;
  int count;
  std::vector<uint16_t> keys;
  std::vector<int> rows;
  int highlighted;
};

class PickerTest : public UiTest {};

TEST_F(PickerTest, Navigation) {
  std::vector<uint16_t> down11(11, kDown), down4(4, kDown), down12(12, kDown);
  auto plus = [](std::vector<uint16_t> a, std::vector<uint16_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const PickCase cases[] = {
      {"start", 30, {}, Range(1, 12), 1},
      {"pgdn", 30, {kPgDn}, Range(13, 24), 13},
      {"pgdn twice", 30, {kPgDn, kPgDn}, Range(25, 30, 6), 25},
      {"pgdn past last", 30, {kPgDn, kPgDn, kPgDn}, Range(25, 30, 6), 25},
      {"down to last row", 30, down11, Range(1, 12), 12},
      {"down scrolls", 30, down12, Range(2, 13), 13},
      {"pgup after scroll", 30, plus(down12, {kPgUp}), Range(1, 12), 1},
      {"up stops at 1", 30, {kUp}, Range(1, 12), 1},
      {"end", 30, {kEnd}, Range(19, 30), 30},
      {"end on last page", 30, {kPgDn, kPgDn, kEnd}, Range(25, 30, 6), 25},
      {"ctrl-pgdn", 30, {kCtrlPgDn}, Range(19, 30), 30},
      {"end then pgup", 30, {kEnd, kPgUp}, Range(13, 24), 13},
      {"home with 5", 30, plus(down4, {kHome}), Range(1, 12), 5},
      {"home with 12", 30, plus(down11, {kHome}), Range(1, 12), 1},
      {"ctrl-pgup from page 2", 30, {kPgDn, kDown, kCtrlPgUp}, Range(1, 12), 1},
      {"five entries", 5, {kEnd, kHome, kPgDn, kPgUp}, Range(1, 5, 7), 1},
      {"five entries down stops", 5, down12, Range(1, 5, 7), 5},
  };
  for (const auto& c : cases) {
    Install(false);
    for (uint16_t k : c.keys) Script().Key(k);
    Script().Key(kEsc);
    EXPECT_EQ(PickFromList(Entries(c.count), kT, kL, c.count, kD, 0x70, 0x0F), 0) << c.name;
    const View v = Read();
    EXPECT_EQ(v.rows, c.rows) << c.name;
    EXPECT_EQ(v.highlighted, c.highlighted) << c.name;
  }
}

TEST_F(PickerTest, UpFromAScrolledTopRowScrollsDown) {
  // Down 12 shows 2..13 with 13 on the last row; Up 12 walks back to entry
  // 1 and scrolls it in at the top.
  for (int i = 0; i < 12; ++i) Script().Key(kDown);
  for (int i = 0; i < 12; ++i) Script().Key(kUp);
  Script().Key(kEsc);
  PickFromList(Entries(30), kT, kL, 30, kD, 0x70, 0x0F);
  const View v = Read();
  EXPECT_EQ(v.rows, Range(1, 12));
  EXPECT_EQ(v.highlighted, 1);
}

TEST_F(PickerTest, EnterReturnsTheSelection) {
  Script().Keys({kDown, kDown, kDown, kDown, kDown, kDown, kEnter});
  EXPECT_EQ(PickFromList(Entries(30), kT, kL, 30, kD, 0x70, 0x0F), 7);
  EXPECT_EQ(con::ActiveWindow(), (con::Rect{1, 1, 80, 25}));
  EXPECT_EQ(con::BiosGetCursorShape(), con::kCursorHidden);
  EXPECT_EQ(con::TextAttr(), 0x0F);
}

TEST_F(PickerTest, LeavesTheTitleRowAndTheFrameAlone) {
  FillPattern();
  for (int i = 0; i < 13; ++i) Script().Key(kDown);
  Script().Keys({kPgDn, kEnd, kEsc});
  PickFromList(Entries(30), kT, kL, 30, kD, 0x70, 0x0F);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(con::M().Cell(c, kT), PatternAt(c, kT)) << c;
  for (int r = kT + 1; r <= kT + kD; ++r) {
    EXPECT_EQ(con::M().Cell(kL - 1, r), PatternAt(kL - 1, r)) << r;
    EXPECT_EQ(con::M().Cell(kL + 60, r), PatternAt(kL + 60, r)) << r;
  }
  EXPECT_EQ(con::M().Cell(kL, kT + kD + 1), PatternAt(kL, kT + kD + 1));
}

}  // namespace
}  // namespace molvek
