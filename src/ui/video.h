// Keys, shift state, the BIOS keyboard buffer, the cursor shape and direct
// access to text video memory: the lowest layer of the screen toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/console/console.h"

namespace molvek {

// A character code (1-255) in the low byte, or an extended key's scan code
// times 256. Codes 0x80-0xFF also carry command codes through the buffer.
using KeyCode = uint16_t;

namespace key {
inline constexpr KeyCode Backspace = 0x08;
inline constexpr KeyCode Enter = 0x0D;
inline constexpr KeyCode Esc = 0x1B;
inline constexpr KeyCode Space = 0x20;
inline constexpr KeyCode CtrlBackspace = 0x7F;
inline constexpr KeyCode AltQ = 0x1000;
inline constexpr KeyCode AltE = 0x1200;
inline constexpr KeyCode AltR = 0x1300;
inline constexpr KeyCode AltU = 0x1600;
inline constexpr KeyCode AltI = 0x1700;
inline constexpr KeyCode AltP = 0x1900;
inline constexpr KeyCode AltA = 0x1E00;
inline constexpr KeyCode AltD = 0x2000;
inline constexpr KeyCode AltF = 0x2100;
inline constexpr KeyCode AltX = 0x2D00;
inline constexpr KeyCode AltC = 0x2E00;
inline constexpr KeyCode AltV = 0x2F00;
inline constexpr KeyCode AltM = 0x3200;
inline constexpr KeyCode F1 = 0x3B00;
inline constexpr KeyCode F2 = 0x3C00;
inline constexpr KeyCode F3 = 0x3D00;
inline constexpr KeyCode F4 = 0x3E00;
inline constexpr KeyCode F5 = 0x3F00;
inline constexpr KeyCode F6 = 0x4000;
inline constexpr KeyCode F7 = 0x4100;
inline constexpr KeyCode F8 = 0x4200;
inline constexpr KeyCode F9 = 0x4300;
inline constexpr KeyCode F10 = 0x4400;
inline constexpr KeyCode Home = 0x4700;
inline constexpr KeyCode Up = 0x4800;
inline constexpr KeyCode PgUp = 0x4900;
inline constexpr KeyCode Left = 0x4B00;
inline constexpr KeyCode Right = 0x4D00;
inline constexpr KeyCode End = 0x4F00;
inline constexpr KeyCode Down = 0x5000;
inline constexpr KeyCode PgDn = 0x5100;
inline constexpr KeyCode Ins = 0x5200;
inline constexpr KeyCode Del = 0x5300;
inline constexpr KeyCode CtrlF1 = 0x5E00;
inline constexpr KeyCode CtrlF2 = 0x5F00;
inline constexpr KeyCode CtrlF3 = 0x6000;
inline constexpr KeyCode CtrlF4 = 0x6100;
inline constexpr KeyCode AltF1 = 0x6800;
inline constexpr KeyCode AltF2 = 0x6900;
inline constexpr KeyCode AltF3 = 0x6A00;
inline constexpr KeyCode AltF4 = 0x6B00;
inline constexpr KeyCode CtrlLeft = 0x7300;
inline constexpr KeyCode CtrlRight = 0x7400;
inline constexpr KeyCode CtrlPgDn = 0x7600;
inline constexpr KeyCode CtrlPgUp = 0x8400;
// A mouse event (con::MouseEvent() tells which), read only inside a MouseScope.
inline constexpr KeyCode Mouse = con::kMouseWord;
}  // namespace key

// While it lives, the keys read include mouse events (key::Mouse); outside
// of every scope the program sees no mouse at all.
class MouseScope {
 public:
  MouseScope() : was_(con::WantMouse(true)) {}
  ~MouseScope() { con::WantMouse(was_); }
  MouseScope(const MouseScope&) = delete;
  MouseScope& operator=(const MouseScope&) = delete;

 private:
  bool was_;
};

// ShiftClass results.
inline constexpr uint8_t kShiftNone = 0;
inline constexpr uint8_t kShiftClassCtrl = 1;
inline constexpr uint8_t kShiftClassAlt = 2;
inline constexpr uint8_t kShiftClassLeft = 3;
inline constexpr uint8_t kShiftClassRight = 4;

// A save buffer enough for the whole screen in its tallest mode (4096 bytes
// were enough for 25 rows). Save and restore take any span of cells; they
// never go past its end.
inline constexpr int kSaveBufferCells = con::kColumns * con::kMaxRows;
using SaveBuffer = std::array<con::ScreenCell, kSaveBufferCells>;

// Waits for a key; "a" to "z" come back as "A" to "Z".
KeyCode ReadKeyCode();
// Waits for a key; no case change.
KeyCode ReadKeyCodeRaw();
// Writes k at the keyboard buffer's tail and advances the tail, wrapping
// from 0x003C to 0x001E; the head is not looked at.
void StuffKey(KeyCode k);
// Reads and drops every waiting key.
void FlushKeyboard();
// The BIOS Insert toggle (shift flags bit 7).
bool InsertModeOn();
// 0 none, 1 Ctrl, 2 Alt, 3 left Shift, 4 right Shift; the first wins.
uint8_t ShiftClass();
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);
void SetUnderlineCursor();
// False only in video mode 7.
bool IsColourDisplay();
// Sets the attribute bytes of rows top+1..bottom+1, columns left+2..right+2.
void ShadowRect(int left, int top, int right, int bottom, uint8_t attr);
// Copy the ActiveWindow's cells, row by row, into or out of buf.
void SaveWindowArea(std::span<con::ScreenCell> buf);
void RestoreWindowArea(std::span<const con::ScreenCell> buf);

// Video segments as the two routines above and ShadowRect address them:
// 0xB000 for monochrome, 0xB800 for colour.
uint16_t WindowAreaSegment();  // from the current video mode
uint16_t ShadowSegment();      // from the equipment word

}  // namespace molvek
