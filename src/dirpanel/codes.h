// The single-byte codes the directory panel reads back from the keyboard
// buffer: its own follow-up steps and what a choice of its pull-down menu
// stuffs. The archive panel's table (arcpanel/codes.h) is another: one code
// can mean different commands in the two panels.
#pragma once

#include "ui/video.h"

namespace molvek::dircode {

inline constexpr KeyCode DeleteTagged = 0x82, DeleteSubdir = 0x83, CopyTagged = 0x84, MoveTagged = 0x85;
inline constexpr KeyCode ArchivePath = 0x86, MakeSubdir = 0x87, View = 0x96, Edit = 0x97, DosShell = 0x9B;
inline constexpr KeyCode Tag = 0x9C, TagAll = 0x9D, UntagAll = 0x9E, Compress = 0xA0, ChangeDrive = 0xA1;
inline constexpr KeyCode Run = 0xA7, KilobyteArchives = 0xAA, Convert = 0xAB, OpenFileList = 0xB4;
inline constexpr KeyCode Down = 0xC8, CopyMoveHighlighted = 0xCD, CopyMoveTagged = 0xCE, DirectoryInfo = 0xD3;
inline constexpr KeyCode Up = 0xDD, PageDown = 0xDE, QuickFindResult = 0xE2, Volumes1200 = 0xE7;
inline constexpr KeyCode Execute = 0xFF;
// The volume sizes of the menu's third level: the control codes of Ctrl-F1,
// Ctrl-F2 and Ctrl-F4, and a code of its own for Ctrl-F3.
inline constexpr KeyCode Volumes360 = 0x0E, Volumes720 = 0x0A, Volumes1440 = 0x0C;

}  // namespace molvek::dircode
