// Keys as the PC keyboard BIOS stores them (scan << 8 | char) and the
// decoding of terminal input into those words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::con {

// The BIOS word for a byte typed on a US keyboard: the character with the
// scan code of its key (control bytes as Ctrl with a letter, Tab, Enter, Esc,
// Backspace); bytes from 0x80 up carry scan code 0, as Alt with the numeric
// pad gives them.
uint16_t WordForChar(uint8_t ch);

// The scan code of the key that carries a letter, digit or punctuation mark
// (either case); 0 when there is none.
uint8_t ScanForChar(uint8_t ch);

// Alt held with the key of `ch` (a letter, digit, punctuation, or the control
// byte of Ctrl with a letter); 0 when the BIOS has no word for it.
uint16_t AltWordForChar(uint8_t ch);

enum class NamedKey : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kCenter, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kTab, kEnter, kEsc, kBackspace,
};

// Modifier bits as terminals count them (xterm's parameter minus one).
constexpr uint8_t kModShift = 1, kModAlt = 2, kModCtrl = 4;

// The BIOS word of a named key with modifiers (Alt before Ctrl before Shift,
// as the BIOS looks at them); 0 when the BIOS gives none.
uint16_t NamedKeyWord(NamedKey key, uint8_t mods);

struct KeyEvent {
  enum Type : uint8_t { kKey, kShiftState, kMouse };
  Type type = kKey;
  uint16_t word = 0;  // kKey: scan << 8 | char
  uint8_t mods = 0;   // kKey: the modifiers the sequence carried (kMod*)
  uint8_t shift = 0;  // kShiftState: BIOS shift bits (Ctrl 0x04, Alt 0x08, LShift 0x02, RShift 0x01)
  // kMouse (an SGR mouse report): the button code as the terminal sends it
  // (0 left, 1 middle, 2 right, 64 wheel up, 65 wheel down; 4, 8, 16 the
  // modifiers, 32 motion), the terminal's column and row, a press or a release.
  uint16_t button = 0;
  int col = 0, row = 0;
  bool press = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Turns the bytes a terminal sends into BIOS words and, under the kitty
// keyboard protocol, into the state of the held modifier keys. It knows
// nothing of ttys: feed it bytes with the time they arrived.
class KeyDecoder {
 public:
  static constexpr int kEscWaitMs = 50;

  // The byte the terminal sends for Backspace (its erase character); the
  // other of 0x08 and 0x7F is taken as Ctrl-Backspace.
  uint8_t backspace_byte = 0x7F;
  // Input bytes are UTF-8 (else Latin-1).
  bool utf8 = true;

  void Feed(std::string_view bytes, int64_t now_ms);
  // Milliseconds until held bytes (a lone ESC, a partial sequence) are
  // resolved; -1 when nothing is held.
  int MsUntilTimeout(int64_t now_ms) const;
  // Resolves held bytes whose wait is over (a lone ESC becomes Esc).
  void Timeout(int64_t now_ms);
  std::vector<KeyEvent> TakeEvents();

  bool kitty_answered() const { return kitty_answered_; }
  bool device_answered() const { return device_answered_; }
  uint8_t held_shift() const;  // BIOS bits of the modifier keys reported held

 private:
  void Process(bool force);
  size_t DecodeOne(bool force);
  size_t DecodeEscape(bool force);
  void HandleCsi(std::string_view seq);
  void HandleKitty(std::string_view params);
  void EmitKey(uint16_t word, uint8_t mods);
  void EmitChar(char32_t u, uint8_t mods);
  void SyncHeld(uint8_t mods);
  void EmitShiftIfChanged(uint8_t before);

  std::string buf_;
  int64_t since_ = 0;
  std::vector<KeyEvent> events_;
  uint8_t held_ = 0;  // internal bits, see keys.cpp
  bool alt_digits_ = false;  // Alt with numeric-pad digits in progress
  uint8_t alt_code_ = 0;
  bool kitty_answered_ = false;
  bool device_answered_ = false;
};

}  // namespace molvek::con
