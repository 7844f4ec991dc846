#include "ui/picker.h"

#include "platform/console/console.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

int PickFromList(const PickList& list, int top, int left, int count, int page_size, uint8_t normal,
                 uint8_t highlight) {
  SetCursorShape(con::kCursorHidden);
  if (list.empty()) return 0;
  if (count < 1) count = 1;
  if (count > static_cast<int>(list.size())) count = static_cast<int>(list.size());
  const int d = page_size < 1 ? 1 : page_size;
  const int width = list[0].Length();
  const int last_page = count % d == 0 ? count / d : count / d + 1;
  int sel = 1, crow = 1, page = 1;

  auto entry = [&](int n) { return list[static_cast<size_t>(n - 1)].view(); };
  auto write = [&](int n, int row, uint8_t attr) {
    con::SetTextAttr(attr);
    WriteAt(row, left, entry(n));
  };
  auto clear_area = [&] {
    if (width > 0) FillRect(left, top + 1, left + width - 1, top + d, normal, ' ');
  };
  // Entries from..to (those up to count) on rows top+1 onward.
  auto write_block = [&](int from, int to) {
    for (int n = from, row = top + 1; n <= to && n <= count; ++n, ++row) write(n, row, normal);
  };
  auto scroll = [&](bool up) {
    if (width <= 0) return;
    con::Window(left, top + 1, left + width - 1, top + d);
    con::SetTextAttr(normal);
    con::GotoXY(1, 1);
    if (up) con::DelLine();
    else con::InsLine();
    FullScreenWindow();
  };

  for (int i = 1; i <= d; ++i)
    if (i <= count) write(i, top + i, normal);
  write(1, top + 1, highlight);

  for (;;) {
    switch (ReadKeyCode()) {
      case key::Down:
        if (sel < count) {
          write(sel, top + crow, normal);
          if (crow < d) ++crow;
          else scroll(true);
          if (sel % d == 0) ++page;
          ++sel;
          write(sel, top + crow, highlight);
        }
        break;
      case key::Up:
        if (sel > 1) {
          write(sel, top + crow, normal);
          --sel;
          if (sel % d == 0) --page;
          if (crow > 1) --crow;
          else scroll(false);
          write(sel, top + crow, highlight);
        }
        break;
      case key::PgDn:
        if (page < last_page) {
          clear_area();
          write_block(d * page + 1, d * (page + 1));
          sel = d * page + 1;
          ++page;
          crow = 1;
          write(sel, top + crow, highlight);
        }
        break;
      case key::PgUp:
        if (page > 1) {
          clear_area();
          write_block(d * (page - 2) + 1, d * (page - 1));
          sel = d * (page - 2) + 1;
          --page;
          crow = 1;
          write(sel, top + crow, highlight);
        }
        break;
      case key::End:
      case key::CtrlPgDn:
        if (page != last_page) {
          clear_area();
          write_block(count - d + 1, count);
          sel = count;
          crow = d;
          page = last_page;
          write(sel, top + crow, highlight);
        }
        break;
      case key::Home:
      case key::CtrlPgUp:
        if (sel >= d) {
          clear_area();
          write_block(1, d);
          sel = 1;
          crow = 1;
          page = 1;
          write(sel, top + crow, highlight);
        }
        break;
      case key::Enter:
        FullScreenWindow();
        con::SetTextAttr(highlight);
        return sel;
      case key::Esc:
        FullScreenWindow();
        con::SetTextAttr(highlight);
        return 0;
      default:
        break;
    }
  }
}

}  // namespace molvek
