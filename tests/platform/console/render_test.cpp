/*
 * Checks that a renderer turns DOS video memory into terminal output that shows the same picture
 * without sending more than is needed. The rendering tests edit a VideoMemory, pass it through
 * Render, and then either look at the bytes themselves or feed them to a VtScreen emulator and
 * examine its cells. A Renderer remembers what it sent before, so a result depends on the earlier
 * frames, and an emulator must receive its renderer's output from the first frame on, in order.
 * The last tests cover the CP437 tables and the choice of render options from the environment.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/console/cp437.h"
#include "platform/console/render.h"
#include "support/vt_screen.h"

namespace molvek::con {
namespace {

using test::TermCell;
using test::VtScreen;

VideoMemory Blank(uint8_t attr = 0x07) {
  VideoMemory v;
  v.fill(ScreenCell{' ', attr});
  return v;
}

// Columns and rows count from 1, as in terminal addressing: column 40 of row 12 is index 11 * 80 +
// 39 = 919. Nothing checks the range, so column 81 would silently be the first cell of the next
// row.
ScreenCell& At(VideoMemory& v, int col, int row) { return v[static_cast<size_t>((row - 1) * kColumns + col - 1)]; }

// The string starts empty on each call, so it holds this frame's bytes alone, while the state they
// depend on stays in r.
std::string Render(Renderer& r, const VideoMemory& v, uint16_t shape = kCursorHidden, int col = 1, int row = 1) {
  std::string out;
  r.Render(v, col, row, shape, out);
  return out;
}

// What the emulator shows must be what video memory holds: glyph, colours
// (only the background where nothing is drawn).
void ExpectShows(const VtScreen& vt, const VideoMemory& v, const RenderOptions& o, const std::string& where,
                 int rows = kRows, int off = 0) {
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      ScreenCell want = At(const_cast<VideoMemory&>(v), col, row);
      TermCell got = vt.Cell(col + off, row);
      // Bit 7 of the attribute is blink, so the background has three bits. 0x77 hides its
      // character (7 on 7), but 0x78 does not, and a bright foreground never can.
      bool hidden = (want.attr & 0x0F) == ((want.attr >> 4) & 7);
      uint8_t ch = hidden || want.ch == 0 || want.ch == 0xFF ? ' ' : want.ch;
      // Without UTF-8 the glyph is replaced by a narrower one, so only the colours are compared.
      if (o.utf8) {
        ASSERT_EQ(got.ch, Cp437ToUnicode(ch)) << where << " at " << col << "," << row;
      }
      if (ch == ' ') {
        // A blank shows no foreground, and the renderer may leave out that change, so only the
        // background bits must agree.
        ASSERT_EQ(got.DosAttr() & 0x70, want.attr & 0x70) << where << " at " << col << "," << row;
      } else {
        ASSERT_EQ(got.DosAttr(), want.attr) << where << " at " << col << "," << row;
      }
    }
  }
}

// A taller mode on a wider terminal: the 80 columns in the middle, the
// margins in the desktop's colour, every edit shown where it belongs.
TEST(RendererTest, ATallerScreenCentredOnAWiderTerminal) {
  const RenderOptions o{true, false, false};
  Renderer r(o);
  // Fifty rows on a terminal of 132 by 52 with margin attribute 0x10. The side margins are (132 -
  // 80) / 2 = 26 wide, so the picture fills columns 27 to 106.
  r.set_placement(Placement{50, 132, 52, 0x10});
  VtScreen vt(132, 52);
  VideoMemory v = Blank();
  std::mt19937 rng(11);
  for (int frame = 0; frame < 30; ++frame) {
    for (int e = 0; e < 30; ++e) {
      const int col = 1 + static_cast<int>(rng() % kColumns), row = 1 + static_cast<int>(rng() % 50);
      // Braced initialisers are evaluated left to right, so the character is drawn before the
      // attribute, and the fixed seed gives the same frames on each run.
      At(v, col, row) = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    }
    const int ccol = 1 + static_cast<int>(rng() % kColumns), crow = 1 + static_cast<int>(rng() % 50);
    vt.Feed(Render(r, v, kCursorUnderline, ccol, crow));
    ExpectShows(vt, v, o, "frame " + std::to_string(frame), 50, 26);
    EXPECT_EQ(vt.CursorRow(), crow);
    EXPECT_EQ(vt.CursorCol(), ccol + 26);
    // Makes the next frame repaint everything over a terminal that is already full, margins
    // included.
    if (frame == 15) r.Invalidate();
  }
  for (int row : {1, 25, 50}) {
    EXPECT_EQ(vt.Cell(1, row).DosAttr() & 0x70, 0x10) << row;
    EXPECT_EQ(vt.Cell(26, row).DosAttr() & 0x70, 0x10) << row;
    EXPECT_EQ(vt.Cell(107, row).DosAttr() & 0x70, 0x10) << row;
    EXPECT_EQ(vt.Cell(132, row).DosAttr() & 0x70, 0x10) << row;
  }
  EXPECT_EQ(vt.Cell(60, 52).DosAttr() & 0x70, 0x10) << "below the tallest mode";
}

// Host text stands over its cells while they hold what it was set on, and
// goes when they change.
TEST(RendererTest, HostTextOverItsCells) {
  Renderer r({true, false, false});
  VtScreen vt;
  VideoMemory v = Blank();
  HostText h;
  h.row = 25;
  h.col = 14;
  h.width = 6;
  h.utf8 = "\xe6\x97\xa5\xe6\x9c\xac  ";  // two wide characters, two blanks
  // Fills the cells and the record of what lies under the text with the same value. The text
  // covers columns 14 to 19: two characters of two columns each, then two blanks.
  for (int k = 0; k < 6; ++k) h.under[static_cast<size_t>(k)] = At(v, 14 + k, 25) = {'?', 0x07};
  std::string out;
  r.Render(v, 1, 1, kCursorHidden, out, &h);
  vt.Feed(out);
  EXPECT_EQ(vt.Cell(14, 25).ch, U'\u65e5');
  EXPECT_EQ(vt.Cell(16, 25).ch, U'\u672c');
  out.clear();
  r.Render(v, 1, 1, kCursorHidden, out, &h);
  EXPECT_EQ(out, "") << "nothing changed";
  // Column 15 is the right half of the first wide character. Changing this one cell must remove
  // the whole text, so the other five show their '?' again.
  At(v, 15, 25) = {'x', 0x07};
  out.clear();
  r.Render(v, 1, 1, kCursorHidden, out, &h);
  vt.Feed(out);
  ExpectShows(vt, v, {true, false, false}, "after a cell under it changed");
}

TEST(RendererTest, RandomEditsAlwaysShowVideoMemory) {
  for (RenderOptions o : {RenderOptions{true, false, false}, RenderOptions{true, true, false},
                          RenderOptions{false, false, false}}) {
    Renderer r(o);
    VtScreen vt;
    VideoMemory v = Blank();
    std::mt19937 rng(7);
    for (int frame = 0; frame < 60; ++frame) {
      int edits = static_cast<int>(rng() % 40);
      for (int e = 0; e < edits; ++e) {
        int col = 1 + static_cast<int>(rng() % kColumns), row = 1 + static_cast<int>(rng() % kRows);
        int len = 1 + static_cast<int>(rng() % 12);
        auto ch = static_cast<uint8_t>(rng());
        auto attr = static_cast<uint8_t>(rng());
        // The run is cut off at the right edge; without that test At would carry it into the next
        // row.
        for (int c = col; c < col + len && c <= kColumns; ++c) At(v, c, row) = {ch, attr};
      }
      int ccol = 1 + static_cast<int>(rng() % kColumns), crow = 1 + static_cast<int>(rng() % kRows);
      uint16_t shape = rng() % 2 ? kCursorUnderline : kCursorHidden;
      vt.Feed(Render(r, v, shape, ccol, crow));
      ExpectShows(vt, v, o, "frame " + std::to_string(frame));
      EXPECT_EQ(vt.CursorVisible(), shape != kCursorHidden);
      // A hidden cursor may be left wherever drawing ended, so its place matters only while it is
      // visible.
      if (shape != kCursorHidden) {
        EXPECT_EQ(vt.CursorRow(), crow);
        EXPECT_EQ(vt.CursorCol(), ccol);
      }
      if (frame == 30) r.Invalidate();
    }
  }
}

TEST(RendererTest, OnlyChangedCellsAreSent) {
  Renderer r;
  VideoMemory v = Blank();
  Render(r, v);
  EXPECT_EQ(Render(r, v), "");
  At(v, 40, 12).ch = 'Z';
  EXPECT_EQ(Render(r, v), "\x1b[12;40H\x1b[37mZ");  // blanks never needed a foreground
  At(v, 41, 12).ch = 'Y';
  EXPECT_EQ(Render(r, v), "Y");  // the cursor already stands there
  At(v, 44, 12).ch = 'X';
  EXPECT_EQ(Render(r, v), "  X");  // two unchanged blanks are cheaper than a move
  At(v, 44, 13) = {'W', 0x1E};
  // After the X the cursor stands at column 45 of row 12. A line feed goes down in the same column
  // and one step left reaches 44, which is shorter than a full address. Attribute 0x1E is
  // foreground 14 (93) on background 1 (44).
  EXPECT_EQ(Render(r, v), "\n\x1b[D\x1b[93;44mW");
  r.Invalidate();
  EXPECT_EQ(Render(r, v).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

TEST(RendererTest, HiddenCellsNeverReachTheTerminal) {
  Renderer r;
  VideoMemory v = Blank();
  const std::string secret = "xyzzy!";
  for (size_t i = 0; i < secret.size(); ++i) {
    At(v, 20 + static_cast<int>(i), 5) = {static_cast<uint8_t>(secret[i]), 0x00};  // black on black
    At(v, 20 + static_cast<int>(i), 6) = {static_cast<uint8_t>(secret[i]), 0x77};  // grey on grey
  }
  std::string out = Render(r, v);
  // The raw bytes are searched because the emulator could not tell a blank from a letter in its
  // background's colour. The word must avoid letters that escape sequences use, such as H or m.
  for (char c : secret) EXPECT_EQ(out.find(c), std::string::npos) << c;
}

TEST(RendererTest, CursorShapes) {
  Renderer r;
  VideoMemory v = Blank();
  EXPECT_NE(Render(r, v, kCursorHidden).find("\x1b[?25l"), std::string::npos);
  // The shape is set before the cursor is made visible, so it does not appear in its old form. The
  // next two frames send only what differs.
  EXPECT_EQ(Render(r, v, kCursorUnderline, 5, 7), "\x1b[7;5H\x1b[3 q\x1b[?25h");
  EXPECT_EQ(Render(r, v, kCursorBlock, 5, 7), "\x1b[1 q");
  EXPECT_EQ(Render(r, v, kCursorHidden, 5, 7), "\x1b[?25l");
}

TEST(RendererTest, ColoursAsSixteenAnsiOrVgaTruecolor) {
  VideoMemory v = Blank(0x74);
  At(v, 1, 1).ch = 'A';
  Renderer sixteen({true, false, false});
  // DOS and ANSI number colours differently: in 0x74 the foreground 4 is red, which is ANSI 1 and
  // so 31, while background 7 stays 47.
  EXPECT_NE(Render(sixteen, v).find("\x1b[0;31;47mA"), std::string::npos);
  Renderer rgb({true, true, false});
  EXPECT_NE(Render(rgb, v).find("\x1b[0;38;2;170;0;0;48;2;170;170;170mA"), std::string::npos);
  At(v, 1, 1).attr = 0x9E;  // blink, yellow on blue
  std::string out = Render(sixteen, v);
  EXPECT_NE(out.find("93;44;5m"), std::string::npos) << out;
  At(v, 2, 1) = {'B', 0x70};
  At(v, 3, 1) = {'C', 0x01};
  At(v, 4, 1) = {'D', 0x0F};
  Renderer mono({true, false, true});
  VtScreen vt;
  vt.Feed(Render(mono, v));
  EXPECT_TRUE(vt.Cell(2, 1).reverse);  // as a monochrome adapter shows them
  EXPECT_TRUE(vt.Cell(3, 1).underline);
  EXPECT_TRUE(vt.Cell(4, 1).bold);
  EXPECT_EQ(vt.Cell(4, 1).fg, -1);  // no colours at all
}

TEST(RendererTest, WithoutUtf8FramesUseTheDecLineSet) {
  Renderer r({false, false, false});
  VideoMemory v = Blank();
  // Double lines fall back to single ones: 0xD6, 0xC4, 0xB7 and 0xBA become l, q, k and x in the
  // line set. 0x82 becomes a plain e, which needs a switch back to ASCII first.
  const uint8_t frame[] = {0xD6, 0xC4, 0xB7, 0x82, 0xBA};
  for (int i = 0; i < 5; ++i) At(v, 1 + i, 1).ch = frame[i];
  std::string out = Render(r, v);
  EXPECT_NE(out.find("\x1b(0lqk\x1b(Be\x1b(0x"), std::string::npos);
  VtScreen vt;
  vt.Feed(out);
  EXPECT_EQ(vt.RowUtf8(1).substr(0, 13), "┌─┐e│");
  // The cast matters where char is signed: a byte of 0x80 or more would be negative and pass the
  // comparison.
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(Cp437Test, EveryCodeHasAGlyph) {
  for (int c = 0; c < 256; ++c) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(c));
    EXPECT_NE(u, 0u) << c;
    // Code 0 needs a glyph but need not map back. For the others the round trip also proves that
    // no two codes share a character.
    if (c != 0) {
      EXPECT_EQ(UnicodeToCp437(u), c) << c;
    }
    NarrowGlyph n = Cp437ToNarrow(static_cast<uint8_t>(c));
    EXPECT_GE(n.ch, 0x20) << c;
  }
  EXPECT_EQ(Cp437ToUnicode(0x10), U'►');
  EXPECT_EQ(Cp437ToUnicode(0x11), U'◄');
  EXPECT_EQ(Cp437ToUnicode(0xFB), U'√');
  EXPECT_EQ(Cp437ToUnicode(0xD6), U'╓');
  EXPECT_EQ(Cp437ToUnicode(0x01), U'☺');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
  EXPECT_EQ(TypedCharToCp437(U'é'), 0x82);
  EXPECT_EQ(TypedCharToCp437(U'☺'), -1);  // typing it is not Ctrl-A
}

// The last three fields of an environment are locale settings in order of precedence, and an empty
// one yields to the next. Character set and colour are decided separately, so vt100 gets UTF-8
// without colour.
TEST(RenderOptionsTest, ChosenFromTheEnvironment) {
  struct Case {
    TerminalEnv env;
    RenderOptions want;
  } cases[] = {
      {{"xterm-256color", "", "", "", "", "C.UTF-8"}, {true, false, false}},
      {{"xterm-256color", "truecolor", "", "", "", "en_US.UTF-8"}, {true, true, false}},
      {{"xterm-256color", "24bit", "", "", "", "en_US.utf8"}, {true, true, false}},
      {{"xterm-256color", "truecolor", "1", "", "", "C.UTF-8"}, {true, false, true}},  // NO_COLOR wins
      {{"xterm", "", "", "C", "", "en_US.UTF-8"}, {false, false, false}},                // LC_ALL first
      {{"linux", "", "", "", "de_DE.UTF-8", ""}, {true, false, false}},
      {{"vt100", "", "", "", "", "C.UTF-8"}, {true, false, true}},
      {{"dumb", "", "", "", "", ""}, {false, false, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseRenderOptions(c.env), c.want) << c.env.term << " " << c.env.colorterm;
  }
}

}  // namespace
}  // namespace molvek::con
