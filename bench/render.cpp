// What the renderer sends to the terminal: a highlight bar moving one row
// in a directory panel, and a full repaint of that screen.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/console/console.h"
#include "platform/console/render.h"

using namespace molvek::con;

namespace {

void Put(VideoMemory& v, int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kColumns; ++i) {
    v[static_cast<size_t>((row - 1) * kColumns + col - 1) + i] = {static_cast<uint8_t>(text[i]), attr};
  }
}

// A directory panel as the program draws it: menu line, framed panel of
// rows, key bar.
VideoMemory PanelScreen() {
  VideoMemory v;
  v.fill({' ', 0x30});
  Put(v, 1, 1, std::string(80, ' '), 0x70);
  Put(v, 2, 1, "Files  Archive  Options  Sort  Exit", 0x70);
  Put(v, 1, 2, "\xD6" + std::string(78, '\xC4') + "\xB7", 0x30);
  for (int r = 3; r <= 23; ++r) {
    Put(v, 1, r, "\xBA", 0x30);
    Put(v, 80, r, "\xBA", 0x30);
    char line[80];
    std::snprintf(line, sizeof line, " FILE%04d ARJ   %9d  22-12-26  10:%02d  ", r, r * 4711, r);
    Put(v, 2, r, line, 0x30);
  }
  Put(v, 1, 24, "\xD3" + std::string(78, '\xC4') + "\xBD", 0x30);
  Put(v, 1, 25, " 1Help  2Menu  3View  4Edit  5Copy  6Move  7MkDir 8Delete 9Compress 10Quit     ", 0x07);
  return v;
}

void Bar(VideoMemory& v, int row, uint8_t attr) {
  for (int c = 2; c < 2 + 24; ++c) v[static_cast<size_t>((row - 1) * kColumns + c - 1)].attr = attr;
}

void Measure(const char* name, RenderOptions o) {
  Renderer r(o);
  VideoMemory v = PanelScreen();
  Bar(v, 5, 0x1F);
  std::string out;
  r.Render(v, 1, 1, kCursorHidden, out);
  const size_t full = out.size();

  Bar(v, 5, 0x30);
  Bar(v, 6, 0x1F);
  out.clear();
  r.Render(v, 1, 1, kCursorHidden, out);
  const size_t bar = out.size();

  const int frames = 2000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    Bar(v, 6 + i % 10, 0x30);
    Bar(v, 6 + (i + 1) % 10, 0x1F);
    out.clear();
    r.Render(v, 1, 1, kCursorHidden, out);
  }
  auto t1 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames / 10; ++i) {
    r.Invalidate();
    out.clear();
    r.Render(v, 1, 1, kCursorHidden, out);
  }
  auto t2 = std::chrono::steady_clock::now();
  auto us = [](auto d) { return std::chrono::duration<double, std::micro>(d).count(); };
  std::printf("render %-22s bar move (24 cells down one row): %4zu bytes   full repaint: %5zu bytes   "
              "%.1f us per bar frame, %.1f us per full frame\n",
              name, bar, full, us(t1 - t0) / frames, us(t2 - t1) / (frames / 10));
}

}  // namespace

int main() {
  Measure("16 colours, UTF-8", {true, false, false});
  Measure("24-bit colour, UTF-8", {true, true, false});
  Measure("16 colours, DEC lines", {false, false, false});
  Measure("monochrome, UTF-8", {true, false, true});
  return 0;
}
