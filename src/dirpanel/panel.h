// The directory panel: FileList shown in a box, the highlight bar, tagging,
// the key bar that follows Ctrl and Alt, the "[FILE LIST]" panel and the
// dispatch of every key of the panel to its command.
//
// Commands run with the whole screen as the active window and leave it so;
// the panel sets its own window only around the line moves of its scrolling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/pstring.h"

namespace molvek {

// Where a directory panel stands: lines 1..visible_rows are screen rows
// top+1..top+visible_rows, each row text written from column left.
struct PanelPlace {
  int top = 6;
  int left = 5;
  int visible_rows = 15;
  int width = 25;
  uint8_t row_attr = 0x3F;
  uint8_t bar_attr = 0x0F;
  Str<100> mask = "*.*";
};

// The main panel and the "[FILE LIST]" panel.
inline constexpr int kMainPanelTop = 6, kMainPanelLeft = 5;
inline constexpr int kFileListTop = 6, kFileListLeft = 46;
inline constexpr int kPanelRows = 15, kPanelWidth = 25;
// The panels' visible rows on the screen in use: 15 and one more for every
// row the screen has beyond 25 (their bottom frames at Low(22)).
int PanelRows();

// interactive false: scan, draw and return "" at once. Otherwise runs the
// key loop and returns the highlighted row's text without blanks (Enter) or
// "" (Esc).
std::string DirectoryPanel(bool interactive, std::string_view mask, int top, int left, int visibleRows,
                           int width, uint8_t rowAttr, uint8_t barAttr);

// The panel whose key loop runs now (the main panel's place when none).
const PanelPlace& ActivePanel();

// TagMark for a tagged row text, RowText otherwise (PromptText and
// MessageText while the archive panel's add command is served).
uint8_t PickMarkAttr(std::string_view rowText);
// Row `index` on panel line `line` of the active panel: the text in rowAttr,
// the mark column again in its mark attribute.
void DrawRow(int index, int line, uint8_t rowAttr);
// The highlight bar: text and mark in the bar attribute.
void DrawBar(int index, int line);
// Row 25 (Low(25)) from column 14, in 0x07: the long name of the highlighted row (a
// host name, a stored path) in the screen's characters, cut to end before
// the last cell; blanks when it is the row's DOS name itself or empty.
void ShowLongName(std::string_view long_name, std::string_view dos_name);

// Row 24 for the shift state: plain, Ctrl or Alt; Shift alone keeps it.
void DrawKeyBar();
// Redraws whichever directory panel is showing from a fresh scan; no tags.
void RefreshPanel();

// Sum of the sizes of every entry of the current directory, with commas,
// scaled when wider than `width` (the size box's fields: kSizeBoxWidth).
inline constexpr size_t kSizeBoxWidth = 13;  // columns 16 to 28
std::string DirectoryTotalSize(size_t width = SIZE_MAX);
// A scan or a listing met more entries than the table holds (RowsLeftOut):
// a message box says how many were left out, until a key; RowsLeftOut is 0
// afterwards.
void ShowRowsLeftOut();

// Sum of RowSize over the tagged rows, the same way.
std::string TaggedTotalSize(size_t width = SIZE_MAX);
// Clears columns 16-28 of row 4 and writes TaggedTotalSize there.
void ShowTaggedTotal();

// The size box and the "[DISK INFO]" box beside the panel.
void ShowDiskInfo();
// Alt-I: the current directory, the panel's row and tag counts and sizes,
// until a key.
void ShowDirectoryInfo();
// I on a file row: the file's name, size, date, time and archive or
// directory bit, until a key; a file that is gone says so in a message box.
void ShowFileInfo(std::string_view name);

// The help file's name: the configured program directory + "\MOLVEK.HLP",
// or, when no file lies there, the one beside the running program or in
// its installation's share/molvek.
std::string HelpFileName();

}  // namespace molvek
