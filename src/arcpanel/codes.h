// The archive panel's numbers: the single-byte codes it reads back from the
// keyboard buffer (its own follow-up steps and what a choice of its
// pull-down menu stuffs; the directory panel's table, dirpanel/codes.h, is
// another), and the command numbers PendingCommand holds until the code
// 0xBE runs it (FileList::PendingAdd's, for 0xBF, are addno::).
#pragma once

#include <cstdint>

#include "ui/video.h"

namespace molvek {

namespace arccode {
// Follow-up steps.
inline constexpr KeyCode RunPendingCommand = 0xBE;
inline constexpr KeyCode RunPendingAdd = 0xBF;
inline constexpr KeyCode Down = 0xC8;
inline constexpr KeyCode QuickFindResult = 0xE2;
inline constexpr KeyCode ViewKey = 0x56;  // "V", stuffed by Enter on an entry that is no archive
// Menu codes.
inline constexpr KeyCode Tag = 0x8C, TagAll = 0x8D, UntagAll = 0x8E;
inline constexpr KeyCode View = 0x96, Edit = 0x97, DeleteTagged = 0x98, RenameTagged = 0x99;
inline constexpr KeyCode ExtractPath = 0x9A, Password = 0x9B, ExtractTagged = 0x9C, CommentAll = 0x9D;
inline constexpr KeyCode ViewComments = 0x9E, ExtractAll = 0x9F, AddList = 0xA0, MoveList = 0xA1;
inline constexpr KeyCode UpdateList = 0xA2, DosShell = 0xA4, SortArchive = 0xA5, VirusCheck = 0xA6;
inline constexpr KeyCode Run = 0xA7, PrintHighlighted = 0xC9, PrintTagged = 0xCA, PrintAll = 0xCB;
inline constexpr KeyCode ShowHighlighted = 0xCC, ShowTagged = 0xCD, ShowAll = 0xCE, FreshenList = 0xD3;
inline constexpr KeyCode RemovePaths = 0xD4, CheckArchiver = 0xD5, CommentTagged = 0xD6, Execute = 0xFF;
}  // namespace arccode

// PendingCommand: the numbers of the command runner.
namespace cmdno {
inline constexpr uint8_t ExtractTagged = 0;
inline constexpr uint8_t ExtractHighlighted = 1;
inline constexpr uint8_t CommentAll = 2;
inline constexpr uint8_t ViewComments = 3;
inline constexpr uint8_t Test = 4;
inline constexpr uint8_t PrintHighlighted = 10;
inline constexpr uint8_t PrintTagged = 11;
inline constexpr uint8_t PrintAll = 12;
inline constexpr uint8_t ShowHighlighted = 13;
inline constexpr uint8_t ShowTagged = 14;
inline constexpr uint8_t ShowAll = 15;
inline constexpr uint8_t RemovePaths = 16;
inline constexpr uint8_t CheckArchiver = 17;
inline constexpr uint8_t WhereStrings = 18;
inline constexpr uint8_t CommentHighlighted = 19;
inline constexpr uint8_t CommentTagged = 20;
inline constexpr uint8_t ExtractAll = 50;
}  // namespace cmdno

}  // namespace molvek
