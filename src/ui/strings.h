// String helpers for building panel rows, padding names and converting
// numbers. Each takes its inputs by value and returns a new value; results
// are at most 255 bytes, positions are 1-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molvek {

// s with the character at pos replaced by ch; unchanged when pos is not a
// position of s.
std::string SetCharAt(std::string_view s, uint8_t ch, int pos);
// Insert(ch, s, pos).
std::string InsertCharAt(std::string_view s, uint8_t ch, int pos);
// Delete(s, pos, 1).
std::string DeleteCharAt(std::string_view s, int pos);
// keep == 0: n spaces, else s followed by n spaces; n is an 8-bit count.
std::string AppendSpaces(int keep, std::string_view s, uint8_t n);
std::string RemoveSpaces(std::string_view s);
std::string ReverseText(std::string_view s);
// Puts a into b so that a's last character stands in column w - 1, keeping
// b's length and its last character (b is expected to be padded).
std::string PlaceRightAligned(std::string_view a, std::string_view b, int w);
// True for the empty string and for a text of spaces only.
bool IsBlank(std::string_view s);
// s followed by spaces up to width characters; a longer s stays whole.
std::string PadRight(std::string s, size_t width);
// A DOS path shown in room characters: whole when it fits, else its drive,
// "\..." and the longest end that begins at a "\" and fits.
std::string FitDosPath(std::string_view path, size_t room);
// The 1-based position of the last c in s, 0 when there is none.
int LastPos(char c, std::string_view s);
// How many times c occurs in s.
int CountOf(char c, std::string_view s);
std::string LongToText(int32_t n);
// RemoveSpaces(s) read as [+|-] decimal digits or [+|-] "$" hex digits;
// 0 for anything else or for a value that does not fit 32 bits.
int32_t TextToLong(std::string_view s);

}  // namespace molvek
