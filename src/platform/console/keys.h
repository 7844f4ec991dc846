// Keys as the PC keyboard BIOS stores them (scan << 8 | char) and the
// decoding of terminal input into those words.
#pragma once

#include <cstdint>

namespace molvek::con {

// The BIOS word for a byte typed on a US keyboard: the character with the
// scan code of its key (control bytes as Ctrl with a letter, Tab, Enter, Esc,
// Backspace); bytes from 0x80 up carry scan code 0, as Alt with the numeric
// pad gives them.
uint16_t WordForChar(uint8_t ch);

// The scan code of the key that carries a letter, digit or punctuation mark
// (either case); 0 when there is none.
uint8_t ScanForChar(uint8_t ch);

}  // namespace molvek::con
