#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace molvek::con {

void PrintTo(const KeyEvent& e, std::ostream* os) {
  if (e.type == KeyEvent::kKey) {
    *os << "key " << std::hex << e.word << " mods " << int(e.mods);
  } else {
    *os << "shift " << std::hex << int(e.shift);
  }
}

namespace {

std::vector<uint16_t> Words(KeyDecoder& d, std::string_view bytes, int64_t now = 0) {
  d.Feed(bytes, now);
  std::vector<uint16_t> out;
  for (const KeyEvent& e : d.TakeEvents()) {
    if (e.type == KeyEvent::kKey) out.push_back(e.word);
  }
  return out;
}

struct Case {
  const char* terminal;
  std::string bytes;
  std::vector<uint16_t> words;
};

// What terminals send, key by key. Words are scan << 8 | char.
const Case kCases[] = {
    // Plain bytes: Ctrl-letters with their letters' scan codes, Tab, Enter, Backspace.
    {"any", "a", {0x1E61}},
    {"any", "Q", {0x1051}},
    {"any", "\x01", {0x1E01}},   // Ctrl-A
    {"any", "\x04", {0x2004}},   // Ctrl-D
    {"any", "\x05", {0x1205}},   // Ctrl-E
    {"any", "\n", {0x240A}},     // Ctrl-J
    {"any", "\x0b", {0x250B}},   // Ctrl-K
    {"any", "\x10", {0x1910}},   // Ctrl-P
    {"any", "\x11", {0x1011}},   // Ctrl-Q
    {"any", "\x12", {0x1312}},   // Ctrl-R
    {"any", "\x13", {0x1F13}},   // Ctrl-S
    {"any", "\x16", {0x2F16}},   // Ctrl-V
    {"any", "\x03", {0x2E03}},   // Ctrl-C
    {"any", "\x02", {0x3002}},   // Ctrl-B
    {"any", "\x06", {0x2106}},   // Ctrl-F
    {"any", "\x07", {0x2207}},   // Ctrl-G
    {"any", "\x0c", {0x260C}},   // Ctrl-L
    {"any", "\x0e", {0x310E}},   // Ctrl-N
    {"any", "\x0f", {0x180F}},   // Ctrl-O
    {"any", "\x14", {0x1414}},   // Ctrl-T
    {"any", "\x15", {0x1615}},   // Ctrl-U
    {"any", "\x17", {0x1117}},   // Ctrl-W
    {"any", "\x18", {0x2D18}},   // Ctrl-X
    {"any", "\x19", {0x1519}},   // Ctrl-Y
    {"any", "\x1a", {0x2C1A}},   // Ctrl-Z
    {"any", "\x1c", {0x2B1C}},   // Ctrl-backslash
    {"any", "\x1d", {0x1B1D}},   // Ctrl-]
    {"any", "\x1e", {0x071E}},   // Ctrl-6
    {"any", "\x1f", {0x0C1F}},   // Ctrl-minus
    {"any", std::string(1, '\0'), {0x0300}},  // Ctrl-Space
    // The rest of the keyboard, plain and shifted.
    {"any", "1234567890-=", {0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837, 0x0938, 0x0A39, 0x0B30, 0x0C2D, 0x0D3D}},
    {"any", "!@#$%^&*()_+", {0x0221, 0x0340, 0x0423, 0x0524, 0x0625, 0x075E, 0x0826, 0x092A, 0x0A28, 0x0B29, 0x0C5F, 0x0D2B}},
    {"any", "p[]P{}", {0x1970, 0x1A5B, 0x1B5D, 0x1950, 0x1A7B, 0x1B7D}},
    {"any", "l;'`L:\"~", {0x266C, 0x273B, 0x2827, 0x2960, 0x264C, 0x273A, 0x2822, 0x297E}},
    {"any", "\\z,./|Z<>?", {0x2B5C, 0x2C7A, 0x332C, 0x342E, 0x352F, 0x2B7C, 0x2C5A, 0x333C, 0x343E, 0x353F}},
    {"any", "\t", {0x0F09}},
    {"any", "\r", {0x1C0D}},
    {"any", "\x7f", {0x0E08}},   // Backspace
    {"any", "\x08", {0x0E7F}},   // Ctrl-Backspace
    {"any", " ", {0x3920}},
    {"any", "\xc3\xa9", {0x0082}},       // é in UTF-8 -> CP437 0x82
    {"any", "\xe2\x94\x80", {0x00C4}},  // ─
    {"any", "\xe2\x82\xac", {}},        // € has no CP437 code
    {"any", "\xc2\xb0", {0x00F8}},       // °, the first lead byte of two
    {"any", "\xc3\x87", {0x0080}},       // Ç, the first code above ASCII
    {"any", "\xd0\x96", {}},             // Ж: none either, nor any character its low bits spell
    {"any", "\xe0\xa4\x85", {}},         // अ, the first lead byte of three
    {"any", "\xf0\x9f\x98\x80x", {0x2D78}},  // beyond the 16-bit range, and what follows
    {"any", "\xf2\x94\x80\x80", {}},     // its low bits spell ─; it is no CP437 character
    // Alt with letters and digits: ESC + key.
    {"any", "\x1bq", {0x1000}},
    {"any", "\x1bQ", {0x1000}},
    {"any", "\x1b" "a", {0x1E00}},
    {"any", "\x1bm", {0x3200}},
    {"any", "\x1b" "1", {0x7800}},
    {"any", "\x1b" "0", {0x8100}},
    {"any", "\x1b\x1bx", {0x011B, 0x2D00}},
    {"any", "\x1bqx", {0x1000, 0x2D78}},
    {"any", "\x1bxM", {0x2D00, 0x324D}},  // Alt-x, then M: no mouse report
    {"any", "\x1b\xc3\xa9", {0x011B, 0x0082}},  // Esc, then é
    {"any", "\x1b\x80x", {0x011B, 0x2D78}},
    {"any", std::string("\x1b\0", 2), {}},  // Alt-Ctrl-Space: the BIOS has no word
    // xterm
    {"xterm", "\x1bOP", {0x3B00}},
    {"xterm", "\x1bOQ", {0x3C00}},
    {"xterm", "\x1bOR", {0x3D00}},
    {"xterm", "\x1bOS", {0x3E00}},
    {"xterm", "\x1b[15~", {0x3F00}},
    {"xterm", "\x1b[17~", {0x4000}},
    {"xterm", "\x1b[18~", {0x4100}},
    {"xterm", "\x1b[19~", {0x4200}},
    {"xterm", "\x1b[20~", {0x4300}},
    {"xterm", "\x1b[21~", {0x4400}},
    {"xterm", "\x1b[1;5P", {0x5E00}},
    {"xterm", "\x1b[1;5Q", {0x5F00}},
    {"xterm", "\x1b[1;5R", {0x6000}},
    {"xterm", "\x1b[1;5S", {0x6100}},
    {"xterm", "\x1b[1;3P", {0x6800}},
    {"xterm", "\x1b[1;3Q", {0x6900}},
    {"xterm", "\x1b[1;3R", {0x6A00}},
    {"xterm", "\x1b[1;3S", {0x6B00}},
    {"xterm", "\x1b[A", {0x4800}},
    {"xterm", "\x1bOB", {0x5000}},
    {"xterm", "\x1b[C", {0x4D00}},
    {"xterm", "\x1b[D", {0x4B00}},
    {"xterm", "\x1b[H", {0x4700}},
    {"xterm", "\x1b[F", {0x4F00}},
    {"xterm", "\x1b[5~", {0x4900}},
    {"xterm", "\x1b[6~", {0x5100}},
    {"xterm", "\x1b[2~", {0x5200}},
    {"xterm", "\x1b[3~", {0x5300}},
    {"xterm", "\x1b[1;5D", {0x7300}},
    {"xterm", "\x1b[1;5C", {0x7400}},
    {"xterm", "\x1b[5;5~", {0x8400}},
    {"xterm", "\x1b[6;5~", {0x7600}},
    {"xterm", "\x1b[Z", {0x0F00}},
    {"xterm", "\x1bO5P", {0x5E00}},  // older xterm modifier form
    {"xterm", "\x1bO1P", {0x3B00}},  // the same form without a modifier
    {"xterm", "\x1b[1;2P", {0x5400}},
    {"xterm", "\x1b[1;2Q", {0x5500}},
    {"xterm", "\x1b[1;2R", {0x5600}},
    {"xterm", "\x1b[1;2S", {0x5700}},
    {"xterm", "\x1b[15;2~", {0x5800}},
    {"xterm", "\x1b[17;2~", {0x5900}},
    {"xterm", "\x1b[18;2~", {0x5A00}},
    {"xterm", "\x1b[19;2~", {0x5B00}},
    {"xterm", "\x1b[20;2~", {0x5C00}},
    {"xterm", "\x1b[21;2~", {0x5D00}},
    {"xterm", "\x1b[23;2~", {0x8700}},
    {"xterm", "\x1b[24;2~", {0x8800}},
    {"xterm", "\x1b[23~", {0x8500}},
    {"xterm", "\x1b[24~", {0x8600}},
    // VT220 and tmux (TERM=screen)
    {"vt220", "\x1b[1~", {0x4700}},
    {"vt220", "\x1b[4~", {0x4F00}},
    {"tmux", "\x1b[1;5D", {0x7300}},
    {"tmux", "\x1b[6;5~", {0x7600}},
    {"tmux", "\x1b[1;3S", {0x6B00}},
    // rxvt
    {"rxvt", "\x1b[11~", {0x3B00}},
    {"rxvt", "\x1b[14~", {0x3E00}},
    {"rxvt", "\x1b[11^", {0x5E00}},
    {"rxvt", "\x1b[13^", {0x6000}},
    {"rxvt", "\x1b[7~", {0x4700}},
    {"rxvt", "\x1b[8~", {0x4F00}},
    {"rxvt", "\x1bOd", {0x7300}},
    {"rxvt", "\x1bOc", {0x7400}},
    {"rxvt", "\x1b[5^", {0x8400}},
    {"rxvt", "\x1b[6^", {0x7600}},
    {"rxvt", "\x1b[2$", {0x5200}},
    {"rxvt", "\x1b[25~", {0x5600}},  // Shift-F3
    {"rxvt", "\x1b[12~", {0x3C00}},  // F2
    {"rxvt", "\x1b[28~", {0x5800}},  // Shift-F5
    {"rxvt", "\x1b[26~", {0x5700}},  // Shift-F4
    {"rxvt", "\x1b[29~", {0x5900}},  // Shift-F6
    {"rxvt", "\x1b[31~", {0x5A00}},  // Shift-F7
    {"rxvt", "\x1b[32~", {0x5B00}},  // Shift-F8
    {"rxvt", "\x1b[33~", {0x5C00}},  // Shift-F9
    {"rxvt", "\x1b[34~", {0x5D00}},  // Shift-F10
    {"rxvt", "\x1b[34^", {0x6700}},  // Ctrl-Shift-F10
    {"rxvt", "\x1b[3@", {0x9300}},   // Ctrl-Shift-Del
    // The Linux console
    {"linux", "\x1b[[A", {0x3B00}},
    {"linux", "\x1b[[B", {0x3C00}},
    {"linux", "\x1b[[C", {0x3D00}},
    {"linux", "\x1b[[D", {0x3E00}},
    {"linux", "\x1b[[E", {0x3F00}},
    {"linux", "\x1b[G", {0x4C00}},
    // Several keys in one read, and broken or unknown sequences dropped
    // without losing what follows.
    {"any", "\x1b[A\x1b[Bx", {0x4800, 0x5000, 0x2D78}},
    {"any", "\x1b[99~x", {0x2D78}},
    {"any", "\x1b[1;5\x1b[A", {0x4800}},
    {"any", "\x1b[1;Ax", {0x2D78}},  // a modifier without its digits
    {"any", "\x1bO x", {0x2D78}},    // an SS3 key of a blank: not known, dropped
    {"any", "\x1b[1\rx", {0x1C0D, 0x2D78}},
    {"any", "\x1bO\x01", {0x1800, 0x1E01}},
    {"any", "\x1b[?62;22cx", {0x2D78}},   // a device-attributes reply
    {"any", "\x1b]11;rgb:0/0/0\x07x", {0x2D78}},
    {"any", "\x1b]11;rgb:0/0/0\x1b\\x", {0x2D78}},  // ended by ST
    {"any", "\x1b]2;a\\b\x07x", {0x2D78}},          // a backslash inside is no end
    {"any", "\x1b]\ax", {0x2D78}},
    {"any", "\x1b[99@x", {0x2D78}},       // '@' ends a sequence
    {"any", "\x1b[2 qx", {0x2D78}},       // a blank inside one does not
    {"any", "\x1b[1\x7fx", {0x0E08, 0x2D78}},  // DEL breaks one and is Backspace
    {"any", "\x1bOx\x01", {0x1E01}},      // an SS3 key not known, then Ctrl-A
    {"any", "\x1bO\x7f", {0x1800, 0x0E08}},  // Alt-O, then Backspace
    {"any", "\x1b[Ix", {0x2D78}},          // focus report
    {"any", "\x80x", {0x2D78}},            // stray continuation byte
    {"any", "\x1b[<0;10;5Mx", {0x2D78}},   // a mouse report is no key
    {"any", "\x1b[<0;10Mx", {0x2D78}},     // nor a broken one
    {"any", "\x1b[M *%x", {0x2D78}},        // nor one in the old encoding
};

TEST(KeyDecoderTest, TerminalSequencesBecomeBiosWords) {
  for (const Case& c : kCases) {
    KeyDecoder d;
    EXPECT_EQ(Words(d, c.bytes), c.words) << c.terminal << " " << ::testing::PrintToString(c.bytes);
  }
}

// SGR mouse reports: button, column and row, press (M) or release (m), in
// their place among the keys; broken ones are dropped.
TEST(KeyDecoderTest, MouseReportsBecomeMouseEvents) {
  KeyDecoder d;
  d.Feed("a\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<65;132;50M\x1b[<2;;5M\x1b[<2;1;1;1Mb", 0);
  const std::vector<KeyEvent> e = d.TakeEvents();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].word, 0x1E61);
  EXPECT_EQ(e[1].type, KeyEvent::kMouse);
  EXPECT_EQ(e[1].button, 0);
  EXPECT_EQ(e[1].col, 10);
  EXPECT_EQ(e[1].row, 5);
  EXPECT_TRUE(e[1].press);
  EXPECT_FALSE(e[2].press);
  EXPECT_EQ(e[3].button, 65);
  EXPECT_EQ(e[3].col, 132);
  EXPECT_EQ(e[3].row, 50);
  EXPECT_EQ(e[4].word, 0x3062);
  // The old encoding: a press of the left button at (10, 5), its release.
  d.Feed("\x1b[M *%\x1b[M#*%", 0);
  const std::vector<KeyEvent> old = d.TakeEvents();
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].type, KeyEvent::kMouse);
  EXPECT_EQ(old[0].button, 0);
  EXPECT_EQ(old[0].col, 10);
  EXPECT_EQ(old[0].row, 5);
  EXPECT_TRUE(old[0].press);
  EXPECT_FALSE(old[1].press);
  // The old encoding at the top left corner; a column, a row or a button
  // below the encoding's range refused.
  d.Feed("\x1b[M !!\x1b[M  %\x1b[M % \x1b[M\x1f%%c", 0);
  const std::vector<KeyEvent> corner = d.TakeEvents();
  ASSERT_EQ(corner.size(), 2u);
  EXPECT_EQ(corner[0].type, KeyEvent::kMouse);
  EXPECT_EQ(corner[0].col, 1);
  EXPECT_EQ(corner[0].row, 1);
  EXPECT_EQ(corner[1].word, 0x2E63);
  // The largest place taken, and a row 0 refused.
  d.Feed("\x1b[<0;10000;10000M\x1b[<0;1;0Mc", 0);
  const std::vector<KeyEvent> edge = d.TakeEvents();
  ASSERT_EQ(edge.size(), 2u);
  EXPECT_EQ(edge[0].col, 10000);
  EXPECT_EQ(edge[0].row, 10000);
  EXPECT_EQ(edge[1].word, 0x2E63);
  // The smallest place and the largest button taken; a column 0, a place
  // past the largest, a button past 255 and a report without its '<'
  // (another terminal's encoding, not asked for) refused.
  d.Feed("\x1b[<255;1;1M\x1b[<0;0;1M\x1b[<0;10001;1M\x1b[<0;1;10001M\x1b[<256;1;1M\x1b[32;10;5Mc", 0);
  const std::vector<KeyEvent> far = d.TakeEvents();
  ASSERT_EQ(far.size(), 2u);
  EXPECT_EQ(far[0].type, KeyEvent::kMouse);
  EXPECT_EQ(far[0].button, 255);
  EXPECT_EQ(far[0].col, 1);
  EXPECT_EQ(far[0].row, 1);
  EXPECT_EQ(far[1].word, 0x2E63);
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  EXPECT_TRUE(Words(d, "\x1b", 0).empty());
  EXPECT_TRUE(Words(d, "[1;", 10).empty());
  EXPECT_EQ(Words(d, "5R", 20), std::vector<uint16_t>{0x6000});
  EXPECT_TRUE(Words(d, "\xc3", 30).empty());
  EXPECT_EQ(Words(d, "\xa9", 31), std::vector<uint16_t>{0x0082});
  // An SS3 key split after its "O".
  EXPECT_TRUE(Words(d, "\x1bO", 32).empty());
  EXPECT_EQ(Words(d, "P", 33), std::vector<uint16_t>{0x3B00});
  // A modifier of the SS3 form, a sequence not in the tables and an
  // operating-system reply, each split.
  EXPECT_TRUE(Words(d, "\x1b[[", 34).empty());  // the Linux console's F1
  EXPECT_EQ(Words(d, "A", 34), std::vector<uint16_t>{0x3B00});
  EXPECT_TRUE(Words(d, "\x1bO5", 34).empty());
  EXPECT_EQ(Words(d, "P", 35), std::vector<uint16_t>{0x5E00});
  EXPECT_TRUE(Words(d, "\x1b[99", 36).empty());
  EXPECT_EQ(Words(d, "~x", 37), std::vector<uint16_t>{0x2D78});
  EXPECT_TRUE(Words(d, "\x1b]11;rgb:0/0", 38).empty());
  EXPECT_EQ(Words(d, "/0\ax", 39), std::vector<uint16_t>{0x2D78});
  // A mouse report of the old encoding, its last byte in the next read.
  d.Feed("\x1b[M *", 40);
  EXPECT_TRUE(d.TakeEvents().empty());
  d.Feed("%", 50);
  const std::vector<KeyEvent> e = d.TakeEvents();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, KeyEvent::kMouse);
  EXPECT_EQ(e[0].col, 10);
  EXPECT_EQ(e[0].row, 5);
  // And one split after its "M".
  d.Feed("\x1b[M", 60);
  EXPECT_TRUE(d.TakeEvents().empty());
  d.Feed(" *%", 70);
  const std::vector<KeyEvent> m = d.TakeEvents();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].type, KeyEvent::kMouse);
  EXPECT_EQ(m[0].col, 10);
}

TEST(KeyDecoderTest, LoneEscIsEscAfterTheWait) {
  KeyDecoder d;
  EXPECT_TRUE(Words(d, "\x1b", 100).empty());
  EXPECT_EQ(d.MsUntilTimeout(120), 30);
  EXPECT_EQ(d.MsUntilTimeout(170), 0);  // over, and not resolved yet
  d.Timeout(149);
  EXPECT_TRUE(d.TakeEvents().empty());
  d.Timeout(150);
  auto ev = d.TakeEvents();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].word, 0x011B);
  EXPECT_EQ(ev[0].mods, 0);
  EXPECT_EQ(d.MsUntilTimeout(150), -1);
  // ESC [ left alone is Alt-[; a partial sequence that stalls is dropped.
  Words(d, "\x1b[", 200);
  d.Timeout(250);
  EXPECT_EQ(Words(d, "", 250), std::vector<uint16_t>{0x1A00});
  Words(d, "\x1b[1;5", 300);
  EXPECT_EQ(Words(d, "x", 400), std::vector<uint16_t>{0x2D78});
  // ESC O left alone is Alt-O.
  Words(d, "\x1bO", 450);
  d.Timeout(500);
  EXPECT_EQ(Words(d, "", 500), std::vector<uint16_t>{0x1800});
  // ESC ] left alone is Alt-].
  Words(d, "\x1b]", 500);
  d.Timeout(550);
  EXPECT_EQ(Words(d, "", 550), std::vector<uint16_t>{0x1B00});
  // The wait of held bytes runs from the read in which they began: over at
  // exactly its length, and not started again by more bytes of the same
  // sequence.
  Words(d, "\x1b", 600);
  EXPECT_EQ(Words(d, "x", 650), (std::vector<uint16_t>{0x011B, 0x2D78}));
  Words(d, "\x1b[1;", 700);
  Words(d, "5", 740);
  d.Timeout(750);
  EXPECT_EQ(d.MsUntilTimeout(750), -1);
  Words(d, "\x1b", 800);
  EXPECT_EQ(Words(d, "[A\x1b", 840), std::vector<uint16_t>{0x4800});
  EXPECT_EQ(d.MsUntilTimeout(840), 50);
  d.Timeout(890);
  EXPECT_EQ(Words(d, "", 890), std::vector<uint16_t>{0x011B});
  Words(d, "\x1b[1;5", 900);
  EXPECT_TRUE(Words(d, "\x1b", 940).empty());
  EXPECT_EQ(d.MsUntilTimeout(940), 50);
  d.Timeout(990);
  EXPECT_EQ(Words(d, "", 990), std::vector<uint16_t>{0x011B});
  Words(d, "\x1b", 1000);
  Words(d, "[1;", 1040);
  d.Timeout(1050);
  EXPECT_EQ(d.MsUntilTimeout(1050), -1);
}

TEST(KeyDecoderTest, BackspaceFollowsTheTerminalsEraseByte) {
  KeyDecoder d;
  d.backspace_byte = 0x08;
  EXPECT_EQ(Words(d, "\x08\x7f"), (std::vector<uint16_t>{0x0E08, 0x0E7F}));
}

TEST(KeyDecoderTest, ModifiersOfASequenceTravelWithTheKeyOnly) {
  KeyDecoder d;
  d.Feed("\x1b[1;5D", 0);
  auto ev = d.TakeEvents();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].mods, kModCtrl);
  EXPECT_EQ(d.held_shift(), 0);
}

// ---- kitty keyboard protocol ----

struct KittyCase {
  std::string bytes;
  std::vector<KeyEvent> events;
};

// Held modifiers stay held until their release arrives.
KeyEvent K(uint16_t w, uint8_t mods = 0) { return {KeyEvent::kKey, w, mods, 0}; }
KeyEvent S(uint8_t shift) { return {KeyEvent::kShiftState, 0, 0, shift}; }

// Without the kitty protocol a key's modifiers are what its own bytes say:
// they hold the shift state for a moment (plain keys none at all).
TEST(KeyDecoderTest, EachKeyCarriesTheModifiersOfItsBytes) {
  const KittyCase cases[] = {
      {"a", {K(0x1E61)}},
      {"\xc3\xa9", {K(0x0082)}},
      {"\x1bq", {K(0x1000, kModAlt)}},
      {"\x1b\x1bx", {K(0x011B), K(0x2D00, kModAlt)}},
      {"\x1bO\x01", {K(0x1800, kModAlt), K(0x1E01)}},
      {"\x1b[A", {K(0x4800)}},
      {"\x1bOB", {K(0x5000)}},
      {"\x1b[1;2A", {K(0x4800, kModShift)}},
      {"\x1b[1;0A", {K(0x4800)}},  // a modifier field of 0 is none
      {"\x1b[1;129A", {K(0x4800)}},  // Num Lock's bit is no modifier here
      {"\x1bO5A", {K(0x8D00, kModCtrl)}},
      {"\x1b[G", {K(0x4C00)}},
      {"\x1bOM", {K(0x1C0D)}},
      {"\x1b[Z", {K(0x0F00, kModShift)}},
      {"\x1b[a", {K(0x4800, kModShift)}},
      {"\x1bOa", {K(0x8D00, kModCtrl)}},
      {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~", {K(0x4700), K(0x5200), K(0x5300), K(0x4F00)}},
      {"\x1b[5~\x1b[6~\x1b[7~\x1b[8~", {K(0x4900), K(0x5100), K(0x4700), K(0x4F00)}},
      {"\x1b[3$", {K(0x5300, kModShift)}},
      {"\x1b[3^", {K(0x9300, kModCtrl)}},
      {"\x1b[3@", {K(0x9300, kModCtrl | kModShift)}},
      {"\x1b[3;3~", {K(0xA300, kModAlt)}},
      {"\x1b[25~", {K(0x5600, kModShift)}},
      {"\x1b[[A", {K(0x3B00)}},
      // xterm's modifyOtherKeys: the character typed, upper case with Shift.
      {"\x1b[65;4u", {K(0x1E00, kModShift | kModAlt)}},
      {"\x1b[65;6u", {K(0x1E01, kModCtrl | kModShift)}},
      {"\x1b[90;6u", {K(0x2C1A, kModCtrl | kModShift)}},
  };
  for (const KittyCase& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes, 0);
    EXPECT_EQ(d.TakeEvents(), c.events) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(d.held_shift(), 0) << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, KittyKeysAndModifierKeys) {
  const KittyCase cases[] = {
      {"\x1b[97u", {K(0x1E61)}},
      {"\x1b[97;;97u", {K(0x1E61)}},
      {"\x1b[27u", {K(0x011B)}},
      {"\x1b[13u", {K(0x1C0D)}},
      {"\x1b[9u", {K(0x0F09)}},
      {"\x1b[127u", {K(0x0E08)}},
      {"\x1b[127;5u", {S(0x04), K(0x0E7F, kModCtrl)}},
      {"\x1b[97;5u", {S(0x04), K(0x1E01, kModCtrl)}},
      {"\x1b[113;3u", {S(0x08), K(0x1000, kModAlt)}},
      {"\x1b[97:65;2;65u", {S(0x02), K(0x1E41, kModShift)}},
      {"\x1b[97;2u", {S(0x02), K(0x1E41, kModShift)}},     // no shifted key, no text: A all the same
      {"\x1b[122;2u", {S(0x02), K(0x2C5A, kModShift)}},    // and Z
      {"\x1b[49:33;2u", {S(0x02), K(0x0221, kModShift)}},  // the shifted key of 1: !
      {"\x1b[122;5u", {S(0x04), K(0x2C1A, kModCtrl)}},     // Ctrl-Z
      {"\x1b[91;5u", {S(0x04), K(0x1A1B, kModCtrl)}},      // Ctrl-[
      {"\x1b[27;5u", {S(0x04), K(0x011B, kModCtrl)}},      // Ctrl-Esc
      {"\x1b[13;5u", {S(0x04), K(0x1C0A, kModCtrl)}},      // Ctrl-Enter
      {"\x1b[9;5u", {S(0x04), K(0x9400, kModCtrl)}},       // Ctrl-Tab
      {"\x1b[8u", {K(0x0E08)}},                            // Backspace as 8
      {"\x1b[233u", {K(0x0082)}},
      {"\x1b[97;1:3u", {}},                       // release of a
      {"\x1b[P", {K(0x3B00)}},
      {"\x1b[1;1:3P", {}},                        // release of F1
      {"\x1b[13;5~", {S(0x04), K(0x6000, kModCtrl)}},
      {"\x1b[57399;;48u", {K(0x0B30)}},           // keypad 0 with Num Lock
      {"\x1b[57419u", {K(0x4800)}},               // keypad Up
      {"\x1b[57417u", {K(0x4B00)}},               // keypad Left, the first of its kind
      {"\x1b[57399u", {K(0x5200)}},               // keypad 0 without Num Lock: Ins
      {"\x1b[57408u", {K(0x4900)}},               // keypad 9 without Num Lock: PgUp
      {"\x1b[57409u", {K(0x5300)}},               // keypad decimal without Num Lock: Del
      {"\x1b[57409;;46u", {K(0x342E)}},           // and with it: '.'
      {"\x1b[57410u", {K(0x352F)}},               // keypad '/'
      {"\x1b[57414u", {K(0x1C0D)}},               // keypad Enter
      {"\x1b[57427u", {K(0x4C00)}},               // keypad 5 without Num Lock, the last of its kind
      {"\x1b[57428u", {}},                        // a media key
      {"\x1b[1;5:2D", {S(0x04), K(0x7300, kModCtrl)}},  // Ctrl-Left repeated
      // Modifier keys themselves.
      {"\x1b[57441;2u", {S(0x02)}},
      {"\x1b[57441;2u\x1b[57441;1:3u", {S(0x02), S(0)}},
      {"\x1b[57447;2u", {S(0x01)}},
      {"\x1b[57442;5u\x1b[57443;7u", {S(0x04), S(0x0C)}},
      {"\x1b[57441;2u\x1b[57447;2u\x1b[57441;2:3u", {S(0x02), S(0x03), S(0x01)}},
      {"\x1b[57449;3u\x1b[57449;1:3u", {S(0x08), S(0)}},
      // Alt with 2, 0, 0 on the numeric pad gives 200 when Alt is let go.
      {"\x1b[57443;3u\x1b[57401;3u\x1b[57401;3:3u\x1b[57399;3u\x1b[57399;3u\x1b[57443;1:3u",
       {S(0x08), S(0), K(0x00C8)}},
      // Alt with 1: 1, the smallest code given.
      {"\x1b[57443;3u\x1b[57400;3u\x1b[57400;3:3u\x1b[57443;1:3u", {S(0x08), S(0), K(0x0001)}},
      // Each code starts afresh.
      {"\x1b[57443;3u\x1b[57401;3u\x1b[57443;1:3u\x1b[57443;3u\x1b[57401;3u\x1b[57443;1:3u",
       {S(0x08), S(0), K(0x0002), S(0x08), S(0), K(0x0002)}},
      // The keypad's decimal is no digit: Alt-Del.
      {"\x1b[57443;3u\x1b[57409;3u", {S(0x08), K(0xA300, kModAlt)}},
      // And with 8, 9: 89.
      {"\x1b[57443;3u\x1b[57407;3u\x1b[57407;3:3u\x1b[57408;3u\x1b[57408;3:3u\x1b[57443;1:3u",
       {S(0x08), S(0), K(0x0059)}},
  };
  for (const KittyCase& c : cases) {
    KeyDecoder d;
    d.Feed("\x1b[?0u", 0);
    ASSERT_TRUE(d.kitty_answered());
    d.Feed(c.bytes, 0);
    EXPECT_EQ(d.TakeEvents(), c.events) << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, HeldModifiersFollowPressAndRelease) {
  KeyDecoder d;
  d.Feed("\x1b[?1u", 0);
  d.Feed("\x1b[57442;5u", 0);          // Ctrl down
  EXPECT_EQ(d.held_shift(), 0x04);
  d.Feed("\x1b[108;5u", 0);            // Ctrl-L while held
  EXPECT_EQ(d.held_shift(), 0x04);
  d.Feed("\x1b[57442;1:3u", 0);        // Ctrl up
  EXPECT_EQ(d.held_shift(), 0);
  d.TakeEvents();
  // A missed release is repaired by the next key's modifier field.
  d.Feed("\x1b[57443;3u", 0);
  d.Feed("\x1b[120u", 0);
  EXPECT_EQ(d.held_shift(), 0);
}

// The answers to the queries sent at start-up are told apart.
TEST(KeyDecoderTest, RepliesToTheStartUpQueriesAreNoted) {
  KeyDecoder device;
  device.Feed("\x1b[62;22c", 0);  // no reply without its '?'
  EXPECT_FALSE(device.device_answered());
  device.Feed("\x1b[?62;22c", 0);
  EXPECT_TRUE(device.device_answered());
  EXPECT_FALSE(device.kitty_answered());
  KeyDecoder kitty;
  kitty.Feed("\x1b[?1u", 0);
  EXPECT_TRUE(kitty.kitty_answered());
  EXPECT_FALSE(kitty.device_answered());
}

TEST(KeyDecoderTest, WithoutKittyCsiUKeysDoNotLatchModifiers) {
  KeyDecoder d;
  EXPECT_EQ(Words(d, "\x1b[97;5u\x1b[57441;2u"), std::vector<uint16_t>{0x1E01});
  EXPECT_EQ(d.held_shift(), 0);
}

TEST(KeyTablesTest, AltWordsAndNamedKeys) {
  EXPECT_EQ(AltWordForChar('q'), 0x1000);
  EXPECT_EQ(AltWordForChar('w'), 0x1100);
  EXPECT_EQ(AltWordForChar('e'), 0x1200);
  EXPECT_EQ(AltWordForChar('r'), 0x1300);
  EXPECT_EQ(AltWordForChar('A'), 0x1E00);
  EXPECT_EQ(AltWordForChar('m'), 0x3200);
  EXPECT_EQ(AltWordForChar('='), 0x8300);
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(AltWordForChar(static_cast<uint8_t>(c)) & 0xFF, 0) << c;
  // The words of the keys that are no Ctrl-letter, as a script types them.
  EXPECT_EQ(WordForChar(0x1B), 0x011B);
  EXPECT_EQ(WordForChar(0x08), 0x0E08);
  EXPECT_EQ(WordForChar(0x7F), 0x0E7F);
  EXPECT_EQ(WordForChar(0xC4), 0x00C4);
  EXPECT_EQ(ScanForChar(0x00), 0);
  EXPECT_EQ(NamedKeyWord(NamedKey::kPgUp, kModCtrl), 0x8400);
  EXPECT_EQ(NamedKeyWord(NamedKey::kF4, kModAlt | kModCtrl), 0x6B00);
  EXPECT_EQ(NamedKeyWord(NamedKey::kF10, 0), 0x4400);
}

}  // namespace
}  // namespace molvek::con
