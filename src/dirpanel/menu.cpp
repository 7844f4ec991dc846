// The directory panel's pull-down menu ("/"): the tree as constant tables.
// The texts, status texts and hot letters are the screen's own, blanks and
// spellings included; Code is what the panel's key loop then reads.
#include "dirpanel/commands.h"
#include "dirpanel/codes.h"
#include "dirpanel/menu.h"
#include "program/program.h"
#include "ui/about.h"
#include "ui/pulldown.h"

namespace molvek::dircmd {

namespace {

using A = MenuAction;

// The number before each letter is its place in the first text, counted from 0: in " View   " the
// blank is 0 and V is 1. Move it when the text changes.
constexpr BarItem kBar[] = {
    {5, " View   ", "  View  ", 1, 'V'},   {20, " Delete ", " Delete ", 1, 'D'},
    {35, " File   ", "  File  ", 1, 'F'},  {50, " Option ", " Option ", 1, 'O'},
    {65, " Exit   ", "  Exit  ", 1, 'E'},
};

// The hot letter and the code are separate: A picks "Find Arj Files" but sends 'F', while F picks
// "File Info" and sends 'I'. A hot letter must stay unique within its table.
constexpr PullDownItem kView[] = {
    {" View Highlighted File       F2 ", "    File View    ", 1, 'V', dircode::View},
    {" Edit Highligted  File       F3 ", "    File Edit    ", 1, 'E', dircode::Edit},
    {" View Directory              F6 ", " View directory  ", 6, 'D', dircode::OpenFileList},
    {" Directory Info           ALT_I ", " Directory Info  ", 11, 'I', dircode::DirectoryInfo},
    {" Find Arj Files               A ", " Find arj files  ", 6, 'A', 'F'},
    {" File Info                    I ", "    File Info    ", 1, 'F', 'I'},
    {" Quick File Find              N ", " Quick File Find ", 1, 'Q', 'N'},
};

// Here "Delete all tagged files" takes the 'a' at place 8, because D already belongs to the first
// entry.
constexpr PullDownItem kDelete[] = {
    {" Delete highlighted file      D ", " Delete higlighted file ", 1, 'D', 'D'},
    {" Delete all tagged files  ALT-D ", "Delete all tagged files ", 8, 'a', dircode::DeleteTagged},
    {" Hide highlighted files       H ", " Hihe highlighted file  ", 1, 'H', 'H'},
};

// Entries that share a first letter use a later one: "Copy taged files" has the 't' at place 6,
// Run the 'n' at 3 and Make the 'k' at 3, which leaves R, C and M to others.
constexpr PullDownItem kFile[] = {
    {" Rename highlighted file      R ", " Rename highlighted file   ", 1, 'R', 'R'},
    {" Copy highlighted file        C ", "  Copy highlighted file    ", 1, 'C', 'C'},
    {" Copy taged files         ALT-C ", "    Copy taged files       ", 6, 't', dircode::CopyTagged},
    {" Move highlighted file        M ", "  Move highlighted file    ", 6, 'h', 'M'},
    {" Move taged files         ALT-M ", "    Move taged files       ", 1, 'M', dircode::MoveTagged},
    {" Sort files                   S ", "        Sort files         ", 1, 'S', 'S'},
    {" Run highlighted file    CTRL-R ", "   Run highlighted file   ", 3, 'n', dircode::Run},
    {" Make subdirectories     CTRL-S ", "   Make subdirectories     ", 3, 'k', dircode::MakeSubdir},
    {" Delete subdirectories   CTRL-D ", "  Delete subdirectories    ", 1, 'D', dircode::DeleteSubdir},
    {" Convert file to ARJ     CTRL-C ", "Convert archive file to ARJ", 17, 'A', dircode::Convert},
};

// The last entry has code 0 because it sends no key: its action kSubmenu leads to the third-level
// box instead.
constexpr PullDownItem kOption[] = {
    {" Tag/Untag file            SPACE ", "    Tag/Untag file       ", 11, 'f', dircode::Tag},
    {" Tag all files               INS ", "    Tag all files        ", 1, 'T', dircode::TagAll},
    {" Untag all files             DEL ", "   Untag all files       ", 1, 'U', dircode::UntagAll},
    {" Start compress               F7 ", "    Start compress       ", 1, 'S', dircode::Compress},
    {" Change drive                 F9 ", "     Change drive        ", 1, 'C', dircode::ChangeDrive},
    {" Join archives                 J ", "      Join archives      ", 1, 'J', 'J'},
    {" Enter extract path        ALT-P ", "  Enter extract path     ", 1, 'E', dircode::ArchivePath},
    {" Make archive in kbytes   CTRL-K ", "Make archive in kbytes   ", 17, 'k', dircode::KilobyteArchives},
    {" Make self-extract archive     E ", "Make self-extract archive", 1, 'M', 'E'},
    {" Compress for diskette      many ", "  Compress for diskette  ", 14, 'd', 0, A::kSubmenu},
};

// 1200 and 1440 both begin with 1, so their second digits, 2 and 4, are the hot characters. The
// extra blank before 360 and 720 lines up the numbers and keeps the hot character at place 7 in
// all four.
constexpr PullDownItem kVolumeSizes[] = {
    {" Make  360 Kbytes archives  CTRL-F1 ", "Make 360  Kbytes archives", 7, '3', dircode::Volumes360},
    {" Make  720 Kbytes archives  CTRL-F2 ", "Make 720  Kbytes archives", 7, '7', dircode::Volumes720},
    {" Make 1200 Kbytes archives  CTRL-F3 ", "Make 1200 Kbytes archives", 7, '2', dircode::Volumes1200},
    {" Make 1440 Kbytes archives  CTRL-F4 ", "Make 1440 Kbytes archives", 7, '4', dircode::Volumes1440},
};

// Credits and Quit carry code 0 and an action of their own; DirectoryMenu supplies the functions
// for them.
constexpr PullDownItem kExit[] = {
    {" Credits                      C ", "About MOLVEK ", 1, 'C', 0, A::kCredits},
    {" DOS Shell                  F10 ", " DOS Shell   ", 1, 'D', dircode::DosShell},
    {" Execute highlighted file ALT-E ", "Execute file ", 1, 'E', dircode::Execute},
    {" Quit                     ALT-Q ", " Exit to DOS ", 1, 'Q', 0, A::kQuit},
};

// The boxes stand in the order of kBar. Each has its left, top, right and bottom edges, then the
// column and row of its first entry, one cell inside the frame. Rows 5 to 13 leave 7 lines for the
// 7 entries of kView, and columns 2 to 35 leave 32 for its texts, so a new entry or a longer text
// needs a larger box.
constexpr DropDownMenu kDropDowns[] = {
    {2, 5, 35, 13, 3, 6, kView},     {20, 5, 53, 9, 21, 6, kDelete}, {35, 5, 68, 16, 36, 6, kFile},
    {24, 5, 58, 16, 25, 6, kOption}, {41, 5, 74, 10, 42, 6, kExit},
};

// Rows 16 to 21 hold the four sizes, and columns 10 to 47 leave 36 characters for each text.
constexpr DropDownMenu kThirdLevel{10, 16, 47, 21, 11, 17, kVolumeSizes, 70, 23};

constexpr PullDownMenu kMenu{2, 2, 78, 4, kBar, kDropDowns, &kThirdLevel};

}  // namespace

const PullDownMenu& DirectoryMenuTree() { return kMenu; }

void DirectoryMenu() {
  // The two functions serve the entries without a key code: ShowCredits for kCredits, the shutdown
  // for kQuit.
  RunPullDownMenu(kMenu, ShowCredits, [] { Shutdown(true); });
}

}  // namespace molvek::dircmd
