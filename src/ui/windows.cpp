#include "ui/windows.h"

#include <string>
#include <utility>
#include <vector>

namespace molvek {

namespace {

struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, side, top, bottom;
};

constexpr FrameChars kFrames[5] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xC4},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xCD},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD, 0xCD},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4, 0xC4},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC},
};

std::string Repeat(uint8_t ch, int n) {
  return n > 0 ? std::string(static_cast<size_t>(n), static_cast<char>(ch)) : std::string();
}

std::string_view One(const uint8_t& ch) { return {reinterpret_cast<const char*>(&ch), 1}; }

}  // namespace

void FullScreenWindow() { con::Window(1, 1, con::kColumns, con::Rows()); }

void WriteAt(int row, int column, std::string_view text) {
  SetCursorShape(con::kCursorHidden);
  con::GotoXY(column, row);
  con::Write(text);
}

void WriteAtAttr(int row, int column, uint8_t attr, uint8_t cursor_mode, std::string_view text) {
  if (cursor_mode == 1) SetUnderlineCursor();
  else if (cursor_mode == 0) SetCursorShape(con::kCursorHidden);
  con::SetTextAttr(attr);
  con::GotoXY(column, row);
  con::Write(text);
  con::SetTextAttr(0x07);
}

void SetTextAttr(uint8_t attr) { con::SetTextAttr(attr); }

void ClearRect(int left, int top, int right, int bottom) {
  con::Window(left, top, right, bottom);
  con::ClrScr();
  FullScreenWindow();
}

void FillRect(int left, int top, int right, int bottom, uint8_t attr, uint8_t ch) {
  const std::string line = Repeat(ch, right - left + 1);
  for (int row = top; row <= bottom; ++row) {
    con::SetTextAttr(attr);
    WriteAt(row, left, line);
  }
}

namespace {

int ToTheBottom(int bottom) { return bottom == con::kRows ? Low(bottom) : bottom; }

// The text mode each buffer was last saved in; few buffers are ever in use.
std::vector<std::pair<const void*, int>>& SavedModes() {
  static std::vector<std::pair<const void*, int>> modes;
  return modes;
}
bool g_screen_lost = false;

void NoteSaved(const void* buf) {
  for (auto& [b, rows] : SavedModes()) {
    if (b == buf) {
      rows = con::Rows();
      return;
    }
  }
  SavedModes().emplace_back(buf, con::Rows());
}

// False, and the screen noted as lost, when buf holds another mode's cells.
bool SameMode(const void* buf) {
  for (const auto& [b, rows] : SavedModes()) {
    if (b == buf && rows != con::Rows()) {
      g_screen_lost = true;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ScreenLost() { return std::exchange(g_screen_lost, false); }

void SaveRect(int left, int top, int right, int bottom, std::span<con::ScreenCell> buf) {
  con::Window(left, top, right, ToTheBottom(bottom));
  NoteSaved(buf.data());
  SaveWindowArea(buf);
  FullScreenWindow();
}

void RestoreRect(int left, int top, int right, int bottom, std::span<const con::ScreenCell> buf) {
  if (!SameMode(buf.data())) return;
  con::Window(left, top, right, ToTheBottom(bottom));
  RestoreWindowArea(buf);
  FullScreenWindow();
}

void SaveScreen(std::span<con::ScreenCell> buf) {
  FullScreenWindow();
  NoteSaved(buf.data());
  SaveWindowArea(buf);
}

void RestoreScreen(std::span<const con::ScreenCell> buf) {
  if (SameMode(buf.data())) RestoreWindowArea(buf);
}

void DrawFrame(int left, int top, int right, int bottom, int style) {
  if (style < 1 || style > 5) return;
  const FrameChars& f = kFrames[style - 1];
  const int width = right - left + 1 > con::kColumns ? con::kColumns : right - left + 1;
  const std::string horizontal = Repeat(f.top, width);
  if (style == 5) WriteAt(bottom, left, Repeat(f.bottom, right - left + 1));
  WriteAt(top, left, horizontal);
  if (style != 5) WriteAt(bottom, left, horizontal);
  WriteAt(top, left, One(f.top_left));
  WriteAt(top, right, One(f.top_right));
  WriteAt(bottom, left, One(f.bottom_left));
  WriteAt(bottom, right, One(f.bottom_right));
  for (int row = top + 1; row <= bottom - 1; ++row) {
    WriteAt(row, left, One(f.side));
    WriteAt(row, right, One(f.side));
  }
}

void OpenWindow(int left, int top, int right, int bottom, uint8_t bg, uint8_t shadow_attr, int style) {
  ShadowRect(left, top, right, bottom, shadow_attr);
  con::Window(left, top, right, bottom);
  con::TextColor(0);
  con::TextBackground(bg & 7);
  con::ClrScr();
  FullScreenWindow();
  con::SetTextAttr(static_cast<uint8_t>((bg * 16) & 0xFF));
  DrawFrame(left, top, right, bottom, style);
}

GlobalSaveBuffers& SaveBuffers() {
  static GlobalSaveBuffers buffers{};
  return buffers;
}

}  // namespace molvek
