// The one-line text entry: a prompt followed by a fixed-width field, edited
// until Enter or Esc. Insert or overwrite follows the BIOS Insert toggle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molvek {

inline constexpr int kNumericMode = 0;
inline constexpr int kTextMode = 1;

// Returns the whole field (width characters, trailing spaces included) on
// Enter, the empty string on Esc. mode 0 takes ".", "0"-"9" and a leading
// "-"; mode 1 takes every character code. blank_start 1 starts from width
// spaces; upper_case 1 (mode 1) upper-cases "a"-"z" as they are typed.
// Leaves the current attribute at 7 and the cursor in its last shape. With
// typing_replaces, a character typed as the first key empties the field
// first, so a new entry replaces the offered text, while an editing key
// first (the cursor keys, Del, Backspace) keeps it for editing.
std::string LineInput(int row, int column, int width, uint8_t prompt_attr, uint8_t input_attr, int mode,
                      int blank_start, int upper_case, std::string_view prompt, std::string_view initial,
                      bool typing_replaces = false);

// The two tones that say the cursor has run into the end of the field.
void EndOfFieldSignal();

}  // namespace molvek
