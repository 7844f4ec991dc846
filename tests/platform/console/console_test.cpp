/*
 * Checks the console layer through its public calls, comparing what programs get back with the
 * words and bytes the simulated PC keeps in its BIOS data area. The fixture installs a scripted
 * backend before a test body runs. Tests queue keys, shift changes or mouse events, let reads such
 * as BiosReadKey and ReadKey draw them in, then look at the machine behind M() for buffer
 * pointers, cells and cursor. That machine, the installed backend and the end-signal state outlive
 * a single call, so the order of steps inside a test matters. One test swaps in a counting backend
 * to see how the layer waits rather than what it reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/console/console.h"
#include "platform/console/scripted.h"
#include "platform/endsignal.h"

namespace molvek::con {
namespace {

// Gives the slot after off in the ring of two-byte key slots, going from the last back to the
// first, so 0x003C leads to 0x001E. A tail equal to NextOf(head) means exactly one key is stored.
uint16_t NextOf(uint16_t off) { return off == bda::kKbdBufLast ? bda::kKbdBufFirst : static_cast<uint16_t>(off + 2); }

// GoogleTest builds a new fixture object for each test, so the member initialiser installs a new
// scripted backend each time. The reference belongs to that backend; tests that install another
// one do not use sb afterwards.
class ConsoleTest : public ::testing::Test {
 protected:
  ScriptedBackend& sb = InstallScripted();
};

TEST_F(ConsoleTest, FreshMachineLooksLikeAColourPc) {
  Machine& m = M();
  EXPECT_EQ(m.PeekWord(bda::kKbdHead), 0x001E);
  EXPECT_EQ(m.PeekWord(bda::kKbdTail), 0x001E);
  EXPECT_EQ(m.PeekByte(bda::kVideoMode), 3);
  EXPECT_EQ(m.PeekWord(bda::kColumnsWord), 80);
  // Bits 4 and 5 of the equipment word tell the starting video mode: 0x20 is 80-column colour,
  // 0x30 is monochrome.
  EXPECT_EQ(m.PeekWord(bda::kEquipment) & 0x30, 0x20);
  EXPECT_EQ(BiosShiftFlags(), 0);
  // The rest of the data area as the BIOS leaves it: buffer bounds, screen
  // size, character height, cursor shape and place, CRT port.
  EXPECT_EQ(m.PeekWord(0x0080), 0x001E);
  EXPECT_EQ(m.PeekWord(0x0082), 0x003E);
  // 80 columns by 25 rows at two bytes a cell, character and attribute, make 4000; with 50 rows
  // the same sum gives 8000.
  EXPECT_EQ(m.PeekWord(0x004C), 4000);
  // The BIOS keeps the number of the last row counted from 0, hence 24 for 25 rows and 49 for 50.
  EXPECT_EQ(m.PeekByte(0x0084), 24);
  EXPECT_EQ(m.PeekWord(0x0085), 16);
  EXPECT_EQ(m.PeekWord(0x0060), kCursorUnderline);
  EXPECT_EQ(m.PeekWord(0x0050), 0x0000);
  EXPECT_EQ(m.PeekWord(0x0063), 0x03D4);
  EXPECT_EQ(m.PeekWord(bda::kEquipment) & 0x01, 0x01);
  GotoXY(5, 3);
  EXPECT_EQ(m.PeekWord(0x0050), 0x0204);  // column, then row, from 0
  BiosSetCursorShape(kCursorBlock);
  EXPECT_EQ(m.PeekWord(0x0060), kCursorBlock);
  EXPECT_FALSE(m.Monochrome());
  // A small window is set first, so that the full rectangle seen after SetRows proves that a
  // change of height also resets the window.
  Window(3, 3, 10, 10);
  SetRows(50);
  EXPECT_EQ(m.PeekWord(0x004C), 8000);
  EXPECT_EQ(m.PeekByte(0x0084), 49);
  EXPECT_EQ(ActiveWindow(), (Rect{1, 1, 80, 50}));
  InstallScripted(true);
  EXPECT_TRUE(M().Monochrome());
  EXPECT_EQ(BiosVideoMode(), 7);
  EXPECT_EQ(M().PeekWord(bda::kEquipment) & 0x31, 0x31);
  EXPECT_EQ(M().PeekWord(0x0063), 0x03B4);
}

// Before a backend is installed no key comes: asking says no, waiting for
// one fails loudly instead of hanging.
TEST_F(ConsoleTest, WithoutABackendNoKeyComesAndWaitingForOneFails) {
  Install(nullptr);
  EXPECT_FALSE(BiosKeyWaiting());
  EXPECT_FALSE(KeyPressed());
  // A plain try block, because the message is checked as well as the type; a read that returns at
  // all is reported as a failure.
  try {
    BiosReadKey();
    ADD_FAILURE() << "a key read without a backend returned";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "no console backend installed");
  }
}

// An end signal reaches the program through its end handler, called from
// the key services once, never from inside itself; without a handler the
// signal ends the program at once.
int g_end_calls = 0;

TEST_F(ConsoleTest, AnEndSignalCallsTheEndHandlerOnce) {
  g_end_calls = 0;
  // The handler asks CheckEndRequest again from inside itself. If the layer did not guard against
  // re-entry, the count would pass 1 or the calls would recurse.
  SetEndRequestHandler([] {
    ++g_end_calls;
    CheckEndRequest();
  });
  EXPECT_FALSE(BiosKeyWaiting());
  EXPECT_EQ(g_end_calls, 0) << "no signal, no end";
  ASSERT_TRUE(NoteEndSignal(SIGTERM));
  EXPECT_FALSE(BiosKeyWaiting());
  EXPECT_EQ(g_end_calls, 1);
  // The handler goes first and then the noted signal, so the next NoteEndSignal meets a clean
  // state with nobody to take the signal and answers false. The last reset keeps that call from
  // reaching later tests.
  SetEndRequestHandler(nullptr);
  ResetEndSignalForTesting();
  EXPECT_FALSE(NoteEndSignal(SIGTERM));
  ResetEndSignalForTesting();
}

TEST_F(ConsoleTest, KeyboardBufferHoldsFifteenKeysAndDropsTheNext) {
  Machine& m = M();
  // The ring has 16 slots but holds 15 keys, since equal head and tail mean empty. From 0x001E, 15
  // keys of two bytes bring the tail to 0x003C; a 16th would move it onto the head and make the
  // full buffer look empty.
  for (uint16_t k = 1; k <= 16; ++k) m.KeyboardInterrupt(k);
  EXPECT_EQ(m.PeekWord(bda::kKbdTail), 0x003C);  // 15 stored, the 16th dropped
  for (uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(BiosReadKey(), k);
  EXPECT_FALSE(BiosKeyWaiting());
  EXPECT_EQ(m.PeekWord(bda::kKbdHead), 0x003C);
}

TEST_F(ConsoleTest, HeadAndTailWrapAt003C) {
  Machine& m = M();
  // Equal pointers at the last slot make an empty buffer whose next key goes into 0x003C. The
  // second key then lands in 0x001E and leaves the tail at 0x0020.
  m.PokeWord(bda::kKbdHead, 0x003C);
  m.PokeWord(bda::kKbdTail, 0x003C);
  m.KeyboardInterrupt(0x1E61);
  m.KeyboardInterrupt(0x3062);
  EXPECT_EQ(m.PeekWord(0x003C), 0x1E61);
  EXPECT_EQ(m.PeekWord(0x001E), 0x3062);
  EXPECT_EQ(m.PeekWord(bda::kKbdTail), 0x0020);
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(m.PeekWord(bda::kKbdHead), 0x001E);
  EXPECT_EQ(BiosReadKey(), 0x3062);
  // Full with the head at the start: tail 0x003C + 2 wraps onto the head.
  m.PokeWord(bda::kKbdHead, 0x001E);
  // Slots 0x001E to 0x003A count as taken and 0x003C is the one that must stay free, so the new
  // key is dropped and the tail does not move.
  m.PokeWord(bda::kKbdTail, 0x003C);
  m.KeyboardInterrupt(0x0101);
  EXPECT_EQ(m.PeekWord(bda::kKbdTail), 0x003C);
}

TEST_F(ConsoleTest, ReadKeyGivesZeroThenScanForExtendedKeys) {
  // A key word has the scan code in its high byte and the character in its low byte. 0x1E61
  // therefore reads as 'a' (0x61), while 0x3B00 has no character and takes two reads, 0 and then
  // 0x3B.
  sb.Keys({0x3B00, 0x1E61, 0x4800}).Type("\x1b");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0x3B);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_EQ(ReadKey(), 0x1B);
  EXPECT_THROW(ReadKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, TheSecondHalfOfAnExtendedKeyIsAKeyWaiting) {
  sb.Key(0x4800);
  EXPECT_EQ(ReadKey(), 0);
  // No further key is scripted, so the yes can only come from the scan code that the first ReadKey
  // left for the second.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0x48);
}

// A new terminal height waits until the program takes it.
TEST_F(ConsoleTest, ANewHeightWaitsUntilTaken) {
  EXPECT_FALSE(NewSizeWaiting());
  // Setting wanted_rows only announces the height. Rows() stays at 25 until TakeNewSize, after
  // which ExtraRows() is 43 - 25 = 18.
  M().wanted_rows = 43;
  EXPECT_TRUE(NewSizeWaiting());
  EXPECT_EQ(Rows(), 25);
  TakeNewSize();
  EXPECT_FALSE(NewSizeWaiting());
  EXPECT_EQ(Rows(), 43);
  EXPECT_EQ(ExtraRows(), 18);
}

TEST_F(ConsoleTest, InsertKeyFlipsTheToggleAndReadsAs5200) {
  sb.Key(0x5200).Shift(kShiftCtrl | kShiftAlt).Key(0x5200);
  // The BIOS's bits: 0x80 Insert, 0x08 Alt, 0x04 Ctrl.
  EXPECT_EQ(BiosReadKey(), 0x5200);
  EXPECT_EQ(BiosShiftFlags(), 0x80);
  EXPECT_FALSE(KeyPressed());  // the shift change wakes the wait
  EXPECT_EQ(BiosShiftFlags(), 0x8C);
  EXPECT_EQ(BiosReadKey(), 0x5200);
  // The second Insert clears 0x80 again, so 0x8C becomes 0x0C with Ctrl and Alt still held.
  EXPECT_EQ(BiosShiftFlags(), 0x0C);
}

TEST_F(ConsoleTest, KeysArrivingTogetherEnterTheBufferOneAtATime) {
  Machine& m = M();
  const std::string paste = "D:\\PROJ\\DEEPER\\NESTED\\BRANCH\\LEAF";  // more than 15
  sb.TypeTogether(paste).Key(0x3B00);
  std::string got(1, static_cast<char>(BiosReadKey() & 0xFF));
  while (got.size() < paste.size()) {
    // An assertion that stops the test, since reading on after a no would take the later key or
    // run past the script.
    ASSERT_TRUE(BiosKeyWaiting()) << got;
    // The 33 characters would overflow the 15-key ring if they entered at once; the rest must wait
    // outside it until the program reads.
    EXPECT_EQ(m.PeekWord(bda::kKbdTail), NextOf(m.PeekWord(bda::kKbdHead))) << "one key in the buffer";
    got.push_back(static_cast<char>(BiosReadKey() & 0xFF));
  }
  EXPECT_EQ(got, paste);
  EXPECT_FALSE(BiosKeyWaiting()) << "the key sent later comes later";
  EXPECT_EQ(BiosReadKey(), 0x3B00);
}

// Mouse events wait among the keys in their order; where the program reads
// no mouse they are as if they had never come.
TEST_F(ConsoleTest, MouseEventsComeInTheirPlaceOrNotAtAll) {
  Machine& m = M();
  const Mouse click{Mouse::kLeft, 10, 5, false}, wheel{Mouse::kWheelDown, 3, 4, false};
  m.KeyArrived(0x1E61);
  m.MouseArrived(click);
  m.KeyArrived(0x3062);
  m.MouseArrived(wheel);
  m.KeyArrived(0x2E63);
  // WantMouse returns the setting it replaces: false here, and true when it is switched off below.
  EXPECT_FALSE(WantMouse(true));
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(BiosReadKey(), kMouseWord);
  EXPECT_EQ(MouseEvent(), click);
  EXPECT_EQ(BiosReadKey(), 0x3062);
  EXPECT_TRUE(WantMouse(false));
  EXPECT_EQ(BiosReadKey(), 0x2E63) << "the wheel nobody reads is dropped";
  EXPECT_TRUE(m.mice.empty());
  // Nor is it a key waiting.
  m.MouseArrived(wheel);
  EXPECT_FALSE(BiosKeyWaiting());
  EXPECT_TRUE(m.mice.empty());
}

// MouseEvent() tells the event of the mouse word read last, not of one
// still waiting.
TEST_F(ConsoleTest, MouseEventIsTheOneReadLast) {
  Machine& m = M();
  const Mouse first{Mouse::kLeft, 10, 5, false}, second{Mouse::kRight, 20, 6, false};
  m.KeyArrived(0x1E61);
  m.MouseArrived(first);
  m.MouseArrived(second);
  m.KeyArrived(0x3062);
  WantMouse(true);
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  // Two mouse events already wait, yet the answer is still an empty Mouse because no mouse word
  // has been read.
  EXPECT_EQ(MouseEvent(), Mouse{});
  EXPECT_EQ(BiosReadKey(), kMouseWord);
  EXPECT_EQ(MouseEvent(), first);
  EXPECT_EQ(BiosReadKey(), kMouseWord);
  EXPECT_EQ(MouseEvent(), second);
  EXPECT_EQ(BiosReadKey(), 0x3062);
  EXPECT_EQ(MouseEvent(), second);
}

// Host text is kept only for a place on the screen, with the cells it covers.
TEST_F(ConsoleTest, HostTextCoversCellsOnTheScreenOnly) {
  Machine& m = M();
  SetTextAttr(0x1E);
  for (int c = 1; c <= 80; ++c) m.Cell(c, 25) = ScreenCell{'x', 0x1E};  // writing there would scroll
  GotoXY(9, 24);
  Write("AB");
  // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
  // one. The text is three bytes long but covers two cells, so the width has to be given
  // separately.
  SetHostText(24, 9, 2, "\xc3\x84" "b");
  EXPECT_EQ(m.host_text.width, 2);
  EXPECT_EQ(m.host_text.row, 24);
  EXPECT_EQ(m.host_text.col, 9);
  EXPECT_EQ(m.host_text.utf8, "\xc3\x84" "b");
  EXPECT_EQ(m.host_text.under[0], (ScreenCell{'A', 0x1E}));
  EXPECT_EQ(m.host_text.under[1], (ScreenCell{'B', 0x1E}));
  EXPECT_EQ(m.host_text.under[2], ScreenCell{});
  // The corners and the whole width.
  struct Place { int row, col, width; bool kept; } places[] = {
      {1, 1, 1, true}, {25, 80, 1, true}, {25, 1, 80, true}, {0, 1, 1, false}, {26, 1, 1, false},
      {1, 0, 1, false}, {1, 1, 0, false}, {1, 80, 2, false}, {1, 2, 80, false}};
  for (const Place& p : places) {
    // Valid text is put in place before each trial, so a width of 0 afterwards shows that a
    // rejected place clears the old text instead of leaving it.
    SetHostText(24, 9, 2, "AB");
    SetHostText(p.row, p.col, p.width, std::string(static_cast<size_t>(std::max(p.width, 0)), 'x'));
    EXPECT_EQ(m.host_text.width, p.kept ? p.width : 0) << p.row << "," << p.col << "," << p.width;
  }
  SetHostText(25, 1, 80, std::string(80, 'x'));
  EXPECT_EQ(m.host_text.under[0], (ScreenCell{'x', 0x1E}));
  EXPECT_EQ(m.host_text.under[79], (ScreenCell{'x', 0x1E}));
  Flush();
  EXPECT_EQ(M().host_text.width, 80);
}

TEST_F(ConsoleTest, InsertArrivingWithOtherKeysFlipsTheToggleWhenItIsRead) {
  sb.Together({0x1E61, 0x5200, 0x3062});
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  // Insert has arrived but has not been read, so the toggle must not have changed yet.
  EXPECT_EQ(BiosShiftFlags() & kShiftInsert, 0);
  EXPECT_EQ(BiosReadKey(), 0x5200);
  EXPECT_EQ(BiosShiftFlags() & kShiftInsert, kShiftInsert);
  EXPECT_EQ(BiosReadKey(), 0x3062);
}

TEST_F(ConsoleTest, AScreenRunDropsKeysStillWaitingAndARedirectedOneKeepsThem) {
  for (bool screen_run : {false, true}) {
    // The first three keys arrive at once and the fourth later. After one read two are still
    // waiting: a screen run discards those two, but 0x3B00, not yet arrived, is read in both
    // cases.
    InstallScripted().Together({0x1E61, 0x3062, 0x2E63}).Key(0x3B00);
    EXPECT_EQ(BiosReadKey(), 0x1E61);
    BeginChildRun(screen_run);
    EndChildRun(screen_run);
    if (!screen_run) {
      EXPECT_EQ(BiosReadKey(), 0x3062);
      EXPECT_EQ(BiosReadKey(), 0x2E63);
    }
    EXPECT_EQ(BiosReadKey(), 0x3B00) << screen_run;
  }
}

// Counts how the console layer waits, and has a key only when told.
class CountingBackend final : public Backend {
 public:
  int polls = 0, idle_polls = 0;
  void Poll(int timeout_ms) override {
    // A poll with timeout 0 only looks and does not wait, so it is left out of the count.
    if (timeout_ms != 0) ++polls;
  }
  void PollIdle(int) override { ++idle_polls; }
  void Flush() override {}
  void Invalidate() override {}
  void Delay(int) override {}
  void Sound(int) override {}
  void Bell() override {}
  void BeginChildRun(bool) override {}
  void EndChildRun(bool) override {}
  void Restore() override {}
  // The clock stands still, so elapsed time cannot influence the counts.
  int64_t NowMs() override { return 0; }
};

TEST_F(ConsoleTest, AskingAgainWithNothingChangedWaitsIdle) {
  struct Case {
    const char* between;
    void (*act)();
    bool idle;
  } cases[] = {
      {"nothing", [] {}, true},
      {"the same text written again", [] { Write(" "), GotoXY(1, 1); }, true},
      {"a character", [] { Write("x"); }, false},
      {"an attribute", [] { M().Cell(5, 5).attr = 0x1E; }, false},
      {"the cursor moved", [] { GotoXY(3, 4); }, false},
      {"the cursor shape", [] { BiosSetCursorShape(kCursorBlock); }, false},
      {"a shift key", [] { M().SetShiftState(kShiftCtrl); }, false},
      {"a delay", [] { Delay(10); }, false},
      {"a key read", [] { M().KeyboardInterrupt(0x1E61), BiosReadKey(); }, false},
  };
  for (const Case& c : cases) {
    auto owned = std::make_unique<CountingBackend>();
    // The reference is taken before ownership moves into Install, as the unique_ptr is empty
    // afterwards.
    CountingBackend& b = *owned;
    Install(std::move(owned));
    // This sets a known screen and cursor. The case that writes the same text repeats these two
    // calls, ending in the same state, and so must still count as nothing changed.
    Write(" ");
    GotoXY(1, 1);
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(b.idle_polls, 0) << "the first no waits a short while";
    c.act();
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(b.idle_polls, c.idle ? 1 : 0) << c.between;
    // The first KeyPressed makes one short wait. The second adds either an idle wait (1 and 1) or,
    // after a change, another short one (2 and 0).
    EXPECT_EQ(b.polls, c.idle ? 1 : 2) << c.between;
  }
}

TEST_F(ConsoleTest, KeyPressedLoopEndsWhenTheScriptIsUsedUp) {
  // The count shows that KeyPressed answers no at least once before the used-up script throws and
  // ends the loop.
  int polls = 0;
  EXPECT_THROW(
      while (!KeyPressed()) ++polls, ScriptExhausted);
  EXPECT_GT(polls, 0);
}

TEST_F(ConsoleTest, WindowRejectsBadRectangles) {
  // Columns 10 to 71 and rows 11 to 13 give a window of 62 by 3, so GotoXY(62, 3) below is its
  // last cell and the points tried after it lie just outside.
  Window(10, 11, 71, 13);
  const Rect good{10, 11, 71, 13};
  struct Case { int l, t, r, b; } bad[] = {
      {0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {20, 5, 19, 6}, {5, 20, 6, 19}};
  for (auto c : bad) {
    Window(c.l, c.t, c.r, c.b);
    EXPECT_EQ(ActiveWindow(), good) << c.l << "," << c.t << "," << c.r << "," << c.b;
  }
  // GotoXY stays inside it.
  GotoXY(62, 3);
  EXPECT_EQ(WhereX(), 62);
  EXPECT_EQ(WhereY(), 3);
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {63, 1}, {1, 4}}) {
    GotoXY(x, y);
    EXPECT_EQ(WhereX(), 62) << x << "," << y;
    EXPECT_EQ(WhereY(), 3) << x << "," << y;
  }
  Window(5, 5, 5, 5);
  EXPECT_EQ(ActiveWindow(), (Rect{5, 5, 5, 5}));
  Window(1, 1, 80, 25);
  EXPECT_EQ(ActiveWindow(), (Rect{1, 1, 80, 25}));
}

TEST_F(ConsoleTest, WriteWrapsAndScrollsInsideTheWindow) {
  SetTextAttr(0x1F);
  ClrScr();
  EXPECT_EQ(AttrAt(80, 25), 0x1F);
  Window(3, 2, 6, 3);  // four columns, two rows
  SetTextAttr(0x70);
  // The eighth character moves the cursor past the last cell, so "efgh" goes up a row and the new
  // row is blank in the current attribute 0x70.
  Write("abcdefgh");   // fills the window; the last cell scrolls it
  EXPECT_EQ(TextAt(3, 2, 4), "efgh");
  EXPECT_EQ(TextAt(3, 3, 4), "    ");
  EXPECT_EQ(AttrAt(3, 3), 0x70);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(TextAt(2, 2, 1), " ");  // outside untouched
  EXPECT_EQ(AttrAt(7, 2), 0x1F);
  // CR returns to column 1, where Z replaces x. LF scrolls but keeps column 2, so Q lands there;
  // two backspaces lead back to column 1 for W, giving "WQ".
  Write("xy\rZ\nQ\b\bW");
  EXPECT_EQ(TextAt(3, 2, 4), "Zy  ");  // the LF on the bottom row scrolled once more
  EXPECT_EQ(TextAt(3, 3, 4), "WQ  ");
  Write("\b\bV");  // the left edge stops a backspace
  EXPECT_EQ(TextAt(2, 3, 5), " VQ  ");
}

TEST_F(ConsoleTest, ControlBytesOtherThanCrLfBsBelAreGlyphs) {
  // The bell byte rings and takes no cell, so four bytes leave three glyphs, ESC among them.
  Write("\x10\x11\x07\x1b");
  EXPECT_EQ(TextAt(1, 1, 3), "\x10\x11\x1b");
  EXPECT_EQ(sb.bells, 1);
}

TEST_F(ConsoleTest, InsLineAndDelLineWorkInsideTheWindow) {
  for (int r = 1; r <= 5; ++r) {
    GotoXY(1, r);
    // Rows become "1bb", "2cc" up to "5ff". The digit in column 1 lies outside the window set
    // next, so it shows which row is which while the letters move.
    Write(std::string(1, static_cast<char>('0' + r)) + std::string(2, static_cast<char>('a' + r)));
  }
  Window(2, 2, 3, 4);
  SetTextAttr(0x4E);
  GotoXY(1, 2);
  InsLine();
  EXPECT_EQ(TextAt(1, 2, 3), "2cc");
  EXPECT_EQ(TextAt(1, 3, 3), "3  ");
  EXPECT_EQ(AttrAt(2, 3), 0x4E);
  EXPECT_EQ(TextAt(1, 4, 3), "4dd");  // row 3's, moved down; row 4's fell out
  EXPECT_EQ(TextAt(1, 5, 3), "5ff");
  // Window row 1 is screen row 2: its "cc" goes, the blank row and "dd" move up, and row 4 is
  // blanked.
  GotoXY(1, 1);
  DelLine();
  EXPECT_EQ(TextAt(1, 2, 3), "2  ");
  EXPECT_EQ(TextAt(1, 3, 3), "3dd");
  EXPECT_EQ(TextAt(1, 4, 3), "4  ");
}

TEST_F(ConsoleTest, DelaysTonesAndBellsAreRecordedOnTheVirtualClock) {
  Sound(800);
  Delay(100);
  NoSound();
  Beep();
  EXPECT_EQ(sb.delays, std::vector<int>{100});
  // A tone is recorded as time and frequency. NoSound counts as frequency 0, at 100 because only
  // the delay moved the clock.
  EXPECT_EQ(sb.tones, (std::vector<ScriptedBackend::Tone>{{0, 800}, {100, 0}}));
  EXPECT_EQ(sb.bells, 1);
  EXPECT_EQ(NowMs(), 100);
}

TEST_F(ConsoleTest, TextColorAndBackgroundSplitTheAttribute) {
  SetTextAttr(0x07);
  TextBackground(7);
  TextColor(0);
  EXPECT_EQ(TextAttr(), 0x70);
  // 0x84 is above 15, so it sets blink and leaves colour 4; with background 7 kept, 0x80 + 0x70 +
  // 0x04 gives 0xF4.
  TextColor(0x84);
  EXPECT_EQ(TextAttr(), 0xF4);
  TextColor(20);  // above 15: blink
  EXPECT_EQ(TextAttr(), 0xF4);
  // A colour of 15 or less also turns blink off again, so 0xF4 becomes 0x7F and not 0xFF.
  TextColor(15);
  EXPECT_EQ(TextAttr(), 0x7F);
  TextColor(14);
  EXPECT_EQ(TextAttr(), 0x7E);
  TextColor(16);
  EXPECT_EQ(TextAttr(), 0xF0);
}

}  // namespace
}  // namespace molvek::con
