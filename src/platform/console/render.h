// The renderer: turns video memory into the bytes that bring a terminal up to
// date, sending only the cells that changed since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console/console.h"

namespace molvek::con {

struct RenderOptions {
  bool utf8 = true;        // CP437 glyphs as UTF-8; else DEC line drawing and ASCII stand-ins
  bool truecolor = false;  // the VGA palette as 24-bit colour; else the 16 ANSI colours
  bool monochrome = false; // attributes as a monochrome adapter shows them: bold, underline, reverse
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

// What the environment says about the terminal.
struct TerminalEnv {
  std::string term, colorterm, no_color, lc_all, lc_ctype, lang;
};
TerminalEnv TerminalEnvFromProcess();
RenderOptions ChooseRenderOptions(const TerminalEnv& env);

// The 24-bit colour of a DOS colour 0..15 on a VGA.
uint32_t VgaRgb(int colour);

// Where the screen stands on the terminal: rows 1..rows of video memory,
// centred across a wider terminal; what lies around it (beside it, below
// the tallest mode) in the background of margin_attr.
struct Placement {
  int rows = kRows;
  int term_cols = kColumns, term_rows = kRows;
  uint8_t margin_attr = 0x00;
  friend bool operator==(const Placement&, const Placement&) = default;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  // Appends to `out` what turns the frame last sent into this one, cursor
  // included (position, visibility, and underline or block style).
  // host_text: text shown over its cells while they hold what it lies on.
  void Render(const VideoMemory& video, int cursor_col, int cursor_row, uint16_t cursor_shape, std::string& out,
              const HostText* host_text = nullptr);
  // The next Render clears the terminal and sends every cell.
  void Invalidate();
  // A new placement repaints everything.
  void set_placement(const Placement& p) {
    if (p == placement_) return;
    placement_ = p;
    Invalidate();
  }
  const Placement& placement() const { return placement_; }
  const RenderOptions& options() const { return options_; }
  void set_options(const RenderOptions& o) {
    options_ = o;
    Invalidate();
  }

 private:
  // A cell as it looks: glyph and pen. A blank cell does not care for the
  // foreground, blink or bold (kAny).
  struct Look {
    uint8_t glyph = ' ';
    uint8_t fg = 7, bg = 0;
    uint8_t blink = 0, bold = 0, underline = 0, reverse = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  static constexpr uint8_t kAny = 0xFF;
  static constexpr uint8_t kHidden = 0xFD;  // shown_: a cell under host text

  Look LookOf(ScreenCell cell) const;
  bool PenFits(const Look& l) const;
  void SetPen(const Look& l, std::string& out);
  void PutGlyph(uint8_t glyph, std::string& out);
  // Row and column of the terminal.
  void MoveTo(int row, int col, std::string& out);
  int Offset() const { return placement_.term_cols > kColumns ? (placement_.term_cols - kColumns) / 2 : 0; }
  void PaintMargins(std::string& out);

  RenderOptions options_;
  Placement placement_;
  std::array<Look, kColumns * kMaxRows> shown_{};
  std::array<Look, kColumns * kMaxRows> want_{};
  bool full_ = true;
  // What the terminal is known to have: pen, position (past the last
  // column: just wrote it), character set, cursor.
  Look pen_{};
  bool pen_known_ = false;
  int row_ = 0, col_ = 0;  // 0: unknown
  bool dec_ = false;
  int cursor_visible_ = -1;  // -1 unknown
  int cursor_style_ = -1;
  HostText host_shown_;  // width 0: none on the terminal
};

}  // namespace molvek::con
