// The archive panel: the entries of one archive in a scrolling list of 15
// lines under the screen furniture of rows 3 to 7, the status line, the key
// bar that follows Ctrl and Alt, tagging, Quick File Find, archives stored
// inside the archive, and the dispatch of every key to its command.
//
// Like the directory panel, it leaves the whole screen as the active window
// between keys; it narrows the window only around the line moves of its
// scrolling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/video.h"

namespace molvek {

// The geometry every caller passes: top 7, left 3, 15 rows, width 75.
inline constexpr int kArchiveTop = 7, kArchiveLeft = 3, kArchiveRows = 15, kArchiveWidth = 75;
// 15 rows and the rows the screen has beyond 25 (the frame's bottom at Low(23)).
int ArchiveRows();

// ArchivePanel's modes.
namespace panelmode {
inline constexpr uint8_t Run = 0;     // read K.L, show it, run the key loop
inline constexpr uint8_t Redraw = 1;  // draw the rows already in the FileList
}  // namespace panelmode

// mode 0: reads the listing already in K.L, shows it (the screen furniture
// at level 0) and runs the key loop until Esc; a failed listing shows the
// error window and returns. mode 1: draws the rows already in the FileList
// from the first page and returns. The result is empty (Esc).
std::string ArchivePanel(uint8_t mode, std::string_view mask, int top, int left, int rows, int width,
                         uint8_t rowAttr, uint8_t barAttr);
// ArchivePanel mode 1 with the standard arguments.
void RedrawArchivePanel();

// Pieces the archive commands redraw.
void ClearArchiveEntries();      // columns 3-76, rows 8-22, PanelBackground
void DrawArchiveStatus();        // row 23
void DrawArchiveFurniture();     // frame, rows 3 to 7, status line
// Row 3's "Extracted dir : " and the extraction path, cut to the frame.
std::string ExtractedDirLine();
void WriteArchiveNameRow();      // row 4 with the bare name of the current archive
void DrawOverwriteLabel();       // row 5 as OverwriteMode says
void DrawArchiveKeyBar();        // row 24 for the shift state; Shift alone keeps it
// "Arj filename  : " + the current directory + "\" + the archive name.
std::string ArchiveFileNameText();

// After a command that changed the archive: "Reread", a fresh listing, the
// rows redrawn from the first page. A listing that fails shows the error
// window and ends the panel (returns false).
bool RereadArchive();
// Read again, the bar back on the row it was on (by name where rows moved).
bool RereadArchiveKeepingRow();
// Reads K.L and shows its rows; a listing that failed shows the error
// window and ends the panel (false).
bool ShowFreshListing();

// True when a name marks an archive: it holds ".ARJ", ".A0" or ".A1".
bool IsArchiveName(std::string_view name);

// Puts every inner archive that is open (taken out of its outer archive
// into the current directory) back into its outer archive, innermost first,
// with the command Esc's way back runs. One that cannot be put back is
// kept in the recovery directory (program/workarea.h), never left among
// the user's files. Alt-Q and Ctrl-Q, and the end on a signal, run it
// before the program ends.
void PutBackOpenArchives();

}  // namespace molvek
