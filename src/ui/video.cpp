#include "ui/video.h"

namespace molvek {

namespace {

constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
// The cells of the rows shown.
size_t VideoCells() { return static_cast<size_t>(con::kColumns * con::Rows()); }

// Both adapters' memory is the one emulated screen; the segment only decides
// which one an access means, as on a machine with a single adapter.
con::VideoMemory& VideoAt(uint16_t /*segment*/) { return con::M().video; }

KeyCode ReadKeyWord() {
  const uint8_t ch = con::ReadKey();
  if (ch == 0) return static_cast<KeyCode>(con::ReadKey() << 8);
  return ch;
}

}  // namespace

KeyCode ReadKeyCode() {
  KeyCode k = ReadKeyWord();
  if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
  return k;
}

KeyCode ReadKeyCodeRaw() { return ReadKeyWord(); }

void StuffKey(KeyCode k) {
  con::Machine& m = con::M();
  const uint16_t t = m.PeekWord(con::bda::kKbdTail);
  // A tail outside the buffer never happens on a sound BIOS; refusing it keeps
  // the store inside the data area.
  if (t < con::bda::kKbdBufFirst || t > con::bda::kKbdBufLast) return;
  m.PokeWord(t, k);
  m.PokeWord(con::bda::kKbdTail,
             t == con::bda::kKbdBufLast ? con::bda::kKbdBufFirst : static_cast<uint16_t>(t + 2));
}

void FlushKeyboard() {
  while (con::BiosKeyWaiting()) con::BiosReadKey();
}

bool InsertModeOn() { return (con::BiosShiftFlags() & con::kShiftInsert) != 0; }

uint8_t ShiftClass() {
  const uint8_t f = con::BiosShiftFlags();
  if (f & con::kShiftCtrl) return kShiftClassCtrl;
  if (f & con::kShiftAlt) return kShiftClassAlt;
  if (f & con::kShiftLeft) return kShiftClassLeft;
  if (f & con::kShiftRight) return kShiftClassRight;
  return kShiftNone;
}

uint16_t GetCursorShape() { return con::BiosGetCursorShape(); }

void SetCursorShape(uint16_t shape) { con::BiosSetCursorShape(shape); }

void SetUnderlineCursor() { SetCursorShape(con::kCursorUnderline); }

bool IsColourDisplay() { return con::BiosVideoMode() != 7; }

uint16_t WindowAreaSegment() {
  return con::M().PeekByte(con::bda::kVideoMode) == 7 ? kMonoSegment : kColourSegment;
}

uint16_t ShadowSegment() {
  return (con::M().PeekWord(con::bda::kEquipment) & 0x30) == 0x30 ? kMonoSegment : kColourSegment;
}

void ShadowRect(int left, int top, int right, int bottom, uint8_t attr) {
  con::VideoMemory& video = VideoAt(ShadowSegment());
  for (int row = top + 1; row <= bottom + 1; ++row) {
    for (int col = left + 2; col <= right + 2; ++col) {
      const int offset = ((row - 1) * 160 + (col - 1) * 2) / 2;
      if (offset < 0 || static_cast<size_t>(offset) >= VideoCells()) continue;
      video[static_cast<size_t>(offset)].attr = attr;
    }
  }
}

namespace {

// Walks the ActiveWindow row by row; visit(video cell index, buffer index).
template <class Visit>
void ForWindowCells(size_t buffer_cells, Visit visit) {
  const con::Rect w = con::ActiveWindow();
  const int columns = con::M().PeekWord(con::bda::kColumnsWord);
  const int width = w.right - w.left + 1;
  const size_t cells = VideoCells();
  size_t pos = 0;
  for (int r = w.top - 1; r <= w.bottom - 1; ++r) {
    const long base = static_cast<long>(r) * columns + (w.left - 1);
    for (int i = 0; i < width; ++i, ++pos) {
      if (pos >= buffer_cells) return;
      const long cell = base + i;
      if (cell < 0 || static_cast<size_t>(cell) >= cells) continue;
      visit(static_cast<size_t>(cell), pos);
    }
  }
}

}  // namespace

void SaveWindowArea(std::span<con::ScreenCell> buf) {
  con::VideoMemory& video = VideoAt(WindowAreaSegment());
  ForWindowCells(buf.size(), [&](size_t cell, size_t pos) { buf[pos] = video[cell]; });
}

void RestoreWindowArea(std::span<const con::ScreenCell> buf) {
  con::VideoMemory& video = VideoAt(WindowAreaSegment());
  ForWindowCells(buf.size(), [&](size_t cell, size_t pos) { video[cell] = buf[pos]; });
}

}  // namespace molvek
