// The standard box for questions, warnings and short messages, and the
// one-key answer convention that every dialog follows.
#pragma once

#include <string_view>

#include "platform/console/console.h"
#include "ui/video.h"

namespace molvek {

// Kind 1: window (10,11)-(71,13), hint "Press ESC to cancel" on row 13.
// Kind 2: window (10,11)-(71,14), hint "Press key to cancel" on row 14.
// The title is centred on column 40 of the top edge. Any other kind draws
// nothing. Neither saves the screen nor reads a key.
void MessageBox(int kind, std::string_view title);
// Reads one key and drops it; a click outside the box drawn last is a key.
void WaitKey();

// Areas that dialogs save under themselves.
inline constexpr con::Rect kPanelArea{1, 2, 80, 25};
inline constexpr con::Rect kWholeScreen{1, 1, 80, 25};

// Yes is "Y" (read upper-cased) or Enter; everything else is no.
inline bool IsYes(KeyCode k) { return k == 'Y' || k == key::Enter; }

// Saves area into the global dialog buffer, draws the box, writes the
// question at (12, 12) in PromptText, reads one key with ReadKeyCode and
// returns it. The caller restores with RestoreDialogArea(area).
KeyCode AskKey(const con::Rect& area, int kind, std::string_view title, std::string_view question);
// AskKey answered by the yes/no rule.
bool AskYesNo(const con::Rect& area, int kind, std::string_view title, std::string_view question);
// A result line at (row, 12) in MessageText, then a pause.
void ShowResultLine(int row, std::string_view text, int pause_ms);
// Saves area, shows text at (12, 12) in PromptText in a box, waits for a
// key and restores area.
void ShowMessage(const con::Rect& area, int kind, std::string_view title, std::string_view text);
void RestoreDialogArea(const con::Rect& area);

}  // namespace molvek
