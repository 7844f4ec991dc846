// The key loop, its table of the panel's own keys and the screen pieces it
// redraws between keys are kept together.
#include "arcpanel/panel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "arcpanel/codes.h"
#include "arcpanel/commands.h"
#include "arcpanel/keys.h"
#include "arcpanel/listing.h"
#include "arcpanel/samenames.h"
#include "exec/exec.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "dirpanel/tagging.h"
#include "platform/arj/switches.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/keybar.h"
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/pager.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

// Runs the panel that lists an open archive: it reads the listing, draws the rows and turns keys
// into moves, tags, dialogs and archiver commands. ArchivePanel fills the shared row list and
// enters KeyLoop, which looks up each key in a table of bindings. Many handlers only store a
// number and push an internal code, so the work starts on a later turn of the loop. Entering a
// stored archive calls ArchivePanel again one level deeper, while the row list, the archive state
// and the panel's place on screen stay shared. The outer panel must therefore restore its level
// and place and read its listing again afterwards.
constexpr std::string_view kHeading =
    " Filename        Orig.  Compr Ratio DateTime Modified CRC-32   Attr TPMGVX";

struct ArchivePlace {
  int top = kArchiveTop;
  int left = kArchiveLeft;
  int rows = kArchiveRows;
  int width = kArchiveWidth;
  uint8_t row_attr = 0x3F;
  uint8_t bar_attr = 0x0F;
};

// One place serves nested panels too: an inner ArchivePanel overwrites it, so an outer one has to
// keep a copy.
ArchivePlace& Place() {
  static ArchivePlace place;
  return place;
}

// The last column used is one short of the full width: left 3 and width 10 give column 11, which
// is nine columns.
int Right(const ArchivePlace& p) { return p.left + p.width - 2; }

// The tag mark is looked for in the whole row text, yet callers use the colour for the first
// character only.
uint8_t MarkAttr(std::string_view row_line) {
  const ColorScheme& c = Colors();
  return row_line.find(static_cast<char>(kTagChar)) != std::string_view::npos ? c.TagMark : c.RowText;
}

void DrawEntryRow(int index, int line) {
  const ArchivePlace& p = Place();
  // RowLine is counted from 1. Rows or lines out of range are skipped silently, so callers may
  // pass the bar's position even when the list is empty.
  if (index < 1 || static_cast<size_t>(index) > Files().RowsStored() || line < 1 || line > p.rows) return;
  const std::string_view text = Files().RowLine[static_cast<size_t>(index)].view();
  WriteAtAttr(p.top + line, p.left, p.row_attr, 0, text);
  if (!text.empty()) WriteAtAttr(p.top + line, p.left, MarkAttr(text), 0, text.substr(0, 1));
}

void DrawEntryBar(int index, int line) {
  const ArchivePlace& p = Place();
  if (index < 1 || static_cast<size_t>(index) > Files().RowsStored() || line < 1 || line > p.rows) return;
  WriteAtAttr(p.top + line, p.left, p.bar_attr, 0, Files().RowLine[static_cast<size_t>(index)].view());
  const std::string_view name = index <= Files().RowCount ? Files().RowName[static_cast<size_t>(index)].view() : "";
  ShowLongName(name.empty() ? std::string() : StoredPathOf(name), name);
}

void ShowBar() {
  const FileList& f = Files();
  DrawEntryBar(f.CurrentRow, f.BarRow);
}

// Draws rows first.. on lines 1..15, those that exist.
void DrawRowsFrom(int first) {
  const FileList& f = Files();
  for (int line = 1; line <= Place().rows; ++line) {
    const int index = first + line - 1;
    if (index >= 1 && index <= f.RowCount) DrawEntryRow(index, line);
  }
}

void ScrollEntries(bool up) {
  const ArchivePlace& p = Place();
  // The window is limited to the entry lines because DelLine and InsLine shift everything inside
  // it. Without it the frame and status line would scroll too. The line that becomes free stays
  // blank until the caller draws the bar there.
  con::Window(p.left, p.top + 1, Right(p), p.top + p.rows);
  SetTextAttr(BackgroundAttr(Colors().PanelBackground));
  con::GotoXY(1, 1);
  if (up) con::DelLine();
  else con::InsLine();
  // Later output counts its positions from the whole screen again.
  FullScreenWindow();
}

// Pads on the left and never cuts: 7 in width 3 gives two blanks and the digit, while 1234 stays
// four characters.
std::string RightIn(int n, size_t width) {
  std::string s = std::to_string(n);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string DashLine(const ArchivePlace& p) { return std::string(static_cast<size_t>(Right(p) - p.left + 1), '-'); }

// ---- navigation --------------------------------------------------------------

void BarDown() {
  FileList& f = Files();
  const int v = Place().rows;
  if (f.CurrentRow >= f.RowCount) return;
  // The row being left gets its normal colours while BarRow still tells its line. After the scroll
  // it would be drawn in the wrong place.
  DrawEntryRow(f.CurrentRow, f.BarRow);
  if (f.BarRow < v) ++f.BarRow;
  else ScrollEntries(true);
  // Tested before the row number grows: leaving row 15 of a 15-line page for row 16 enters page 2.
  if (f.CurrentRow % v == 0) ++f.CurrentPage;
  ++f.CurrentRow;
  DrawArchiveStatus();
  ShowBar();
}

void BarUp() {
  FileList& f = Files();
  const int v = Place().rows;
  if (f.CurrentRow == 1) return;
  DrawEntryRow(f.CurrentRow, f.BarRow);
  --f.CurrentRow;
  DrawArchiveStatus();
  // The mirror of BarDown, tested after the row number has dropped: going from row 16 to 15
  // returns to page 1.
  if (f.CurrentRow % v == 0) --f.CurrentPage;
  if (f.BarRow > 1) --f.BarRow;
  else ScrollEntries(false);
  ShowBar();
}

void PageDown() {
  FileList& f = Files();
  const int v = Place().rows;
  if (f.CurrentPage >= f.PageCount) return;
  ClearArchiveEntries();
  f.BarRow = 1;
  // CurrentPage counts from 1, so multiplied by the page size it gives the last row of this page.
  // From page 1 with 15 lines the next page starts at row 16. It must not be raised before both
  // uses.
  DrawRowsFrom(f.CurrentPage * v + 1);
  f.CurrentRow = f.CurrentPage * v + 1;
  DrawArchiveStatus();
  ++f.CurrentPage;
  ShowBar();
}

void PageUp() {
  FileList& f = Files();
  const int v = Place().rows;
  if (f.CurrentPage <= 1) return;
  ClearArchiveEntries();
  f.BarRow = 1;
  // From page 3 with 15 lines this gives row 16, the start of page 2. The result is page-aligned
  // even if End had left an unaligned block on screen.
  const int first = (f.CurrentPage - 2) * v + 1;
  DrawRowsFrom(first);
  f.CurrentRow = first;
  DrawArchiveStatus();
  --f.CurrentPage;
  ShowBar();
}

// The last 15 rows, not the last page-aligned block; nothing on the last page.
void LastRow() {
  FileList& f = Files();
  const int v = Place().rows;
  if (f.CurrentPage == f.PageCount || f.CurrentRow == f.RowCount) return;
  ClearArchiveEntries();
  int first = f.RowCount - v + 1;
  if (first < 1) first = 1;
  DrawRowsFrom(first);
  f.CurrentRow = f.RowCount;
  f.BarRow = f.RowCount - first + 1;
  f.CurrentPage = f.PageCount;
  DrawArchiveStatus();
  ShowBar();
}

// Nothing while the bar is above row 15.
void FirstRow() {
  FileList& f = Files();
  const int v = Place().rows;
  if (f.CurrentRow < v) return;
  f.BarRow = 1;
  f.CurrentRow = 1;
  DrawArchiveStatus();
  ClearArchiveEntries();
  DrawRowsFrom(1);
  f.CurrentPage = 1;
  ShowBar();
}

// ---- tagging -------------------------------------------------------------------

void ToggleTag() {
  // An empty archive has no row to tag.
  if (!ToggleRowTag(Files(), kArchiveMarkColumn)) return;
  DrawArchiveStatus();
  ShowBar();
  // The step to the next row goes through the key loop as a Down, so repeated tagging walks down
  // the list. BarDown then redraws the row just tagged without the bar, and on the last row it
  // does nothing.
  StuffKey(arccode::Down);
}

void TagAll(bool tagged) {
  FileList& f = Files();
  MarkAllRows(f, tagged, kArchiveMarkColumn);
  DrawRowsFrom(f.CurrentRow - f.BarRow + 1);
  f.TaggedCount = tagged ? f.RowCount : 0;
  DrawArchiveStatus();
  ShowBar();
}

// ---- Quick File Find -----------------------------------------------------------

void QuickFileFind() {
  const ColorScheme& c = Colors();
  FileList& f = Files();
  const int v = Place().rows;
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(1, "[Quick File Find]");
  std::string field(13, ' ');
  for (;;) {
    // The previous text is offered again, so after a miss the user corrects it instead of
    // retyping. Empty text is the way out of the loop.
    field = LineInput(12, 12, 13, c.PromptText, c.InputField, kTextMode, 0, 1, "Enter file name : ", field);
    const std::string text = RemoveSpaces(field);
    if (text.empty()) break;
    int found = 0;
    for (int i = 1; i <= f.RowCount && found == 0; ++i) {
      // The text must start the name or directly follow a dot: "TX" finds both TXLIST.DOC and
      // READ.TXT. The first match in listing order wins.
      const std::string_view name = f.RowName[static_cast<size_t>(i)].view();
      if (Pos(text, name) == 1 || Pos("." + text, name) > 0) found = i;
    }
    if (found == 0) continue;
    Archive().KeepPosition = true;
    f.CurrentPage = found / v;
    f.BarRow = found % v;
    if (f.BarRow == 0) {
      --f.CurrentPage;
      f.BarRow = v;
    }
    RestoreRect(1, 2, 80, 25, *saved);
    // The screen under the box is back before the result is drawn. Until this code is read,
    // CurrentPage holds a zero-based page, which KeepPosition signals.
    StuffKey(arccode::QuickFindResult);
    return;
  }
  RestoreRect(1, 2, 80, 25, *saved);
}

// The zero-based page `page` with the bar on its line `bar`.
void ShowPageWithBar(int page, int bar) {
  FileList& f = Files();
  const int v = Place().rows;
  ClearArchiveEntries();
  DrawRowsFrom(page * v + 1);
  f.CurrentRow = page * v + bar;
  f.BarRow = bar;
  f.CurrentPage = page + 1;
  DrawArchiveStatus();
  ShowBar();
}

// CurrentPage is the zero-based page of the found row, BarRow its line.
void ShowQuickFindResult() {
  ArchiveState& a = Archive();
  FileList& f = Files();
  // Without a waiting result CurrentPage is an ordinary one-based page, and using it here would
  // jump one page too far.
  if (!a.KeepPosition) return;
  a.KeepPosition = false;
  ShowPageWithBar(f.CurrentPage, f.BarRow);
}

// ---- the other keys of the panel itself ------------------------------------------

void Help() {
  const ColorScheme& c = Colors();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  OpenWindow(15, 3, 65, Low(21), c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(3, 37, c.DialogTitle, 0, "[HELP]");
  ShowTextPages(HelpFileName(), 17, 4, 64, Low(20), 16, 5, 9, kPagerDelay, c.DialogBackground, c.DialogTitle,
                c.PromptText, 16 + con::ExtraRows());
  FullScreenWindow();
  RestoreScreen(*saved);
}

// A chosen item comes back as a key code, so the menu has gone from the screen before the panel
// acts on the choice.
void PullDownMenu() {
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  FullScreenWindow();
  arccmd::ArchiveMenu();
  FullScreenWindow();
  RestoreRect(1, 2, 80, 25, *saved);
}

// Esc, and the end after a failed fresh listing.
void LeaveArchive() {
  ArchiveState& a = Archive();
  // The temporary directory is removed only when the outermost archive is left. Leaving an inner
  // one just steps back a level, as the panels above are still running.
  if (a.ArchiveLevel == 0) {
    DeleteFiles(kRemoveTempDir);
    TellKeptFiles();
  } else {
    --a.ArchiveLevel;
  }
  FullScreenWindow();
}

// There is one slot: a number queued before the runner has read the last one replaces it. The
// handler returns first, and the command runs when the loop reads the internal code.
void QueueCommand(uint8_t number) {
  Archive().PendingCommand = number;
  StuffKey(arccode::RunPendingCommand);
}

// The same scheme for the add family, but the number is kept in the file list instead of the
// archive state.
void QueueAdd(uint8_t number) {
  Files().PendingAdd = number;
  StuffKey(arccode::RunPendingAdd);
}

// F5 and Alt-F3 act on all entries, whatever was tagged before.
void UntagRowsFirst() {
  FileList& f = Files();
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) f.RowTagged[i] = 0;
  f.TaggedCount = 0;
}

// The inner archive of the level back into the archive one level up; kept
// in the recovery directory when that failed. With `speak` (the user left
// the inner archive, nothing is ending) a failure also shows the
// archiver's words in the box.
void PutBackInnerArchive(int level, bool speak = false) {
  ArchiveState& a = Archive();
  // level must be at least 1: the archive at level is the file to store, and the one at level - 1
  // receives it.
  const std::string inner = a.ArchiveNameStack[static_cast<size_t>(level)].str();
  // An update that also deletes the file once it is stored, so success leaves no copy in the
  // current directory. Paths are left out of the stored name, and questions are answered with yes.
  arj::ArchiverLine line{.command = 'u', .switches = {"-e", "-d", "-y"}};
  line.AddPassword(GarbleWord());
  line.archive = a.ArchiveNameStack[static_cast<size_t>(level - 1)].str();
  line.operands = {inner};
  line.redirection = FreshListFile(kListK);
  const bool put_back = RunArchiverKeeping(Config().ArjProgram.view(), arj::WriteArchiverLine(line));
  // Lowered even after a failure. PutBackOpenArchives loops on this counter and would otherwise
  // never end.
  a.OpenInnerArchives = static_cast<uint8_t>(level - 1);
  // A file still here was not moved into the outer archive, so it is rescued with whatever was
  // changed in it.
  if (FileExists(inner)) KeepInRecovery(inner);
  if (!put_back && speak) ShowArchiverFailure();
}

// Enter: a stored archive is taken out into the current directory, shown one
// level deeper, and stored back with any change made to it; another entry is
// viewed.
void EnterStoredArchive() {
  ArchiveState& a = Archive();
  FileList& f = Files();
  if (f.RowCount == 0) return;
  const std::string name = f.RowName[f.CurrentRow].str();
  if (!IsArchiveName(name)) {
    // Entries that are no archives take the same path as the view key, on the next turn of the
    // loop.
    StuffKey(arccode::ViewKey);
    return;
  }
  // Levels 0 to 5 may open one more, so the deepest panel runs at level 6 and the name stack is
  // used up to that index.
  if (a.ArchiveLevel > 5) return;
  // Taken out, the last entry of the name would go back over the first.
  if (!ConfirmSharedName(SharedUse::kChange, "Enter", false)) return;
  // A file of that name here would pass for the stored one, and the update
  // afterwards would move it into the archive and delete it.
  if (FileExists(name)) {
    ShowErrorWindow("File " + name + " already exists in this directory !");
    return;
  }
  // The inner panel changes the shared level, on Esc for instance, so the outer one is kept in a
  // local.
  const uint8_t outer = a.ArchiveLevel;
  const std::string arj = Config().ArjProgram.str();
  arj::ArchiverLine take_out{.command = 'e'};
  take_out.AddPassword(PasswordWord());
  take_out.archive = a.ArchiveNameStack[outer].str();
  AddHighlightedRow(take_out);
  // The take-out line already names the outer archive. From here on the current archive is the
  // inner one, as the name row and the listing need it.
  a.ArchiveLevel = static_cast<uint8_t>(outer + 1);
  a.ArchiveNameStack[a.ArchiveLevel] = name;
  WriteArchiveNameRow();
  // A take-out that failed says why (its words are in K.L).
  take_out.redirection = FreshListFile(kListK);
  RunArchiverCommand(arj, arj::WriteArchiverLine(take_out));
  dos::SearchRec rec;
  // Whether the file arrived decides, not the archiver's result, which is ignored here.
  if (dos::FindFirst(name, dos::kArchive, rec) == 0) {
    // Counted before the inner panel starts, so that Alt-Q or Ctrl-Q inside it puts this archive
    // back too.
    a.OpenInnerArchives = static_cast<uint8_t>(outer + 1);
    ListArchive(listmode::Loading);
    ClearArchiveEntries();
    // A copy, not a reference, because the inner panel writes to the shared place.
    const ArchivePlace p = Place();
    ArchivePanel(panelmode::Run, "*.*", p.top, p.left, p.rows, p.width, p.row_attr, p.bar_attr);
    // If the terminal changed height inside, the old row count returns here. FollowTheTerminal
    // sees that it no longer fits and redraws the panel.
    Place() = p;
    // However the inner panel ended (Esc, or a listing that failed), this
    // panel's archive is current again.
    a.ArchiveLevel = outer;
    PutBackInnerArchive(outer + 1, true);
    TellKeptFiles();
  } else {
    a.ArchiveLevel = outer;
  }
  // The shared row list may hold the inner archive's entries by now, so the outer listing is made
  // and read again.
  RereadArchive();
  WriteArchiveNameRow();
}

// The panel's own keys; the comments name the command families.
std::vector<ArchiveBinding> OwnBindings() {
  using K = ArchiveKey;
  // A binding lists the codes that trigger it, then its handler. The last value, where given, is
  // the code sent by the matching menu item, so it must also stand in the first list or the menu
  // choice would do nothing. Plain moves have no menu item and leave it out.
  return {
      {{key::Down, arccode::Down}, nullptr, [](K&) { BarDown(); }},
      {{key::Up}, nullptr, [](K&) { BarUp(); }},
      {{key::PgDn}, nullptr, [](K&) { PageDown(); }},
      {{key::PgUp}, nullptr, [](K&) { PageUp(); }},
      {{key::End, key::CtrlPgDn}, nullptr, [](K&) { LastRow(); }},
      {{key::Home, key::CtrlPgUp}, nullptr, [](K&) { FirstRow(); }},
      {{key::Space, arccode::Tag}, nullptr, [](K&) { ToggleTag(); }, key::Space},
      {{plain::Plus, arccode::TagAll}, nullptr, [](K&) { TagAll(true); }, arccode::TagAll},
      {{plain::Minus, arccode::UntagAll}, nullptr, [](K&) { TagAll(false); }, arccode::UntagAll},
      {{'N'}, nullptr, [](K&) { QuickFileFind(); }, 'N'},
      {{key::F1}, nullptr, [](K&) { Help(); }},
      {{key::Enter}, nullptr, [](K&) { EnterStoredArchive(); }},
      {{key::Esc}, nullptr,
       [](K& k) {
         LeaveArchive();
         // An empty text still ends the loop: KeyLoop asks whether a result was set, not what it
         // contains.
         k.result = std::string();
       }},
      {{plain::Slash}, nullptr, [](K&) { PullDownMenu(); }},
      {{arccode::QuickFindResult}, nullptr, [](K&) { ShowQuickFindResult(); }},

      // Extraction.
      {{'E'}, nullptr,
       [](K&) {
         // The question comes before queueing, so a refusal leaves nothing pending.
         if (ConfirmSharedName(SharedUse::kTakeOut, "E", false)) QueueCommand(cmdno::ExtractHighlighted);
       },
       'E'},
      {{plain::CtrlE, arccode::ExtractTagged}, nullptr,
       [](K&) {
         if (ConfirmSharedName(SharedUse::kTakeOut, "Ctrl-E", true)) QueueCommand(cmdno::ExtractTagged);
       },
       arccode::ExtractTagged},
      {{key::AltX, arccode::ExtractAll}, nullptr, [](K&) { QueueCommand(cmdno::ExtractAll); }, arccode::ExtractAll},
      {{key::AltP, arccode::ExtractPath}, nullptr, [](K&) { arccmd::ExtractPathDialog(); }, arccode::ExtractPath},
      {{'P', arccode::Password}, nullptr, [](K&) { arccmd::PasswordDialog(); }, arccode::Password},
      {{'O'}, nullptr, [](K&) { arccmd::ToggleOverwriteMode(); }, 'O'},
      {{key::F8, arccode::RemovePaths}, nullptr, [](K&) { arccmd::RemovePathsKey(); }, arccode::RemovePaths},

      // Maintenance.
      {{key::F2, arccode::ViewKey, arccode::View}, nullptr, [](K&) { arccmd::ViewEntry(); }, arccode::View},
      {{key::F3, arccode::Edit}, nullptr, [](K&) { arccmd::EditEntry(); }, arccode::Edit},
      {{'D'}, nullptr, [](K&) { arccmd::DeleteHighlightedEntry(); }, 'D'},
      {{key::AltD, arccode::DeleteTagged}, nullptr, [](K&) { arccmd::DeleteTaggedEntries(); }, arccode::DeleteTagged},
      {{'R'}, nullptr, [](K&) { arccmd::RenameHighlightedEntry(); }, 'R'},
      {{key::AltR, arccode::RenameTagged}, nullptr, [](K&) { arccmd::RenameTaggedEntries(); }, arccode::RenameTagged},
      {{'A'}, nullptr, [](K&) { QueueAdd(addno::AddAll); }, 'A'},
      {{'M'}, nullptr, [](K&) { QueueAdd(addno::MoveAll); }, 'M'},
      {{'U'}, nullptr, [](K&) { QueueAdd(addno::UpdateAll); }, 'U'},
      {{'F'}, nullptr, [](K&) { QueueAdd(addno::FreshenAll); }, 'F'},
      {{key::AltA, arccode::AddList}, nullptr, [](K&) { QueueAdd(addno::AddList); }, arccode::AddList},
      {{key::AltM, arccode::MoveList}, nullptr, [](K&) { QueueAdd(addno::MoveList); }, arccode::MoveList},
      {{key::AltU, arccode::UpdateList}, nullptr, [](K&) { QueueAdd(addno::UpdateList); }, arccode::UpdateList},
      {{key::AltF, arccode::FreshenList}, nullptr, [](K&) { QueueAdd(addno::FreshenList); }, arccode::FreshenList},
      {{'C'}, nullptr,
       [](K&) {
         if (ConfirmSharedName(SharedUse::kRename, "C", false)) QueueCommand(cmdno::CommentHighlighted);
       },
       'C'},
      {{key::AltC, arccode::CommentTagged}, nullptr, [](K&) { QueueCommand(cmdno::CommentTagged); },
       arccode::CommentTagged},
      {{key::AltF4, arccode::CommentAll}, nullptr, [](K&) { QueueCommand(cmdno::CommentAll); }, arccode::CommentAll},
      {{key::AltV, arccode::ViewComments}, nullptr, [](K&) { QueueCommand(cmdno::ViewComments); },
       arccode::ViewComments},
      {{'T'}, nullptr, [](K&) { QueueCommand(cmdno::Test); }, 'T'},
      {{'W'}, nullptr, [](K&) { QueueCommand(cmdno::WhereStrings); }, 'W'},
      {{key::AltI, arccode::CheckArchiver}, nullptr, [](K&) { QueueCommand(cmdno::CheckArchiver); },
       arccode::CheckArchiver},
      {{key::F4, arccode::PrintHighlighted}, nullptr,
       [](K&) {
         if (ConfirmSharedName(SharedUse::kEvery, "F4", false)) QueueCommand(cmdno::PrintHighlighted);
       },
       arccode::PrintHighlighted},
      {{plain::CtrlP, arccode::PrintTagged}, nullptr, [](K&) { QueueCommand(cmdno::PrintTagged); },
       arccode::PrintTagged},
      {{key::F5, arccode::PrintAll}, nullptr,
       [](K&) {
         UntagRowsFirst();
         QueueCommand(cmdno::PrintAll);
       },
       arccode::PrintAll},
      {{key::AltF1, arccode::ShowHighlighted}, nullptr,
       [](K&) {
         if (ConfirmSharedName(SharedUse::kEvery, "Alt-F1", false)) QueueCommand(cmdno::ShowHighlighted);
       },
       arccode::ShowHighlighted},
      {{key::AltF2, arccode::ShowTagged}, nullptr, [](K&) { QueueCommand(cmdno::ShowTagged); }, arccode::ShowTagged},
      {{key::AltF3, arccode::ShowAll}, nullptr,
       [](K&) {
         UntagRowsFirst();
         QueueCommand(cmdno::ShowAll);
       },
       arccode::ShowAll},
      {{'L'}, nullptr, [](K&) { arccmd::CreateArchiveList(); }, 'L'},
      {{plain::CtrlR, arccode::Run}, nullptr, [](K&) { arccmd::RunHighlightedEntry(); }, arccode::Run},
      {{plain::CtrlV, arccode::VirusCheck}, nullptr, [](K&) { arccmd::CheckForViruses(); }, arccode::VirusCheck},

      // Sorting and information.
      {{'S'}, nullptr, [](K&) { arccmd::SortRowsDialog(); }, 'S'},
      {{plain::CtrlS, arccode::SortArchive}, nullptr, [](K&) { arccmd::SortArchiveDialog(); }, arccode::SortArchive},
      {{'I'}, nullptr, [](K&) { arccmd::ArchiveInformation(); }, 'I'},

      // The internal codes of the runners.
      {{arccode::RunPendingCommand}, nullptr, [](K&) { arccmd::RunPendingArchiveCommand(); }},
      {{arccode::RunPendingAdd}, nullptr, [](K&) { arccmd::RunPendingAdd(); }},

      // Outside programs and the end of the program.
      // What ran may have changed the archive: its listing is read again.
      {{key::F10, arccode::DosShell}, nullptr,
       [](K&) {
         // The archive is named relative to a directory that is gone now.
         if (DosShell()) Archive().EndPanel = true;
         else RereadArchive();
       },
       arccode::DosShell},
      {{key::AltE, arccode::Execute}, nullptr,
       [](K&) {
         ExecuteDialog();
         // Esc ran nothing (and empties the name).
         if (!Runs().LastExecuteName.Empty()) RereadArchive();
       },
       arccode::Execute},
      {{key::AltQ}, nullptr,
       [](K&) {
         // Inner archives lie as files in the current directory while they are open. They go back
         // into their outer archives first, or changes made in them would not reach the archive on
         // disk.
         PutBackOpenArchives();
         Shutdown(true);
       }},
      {{plain::CtrlQ}, nullptr,
       [](K&) {
         PutBackOpenArchives();
         Shutdown(false);
       }},
  };
}

// One key. Returns the panel's result when the key ends the loop.
std::optional<std::string> Dispatch(KeyCode k) {
  // Handlers report the end of the panel through this object. Of the panel's own bindings only Esc
  // does so, and the others leave the result unset.
  ArchiveKey key;
  RunBinding(ArchiveBindings(), k, key);
  return key.result;
}

// The whole screen again, in the text mode in use: the desktop, the
// panel's furniture, its rows, the bar on the same row where it fits.
void RedrawWholeScreen() {
  ArchivePlace& p = Place();
  FileList& f = Files();
  // The desktop comes first because the panel's window is drawn over it. The hook may be unset.
  if (Hooks().draw_desktop != nullptr) Hooks().draw_desktop();
  DrawArchiveFurniture();
  // For an inner archive the row shows the name alone, replacing the text with the directory that
  // the furniture has just written.
  if (Archive().ArchiveLevel > 0) WriteArchiveNameRow();
  p.rows = ArchiveRows();
  const int v = p.rows;
  if (f.BarRow > v) f.BarRow = static_cast<uint16_t>(v);
  if (f.CurrentRow >= 1 && f.BarRow > f.CurrentRow) f.BarRow = f.CurrentRow;
  if (f.BarRow < 1) f.BarRow = 1;
  // Both divisions depend on the new height: 40 rows on 18 lines make 3 pages, and row 20 lies on
  // page 2.
  f.PageCount = static_cast<uint16_t>((f.RowCount + v - 1) / v);
  f.CurrentPage = static_cast<uint16_t>(f.CurrentRow >= 1 ? (f.CurrentRow - 1) / v + 1 : 1);
  ClearArchiveEntries();
  DrawRowsFrom(f.CurrentRow - f.BarRow + 1);
  DrawArchiveStatus();
  ShowBar();
}

// A new height of the terminal is taken while the panel waits.
void FollowTheTerminal() {
  const bool resized = con::NewSizeWaiting();
  // Taken before the comparison below, because ArchiveRows depends on the size in force.
  if (resized) con::TakeNewSize();
  // A panel inside this one may have taken it: the place kept is of the old one.
  const bool stale = Place().rows != ArchiveRows();
  if (ScreenLost() || resized || stale) RedrawWholeScreen();
}

std::string KeyLoop() {
  ArchiveState& a = Archive();
  // A request left over from before must not close this panel after its first key.
  a.EndPanel = false;
  for (;;) {
    // Drawn before the first test for a key, so that the bar comes with the
    // rest of the screen.
    do {
      // Repeated while no key waits, so a resize or a change of the shift keys shows without a key
      // press.
      FollowTheTerminal();
      DrawArchiveKeyBar();
    } while (!con::KeyPressed());
    // Esc has already left the archive in its handler, so this return must not call LeaveArchive
    // again.
    if (std::optional<std::string> result = Dispatch(ReadKeyCode())) return *result;
    FullScreenWindow();
    if (a.EndPanel) {
      // Cleared before returning, since an enclosing panel's loop reads the same flag and would
      // close as well.
      a.EndPanel = false;
      LeaveArchive();
      return std::string();
    }
  }
}

// An item is the key's column and name, then the column and text of its meaning. The items join
// without gaps, and the trailing blanks count: in all three tables the last text ends at column
// 80, so one bar fully covers another when a shift key is pressed. Changing a text means moving
// the columns after it.
constexpr KeyBarItem kPlainBar[] = {
    {1, "F1", 3, "=HELP  "},          {10, "F2", 12, "=VIEW  "},  {19, "F3", 21, "=EDIT  "},
    {28, "F4", 30, "=PRINT  "},       {38, "F5", 40, "=PRINT ALL  "}, {52, "F8", 54, "=REMOVE_PATH "},
    {67, "F10", 70, "=DOS "},         {75, "/", 76, "=MENU"},
};
constexpr KeyBarItem kCtrlBar[] = {
    {1, "E", 2, "=EXTRACT TAGED FILES   "}, {25, "P", 26, "=PRINT FILES   "}, {41, "S", 42, "=SORT  "},
    {49, "R", 50, "=RUN  "},                {56, "V", 57, "=CHECK FOR VIRUS        "},
};
constexpr KeyBarItem kAltBar[] = {
    {1, "A", 2, "=ADD  "},   {8, "C", 9, "=COMMENT "},   {18, "D", 19, "=DEL  "},
    {25, "M", 26, "=MOVE "}, {32, "R", 33, "=REN  "},    {39, "U", 40, "=UPDATE  "},
    {49, "P", 50, "=PATH  "}, {57, "X", 58, "=EXTRACT  "}, {68, "Q", 69, "=QUIT       "},
};

}  // namespace

// The page size grows line by line with a terminal taller than the standard screen.
int ArchiveRows() { return kArchiveRows + con::ExtraRows(); }

// Builds a fresh copy, so changes to it do not reach the running panel.
std::vector<ArchiveBinding> ArchivePanelBindings() { return OwnBindings(); }

// The table in use, built on the first call. Changes made through the reference count from the
// next key on.
std::vector<ArchiveBinding>& ArchiveBindings() {
  static std::vector<ArchiveBinding> table = OwnBindings();
  return table;
}

// Works from the innermost archive outwards, because an inner archive must have received its own
// contents before it is stored one level up.
void PutBackOpenArchives() {
  ArchiveState& a = Archive();
  while (a.OpenInnerArchives > 0) PutBackInnerArchive(a.OpenInnerArchives);
  a.ArchiveLevel = 0;
}

// Besides .ARJ, the volume extensions starting with .A0 and .A1 count, so DATA.A02 opens as an
// archive and DATA.A20 is viewed. The extension is searched for anywhere in the name.
bool IsArchiveName(std::string_view name) {
  return Pos(".ARJ", name) > 0 || Pos(".A0", name) > 0 || Pos(".A1", name) > 0;
}

void ClearArchiveEntries() {
  const ArchivePlace& p = Place();
  SetTextAttr(BackgroundAttr(Colors().PanelBackground));
  ClearRect(p.left, p.top + 1, Right(p), p.top + p.rows);
}

void DrawArchiveStatus() {
  const FileList& f = Files();
  const uint8_t attr = Colors().TagMark;
  // Three digits as long as the counts fit; wider counts widen both fields,
  // "[POS:" growing to the left so that it stays clear of the frame's corner.
  static size_t shown_width = 3;
  const size_t width = std::max<size_t>(3, std::to_string(f.RowCount).size());
  // The width last drawn is remembered between calls. When it changes, the frame line is drawn
  // again first, as a narrower field would leave characters of the wider one behind.
  if (width != shown_width) {
    // The frame line again under fields that were wider.
    WriteAtAttr(Low(23), 3, static_cast<uint8_t>((Colors().PanelBackground * 16) & 0xFF), 0, std::string(74, '\xC4'));
    shown_width = width;
  }
  const std::string pos = "[POS:" + RightIn(f.CurrentRow, width) + " /" + RightIn(f.RowCount, width) + "]";
  WriteAtAttr(Low(23), 10, attr, 0, "[TAGED:" + RightIn(f.TaggedCount, width) + "]");
  // The field ends at column 73 whatever its width: three digits make 14 characters from column
  // 60, four make 16 from column 58.
  WriteAtAttr(Low(23), 74 - static_cast<int>(pos.size()), attr, 0, pos);
}

std::string ArchiveFileNameText() {
  std::string dir = dos::GetDir(0);
  // A root directory ends in a backslash, and the one added below would double it.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return "Arj filename  : " + dir + "\\" + CurrentArchiveName();
}

void WriteArchiveNameRow() {
  SetTextAttr(BackgroundAttr(Colors().PanelBackground));
  ClearRect(4, 4, 75, 4);
  WriteAtAttr(4, 4, Colors().TagMark, 0, "Arj filename  : " + CurrentArchiveName());
}

void DrawOverwriteLabel() {
  const ArchivePlace& p = Place();
  const ColorScheme& c = Colors();
  // The dashes are drawn first because the labels differ in length: the longer one fills columns
  // 56 to 75, the shorter only 58 to 73, and its ends would otherwise stay visible.
  WriteAtAttr(5, p.left, c.RowText, 0, DashLine(p));
  if (Archive().OverwriteMode) WriteAtAttr(5, 58, c.TagMark, 0, "[OVERWRITE MODE]");
  else WriteAtAttr(5, 56, c.TagMark, 0, "[NOT OVERWRITE MODE]");
}

std::string ExtractedDirLine() {
  // Columns 20 to 76: a whole DOS current directory is longer.
  constexpr size_t kRoom = 57;
  return "Extracted dir : " + FitDosPath(Program().ExtractPath.view(), kRoom);
}

void DrawArchiveFurniture() {
  const ArchivePlace& p = Place();
  const ColorScheme& c = Colors();
  // The window has to come first, since it covers the area where the texts are written.
  OpenWindow(2, 2, 77, Low(23), c.PanelBackground, c.ShadowAttr, 4);
  WriteAtAttr(3, 4, c.RowText, 0, ExtractedDirLine());
  // A deep directory is cut where the frame begins.
  WriteAtAttr(4, 4, c.TagMark, 0, Copy(ArchiveFileNameText(), 1, 72));
  DrawOverwriteLabel();
  WriteAtAttr(6, 3, c.TagMark, 0, kHeading);
  WriteAtAttr(7, p.left, c.RowText, 0, DashLine(p));
}

void DrawArchiveKeyBar() {
  DrawShiftKeyBar(kPlainBar, kCtrlBar, kAltBar);
}

std::string ArchivePanel(uint8_t mode, std::string_view /*mask*/, int top, int left, int rows, int width,
                         uint8_t rowAttr, uint8_t barAttr) {
  ArchivePlace& p = Place();
  p.top = top;
  p.left = left;
  // At least one line, as the page count below divides by it.
  p.rows = rows < 1 ? 1 : rows;
  p.width = width;
  p.row_attr = rowAttr;
  p.bar_attr = barAttr;
  FileList& f = Files();
  ArchiveState& a = Archive();
  FullScreenWindow();

  // Run reads the listing and normally stays in the key loop until the archive is left. Other
  // modes draw the rows already stored and return at once.
  if (mode == panelmode::Run) {
    f.ClearRows();
    f.TaggedCount = 0;
    SetCursorShape(con::kCursorHidden);
    ReadArchiveListing();
    if (a.ListingFailed) {
      // A failed listing puts its message in the first row.
      ShowErrorWindow(f.RowLine[1].view());
      // The archive is left: at level 0 nothing remains to be taken out.
      if (a.ArchiveLevel == 0) {
        DeleteFiles(kRemoveTempDir);
        TellKeptFiles();
      }
      FullScreenWindow();
      return std::string();
    }
    // An inner panel is drawn inside the frame of the outer one, and its caller has already
    // written the name row.
    if (a.ArchiveLevel == 0) DrawArchiveFurniture();
    if (f.RowsLeftOut > 0) ShowRowsLeftOut();
  }

  // A position found by Quick File Find must survive a redraw until its internal code is read.
  if (!a.KeepPosition) {
    f.BarRow = 1;
    f.CurrentPage = 1;
  }
  f.CurrentRow = 1;
  ClearArchiveEntries();
  // Rounded up: 31 rows on 15 lines make 3 pages, and an empty archive has 0.
  f.PageCount = (f.RowCount + p.rows - 1) / p.rows;
  for (int k = 1; k <= p.rows && k <= f.RowCount; ++k) DrawEntryRow(k, k);
  DrawArchiveStatus();
  DrawEntryBar(1, 1);

  // A sort mode other than 0 also returns without entering the loop.
  if (mode != panelmode::Run || f.SortMode != 0) return std::string();
  return KeyLoop();
}

// Draws the stored rows at the same place, with the bar back on the first row.
void RedrawArchivePanel() {
  const ArchivePlace p = Place();
  ArchivePanel(panelmode::Redraw, "*.*", p.top, p.left, p.rows, p.width, p.row_attr, p.bar_attr);
}

// Returns false when the listing failed. The panel is then due to close, so callers should not go
// on using the rows.
bool RereadArchive() {
  ListArchive(listmode::Reread);
  ClearArchiveEntries();
  return ShowFreshListing();
}

bool RereadArchiveKeepingRow() {
  FileList& f = Files();
  const int was = f.CurrentRow;
  // Remembered as a copy, because the reread replaces the rows.
  const std::string name = was >= 1 && was <= f.RowCount ? f.RowName[static_cast<size_t>(was)].str() : std::string();
  if (!RereadArchive() || f.RowCount == 0) return false;
  // The same row when it still holds the name, else the first of the name.
  int row = std::clamp(was, 1, f.RowCount);
  // After row 20 of 20 was deleted, the bar falls back to row 19. If no row holds the old name, it
  // stays on this clamped row.
  if (f.RowName[static_cast<size_t>(row)].view() != name) {
    for (int i = 1; i <= f.RowCount; ++i) {
      if (f.RowName[static_cast<size_t>(i)].view() == name) {
        row = i;
        break;
      }
    }
  }
  const int v = Place().rows;
  const int page = (row - 1) / v;
  ShowPageWithBar(page, row - page * v);
  return true;
}

bool ShowFreshListing() {
  ReadArchiveListing();
  if (Archive().ListingFailed) {
    ShowErrorWindow(Files().RowLine[1].view());
    // The message row must not pass for an entry, so the list counts as empty.
    Files().RowCount = 0;
    ClearArchiveEntries();
    DrawArchiveStatus();
    // The key loop looks at this after the running handler returns and then leaves the archive.
    Archive().EndPanel = true;
    return false;
  }
  if (Files().RowsLeftOut > 0) ShowRowsLeftOut();
  RedrawArchivePanel();
  return true;
}

}  // namespace molvek
