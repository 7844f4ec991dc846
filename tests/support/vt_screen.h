// A terminal emulator (libvterm) to read back what a program sent: cells
// with their glyphs and colours, the cursor, the screen modes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace molvek::test {

// One cell as the terminal shows it.
struct TermCell {
  char32_t ch = ' ';        // what is drawn (a blank for an empty cell)
  int cp437 = ' ';          // the code page 437 code of that glyph, or -1
  int fg = -1, bg = -1;     // palette index 0-15, -1 for the terminal's default
  bool fg_rgb = false, bg_rgb = false;  // 24-bit colours (then *_value holds 0xRRGGBB)
  uint32_t fg_value = 0, bg_value = 0;
  bool bold = false, underline = false, blink = false, reverse = false;
  // The DOS attribute these colours stand for (ANSI or VGA colours back to
  // DOS numbers; defaults as light grey on black; reverse swaps them).
  uint8_t DosAttr() const;
};

class VtScreen {
 public:
  explicit VtScreen(int cols = 80, int rows = 25);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // Where the terminal's answers (to device-attribute requests and the like) go.
  void SetReplySink(std::function<void(std::string_view)> sink);
  void Resize(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Rows and columns are 1-based.
  TermCell Cell(int col, int row) const;
  std::string RowUtf8(int row) const;
  std::string RowText(int row) const;  // as CP437 bytes, '?' where a glyph has no code
  std::string ScreenUtf8() const;      // all rows, each ended by '\n'
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // 1 block, 2 underline, 3 bar
  bool CursorBlink() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  int Bells() const { return bells_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void(std::string_view)> sink_;
  int cols_, rows_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool cursor_blink_ = false;
  bool alt_screen_ = false;
  int bells_ = 0;
};

}  // namespace molvek::test
