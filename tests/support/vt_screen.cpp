#include "support/vt_screen.h"

#include <vterm.h>

#include <utility>

#include "platform/console/cp437.h"

namespace molvek::test {

namespace {

constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int DosColour(int index, bool rgb, uint32_t value, int fallback) {
  if (rgb) {
    for (int i = 0; i < 16; ++i) {
      if (kVga[i] == value) return i;
    }
    return fallback;
  }
  if (index < 0 || index > 15) return fallback;
  return kDosOfAnsi[index & 7] | (index & 8);
}

}  // namespace

uint8_t TermCell::DosAttr() const {
  int f = DosColour(fg, fg_rgb, fg_value, 7);
  int b = DosColour(bg, bg_rgb, bg_value, 0) & 7;
  if (reverse) std::swap(f, b);
  return static_cast<uint8_t>((f & 15) | (b & 7) << 4 | (blink ? 0x80 : 0));
}

struct VtScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  ~Impl() {
    if (vt) vterm_free(vt);
  }
};

VtScreen::VtScreen(int cols, int rows) : impl_(std::make_unique<Impl>()), cols_(cols), rows_(rows) {
  impl_->vt = vterm_new(rows, cols);
  vterm_set_utf8(impl_->vt, 1);
  vterm_output_set_callback(
      impl_->vt,
      [](const char* s, size_t len, void* user) {
        auto* self = static_cast<VtScreen*>(user);
        if (self->sink_) self->sink_(std::string_view(s, len));
      },
      this);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
    auto* self = static_cast<VtScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = val->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursor_blink_ = val->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = val->boolean != 0;
    return 1;
  };
  impl_->callbacks.bell = [](void* user) -> int {
    ++static_cast<VtScreen*>(user)->bells_;
    return 1;
  };
  vterm_screen_set_callbacks(impl_->screen, &impl_->callbacks, this);
  vterm_screen_enable_altscreen(impl_->screen, 1);
  vterm_screen_reset(impl_->screen, 1);
}

VtScreen::~VtScreen() = default;

void VtScreen::Feed(std::string_view bytes) { vterm_input_write(impl_->vt, bytes.data(), bytes.size()); }

void VtScreen::SetReplySink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

void VtScreen::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(impl_->vt, rows, cols);
}

TermCell VtScreen::Cell(int col, int row) const {
  TermCell t;
  if (row < 1 || col < 1 || row > rows_ || col > cols_) return t;
  VTermScreenCell c{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &c);
  t.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  t.cp437 = t.ch == U' ' ? ' ' : con::UnicodeToCp437(t.ch);
  auto colour = [](const VTermColor& v, bool is_fg, int& index, bool& rgb, uint32_t& value) {
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&v) : VTERM_COLOR_IS_DEFAULT_BG(&v)) {
      index = -1;
    } else if (VTERM_COLOR_IS_INDEXED(&v)) {
      index = v.indexed.idx;
    } else {
      rgb = true;
      value = static_cast<uint32_t>(v.rgb.red) << 16 | static_cast<uint32_t>(v.rgb.green) << 8 | v.rgb.blue;
    }
  };
  colour(c.fg, true, t.fg, t.fg_rgb, t.fg_value);
  colour(c.bg, false, t.bg, t.bg_rgb, t.bg_value);
  t.bold = c.attrs.bold;
  t.underline = c.attrs.underline != 0;
  t.blink = c.attrs.blink;
  t.reverse = c.attrs.reverse;
  return t;
}

std::string VtScreen::RowUtf8(int row) const {
  std::string s;
  for (int c = 1; c <= cols_; ++c) con::AppendUtf8(s, Cell(c, row).ch);
  return s;
}

std::string VtScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= cols_; ++c) {
    int code = Cell(c, row).cp437;
    s.push_back(code < 0 ? '?' : static_cast<char>(code));
  }
  return s;
}

std::string VtScreen::ScreenUtf8() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += RowUtf8(r) + '\n';
  return s;
}

int VtScreen::CursorRow() const {
  VTermPos p{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &p);
  return p.row + 1;
}

int VtScreen::CursorCol() const {
  VTermPos p{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &p);
  return p.col + 1;
}

}  // namespace molvek::test
