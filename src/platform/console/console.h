// The PC as the program sees it: text video memory, the BIOS data area and
// the console layer (active window, current attribute, writes, key reads,
// delays, tones). A backend connects it to a real terminal or to a test script.
//
// Coordinates are 1-based (column 1..80, row 1..Rows()) unless a name says
// otherwise. The screen is 80 columns by 25 rows, or taller (up to 100 rows)
// where the terminal is, as a PC switched to its 28-, 43- or 50-line modes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace molvek::con {

constexpr int kColumns = 80;
constexpr int kRows = 25;      // the standard text mode; every layout is given for it
constexpr int kMaxRows = 100;  // the tallest text mode the terminal gets

// One character cell as it lies in video memory: character, then attribute.
struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};
static_assert(sizeof(ScreenCell) == 2);

// Room for the tallest mode; rows beyond Machine::rows are not shown.
using VideoMemory = std::array<ScreenCell, kColumns * kMaxRows>;

struct Rect {
  int left = 1, top = 1, right = kColumns, bottom = kRows;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Offsets in the BIOS data area (segment 0x0040).
namespace bda {
constexpr uint16_t kEquipment = 0x0010;   // word; bits 4-5 both set: monochrome
constexpr uint16_t kShiftFlags = 0x0017;  // byte; 0x80 Insert, 0x08 Alt, 0x04 Ctrl, 0x02 LShift, 0x01 RShift
constexpr uint16_t kKbdHead = 0x001A;     // word
constexpr uint16_t kKbdTail = 0x001C;     // word
constexpr uint16_t kKbdBufFirst = 0x001E; // sixteen words 0x001E..0x003D
constexpr uint16_t kKbdBufLast = 0x003C;  // offset of the last word
constexpr uint16_t kVideoMode = 0x0049;   // byte; 7 monochrome, 3 colour
constexpr uint16_t kColumnsWord = 0x004A; // word; 80
}  // namespace bda

constexpr uint8_t kShiftInsert = 0x80;
constexpr uint8_t kShiftAlt = 0x08;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftRight = 0x01;

constexpr uint16_t kCursorHidden = 0x2000;
constexpr uint16_t kCursorUnderline = 0x0B0C;
constexpr uint16_t kCursorBlock = 0x000D;

// What a backend does for the machine. The terminal backend talks to a tty;
// the scripted backend serves tests.
class Backend {
 public:
  virtual ~Backend() = default;
  // Waits up to timeout_ms (negative: without limit) for input or a change of
  // the shift state; delivers keys through Machine::KeyArrived and the shift
  // state through Machine::SetShiftState. Never busy-waits.
  virtual void Poll(int timeout_ms) = 0;
  // The program asks for a key again with nothing changed since the last
  // "no": what it sees must be what Poll(poll_ms) would give it, but a
  // backend whose shift state cannot change without input may wait longer
  // (until input, a signal or the next minute of the clock).
  virtual void PollIdle(int poll_ms) { Poll(poll_ms); }
  // Brings the terminal up to date with video memory and the cursor.
  virtual void Flush() = 0;
  // Forgets what the terminal shows, so the next Flush repaints every cell.
  virtual void Invalidate() = 0;
  virtual void Delay(int ms) = 0;
  virtual void Sound(int hz) = 0;  // hz == 0: silence
  virtual void Bell() = 0;         // the end-of-field signal
  // Hands the terminal to an outside program: screen_run true gives it the
  // normal mode, cleared, with the cursor shown; false keeps the screen.
  virtual void BeginChildRun(bool screen_run) = 0;
  virtual void EndChildRun(bool screen_run) = 0;
  // Gives the terminal back as it was found (also called on fatal signals).
  virtual void Restore() = 0;
  // Milliseconds since an arbitrary start (the virtual clock in tests).
  virtual int64_t NowMs() = 0;
};

// A mouse event in screen coordinates, as the program reads it: it enters
// the keyboard buffer as the word kMouseWord, in its place among the keys,
// and MouseEvent() tells the last one read.
struct Mouse {
  enum Kind : uint8_t { kLeft, kRight, kWheelUp, kWheelDown };
  Kind kind = kLeft;
  int col = 0, row = 0;   // 1-based on the screen; 0 beside it
  bool double_click = false;  // a second left press on the same cell, soon after
  friend bool operator==(const Mouse&, const Mouse&) = default;
};
constexpr uint16_t kMouseWord = 0xFF00;  // an extended key no keyboard has

// Text of the host (UTF-8) over `width` cells of one row, for a terminal
// that takes UTF-8: shown instead of those cells for as long as they still
// hold what they held when it was set (the same text in the screen's
// characters), so anything drawn over them later hides it again.
struct HostText {
  int row = 0, col = 0, width = 0;  // width 0: none
  std::string utf8;                 // exactly `width` cells wide
  std::array<ScreenCell, kColumns> under{};
  friend bool operator==(const HostText&, const HostText&) = default;
};

// The one machine: video memory, BIOS data area and console-layer state.
struct Machine {
  VideoMemory video{};
  int rows = kRows;         // the rows of the text mode in use
  int wanted_rows = kRows;  // what the terminal has room for now (TakeNewSize applies it)
  uint8_t margin_attr = 0x00;  // the terminal around the screen: this attribute's background
  std::array<uint8_t, 256> bios{};  // BIOS data area, offsets 0x00..0xFF
  uint16_t cursor_shape = kCursorUnderline;
  int cursor_col = 1, cursor_row = 1;  // screen coordinates of the cursor
  Rect window{};                       // ActiveWindow
  uint8_t text_attr = 0x07;
  bool check_break = true;
  bool snow_avoidance = false;
  int pending_scan = -1;  // ReadKey's second half of an extended key
  // Keys from the terminal that have not entered the BIOS buffer yet. A
  // terminal delivers several keys in one read; they enter the buffer one at
  // a time, whenever the program finds it empty, as the keyboard interrupt
  // put them there one key press at a time. So a key the program stuffs
  // after reading one still comes before the next key typed, and nothing
  // pasted is dropped.
  std::deque<uint16_t> arrived;
  // The events behind the kMouseWord words in `arrived` and in the buffer,
  // in order; `mouse` is the one read last.
  std::deque<Mouse> mice;
  Mouse mouse;
  // The program reads mouse events only where it has a use for them; else
  // they are dropped on their way in, and what it sees is as without a mouse.
  bool mouse_wanted = false;
  // What KeyPressed last said "no" to. Asked again about the same screen,
  // cursor and shift state, with no delay between, the program has nothing
  // to do until a key comes, and the backend may sleep.
  struct IdleMark {
    bool valid = false;
    VideoMemory video{};
    int cursor_col = 0, cursor_row = 0;
    uint16_t cursor_shape = 0;
    uint8_t shift = 0;
  } idle;
  HostText host_text;
  std::unique_ptr<Backend> backend;

  Machine();
  // Equipment word, video mode and CRT port of a colour (mode 3) or a
  // monochrome (mode 7) adapter.
  void SetMonochrome(bool mono);
  bool Monochrome() const;
  // A key as the keyboard interrupt stores it (scan << 8 | char); dropped,
  // as the BIOS drops it, when the buffer is full.
  void KeyboardInterrupt(uint16_t word);
  // A key from the terminal (0x5200 is the Ins key): queued in `arrived`.
  void KeyArrived(uint16_t word) { arrived.push_back(word); }
  void MouseArrived(const Mouse& m) {
    arrived.push_back(kMouseWord);
    mice.push_back(m);
  }
  // With the buffer empty, the first arrived key enters it (Ins flips the
  // Insert toggle then). True when the buffer holds a key afterwards.
  bool TakeArrivedKey();
  // Shift flags from the terminal; the Insert toggle (0x80) is kept.
  void SetShiftState(uint8_t ctrl_alt_shift_bits);
  // The Ins key: flips the Insert toggle and enters 0x5200 into the buffer.
  void PressInsert();

  uint8_t PeekByte(uint16_t off) const { return bios[off]; }
  uint16_t PeekWord(uint16_t off) const {
    return static_cast<uint16_t>(bios[off] | (bios[static_cast<size_t>(off) + 1] << 8));
  }
  void PokeByte(uint16_t off, uint8_t v) { bios[off] = v; }
  void PokeWord(uint16_t off, uint16_t v) {
    bios[off] = static_cast<uint8_t>(v & 0xFF);
    bios[static_cast<size_t>(off) + 1] = static_cast<uint8_t>(v >> 8);
  }
  ScreenCell& Cell(int col, int row) {
    return video[static_cast<size_t>((row - 1) * kColumns + (col - 1))];
  }
};

// The machine in use. Install() replaces it (tests install a scripted one).
Machine& M();
void Install(std::unique_ptr<Backend> backend);

// ---- BIOS services -------------------------------------------------------
uint16_t BiosReadKey();      // INT 16h 00h: waits; scan << 8 | char
bool BiosKeyWaiting();       // INT 16h 01h; arrived keys count
uint8_t BiosShiftFlags();    // INT 16h 02h
uint16_t BiosGetCursorShape();
void BiosSetCursorShape(uint16_t shape);
uint8_t BiosVideoMode();     // INT 10h 0Fh

// Host text over cells col..col+width-1 of row, which now hold its stand-in
// in the screen's characters (the caller wrote it there).
void SetHostText(int row, int col, int width, std::string utf8);

// ---- The mouse ------------------------------------------------------------
// While on, mouse events reach the program as kMouseWord keys; off (the
// default), they are dropped. Returns what it was.
bool WantMouse(bool on);
// The event of the kMouseWord read last.
Mouse MouseEvent();

// ---- Text mode height ------------------------------------------------------
int Rows();
// Rows() - 25: how far the bottom of every 25-row layout moves down.
int ExtraRows();
// The terminal's height changed to another text mode than the one in use;
// the program takes it where it can draw its screen again (TakeNewSize).
bool NewSizeWaiting();
// The mode the terminal has room for becomes the one in use; the next
// flush repaints every cell.
void TakeNewSize();
// Sets the mode directly (start-up, tests): rows from 25 to 100.
void SetRows(int rows);
// The colour of the terminal beside and below the screen (the desktop's).
void SetMarginAttr(uint8_t attr);

// ---- Console layer -------------------------------------------------------
// Window() rejects a rectangle with left > right, top > bottom or outside
// the screen and leaves the active window as it was.
void Window(int left, int top, int right, int bottom);
Rect ActiveWindow();
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
void TextColor(uint8_t fg);       // low nibble and blink bit of the attribute
void TextBackground(uint8_t bg);  // bits 4-6
void ClrScr();                    // the active window in the current attribute, cursor home
void GotoXY(int x, int y);        // relative to the active window
int WhereX();
int WhereY();
// Writes CP437 bytes at the cursor in the current attribute; wraps inside the
// active window and scrolls it at its bottom. Control bytes are glyphs
// except CR, LF, BS and BEL, which act as on a DOS console.
void Write(std::string_view text);
void InsLine();
void DelLine();
uint8_t ReadKey();   // an extended key gives 0, then its scan code
// Waits a short while on the terminal before saying no; asked again with
// nothing on the screen changed since, it may sleep until input comes.
bool KeyPressed();
void Delay(int ms);
void Sound(int hz);
void NoSound();
void Beep();         // the end-of-field signal
void SetCheckBreak(bool on);
// The program's orderly end after an end signal (platform/endsignal.h):
// called from the key and delay services when one has come, never from the
// signal handler, and never again while it runs.
void SetEndRequestHandler(void (*handler)());
void CheckEndRequest();

// ---- Backend control -----------------------------------------------------
void Flush();            // bring the terminal up to date
void RepaintAll();       // the next flush sends every cell
void BeginChildRun(bool screen_run);
void EndChildRun(bool screen_run);
void RestoreTerminal();
int64_t NowMs();

}  // namespace molvek::con
