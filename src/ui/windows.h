// Text writers, rectangles, saved screen areas and framed windows with a
// drop shadow. Text writers take the row first; rectangles take left, top,
// right, bottom. The active window is always the full screen between calls.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/video.h"

namespace molvek {

// Makes the whole screen the active window again.
void FullScreenWindow();

// Every layout is given for 25 rows. On a taller screen the panels stretch
// downwards: the rows of their bottom frames and the rows below them (the
// status row 23, the key bar 24, row 25) are the given row plus
// con::ExtraRows(); boxes drawn over the panels keep their rows.
inline int Low(int row) { return row + con::ExtraRows(); }

// Hides the cursor, places it at (column, row) and writes text in the
// current attribute; the cursor ends behind the text.
void WriteAt(int row, int column, std::string_view text);
// cursor_mode 1 shows the underline cursor, 0 hides it, others leave it;
// writes text in attr, then the current attribute is 7.
void WriteAtAttr(int row, int column, uint8_t attr, uint8_t cursor_mode, std::string_view text);
void SetTextAttr(uint8_t attr);
// Spaces in the current attribute.
void ClearRect(int left, int top, int right, int bottom);
void FillRect(int left, int top, int right, int bottom, uint8_t attr, uint8_t ch);
// A rectangle down to row 25 reaches the last row of the screen (Low(25)):
// the area under a dialog is the panel area down to the bottom.
void SaveRect(int left, int top, int right, int bottom, std::span<con::ScreenCell> buf);
void RestoreRect(int left, int top, int right, int bottom, std::span<const con::ScreenCell> buf);
// An area saved in another text mode than the one in use is not put back:
// the screen must be drawn again (ScreenLost).
// All cells of the screen; RestoreScreen copies into the current (full-screen) window.
void SaveScreen(std::span<con::ScreenCell> buf);
void RestoreScreen(std::span<const con::ScreenCell> buf);
// An area could not be put back since the text mode changed; cleared by
// the call. The panel that waits next draws its whole screen.
bool ScreenLost();

// Styles 1-5 (single, double, double top/bottom, double sides, solid);
// another style draws nothing. Uses the current attribute.
void DrawFrame(int left, int top, int right, int bottom, int style);
// Shadow, interior cleared to black on bg, frame; leaves the current
// attribute at black on bg.
void OpenWindow(int left, int top, int right, int bottom, uint8_t bg, uint8_t shadow_attr, int style);

// The two whole-screen buffers that ordinary dialogs save under.
struct GlobalSaveBuffers {
  SaveBuffer Dialog;  // the area under an ordinary dialog or question
  SaveBuffer Screen;  // panel commands and the full-screen dialogs (SaveScreen)
};
GlobalSaveBuffers& SaveBuffers();

}  // namespace molvek
