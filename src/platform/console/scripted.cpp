/*
 * Runs a program against a queue of steps instead of a keyboard. The builder calls append steps,
 * and Poll hands the next one to the machine only when the keyboard buffer and the arrived keys
 * are both used up. Poll and Delay move the clock by adding to now_ms. The free functions at the
 * end read the screen of the installed machine.
 */
#include "platform/console/scripted.h"

#include <utility>

#include "platform/console/keys.h"

namespace molvek::con {

ScriptedBackend& ScriptedBackend::Key(uint16_t word) {
  script_.push_back({false, word});
  return *this;
}

ScriptedBackend& ScriptedBackend::Keys(std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) Key(w);
  return *this;
}

ScriptedBackend& ScriptedBackend::Type(std::string_view chars) {
  for (char c : chars) Key(WordForChar(static_cast<uint8_t>(c)));
  return *this;
}

// The first key does not join the step before it, so a group starts a new read even right after
// another group.
void ScriptedBackend::AddTogether(uint16_t word, bool first) { script_.push_back({false, word, !first}); }

ScriptedBackend& ScriptedBackend::Together(std::initializer_list<uint16_t> words) {
  bool first = true;
  for (uint16_t w : words) AddTogether(w, std::exchange(first, false));
  return *this;
}

ScriptedBackend& ScriptedBackend::TypeTogether(std::string_view chars) {
  bool first = true;
  for (char c : chars) AddTogether(WordForChar(static_cast<uint8_t>(c)), std::exchange(first, false));
  return *this;
}

ScriptedBackend& ScriptedBackend::Shift(uint8_t bits) {
  script_.push_back({true, bits});
  return *this;
}

void ScriptedBackend::TypeAhead(uint16_t word) { M().KeyboardInterrupt(word); }

void ScriptedBackend::SetShiftNow(uint8_t bits) { M().SetShiftState(bits); }

void ScriptedBackend::SetInsert(bool on) {
  Machine& m = M();
  uint8_t f = m.PeekByte(bda::kShiftFlags);
  m.PokeByte(bda::kShiftFlags, on ? (f | kShiftInsert) : (f & ~kShiftInsert));
}

void ScriptedBackend::Poll(int timeout_ms) {
  // Scripted keys are typed "later": a look without waiting finds nothing new.
  if (timeout_ms == 0) return;
  Machine& m = M();
  if (m.PeekWord(bda::kKbdHead) != m.PeekWord(bda::kKbdTail) || !m.arrived.empty()) return;
  if (script_.empty()) {
    // A wait without limit could never end here, so it throws at once; with the default limit, the
    // 1001st timed poll with no step delivered in between does.
    if (timeout_ms < 0 || ++idle_polls_ > idle_poll_limit) throw ScriptExhausted();
    now_ms += timeout_ms;
    return;
  }
  idle_polls_ = 0;
  // Three keys queued by one Together call all arrive in this one Poll.
  do {
    Step s = script_.front();
    script_.pop_front();
    if (s.is_shift) {
      m.SetShiftState(static_cast<uint8_t>(s.value));
    } else {
      m.KeyArrived(s.value);
    }
  } while (!script_.empty() && script_.front().with_previous);
}

void ScriptedBackend::Delay(int ms) {
  delays.push_back(ms);
  now_ms += ms;
  if (on_delay) on_delay();
}

void ScriptedBackend::BeginChildRun(bool screen_run) { child_runs.push_back({screen_run, false, ScreenText()}); }

void ScriptedBackend::EndChildRun(bool screen_run) {
  // Newest first, so of two open runs of the same kind the inner one is closed.
  for (auto it = child_runs.rbegin(); it != child_runs.rend(); ++it) {
    if (!it->ended && it->screen_run == screen_run) {
      it->ended = true;
      return;
    }
  }
  child_runs.push_back({screen_run, true, std::string()});  // an end without its beginning
}

ScriptedBackend& InstallScripted(bool monochrome) {
  auto b = std::make_unique<ScriptedBackend>();
  // Taken before the move empties b; the backend itself stays at the same address under its new
  // owner.
  ScriptedBackend& ref = *b;
  Install(std::move(b));
  M().SetMonochrome(monochrome);
  return ref;
}

ScriptedBackend& Scripted() {
  auto* b = dynamic_cast<ScriptedBackend*>(M().backend.get());
  if (!b) throw std::logic_error("the scripted console is not installed");
  return *b;
}

// From column 78, a len of 10 gives the three characters of columns 78 to 80; a position off the
// screen to the left, above or below gives an empty string.
std::string TextAt(int col, int row, int len) {
  std::string s;
  if (row < 1 || row > M().rows || col < 1) return s;
  for (int c = col; c <= kColumns && c < col + len; ++c) s.push_back(static_cast<char>(M().Cell(c, row).ch));
  return s;
}

std::string RowText(int row) { return TextAt(1, row, kColumns); }

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= M().rows; ++r) s += RowText(r) + '\n';
  return s;
}

uint8_t AttrAt(int col, int row) { return M().Cell(col, row).attr; }
uint8_t CharAt(int col, int row) { return M().Cell(col, row).ch; }

}  // namespace molvek::con
