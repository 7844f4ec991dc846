/*
 * Runs the keyshow program in a pseudo-terminal and checks what a terminal emulator would show:
 * the box it paints, the code it displays for a key, and the state it leaves the terminal in. A
 * test builds its options, starts a fresh process and waits for the prompt before it sends keys,
 * since the screen and the terminal modes count as set up from then on. After that, keys go in as
 * bytes and results are read back from screen cells, terminal modes, raw output or the exit
 * status. Typing x is the normal way out.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/pty_harness.h"

namespace molvek::test {
namespace {

const std::string kKeyshow = std::string(MOLVEK_BIN_DIR) + "/keyshow";

// The extra variables go in after the defaults, so a test names just what it changes.
PtyOptions Keyshow(std::vector<std::string> extra_env = {}, bool kitty = false) {
  PtyOptions o;
  o.program = kKeyshow;
  o.env = PtyHarness::DefaultEnv("/nonexistent");
  o.env.insert(o.env.end(), extra_env.begin(), extra_env.end());
  o.kitty = kitty;
  return o;
}

// Waits for the box and the prompt inside it.
void Started(PtyHarness& t) { ASSERT_TRUE(t.WaitForText("(x ends)", 5000)) << t.ScreenUtf8(); }

// Columns count from 1 but the string from 0, so offset 20 is column 21 and the four hex digits
// fill columns 21 to 24 of the box's middle row.
std::string CodeShown(PtyHarness& t) { return t.RowText(12).substr(20, 4); }

// Polls because the code is painted some time after the key is sent. A code left from the previous
// key would match at once, so a key only proves something if its code differs from the one already
// shown.
bool WaitForCode(PtyHarness& t, const std::string& hex) {
  return t.WaitUntil([&] { return CodeShown(t) == hex; }, 3000);
}

TEST(ConsoleEndToEnd, KindOneBoxFrameAndColours) {
  PtyHarness t(Keyshow());
  Started(t);
  // Frame style 4 around (10,11)-(71,13).
  EXPECT_EQ(t.Cell(10, 11).ch, U'╓');
  EXPECT_EQ(t.Cell(71, 11).ch, U'╖');
  EXPECT_EQ(t.Cell(10, 12).ch, U'║');
  EXPECT_EQ(t.Cell(71, 12).ch, U'║');
  EXPECT_EQ(t.Cell(10, 13).ch, U'╙');
  EXPECT_EQ(t.Cell(71, 13).ch, U'╜');
  EXPECT_EQ(t.Cell(11, 11).ch, U'─');
  EXPECT_EQ(t.Cell(70, 13).ch, U'─');
  std::string top = t.RowText(11), bottom = t.RowText(13);
  // One CP437 byte stands for one cell: offset 9 is column 10, and 1 + 24 + 11 + 25 + 1 = 62 cells
  // end at column 71, the right corner.
  EXPECT_EQ(top.substr(9, 62), "\xD6" + std::string(24, '\xC4') + "[KEY CODES]" + std::string(25, '\xC4') + "\xB7");
  EXPECT_EQ(bottom.substr(30, 19), "Press ESC to cancel");
  // Colours: frame black on light grey, title red on light grey, shadow
  // attribute 7 to the right and below.
  EXPECT_EQ(t.Cell(10, 11).DosAttr(), 0x70);
  EXPECT_EQ(t.Cell(40, 12).DosAttr(), 0x70);
  // The title starts after the corner and 24 line cells, 10 + 1 + 24 = 35, so this cell is its
  // opening bracket.
  EXPECT_EQ(t.Cell(35, 11).DosAttr(), 0x74);
  EXPECT_EQ(t.Cell(31, 13).DosAttr(), 0x70);
  // The shadow lies on blanks here, whose foreground no one can see and the
  // renderer does not send: what shows is the black background.
  for (const auto& [col, row] : {std::pair{72, 12}, std::pair{12, 14}}) {
    EXPECT_EQ(t.Cell(col, row).ch, U' ') << col << "," << row;
    EXPECT_EQ(t.Cell(col, row).DosAttr() & 0xF0, 0x00) << col << "," << row;
  }
  EXPECT_FALSE(t.CursorVisible());
  EXPECT_TRUE(t.AltScreen());
  t.Type("x");
  ASSERT_TRUE(t.WaitForExit(3000));
}

// Function and other extended keys show a scan code in the high byte and 00 in the low one; plain
// keys show a character code below 00. A typed "a" shows 0041, the code of "A". F1 stands first
// and last, never next to itself, so each wait needs a new code on the screen.
TEST(ConsoleEndToEnd, KeysTypedAsXtermSendsThem) {
  PtyHarness t(Keyshow());
  Started(t);
  struct Case {
    const char* key;
    const char* code;
  } cases[] = {{"F1", "3B00"}, {"Alt-Q", "1000"}, {"Ctrl-F3", "6000"}, {"a", "0041"}, {"Ctrl-PgUp", "8400"},
               {"Ctrl-S", "0013"}, {"Ctrl-C", "0003"}, {"Backspace", "0008"}, {"Ctrl-Backspace", "007F"},
               {"Esc", "001B"}, {"Ins", "5200"}, {"F1", "3B00"}};
  for (const Case& c : cases) {
    t.Key(c.key);
    EXPECT_TRUE(WaitForCode(t, c.code)) << c.key << " shows " << CodeShown(t);
  }
  EXPECT_TRUE(t.WaitForText("Insert", 2000));  // Ins flipped the toggle
  t.Type("x");
  ASSERT_TRUE(t.WaitForExit(3000));
  EXPECT_EQ(t.ExitCode(), 0);
}

TEST(ConsoleEndToEnd, TerminalIsGivenBackOnExitAndOnSignals) {
  const termios before = [] {
    PtyHarness probe(Keyshow());
    Started(probe);
    return probe.Mode();
  }();
  EXPECT_FALSE(before.c_lflag & ECHO);  // raw while it runs
  EXPECT_FALSE(before.c_lflag & ISIG);
  EXPECT_FALSE(before.c_iflag & IXON);

  // Here 0 stands for a normal exit by x, which also makes the comparison with TermSignal hold for
  // both kinds of ending: a signalled program has to restore the terminal and still die of that
  // same signal.
  for (int sig : {0, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV}) {
    PtyHarness t(Keyshow());
    Started(t);
    if (sig == 0) {
      t.Type("x");
    } else {
      t.Signal(sig);
    }
    ASSERT_TRUE(t.WaitForExit(3000)) << sig;
    EXPECT_EQ(t.TermSignal(), sig) << sig;
    termios m = t.Mode();
    EXPECT_TRUE(m.c_lflag & ECHO) << sig;
    EXPECT_TRUE(m.c_lflag & ICANON) << sig;
    EXPECT_FALSE(t.AltScreen()) << sig;
    EXPECT_TRUE(t.CursorVisible()) << sig;
    // Mouse reports were asked for with the screen and are switched off.
    const std::string& out = t.Output();
    // The last switch of each kind counts, as the output may hold several; the final off must come
    // after the final on.
    const size_t on = out.rfind("\x1b[?1000h"), off = out.rfind("\x1b[?1000l");
    ASSERT_NE(on, std::string::npos) << sig;
    ASSERT_NE(off, std::string::npos) << sig;
    EXPECT_GT(off, on) << sig;
  }
}

TEST(ConsoleEndToEnd, AProgramRunGetsTheNormalScreenAndTheBoxComesBack) {
  PtyHarness t(Keyshow());
  Started(t);
  t.Type("!");
  ASSERT_TRUE(t.WaitForText("child ran", 3000)) << t.ScreenUtf8();
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
  EXPECT_TRUE(t.Mode().c_lflag & ECHO);
  EXPECT_EQ(t.RowUtf8(11).find("KEY CODES"), std::string::npos);  // cleared for it
  // The alternate screen can return before the box is painted, so the title gets a wait of its
  // own.
  ASSERT_TRUE(t.WaitUntil([&] { return t.AltScreen(); }, 3000));
  EXPECT_TRUE(t.WaitForText("[KEY CODES]", 3000));  // everything painted again
  EXPECT_FALSE(t.Mode().c_lflag & ECHO);
  EXPECT_FALSE(t.CursorVisible());
  t.Type("x");
  EXPECT_TRUE(t.WaitForExit(3000));
}

TEST(ConsoleEndToEnd, WaitingForAKeyCostsNoCpu) {
  PtyHarness t(Keyshow());
  Started(t);
  // Sums user and system time, fields 14 and 15 of the stat line, in clock ticks. The early return
  // gives -1L because both returns must have type long.
  auto cpu_ticks = [&] {
    FILE* f = std::fopen(("/proc/" + std::to_string(t.pid()) + "/stat").c_str(), "r");
    if (!f) return -1L;
    char buf[1024] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string s(buf, n);
    // The program name in field 2 may itself hold spaces or brackets, so counting starts behind
    // the last ")" and its space, at field 3.
    std::istringstream in(s.substr(s.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  };
  long before = cpu_ticks();
  ASSERT_GE(before, 0);
  t.Pump(1000);  // the key loop polls the shift state all this while
  long used = cpu_ticks() - before;
  // A fifth of a second of processor time is the limit: 20 ticks where a second has 100.
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks in one idle second";
  t.Type("x");
  EXPECT_TRUE(t.WaitForExit(3000));
}

TEST(ConsoleEndToEnd, SmallTerminalGetsAMessageUntilItGrows) {
  PtyOptions o = Keyshow();
  o.cols = 60;
  o.rows = 20;
  PtyHarness t(o);
  ASSERT_TRUE(t.WaitForText("MOLVEK needs 80 x 25.", 5000)) << t.ScreenUtf8();
  EXPECT_TRUE(t.WaitForText("This terminal: 60 x 20.", 1000));
  t.Key("F2");  // held until the program can be seen
  // Wide enough but one row short, so the message must stay, with the new size; 80 x 25 is the
  // smallest size that fits.
  t.Resize(100, 24);
  EXPECT_TRUE(t.WaitForText("This terminal: 100 x 24.", 3000)) << t.ScreenUtf8();
  t.Resize(80, 25);
  EXPECT_TRUE(t.WaitForText("(x ends)", 3000)) << t.ScreenUtf8();
  EXPECT_TRUE(WaitForCode(t, "3C00"));
  t.Type("x");
  EXPECT_TRUE(t.WaitForExit(3000));
}

TEST(ConsoleEndToEnd, NoColorGivesMonochromeAndTruecolorTheVgaPalette) {
  {
    PtyHarness t(Keyshow({"NO_COLOR=1"}));
    Started(t);
    TermCell title = t.Cell(35, 11);
    EXPECT_TRUE(title.reverse);  // 0x70 on a monochrome adapter
    EXPECT_EQ(title.fg, -1);
    t.Type("x");
    EXPECT_TRUE(t.WaitForExit(3000));
  }
  {
    PtyHarness t(Keyshow({"COLORTERM=truecolor"}));
    Started(t);
    TermCell title = t.Cell(35, 11);
    EXPECT_TRUE(title.fg_rgb);
    // Red and light grey use AA per lit channel, and the cell still maps back to attribute 0x74.
    EXPECT_EQ(title.fg_value, 0xAA0000u);
    EXPECT_EQ(title.bg_value, 0xAAAAAAu);
    EXPECT_EQ(title.DosAttr(), 0x74);
    t.Type("x");
    EXPECT_TRUE(t.WaitForExit(3000));
  }
}

// In these sequences the number after the semicolon is 1 plus the modifier bits (Shift 1, Alt 2,
// Ctrl 4), so 5 is Ctrl and 3 is Alt; ":3" marks a release.
TEST(ConsoleEndToEnd, KittyModifierKeysDriveTheShiftClass) {
  PtyHarness t(Keyshow({}, /*kitty=*/true));
  Started(t);
  t.Type("\x1b[57442;5u");  // left Ctrl pressed
  EXPECT_TRUE(t.WaitForText("ShiftClass: 1", 2000)) << t.RowUtf8(20);
  t.Type("\x1b[57442;1:3u");  // released
  EXPECT_TRUE(t.WaitForText("ShiftClass: 0", 2000));
  t.Type("\x1b[57447;2u");  // right Shift
  EXPECT_TRUE(t.WaitForText("ShiftClass: 4", 2000));
  // The Shift release goes first in the same write, so that Alt-Q arrives with Shift no longer
  // held.
  t.Type("\x1b[57447;1:3u\x1b[113;3u");  // Alt-Q as kitty reports it
  EXPECT_TRUE(WaitForCode(t, "1000"));
  t.Type("\x1b[120u");
  ASSERT_TRUE(t.WaitForExit(3000));
  EXPECT_NE(t.Output().find("\x1b[<u"), std::string::npos);  // protocol switched off again
}

}  // namespace
}  // namespace molvek::test
