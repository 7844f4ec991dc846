// Code page 437 as glyphs: what each of the 256 codes looks like on a PC
// screen, and back from Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace molvek::con {

// The glyph of a code as the PC shows it (0x01 ☺, 0x10 ►, 0xB3 │ ...; 0x00
// and 0xFF as blanks).
char32_t Cp437ToUnicode(uint8_t code);
// The code whose glyph is `u`, or -1. Every glyph of Cp437ToUnicode comes
// back to its code, except that U+0020 is 0x20.
int UnicodeToCp437(char32_t u);
// The code a typed character stands for: ASCII as itself, other characters
// through the glyph table (é is 0x82); -1 when code page 437 has none.
int TypedCharToCp437(char32_t u);

void AppendUtf8(std::string& out, char32_t u);

// For terminals without UTF-8: the glyph as one byte, either from the DEC
// line-drawing set (dec true) or a plain ASCII stand-in.
struct NarrowGlyph {
  char ch;
  bool dec;
};
NarrowGlyph Cp437ToNarrow(uint8_t code);

}  // namespace molvek::con
