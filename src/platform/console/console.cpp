#include "platform/console/console.h"

#include "platform/endsignal.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace molvek::con {

namespace {

// Stands in until a real backend is installed: draws nowhere and has no keys,
// so a program that waits for one without a backend fails loudly.
class NullBackend final : public Backend {
 public:
  void Poll(int timeout_ms) override {
    if (timeout_ms < 0) throw std::logic_error("no console backend installed");
  }
  void Flush() override {}
  void Invalidate() override {}
  void Delay(int ms) override { now_ += ms; }
  void Sound(int) override {}
  void Bell() override {}
  void BeginChildRun(bool) override {}
  void EndChildRun(bool) override {}
  void Restore() override {}
  int64_t NowMs() override { return now_; }

 private:
  int64_t now_ = 0;
};

struct ConsoleState {
  std::unique_ptr<Machine> machine;
};

ConsoleState& State() {
  static ConsoleState s;
  return s;
}

uint16_t NextSlot(uint16_t off) { return off == bda::kKbdBufLast ? bda::kKbdBufFirst : off + 2; }

bool BufferEmpty(const Machine& m) { return m.PeekWord(bda::kKbdHead) == m.PeekWord(bda::kKbdTail); }

// How long KeyPressed waits on the terminal before it says no.
constexpr int kKeyPressedWaitMs = 25;

bool IdleMarkHolds(const Machine& m) {
  const Machine::IdleMark& i = m.idle;
  return i.valid && i.cursor_col == m.cursor_col && i.cursor_row == m.cursor_row &&
         i.cursor_shape == m.cursor_shape && i.shift == m.PeekByte(bda::kShiftFlags) && i.video == m.video;
}

void SetIdleMark(Machine& m) {
  Machine::IdleMark& i = m.idle;
  i.valid = true;
  i.video = m.video;
  i.cursor_col = m.cursor_col;
  i.cursor_row = m.cursor_row;
  i.cursor_shape = m.cursor_shape;
  i.shift = m.PeekByte(bda::kShiftFlags);
}

void SetCursor(Machine& m, int col, int row) {
  m.cursor_col = col;
  m.cursor_row = row;
  m.PokeByte(0x50, static_cast<uint8_t>(col - 1));
  m.PokeByte(0x51, static_cast<uint8_t>(row - 1));
}

void FillRow(Machine& m, int row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) m.Cell(c, row) = ScreenCell{' ', attr};
}

void CopyRow(Machine& m, int from, int to, int left, int right) {
  for (int c = left; c <= right; ++c) m.Cell(c, to) = m.Cell(c, from);
}

// Moves rows first..last-1 of the window down by one; row `first` becomes blank.
void ShiftDown(Machine& m, int first) {
  const Rect& w = m.window;
  for (int r = w.bottom; r > first; --r) CopyRow(m, r - 1, r, w.left, w.right);
  FillRow(m, first, w.left, w.right, m.text_attr);
}

// Moves rows first+1..bottom of the window up by one; the bottom row becomes blank.
void ShiftUp(Machine& m, int first) {
  const Rect& w = m.window;
  for (int r = first; r < w.bottom; ++r) CopyRow(m, r + 1, r, w.left, w.right);
  FillRow(m, w.bottom, w.left, w.right, m.text_attr);
}

void NewLine(Machine& m, int& row) {
  if (row < m.window.bottom) {
    ++row;
  } else {
    ShiftUp(m, m.window.top);
  }
}

}  // namespace

Machine::Machine() : backend(std::make_unique<NullBackend>()) {
  PokeWord(bda::kKbdHead, bda::kKbdBufFirst);
  PokeWord(bda::kKbdTail, bda::kKbdBufFirst);
  PokeWord(0x0080, bda::kKbdBufFirst);      // keyboard buffer start
  PokeWord(0x0082, bda::kKbdBufLast + 2);   // keyboard buffer end
  PokeWord(bda::kColumnsWord, kColumns);
  PokeWord(0x004C, kColumns * kRows * 2);   // regen buffer size
  PokeByte(0x0084, kRows - 1);              // rows minus one
  PokeWord(0x0085, 16);                     // character height
  SetMonochrome(false);
  PokeWord(0x0060, cursor_shape);
  SetCursor(*this, 1, 1);
}

void Machine::SetMonochrome(bool mono) {
  uint16_t eq = static_cast<uint16_t>(PeekWord(bda::kEquipment) & ~0x0030);
  eq |= 0x0001;  // a diskette drive, as every PC reported
  eq |= mono ? 0x0030 : 0x0020;
  PokeWord(bda::kEquipment, eq);
  PokeByte(bda::kVideoMode, mono ? 7 : 3);
  PokeWord(0x0063, mono ? 0x03B4 : 0x03D4);  // CRT controller port
}

bool Machine::Monochrome() const { return PeekByte(bda::kVideoMode) == 7; }

void Machine::KeyboardInterrupt(uint16_t word) {
  uint16_t tail = PeekWord(bda::kKbdTail);
  uint16_t next = NextSlot(tail);
  if (next == PeekWord(bda::kKbdHead)) return;  // buffer full: the BIOS beeps and drops it
  PokeWord(tail, word);
  PokeWord(bda::kKbdTail, next);
}

bool Machine::TakeArrivedKey() {
  if (!BufferEmpty(*this)) return true;
  // A mouse event nobody reads is as if it had never come.
  while (!mouse_wanted && !arrived.empty() && arrived.front() == kMouseWord) {
    arrived.pop_front();
    if (!mice.empty()) mice.pop_front();
  }
  if (arrived.empty()) return false;
  const uint16_t word = arrived.front();
  arrived.pop_front();
  if (word == 0x5200) {
    PressInsert();
  } else {
    KeyboardInterrupt(word);
  }
  return true;
}

void Machine::SetShiftState(uint8_t ctrl_alt_shift_bits) {
  uint8_t keep = PeekByte(bda::kShiftFlags) & 0xF0;
  PokeByte(bda::kShiftFlags, static_cast<uint8_t>(keep | (ctrl_alt_shift_bits & 0x0F)));
}

void Machine::PressInsert() {
  PokeByte(bda::kShiftFlags, PeekByte(bda::kShiftFlags) ^ kShiftInsert);
  KeyboardInterrupt(0x5200);
}

Machine& M() {
  auto& s = State();
  if (!s.machine) s.machine = std::make_unique<Machine>();
  return *s.machine;
}

void Install(std::unique_ptr<Backend> backend) {
  auto m = std::make_unique<Machine>();
  if (backend) m->backend = std::move(backend);
  State().machine = std::move(m);
}

// ---- BIOS services -------------------------------------------------------

namespace {
void (*g_end_handler)() = nullptr;
bool g_ending = false;
}  // namespace

void SetEndRequestHandler(void (*handler)()) {
  g_end_handler = handler;
  EnableOrderlyEnd(handler != nullptr);
}

void CheckEndRequest() {
  if (g_end_handler == nullptr || g_ending || EndSignal() == 0) return;
  g_ending = true;
  struct Reset {
    ~Reset() { g_ending = false; }
  } reset;
  g_end_handler();
}

uint16_t BiosReadKey() {
  Machine& m = M();
  m.idle.valid = false;
  for (;;) {
    while (!m.TakeArrivedKey()) {
      CheckEndRequest();
      m.backend->Flush();
      m.backend->Poll(-1);
    }
    uint16_t head = m.PeekWord(bda::kKbdHead);
    uint16_t word = m.PeekWord(head);
    m.PokeWord(bda::kKbdHead, NextSlot(head));
    if (word != kMouseWord || m.mice.empty()) return word;
    m.mouse = m.mice.front();
    m.mice.pop_front();
    if (m.mouse_wanted) return word;
  }
}

void SetHostText(int row, int col, int width, std::string utf8) {
  Machine& m = M();
  HostText& h = m.host_text;
  h = HostText{};
  if (row < 1 || row > m.rows || col < 1 || width < 1 || col + width - 1 > kColumns) return;
  h.row = row;
  h.col = col;
  h.width = width;
  h.utf8 = std::move(utf8);
  for (int i = 0; i < width; ++i) h.under[static_cast<size_t>(i)] = m.Cell(col + i, row);
}

bool WantMouse(bool on) { return std::exchange(M().mouse_wanted, on); }
Mouse MouseEvent() { return M().mouse; }

bool BiosKeyWaiting() {
  Machine& m = M();
  CheckEndRequest();
  if (m.TakeArrivedKey()) return true;
  m.backend->Poll(0);
  return m.TakeArrivedKey();
}

uint8_t BiosShiftFlags() { return M().PeekByte(bda::kShiftFlags); }

uint16_t BiosGetCursorShape() { return M().cursor_shape; }

void BiosSetCursorShape(uint16_t shape) {
  Machine& m = M();
  m.cursor_shape = shape;
  m.PokeWord(0x0060, shape);
}

uint8_t BiosVideoMode() { return M().PeekByte(bda::kVideoMode); }

// ---- Text mode height ------------------------------------------------------

int Rows() { return M().rows; }
int ExtraRows() { return M().rows - kRows; }
bool NewSizeWaiting() { return M().wanted_rows != M().rows; }

void SetRows(int rows) {
  Machine& m = M();
  m.rows = std::clamp(rows, kRows, kMaxRows);
  m.wanted_rows = m.rows;
  m.PokeWord(0x004C, static_cast<uint16_t>(kColumns * m.rows * 2));
  m.PokeByte(0x0084, static_cast<uint8_t>(m.rows - 1));
  m.window = Rect{1, 1, kColumns, m.rows};
  m.idle.valid = false;
  m.backend->Invalidate();
}

void TakeNewSize() { SetRows(M().wanted_rows); }

void SetMarginAttr(uint8_t attr) { M().margin_attr = attr; }

// ---- Console layer -------------------------------------------------------

void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > M().rows || left > right || top > bottom) return;
  Machine& m = M();
  m.window = Rect{left, top, right, bottom};
  SetCursor(m, left, top);
}

Rect ActiveWindow() { return M().window; }

void SetTextAttr(uint8_t attr) { M().text_attr = attr; }
uint8_t TextAttr() { return M().text_attr; }

void TextColor(uint8_t fg) {
  if (fg > 15) fg = static_cast<uint8_t>((fg & 0x0F) | 0x80);
  Machine& m = M();
  m.text_attr = static_cast<uint8_t>((m.text_attr & 0x70) | fg);
}

void TextBackground(uint8_t bg) {
  Machine& m = M();
  m.text_attr = static_cast<uint8_t>((m.text_attr & 0x8F) | ((bg & 0x07) << 4));
}

void ClrScr() {
  Machine& m = M();
  for (int r = m.window.top; r <= m.window.bottom; ++r) FillRow(m, r, m.window.left, m.window.right, m.text_attr);
  SetCursor(m, m.window.left, m.window.top);
}

void GotoXY(int x, int y) {
  Machine& m = M();
  int col = m.window.left + x - 1, row = m.window.top + y - 1;
  if (x < 1 || y < 1 || col > m.window.right || row > m.window.bottom) return;
  SetCursor(m, col, row);
}

int WhereX() { return M().cursor_col - M().window.left + 1; }
int WhereY() { return M().cursor_row - M().window.top + 1; }

void Write(std::string_view text) {
  Machine& m = M();
  const Rect& w = m.window;
  // A cursor left outside the window by an earlier Window() call starts at its corner.
  int col = std::clamp(m.cursor_col, w.left, w.right);
  int row = std::clamp(m.cursor_row, w.top, w.bottom);
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    switch (b) {
      case '\r':
        col = w.left;
        break;
      case '\n':
        NewLine(m, row);
        break;
      case '\b':
        if (col > w.left) --col;
        break;
      case 0x07:
        m.backend->Bell();
        break;
      default:
        m.Cell(col, row) = ScreenCell{b, m.text_attr};
        if (++col > w.right) {
          col = w.left;
          NewLine(m, row);
        }
    }
  }
  SetCursor(m, col, row);
}

void InsLine() {
  Machine& m = M();
  ShiftDown(m, std::clamp(m.cursor_row, m.window.top, m.window.bottom));
}

void DelLine() {
  Machine& m = M();
  ShiftUp(m, std::clamp(m.cursor_row, m.window.top, m.window.bottom));
}

uint8_t ReadKey() {
  Machine& m = M();
  if (m.pending_scan >= 0) {
    auto scan = static_cast<uint8_t>(m.pending_scan);
    m.pending_scan = -1;
    return scan;
  }
  uint16_t word = BiosReadKey();
  auto ch = static_cast<uint8_t>(word & 0xFF);
  if (ch == 0) m.pending_scan = word >> 8;
  return ch;
}

bool KeyPressed() {
  Machine& m = M();
  CheckEndRequest();
  if (m.pending_scan >= 0 || m.TakeArrivedKey()) {
    m.idle.valid = false;
    return true;
  }
  m.backend->Flush();
  if (IdleMarkHolds(m)) {
    m.backend->PollIdle(kKeyPressedWaitMs);
  } else {
    m.backend->Poll(kKeyPressedWaitMs);
  }
  if (m.TakeArrivedKey()) {
    m.idle.valid = false;
    return true;
  }
  SetIdleMark(m);
  return false;
}

void Delay(int ms) {
  Machine& m = M();
  CheckEndRequest();
  m.idle.valid = false;
  m.backend->Flush();
  m.backend->Delay(ms);
}

void Sound(int hz) { M().backend->Sound(hz); }
void NoSound() { M().backend->Sound(0); }
void Beep() { M().backend->Bell(); }
void SetCheckBreak(bool on) { M().check_break = on; }

// ---- Backend control -----------------------------------------------------

void Flush() { M().backend->Flush(); }
void RepaintAll() { M().backend->Invalidate(); }

void BeginChildRun(bool screen_run) {
  Machine& m = M();
  m.idle.valid = false;
  // A program on the screen reads the terminal itself: keys typed before it
  // started that are still waiting here were meant for it or for its pause,
  // which throws typed-ahead keys away, and must not act on the panel after.
  if (screen_run) m.arrived.clear();
  m.backend->Flush();
  m.backend->BeginChildRun(screen_run);
}

void EndChildRun(bool screen_run) { M().backend->EndChildRun(screen_run); }
void RestoreTerminal() { M().backend->Restore(); }
int64_t NowMs() { return M().backend->NowMs(); }

}  // namespace molvek::con
