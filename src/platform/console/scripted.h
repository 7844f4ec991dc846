// The scripted backend: the console as tests drive it. Keys and shift changes
// are queued by the test and handed to the machine one at a time (or a group
// sent together at once) as the program waits for input; delays take no time
// on a virtual clock; tones, bells, flushes and outside-program runs are
// recorded, each run with the screen it began under.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace molvek::con {

// Thrown when the program waits for a key and the script has none left, so a
// test can run a key loop until its keys are used up.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the scripted keys are used up") {}
};

class ScriptedBackend final : public Backend {
 public:
  struct Tone {
    int64_t at_ms;
    int hz;  // 0: silence
    friend bool operator==(const Tone&, const Tone&) = default;
  };
  struct ChildRun {
    bool screen_run;
    bool ended;
    std::string screen;  // ScreenText() as the run began: what was up while it ran
  };

  // ---- the script ----
  // A BIOS word (scan << 8 | char), e.g. 0x3B00 for F1, 0x011B for Esc;
  // 0x5200 (Ins) also flips the Insert toggle, as the key does.
  ScriptedBackend& Key(uint16_t word);
  ScriptedBackend& Keys(std::initializer_list<uint16_t> words);
  // Each byte as typed on a US keyboard (char with its scan code).
  ScriptedBackend& Type(std::string_view chars);
  // A change of the held modifiers (kShiftCtrl, kShiftAlt, kShiftLeft,
  // kShiftRight), taking effect at this point of the script.
  ScriptedBackend& Shift(uint8_t bits);
  // Keys that arrive together, as a terminal delivers a paste or keys typed
  // fast in one read: all of them are waiting at once, and they enter the
  // keyboard buffer one at a time as the program empties it.
  ScriptedBackend& Together(std::initializer_list<uint16_t> words);
  ScriptedBackend& TypeTogether(std::string_view chars);
  // Puts a word straight into the keyboard buffer: a key typed ahead.
  void TypeAhead(uint16_t word);
  // Sets the held modifiers now / the Insert toggle now.
  void SetShiftNow(uint8_t bits);
  void SetInsert(bool on);
  size_t Pending() const { return script_.size(); }
  // Timed polls that may find the script empty before ScriptExhausted is
  // thrown (a loop that only tests for keys must end too).
  int idle_poll_limit = 1000;

  // ---- what the program did ----
  std::vector<int> delays;
  // Called at every delay: a test looks at a message shown for a pause.
  std::function<void()> on_delay;
  std::vector<Tone> tones;
  int bells = 0;
  int flushes = 0;
  int invalidates = 0;
  std::vector<ChildRun> child_runs;
  int64_t now_ms = 0;

  // Backend
  void Poll(int timeout_ms) override;
  void Flush() override { ++flushes; }
  void Invalidate() override { ++invalidates; }
  void Delay(int ms) override;
  void Sound(int hz) override { tones.push_back({now_ms, hz}); }
  void Bell() override { ++bells; }
  void BeginChildRun(bool screen_run) override;
  void EndChildRun(bool screen_run) override;
  void Restore() override {}
  int64_t NowMs() override { return now_ms; }

 private:
  struct Step {
    bool is_shift;
    uint16_t value;
    bool with_previous = false;  // arrives in the same read as the step before
  };
  void AddTogether(uint16_t word, bool first);
  std::deque<Step> script_;
  int idle_polls_ = 0;
};

// Installs a fresh machine (colour, or monochrome mode 7) on a scripted
// backend and returns the backend.
ScriptedBackend& InstallScripted(bool monochrome = false);
ScriptedBackend& Scripted();  // the installed one; throws if another backend is in use

// Video memory read back: row 1..25 as 80 CP437 bytes.
std::string RowText(int row);
// `len` characters from (col, row), cut at the end of the row.
std::string TextAt(int col, int row, int len);
// All 25 rows, each ended by '\n'.
std::string ScreenText();
uint8_t AttrAt(int col, int row);
uint8_t CharAt(int col, int row);

}  // namespace molvek::con
