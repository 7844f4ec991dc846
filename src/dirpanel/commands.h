// The directory panel's commands that its key map dispatches to. The key
// map's guards are tested by the panel before it calls them.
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
void InformationKey();       // I
void ShowDirectoryInfo();    // Alt-I

// Building archives.
void CompressDialog();             // F7
void CompressVolumes(uint8_t kind);  // Ctrl-F1..Ctrl-F4: kinds 1-4
void KilobyteArchives();           // Ctrl-K
void MakeSelfExtractingArchive();  // E
void JoinArchives();               // J
void ConvertArchive();             // Ctrl-A
void ArchiveOptionPath();          // Alt-P
void FindArjFiles();               // F
// Enter: opens the highlighted archive, or builds the archive in SelectMode.
void OpenOrCompress();

// Outside programs.
void DosShell();      // F10
void ExecuteDialog(); // Alt-E

// The pull-down menu; it ends by stuffing the chosen command's code.
void DirectoryMenu();  // /

}  // namespace molvek::dircmd
