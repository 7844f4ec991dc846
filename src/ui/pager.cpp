#include "ui/pager.h"

#include <algorithm>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEof = 26;

// The attribute a colour code switches to, or -1 for an ordinary character.
int CodeAttr(uint8_t ch, uint8_t attr150, uint8_t attr151) {
  switch (ch) {
    case '!': return 0x07;
    case '#': return 0x0F;
    case '$': return 0x8F;
    case '(': return 0x09;
    case '&': return 0x70;
    case ')': return 0x01;
    case '?': return 0x87;
    case 150: return attr150;
    case 151: return attr151;
    case '%': return 0xF0;
    default: return -1;
  }
}

struct Pager {
  std::string text;             // the file's bytes and the end-of-file mark
  std::vector<size_t> starts;   // position of each page's opening line end
  size_t stop = 0;              // past the last page's closing line end
  int a, b, d, e, f, g, h, effect;
  uint8_t background, attr150, attr151;
  int click = 0;

  void Clear() {
    con::SetTextAttr(0);
    con::TextBackground(background);
    ClearRect(a - 1, b, d, e);
  }

  void Effect(char ch) {
    if (effect == kPagerDelay) {
      con::Delay(2);
    } else if (effect == kPagerClicks) {
      // A line end's LF belongs to the line end: the first letter of a line
      // clicks high, like the first letter after a blank.
      if (ch == ' ' || ch == kCr || ch == kLf) {
        click = 588;
        con::Delay(3);
        con::NoSound();
      } else {
        con::NoSound();
        con::Sound(250 + click);
        con::Delay(2);
        con::NoSound();
        con::Delay(7);
        click = 0;
      }
    }
  }

  // Types page `page` (1-based) until its closing line end or the end of
  // the text.
  void TypePage(int page) {
    int lines_shown = -1, column = 0, row_offset = 0;
    const size_t end = std::min(text.size() - 1, stop);  // the end-of-file mark is not shown
    for (size_t pos = starts[static_cast<size_t>(page - 1)]; pos < end; ++pos) {
      auto ch = static_cast<uint8_t>(text[pos]);
      ++column;
      const int x = a + column, y = b + row_offset;
      const int attr = CodeAttr(ch, attr150, attr151);
      if (attr >= 0) {
        ch = ' ';
        con::SetTextAttr(static_cast<uint8_t>(attr));
      }
      Effect(static_cast<char>(ch));
      if (ch == kCr) {
        ++lines_shown;
        ++row_offset;
        column = -2;
      } else if (ch != kLf && x >= 1 && x <= con::kColumns && y >= 1 && y <= con::Rows()) {
        con::GotoXY(x, y);
        con::Write(std::string_view(reinterpret_cast<const char*>(&ch), 1));
      }
      if (lines_shown == f) return;
    }
  }

  void Show(int page) {
    Clear();
    TypePage(page);
  }

  void Run() {
    SetCursorShape(con::kCursorHidden);
    int current = g;
    Show(current);
    for (;;) {
      switch (ReadKeyCode()) {
        case key::Space:
        case key::Down:
        case key::PgDn:
          if (current != h) Show(++current);
          break;
        case key::Up:
        case key::PgUp:
          if (current != g) Show(--current);
          break;
        case key::Home:
        case key::CtrlPgUp:
          if (current != g) Show(current = g);
          break;
        case key::End:
        case key::CtrlPgDn:
          if (current != h) Show(current = h);
          break;
        case key::Esc:
          return;
        default:
          break;
      }
    }
  }
};

}  // namespace

void ShowTextPagesOf(std::string text, int text_column, int top, int right, int bottom, int lines_per_page,
                     int first_page, int last_page, int effect, uint8_t background, uint8_t attr150,
                     uint8_t attr151, int lines_shown) {
  if (lines_per_page < 1 || first_page < 1 || last_page < first_page) return;
  Pager p{};
  p.text = std::move(text);
  p.text += kEof;
  p.a = text_column;
  p.b = top;
  p.d = right;
  p.e = bottom;
  p.f = lines_per_page;
  p.g = first_page;
  p.effect = effect;
  p.background = background;
  p.attr150 = attr150;
  p.attr151 = attr151;

  std::vector<size_t> line_ends;
  for (size_t i = 0; i < p.text.size(); ++i)
    if (p.text[i] == kCr) line_ends.push_back(i);
  const size_t full_pages = line_ends.size() / static_cast<size_t>(p.f);
  p.starts.push_back(0);
  for (size_t j = 1; j <= full_pages; ++j) p.starts.push_back(line_ends[j * static_cast<size_t>(p.f) - 1]);
  // A file shorter than the range shows the pages it has; text after the
  // last full page makes one more, shorter page.
  size_t pages = full_pages;
  if (p.starts.back() + 2 < p.text.size() - 1) ++pages;
  if (pages < static_cast<size_t>(first_page)) return;
  p.h = static_cast<int>(std::min(pages, static_cast<size_t>(last_page)));
  p.stop = static_cast<size_t>(p.h) < p.starts.size() ? p.starts[static_cast<size_t>(p.h)] + 1 : p.text.size();
  if (lines_shown > p.f) {
    // The text of pages g..h, lines_shown lines to a screen.
    std::vector<size_t> starts{p.starts[static_cast<size_t>(p.g - 1)]};
    int lines = 0;
    for (size_t end : line_ends) {
      if (end <= starts.front()) continue;
      if (end + 1 >= p.stop) break;
      if (++lines % lines_shown == 0) starts.push_back(end);
    }
    if (starts.size() > 1 && starts.back() + 3 >= p.stop) starts.pop_back();
    p.starts = starts;
    p.f = lines_shown;
    p.g = 1;
    p.h = static_cast<int>(starts.size());
  }

  p.text[0] = kCr;
  p.Run();
}

void ShowTextPages(std::string_view file_name, int text_column, int top, int right, int bottom,
                   int lines_per_page, int first_page, int last_page, int effect, uint8_t background,
                   uint8_t attr150, uint8_t attr151, int lines_shown) {
  dos::SearchRec rec;
  if (dos::FindFirst(file_name, 0, rec) != 0) return;
  // A file that cannot be read shows nothing, like a missing one.
  std::string text;
  if (dos::ReadWholeFile(file_name, text) != 0) return;
  ShowTextPagesOf(std::move(text), text_column, top, right, bottom, lines_per_page, first_page, last_page,
                  effect, background, attr150, attr151, lines_shown);
}

}  // namespace molvek
