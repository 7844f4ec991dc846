// The directory panel's commands of this folder, which its key table
// (dirpanel/keys.h) binds. A binding's guard is tested before its command
// runs. The keys that build and open archives (F7, Ctrl-F1..Ctrl-F4,
// Ctrl-K, E, J, Ctrl-A, Alt-P, I, F and Enter) are bound by the folders
// above the panel, where their commands are (compress/keys.*, shell/keys.*).
#pragma once

#include <cstdint>

namespace molvek::dircmd {

// File and directory commands.
void ViewHighlightedFile();    // F2, V
void EditHighlightedFile();    // F3
void DeleteHighlightedFile();  // D
void DeleteTaggedFiles();      // Alt-D
void HideHighlightedFile();    // H
void RenameHighlightedFile();  // R
void QuickFileFind();          // N
void SortPanel();              // S
void ChangeDrive();            // F9
void MakeSubdirectory();       // Ctrl-S
void DeleteSubdirectory();     // Ctrl-D
void RunHighlightedProgram();  // Ctrl-R
// StartCopyMove's four forms.
namespace copymove {
inline constexpr uint8_t CopyHighlighted = 1;  // C
inline constexpr uint8_t MoveHighlighted = 2;  // M
inline constexpr uint8_t CopyTagged = 3;       // Alt-C
inline constexpr uint8_t MoveTagged = 4;       // Alt-M
}  // namespace copymove
// Sets the form, then the command runs on the stuffed code 0xCD or 0xCE.
void StartCopyMove(uint8_t kind);
void CopyMoveHighlighted();  // 0xCD
void CopyMoveTagged();       // 0xCE
void ShowDirectoryInfo();    // Alt-I

// Outside programs.
void DosShell();      // F10
void ExecuteDialog(); // Alt-E

// The pull-down menu; it ends by stuffing the chosen command's code.
void DirectoryMenu();  // /

}  // namespace molvek::dircmd
