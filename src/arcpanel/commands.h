// The archive panel's commands that its key table binds and that
// belong to the extraction, maintenance, sorting, menu and information
// screen of the archive panel. The panel itself stores PendingCommand or
// PendingAdd for the keys that name one and puts 0xBE or 0xBF into the
// keyboard buffer; reading that code back it calls the runner here.
#pragma once

namespace molvek::arccmd {

// Internal code 0xBE: runs Archive().PendingCommand, then sets it to 0.
void RunPendingArchiveCommand();
// Internal code 0xBF: runs Files().PendingAdd (1 to 8), then sets it to 0.
void RunPendingAdd();

// Extraction settings.
void RemovePathsKey();       // F8, 0xD4: asks, then command 16
void ToggleOverwriteMode();  // O
void PasswordDialog();       // P, 0x9B
void ExtractPathDialog();    // Alt-P, 0x9A

// Single entries and maintenance run from their key.
void ViewEntry();               // F2, V, 0x96; Enter on a row that is no archive
void EditEntry();               // F3, 0x97
void DeleteHighlightedEntry();  // D
void DeleteTaggedEntries();     // Alt-D, 0x98
void RenameHighlightedEntry();  // R
void RenameTaggedEntries();     // Alt-R, 0x99
void RunHighlightedEntry();     // Ctrl-R, 0xA7
void CheckForViruses();         // Ctrl-V, 0xA6
void CreateArchiveList();       // L

// Sorting.
void SortRowsDialog();     // S
void SortArchiveDialog();  // Ctrl-S, 0xA5

// The pull-down menu (the panel saves and restores rows 2 to 25 around it);
// it ends by stuffing the chosen command's code.
void ArchiveMenu();  // /

// The archive information screen.
void ArchiveInformation();  // I

}  // namespace molvek::arccmd
