// Pages of a text file typed out inside a window the caller has drawn, with
// in-band colour codes, paged with the cursor keys until Esc. The help
// screens use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molvek {

// Typewriter effects.
inline constexpr int kPagerNoEffect = 0;
inline constexpr int kPagerDelay = 1;
inline constexpr int kPagerClicks = 2;

// Shows pages first_page..last_page of file_name, lines_per_page lines
// each, starting at first_page. Lines appear on rows top+1..top+lines from
// text_column; the area cleared for a page is columns text_column-1..right,
// rows top..bottom. A file that cannot be found shows nothing. With
// lines_shown above lines_per_page (a taller screen) the text of those
// pages goes lines_shown lines to a screen.
void ShowTextPages(std::string_view file_name, int text_column, int top, int right, int bottom,
                   int lines_per_page, int first_page, int last_page, int effect, uint8_t background,
                   uint8_t attr150, uint8_t attr151, int lines_shown = 0);

// The same for a text already in memory (the file's bytes).
void ShowTextPagesOf(std::string text, int text_column, int top, int right, int bottom, int lines_per_page,
                     int first_page, int last_page, int effect, uint8_t background, uint8_t attr150,
                     uint8_t attr151, int lines_shown = 0);

}  // namespace molvek
