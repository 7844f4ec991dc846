// The archive panel's pull-down menu ("/"): the tree as constant tables.
// The texts, status texts and hot letters are the screen's own, blanks and
// spellings included; Code is what the panel's key loop then reads.
#include "arcpanel/menu.h"

#include "arcpanel/codes.h"
#include "arcpanel/commands.h"
#include "program/program.h"
#include "ui/about.h"

namespace molvek::arccmd {

namespace {

using A = MenuAction;

// Describes the archive panel's menu as constant data and hands it to the shared menu runner. A
// bar entry and a drop-down belong together by their place in the two tables, so kBar and
// kDropDowns must keep the same order and length. Choosing an item does no archive work here: it
// yields a key code, and the panel's key loop then acts as if that key had been pressed. Credits
// and Quit are the exceptions, carried out through the two callbacks given to the runner.
constexpr BarItem kBar[] = {
    {3, " Extract ", " Extract", 1, 'E'}, {15, " View   ", "  View  ", 1, 'V'},
    {26, " Update ", " Update ", 1, 'U'}, {38, " File   ", "  File  ", 1, 'F'},
    {50, " Option ", " Option ", 1, 'O'}, {61, " Other  ", "  Other ", 2, 't'},
    {72, " Exit ", "  Exit  ", 2, 'x'},
};

// The number after the two texts is the zero-based offset of the hot letter in the first text: in
// " Extract highlighted file", offset 9 is the 'h'. The second text is padded differently, so the
// offset does not hold for it. Three of these items start with the same word, hence hot letters
// taken from a later word.
constexpr PullDownItem kExtract[] = {
    {" Extract highlighted file       E ", " Extract highlighted file", 9, 'h', 'E'},
    {" Extract taged files       CTRL-E ", "    Extract taged files  ", 9, 't', arccode::ExtractTagged},
    {" Extract all files          ALT-X ", "     Extract all files   ", 9, 'a', arccode::ExtractAll},
    {" Extract path               ALT-P ", "       Extract path      ", 9, 'p', arccode::ExtractPath},
};

// The hot letter and the code are independent: Quick File Find is picked with 'Q' but sends 'N',
// the key the panel itself binds to the search.
constexpr PullDownItem kView[] = {
    {" View highlighted file                F2 ", "     View highlighted file     ", 1, 'V', arccode::View},
    {" Edit tagged files                    F3 ", "      Edit tagged files        ", 1, 'E', arccode::Edit},
    {" Show highlighted file to screen  ALT-F1 ", "Show highlighted file to screen", 6, 'h',
     arccode::ShowHighlighted},
    {" Show taged files to screen       ALT-F2 ", "   Show taged files to screen  ", 6, 't', arccode::ShowTagged},
    {" Show all file to screen          ALT-F3 ", "    Show all file to screen    ", 6, 'a', arccode::ShowAll},
    {" View comments of compress file    ALT-V ", "View comments of compress file ", 6, 'c',
     arccode::ViewComments},
    {" Quick File Find                       N ", "       Quick File Find         ", 1, 'Q', 'N'},
};

// The all-files items own the first letters A, M, U and F, so the list forms fall back on the
// second letter (d, o, p, r). A new item needs a letter that none of these eight uses.
constexpr PullDownItem kUpdate[] = {
    {" Add all files                A ", "    Add all files      ", 1, 'A', 'A'},
    {" Move all files               M ", "    Move all files     ", 1, 'M', 'M'},
    {" Update all files             U ", "   Update all files    ", 1, 'U', 'U'},
    {" Freshen all files            F ", "  Freshen all files    ", 1, 'F', 'F'},
    {" Add files from list      ALT-A ", "  Add files from list  ", 2, 'd', arccode::AddList},
    {" Move files from list     ALT-M ", " Move files from list  ", 2, 'o', arccode::MoveList},
    {" Update files from list   ALT-U ", "Update files from list ", 2, 'p', arccode::UpdateList},
    {" Freshen files from list  ALT-F ", "Freshen files from list", 2, 'r', arccode::FreshenList},
};

// Rename taged files takes 'f' at offset 14 because 'R', 'a' and 'T' already belong to other items
// of this list.
constexpr PullDownItem kFile[] = {
    {" Tag/Untag file           SPACE ", "    Tag/Untag file      ", 1, 'T', ' '},
    {" Tag all files              INS ", "     Tag all files      ", 5, 'a', arccode::TagAll},
    {" Untag all files            DEL ", "    Untag all files     ", 1, 'U', arccode::UntagAll},
    {" Delete highlighted file      D ", "Delete highlighted file ", 8, 'h', 'D'},
    {" Delete taged files       ALT-D ", "   Delete taged files   ", 1, 'D', arccode::DeleteTagged},
    {" Rename highlighted file      R ", "Rename highlighted file ", 1, 'R', 'R'},
    {" Rename taged files       ALT-R ", "  Rename taged files    ", 14, 'f', arccode::RenameTagged},
    {" File sort                    S ", "       File sort        ", 6, 's', 'S'},
};

constexpr PullDownItem kOption[] = {
    {" Test integriti of compress file       T ", "Test integriti of compress file  ", 1, 'T', 'T'},
    {" Where are string in archive           W ", "   Where are string in archive   ", 1, 'W', 'W'},
    {" Remove path from filenames           F8 ", "   Remove path from filenames    ", 8, 'p', arccode::RemovePaths},
    {" Enter password for compress file      P ", "Enter password for compress file ", 1, 'E', arccode::Password},
    {" Togle decompress overwrite mode       O ", " Togle decompress overwrite mode ", 18, 'o', 'O'},
    {" Info about compress file              I ", "    Info about compress file     ", 1, 'I', 'I'},
    {" Sort into compress file          CTRL-S ", "    Sort into compress file      ", 1, 'S', arccode::SortArchive},
    {" Run highlighted file             CTRL-R ", "     Run highlighted file        ", 1, 'R', arccode::Run},
    {" Check for viruses                CTRL-V ", "      Check for viruses          ", 11, 'v', arccode::VirusCheck},
    {" Create list of archive                L ", "    Create list of archive       ", 8, 'l', 'L'},
};

// The three print items share their first word and use P, r and n from it, at offsets 1, 2 and 4.
constexpr PullDownItem kOther[] = {
    {" Add comments to highlighted file      C ", "Add comments to highlighted file", 17, 'h', 'C'},
    {" Add comments to taged files       ALT-C ", " Add comments to taged files    ", 17, 't',
     arccode::CommentTagged},
    {" Add comments to all files        ALT-F4 ", "   Add comments to all files    ", 17, 'a', arccode::CommentAll},
    {" Check integrity of ARJ.EXE        ALT-I ", "  Check integrity of ARJ.EXE    ", 7, 'i',
     arccode::CheckArchiver},
    {" Print highlighted file               F4 ", "    Print highlighted file      ", 1, 'P',
     arccode::PrintHighlighted},
    {" Print taged files                CTRL-P ", "       Print taged files        ", 2, 'r', arccode::PrintTagged},
    {" Print all file                       F5 ", "        Print all file          ", 4, 'n', arccode::PrintAll},
};

// Code 0 goes with an action: Credits and Quit send no key to the panel. The two items between
// them have a code and leave the action at its default.
constexpr PullDownItem kExit[] = {
    {" Credits                      C ", "About MOLVEK ", 1, 'C', 0, A::kCredits},
    {" Dos Shell                  F10 ", "  DOS Shell  ", 1, 'D', arccode::DosShell},
    {" Execute highlighted file ALT-E ", "Execute file ", 1, 'E', arccode::Execute},
    {" Quit                     ALT-Q ", " Exit to DOS ", 1, 'Q', 0, A::kQuit},
};

// The numbers are the box's left, top, right and bottom, then column and row of the first item.
// The bottom is 6 plus the number of items (10 options end at row 16), and the inside is as wide
// as the item texts: columns 3 to 36 hold the 34 characters of kExtract. A new item or a longer
// text therefore needs its box changed too. Option, Other and Exit open left of their titles,
// since their boxes would otherwise run past column 80.
constexpr DropDownMenu kDropDowns[] = {
    {2, 5, 37, 10, 3, 6, kExtract}, {14, 5, 56, 13, 15, 6, kView},   {25, 5, 58, 14, 26, 6, kUpdate},
    {37, 5, 70, 14, 38, 6, kFile},  {15, 5, 57, 16, 16, 6, kOption}, {26, 5, 68, 13, 27, 6, kOther},
    {45, 5, 78, 10, 46, 6, kExit},
};

// The bar's own box covers rows 2 to 4, which is why the drop-downs start at row 5.
constexpr PullDownMenu kMenu{1, 2, 78, 4, kBar, kDropDowns};

}  // namespace

const PullDownMenu& ArchiveMenuTree() { return kMenu; }

// The caller saves and restores the screen around this call.
void ArchiveMenu() {
  RunPullDownMenu(kMenu, ShowCredits, [] { Shutdown(true); });
}

}  // namespace molvek::arccmd
