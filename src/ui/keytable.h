// A panel's keys as a table of bindings. A binding names the keys that run
// it (key words as ReadKeyCode gives them, and the single-byte codes a menu
// or the panel itself stuffs), when it applies and what it does. The panel
// looks a key up and runs the binding's command if its guard lets it; a key
// no binding names, or one whose guard says no, does nothing.
#pragma once

#include <vector>

#include "ui/video.h"

namespace molvek {

// The ordinary keys of the panels' tables: control characters, and the
// few printable ones (ReadKeyCode gives letters in capitals).
namespace plain {
inline constexpr KeyCode CtrlA = 0x01, CtrlD = 0x04, CtrlE = 0x05, Tab = 0x09, CtrlF2 = 0x0A, CtrlK = 0x0B;
inline constexpr KeyCode CtrlF4 = 0x0C, CtrlF1 = 0x0E, CtrlP = 0x10, CtrlQ = 0x11, CtrlR = 0x12, CtrlS = 0x13;
inline constexpr KeyCode CtrlV = 0x16, Plus = 0x2B, Minus = 0x2D, Slash = 0x2F;
}  // namespace plain

// Key is what a panel hands its guards and commands: what they look at, and
// what a command answers back.
template <class Key>
struct KeyBinding {
  std::vector<KeyCode> keys;
  bool (*guard)(const Key&) = nullptr;  // nullptr: always
  void (*command)(Key&) = nullptr;
  // The code the panel's pull-down item for this command stuffs (one of
  // keys); 0 for a command no item names.
  KeyCode menu_code = 0;
};

// The binding that names k; nullptr for none.
template <class Key>
const KeyBinding<Key>* BindingOf(const std::vector<KeyBinding<Key>>& table, KeyCode k) {
  for (const KeyBinding<Key>& b : table) {
    for (KeyCode c : b.keys) {
      if (c == k) return &b;
    }
  }
  return nullptr;
}

// Runs the binding of k on key; false when none ran.
template <class Key>
bool RunBinding(const std::vector<KeyBinding<Key>>& table, KeyCode k, Key& key) {
  const KeyBinding<Key>* b = BindingOf(table, k);
  if (b == nullptr || b->command == nullptr || (b->guard != nullptr && !b->guard(key))) return false;
  b->command(key);
  return true;
}

}  // namespace molvek
