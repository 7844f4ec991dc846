#include "ui/msgbox.h"

#include <string>

#include "ui/colors.h"
#include "ui/pstring.h"
#include "ui/windows.h"

namespace molvek {

namespace {
// The box drawn last, which a key is waited for under.
con::Rect g_box{10, 11, 71, 13};
}  // namespace

void MessageBox(int kind, std::string_view title) {
  if (kind != 1 && kind != 2) return;
  g_box = con::Rect{10, 11, 71, kind == 1 ? 13 : 14};
  const std::string t = Cut255(std::string(title));
  const int half = static_cast<int>(t.size()) / 2;
  const ColorScheme& c = Colors();
  const int bottom = kind == 1 ? 13 : 14;
  OpenWindow(10, 11, 71, bottom, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(11, 40 - half, c.DialogTitle, 0, t);
  WriteAtAttr(bottom, 31, c.PromptText, 0, kind == 1 ? "Press ESC to cancel" : "Press key to cancel");
}

namespace {

// A key, or a click (not the wheel) outside the box.
KeyCode KeyOrClick(const con::Rect* box) {
  const MouseScope mouse;
  for (;;) {
    const KeyCode k = ReadKeyCode();
    if (k != key::Mouse) return k;
    const con::Mouse m = con::MouseEvent();
    if (m.kind != con::Mouse::kLeft && m.kind != con::Mouse::kRight) continue;
    const bool inside = box != nullptr && m.col >= box->left && m.col <= box->right && m.row >= box->top &&
                        m.row <= box->bottom;
    if (!inside) return k;
  }
}

}  // namespace

void WaitKey() { KeyOrClick(&g_box); }

KeyCode AskKey(const con::Rect& area, int kind, std::string_view title, std::string_view question) {
  SaveRect(area.left, area.top, area.right, area.bottom, SaveBuffers().Dialog);
  MessageBox(kind, title);
  WriteAtAttr(12, 12, Colors().PromptText, 0, question);
  return ReadKeyCode();
}

bool AskYesNo(const con::Rect& area, int kind, std::string_view title, std::string_view question) {
  return IsYes(AskKey(area, kind, title, question));
}

void ShowResultLine(int row, std::string_view text, int pause_ms) {
  WriteAtAttr(row, 12, Colors().MessageText, 0, text);
  con::Delay(pause_ms);
}

void ShowMessage(const con::Rect& area, int kind, std::string_view title, std::string_view text) {
  SaveRect(area.left, area.top, area.right, area.bottom, SaveBuffers().Dialog);
  MessageBox(kind, title);
  WriteAtAttr(12, 12, Colors().PromptText, 0, text);
  KeyOrClick(&g_box);
  RestoreDialogArea(area);
}

void RestoreDialogArea(const con::Rect& area) {
  RestoreRect(area.left, area.top, area.right, area.bottom, SaveBuffers().Dialog);
}

}  // namespace molvek
