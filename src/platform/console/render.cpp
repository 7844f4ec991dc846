/*
 * Turns a picture of video memory into terminal escape sequences, choosing short ones. Render
 * works out a Look for each cell, compares it with what was last sent, and for a cell that differs
 * calls MoveTo, SetPen and PutGlyph in that order. These append to the caller's string and record
 * the terminal's position, pen and character set in members, so the string must reach the terminal
 * whole and in order. Other output that changes the terminal's state makes that record stale until
 * Invalidate forces a full repaint. A frame with no changes appends nothing.
 */
#include "platform/console/render.h"

#include <algorithm>
#include <cstdlib>

#include "platform/console/cp437.h"
#include "platform/text.h"

namespace molvek::con {

namespace {

// DOS keeps blue in bit 0 and red in bit 2, ANSI the other way round, so 1 (blue) maps to 4 and 3
// (cyan) to 6.
constexpr uint8_t kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Equal to no colour 0..15 and not kAny, so the first real colour asked for after a reset is sent.
constexpr uint8_t kUnset = 0xFE;  // a colour the terminal was not told since the last reset

bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

void AppendNum(std::string& out, int n) { out += std::to_string(n); }

void AppendRgb(std::string& out, int base, uint32_t rgb) {
  AppendNum(out, base);
  out += ";2;";
  AppendNum(out, static_cast<int>(rgb >> 16));
  out += ';';
  AppendNum(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  AppendNum(out, static_cast<int>(rgb & 0xFF));
}

// A count of 1 is left out because it is the default for cursor moves; the byte saved counts when
// MoveTo compares lengths.
std::string Csi(int n, char final_byte) {
  std::string s = "\x1b[";
  if (n != 1) AppendNum(s, n);
  s += final_byte;
  return s;
}

}  // namespace

TerminalEnv TerminalEnvFromProcess() {
  auto get = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  return {get("TERM"), get("COLORTERM"), get("NO_COLOR"), get("LC_ALL"), get("LC_CTYPE"), get("LANG")};
}

RenderOptions ChooseRenderOptions(const TerminalEnv& env) {
  RenderOptions o;
  // The first non-empty one wins and the rest are not looked at: LC_ALL=C gives no UTF-8 even when
  // LANG names it.
  const std::string& locale = !env.lc_all.empty() ? env.lc_all : !env.lc_ctype.empty() ? env.lc_ctype : env.lang;
  std::string l = LowerAscii(locale);
  o.utf8 = l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
  std::string term = LowerAscii(env.term);
  bool plain_vt = (StartsWith(term, "vt") && term.find("color") == std::string::npos) || StartsWith(term, "ansi-m");
  o.monochrome = !env.no_color.empty() || term.empty() || term == "dumb" || plain_vt || EndsWith(term, "-mono") ||
                 EndsWith(term, "-m");
  std::string ct = LowerAscii(env.colorterm);
  o.truecolor = !o.monochrome && (ct == "truecolor" || ct == "24bit");
  return o;
}

uint32_t VgaRgb(int colour) { return kVga[colour & 15]; }

Renderer::Renderer(RenderOptions options) : options_(options) {}

// shown_ keeps its old contents, since full_ makes Render send every cell anyway, and Render
// resets dec_ as well. -1 matches neither cursor state, so visibility and style are sent again.
void Renderer::Invalidate() {
  full_ = true;
  pen_known_ = false;
  row_ = col_ = 0;
  cursor_visible_ = cursor_style_ = -1;
}

Renderer::Look Renderer::LookOf(ScreenCell cell) const {
  Look l;
  uint8_t a = cell.attr;
  uint8_t g = cell.ch == 0x00 || cell.ch == 0xFF ? ' ' : cell.ch;
  if (options_.monochrome) {
    l.fg = l.bg = 0;
    if ((a & 0x77) == 0) {
      g = ' ';  // invisible on a monochrome adapter
    } else {
      l.reverse = (a & 0x77) == 0x70;
      l.underline = !l.reverse && (a & 0x07) == 0x01;
      l.bold = (a & 0x08) ? 1 : 0;
      l.blink = (a & 0x80) ? 1 : 0;
    }
    l.glyph = g;
    if (g == ' ') l.bold = l.blink = kAny;
    return l;
  }
  l.fg = a & 0x0F;
  // Bit 7 is blink, so the background has three bits and the foreground four: 0x11 is hidden
  // below, 0x19 (9 on 1) is visible.
  l.bg = (a >> 4) & 0x07;
  l.blink = (a & 0x80) ? 1 : 0;
  // Foreground on its own background cannot be seen, and is not sent: a
  // hidden field never reaches the terminal.
  if (l.fg == l.bg) g = ' ';
  l.glyph = g;
  if (g == ' ') l.fg = l.blink = kAny;
  return l;
}

bool Renderer::PenFits(const Look& l) const {
  if (!pen_known_) return false;
  auto fits = [](uint8_t want, uint8_t have) { return want == kAny || want == have; };
  return fits(l.fg, pen_.fg) && fits(l.bg, pen_.bg) && fits(l.blink, pen_.blink) && fits(l.bold, pen_.bold) &&
         fits(l.underline, pen_.underline) && fits(l.reverse, pen_.reverse);
}

// Collects the differences into one sequence. From an unknown pen, attribute 0x1E in 16 colours
// gives "0;93;44": reset, yellow (90 + 3), blue background (40 + 4). Fields set to kAny are
// skipped and keep their recorded value.
void Renderer::SetPen(const Look& l, std::string& out) {
  if (PenFits(l)) return;
  std::string p;
  auto add = [&p](const std::string& s) {
    if (!p.empty()) p += ';';
    p += s;
  };
  if (!pen_known_) {
    add("0");
    pen_ = Look{};
    pen_.fg = pen_.bg = kUnset;
    pen_.blink = pen_.bold = pen_.underline = pen_.reverse = 0;
    pen_known_ = true;
  }
  auto flag = [&](uint8_t want, uint8_t& have, const char* on, const char* off) {
    if (want == kAny || want == have) return;
    add(want ? on : off);
    have = want;
  };
  if (options_.monochrome) {
    flag(l.bold, pen_.bold, "1", "22");
    flag(l.underline, pen_.underline, "4", "24");
    flag(l.reverse, pen_.reverse, "7", "27");
  } else {
    if (l.fg != kAny && l.fg != pen_.fg) {
      std::string s;
      if (options_.truecolor) {
        AppendRgb(s, 38, kVga[l.fg]);
      } else {
        AppendNum(s, ((l.fg & 8) ? 90 : 30) + kAnsiOfDos[l.fg & 7]);
      }
      add(s);
      pen_.fg = l.fg;
    }
    if (l.bg != kAny && l.bg != pen_.bg) {
      std::string s;
      if (options_.truecolor) {
        AppendRgb(s, 48, kVga[l.bg]);
      } else {
        AppendNum(s, 40 + kAnsiOfDos[l.bg]);
      }
      add(s);
      pen_.bg = l.bg;
    }
  }
  flag(l.blink, pen_.blink, "5", "25");
  // Monochrome never records fg or bg, so PenFits can say no when nothing differs. A sequence
  // without parameters would reset the pen while pen_ still held the old one.
  if (p.empty()) return;
  out += "\x1b[";
  out += p;
  out += 'm';
}

void Renderer::PutGlyph(uint8_t glyph, std::string& out) {
  if (options_.utf8) {
    AppendUtf8(out, Cp437ToUnicode(glyph));
    return;
  }
  NarrowGlyph n = Cp437ToNarrow(glyph);
  if (n.dec != dec_) {
    out += n.dec ? "\x1b(0" : "\x1b(B";
    dec_ = n.dec;
  }
  out += n.ch;
}

// Builds several ways to the target and appends the shortest; on a tie the earlier one stays. From
// (5,10) to (5,12) the absolute "\x1b[5;12H" takes 7 bytes, "\x1b[2C" takes 4, and repeating two
// ASCII cells takes 2.
void Renderer::MoveTo(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  std::string best = "\x1b[";
  if (row != 1 || col != 1) {
    AppendNum(best, row);
    if (col != 1) {
      best += ';';
      AppendNum(best, col);
    }
  }
  best += 'H';
  if (row_ > 0) {
    // Relative moves: a vertical part, then a horizontal one. Right after
    // the last column was written only a carriage return is exact.
    const bool wrapped = col_ > std::max(placement_.term_cols, kColumns);
    const int off = Offset();
    auto horizontal = [&](int from, bool exact, std::string& s) {
      std::string h;
      if (col == 1) {
        if (from != 1) h = "\r";
      } else {
        h = "\r" + Csi(col - 1, 'C');
        if (exact && col > from) {
          std::string cuf = Csi(col - from, 'C');
          if (cuf.size() < h.size()) h = cuf;
          // Sending the few cells in between again can be cheaper still.
          if (!full_ && row == row_ && col - from <= 4) {
            std::string again;
            bool ok = true;
            for (int c = from; c < col && ok; ++c) {
              ok = c - off >= 1 && c - off <= kColumns;
              if (!ok) break;
              const Look& l = shown_[static_cast<size_t>((row - 1) * kColumns + (c - off - 1))];
              // This string may be thrown away, so building it must not change the pen or
              // character set: each cell has to fit both as they stand. Cells under host text fail
              // here, as kHidden equals no pen colour.
              ok = PenFits(l) && (options_.utf8 || Cp437ToNarrow(l.glyph).dec == dec_);
              if (ok) PutGlyph(l.glyph, again);
            }
            if (ok && again.size() < h.size()) h = again;
          }
        } else if (exact && col < from) {
          std::string cub = Csi(from - col, 'D');
          if (cub.size() < h.size()) h = cub;
        } else if (exact && col == from) {
          h.clear();
        }
      }
      s += h;
    };
    auto consider = [&best](const std::string& s) {
      if (s.size() < best.size()) best = s;
    };
    std::string s;
    if (row == row_) {
      horizontal(col_, !wrapped, s);
      consider(s);
    } else if (row > row_) {
      if (row == row_ + 1) {
        s = "\r\n";
        horizontal(1, true, s);
        consider(s);
        if (!wrapped) {
          // This counts on a bare line feed keeping the column, so the tty must have output
          // processing off, as RawMode sets it.
          s = "\n";
          horizontal(col_, true, s);
          consider(s);
        }
      }
      if (!wrapped) {
        s = Csi(row - row_, 'B');
        horizontal(col_, true, s);
        consider(s);
      }
    } else if (!wrapped) {
      s = Csi(row_ - row, 'A');
      horizontal(col_, true, s);
      consider(s);
    }
  }
  out += best;
  row_ = row;
  col_ = col;
}

// At 130 columns the offset is 25 with 25 columns to the right; at 101 it is 10 with 11, the odd
// column going right. Rows below the mode are filled whole.
void Renderer::PaintMargins(std::string& out) {
  const Placement& p = placement_;
  const int off = Offset();
  const int right = p.term_cols - off - kColumns;  // columns right of the screen
  if (off == 0 && right <= 0 && p.term_rows <= p.rows) return;
  Look blank;
  blank.glyph = ' ';
  blank.fg = blank.blink = kAny;
  blank.bg = (p.margin_attr >> 4) & 0x07;
  if (options_.monochrome) blank.bg = 0;
  SetPen(blank, out);
  for (int r = 1; r <= p.term_rows; ++r) {
    if (r > p.rows) {
      MoveTo(r, 1, out);
      out.append(static_cast<size_t>(p.term_cols), ' ');
      // One past the last column marks the position as wrapped for MoveTo, which then avoids moves
      // that count from the current column.
      col_ = p.term_cols + 1;
      continue;
    }
    if (off > 0) {
      MoveTo(r, 1, out);
      out.append(static_cast<size_t>(off), ' ');
      col_ = off + 1;
    }
    if (right > 0) {
      MoveTo(r, off + kColumns + 1, out);
      out.append(static_cast<size_t>(right), ' ');
      col_ = p.term_cols + 1;
    }
  }
}

void Renderer::Render(const VideoMemory& video, int cursor_col, int cursor_row, uint16_t cursor_shape,
                      std::string& out, const HostText* host_text) {
  // The rows of the mode that the terminal has room for.
  const int rows = std::clamp(std::min(placement_.rows, placement_.term_rows), 1, kMaxRows);
  const int off = Offset();
  if (full_) {
    out += "\x1b[0m";
    if (!options_.utf8) out += "\x1b(B";
    out += "\x1b[H\x1b[2J";
    pen_known_ = false;
    dec_ = false;
    row_ = col_ = 1;
    if ((placement_.margin_attr & 0x70) != 0) PaintMargins(out);
  }
  const size_t cells = static_cast<size_t>(rows * kColumns);
  for (size_t i = 0; i < cells; ++i) want_[i] = LookOf(video[i]);
  // Host text stands where its cells still hold what it was set over.
  bool host = host_text != nullptr && host_text->width > 0 && options_.utf8 && !options_.monochrome &&
              host_text->row <= rows;
  for (int k = 0; host && k < host_text->width; ++k) {
    host = video[static_cast<size_t>((host_text->row - 1) * kColumns + host_text->col - 1 + k)] ==
           host_text->under[static_cast<size_t>(k)];
  }
  if (host) {
    const size_t first = static_cast<size_t>((host_text->row - 1) * kColumns + host_text->col - 1);
    if (full_ || !(host_shown_ == *host_text)) {
      MoveTo(host_text->row, host_text->col + off, out);
      // The 'x' stands in for visible text: with a blank, LookOf would leave the foreground open
      // and the host text could appear in the previous cell's colour.
      Look pen = LookOf(ScreenCell{'x', host_text->under[0].attr});
      SetPen(pen, out);
      if (dec_) {
        out += "\x1b(B";
        dec_ = false;
      }
      out += host_text->utf8;
      col_ = host_text->col + off + host_text->width;
      host_shown_ = *host_text;
    }
    Look hidden;
    hidden.fg = kHidden;
    // Marked in both arrays, so the loop below skips these cells. Once the text moves or goes,
    // kHidden in shown_ differs from the look wanted there and the cells are drawn again.
    for (int k = 0; k < host_text->width; ++k) want_[first + static_cast<size_t>(k)] = shown_[first + static_cast<size_t>(k)] = hidden;
  } else {
    host_shown_ = HostText{};
  }
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      auto i = static_cast<size_t>((r - 1) * kColumns + (c - 1));
      if ((!full_ && shown_[i] == want_[i]) || want_[i].fg == kHidden) continue;
      MoveTo(r, c + off, out);
      SetPen(want_[i], out);
      PutGlyph(want_[i].glyph, out);
      shown_[i] = want_[i];
      col_ = c + off + 1;
    }
  }
  // Only now does shown_ match the terminal again; MoveTo needed full_ to stay set during the
  // loop.
  full_ = false;

  const bool hidden = (cursor_shape & 0x2000) != 0;
  if (hidden) {
    if (cursor_visible_ != 0) out += "\x1b[?25l";
    cursor_visible_ = 0;
    return;
  }
  int start = (cursor_shape >> 8) & 0x1F, end = cursor_shape & 0x1F;
  int style = start * 2 <= end ? 1 : 3;  // DECSCUSR: blinking block, blinking underline
  MoveTo(std::clamp(cursor_row, 1, rows), std::clamp(cursor_col, 1, kColumns) + off, out);
  if (cursor_style_ != style) {
    out += "\x1b[";
    AppendNum(out, style);
    out += " q";
    cursor_style_ = style;
  }
  if (cursor_visible_ != 1) out += "\x1b[?25h";
  cursor_visible_ = 1;
}

}  // namespace molvek::con
