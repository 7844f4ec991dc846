/*
 * Runs a directory panel: it scans a directory into rows, draws them with a highlight bar, and
 * turns keys and mouse events into bar moves, tags and commands. DirectoryPanel records where the
 * panel lies, lets OpeningSteps scan and draw, and, if interactive, stays in KeyLoop until a
 * binding sets a result. The drawing and moving functions share the state behind Files(): the row
 * tables, the current row, the bar's line, the page and the mode flags. Panels can nest, so a
 * stack of places tells ActivePanel which one is innermost. Rows, pages and bar lines count from
 * 1, except where a page is called zero-based.
 */
#include "dirpanel/panel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dirpanel/codes.h"
#include "dirpanel/commands.h"
#include "dirpanel/filelist.h"
#include "dirpanel/keys.h"
#include "dirpanel/scan.h"
#include "dirpanel/tagging.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "program/program.h"
#include "ui/colors.h"
#include "ui/keybar.h"
#include "ui/msgbox.h"
#include "ui/pager.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

// Holds pointers to the PanelPlace locals of the DirectoryPanel calls in progress; it owns none of
// them. A pointer is valid only until its call returns, which is why PlaceScope pops it.
struct PanelRuntime {
  std::vector<const PanelPlace*> running;  // the places of the calls in progress, innermost last
  // What ActivePanel returns while no panel call is running.
  PanelPlace main_place;
};

PanelRuntime& Runtime() {
  static PanelRuntime rt;
  return rt;
}

// Keeps the place of a panel call on the stack for the call's duration,
// also when the call ends by an exception (a test's end of the program).
class PlaceScope {
 public:
  // Stores the address, not a copy, so `p` must outlive the scope. A height that RedrawWholeScreen
  // changes later is therefore seen through ActivePanel too.
  explicit PlaceScope(const PanelPlace& p) { Runtime().running.push_back(&p); }
  ~PlaceScope() { Runtime().running.pop_back(); }
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;
};

// The rows lie below p.top, on lines top + 1 to top + visible_rows, and take width - 1 columns:
// left 5 and width 25 give columns 5 to 28. ClearPanelArea and the hit test in MouseKey use the
// same bounds; change them together.
void PanelWindow(const PanelPlace& p) {
  con::Window(p.left, p.top + 1, p.left + p.width - 2, p.top + p.visible_rows);
}

void ClearPanelArea(const PanelPlace& p) {
  SetTextAttr(BackgroundAttr(Colors().PanelBackground));
  ClearRect(p.left, p.top + 1, p.left + p.width - 2, p.top + p.visible_rows);
}

// Writes the whole row first and then its second character again in mark_attr, so the tag mark can
// have its own colour. An index outside the stored rows draws nothing. The length test keeps
// substr from throwing on an empty row.
void DrawRowAt(const PanelPlace& p, int index, int line, uint8_t attr, uint8_t mark_attr) {
  if (index < 1 || static_cast<size_t>(index) > Files().RowsStored()) return;
  const Str<79>& text = Files().RowLine[static_cast<size_t>(index)];
  WriteAtAttr(p.top + line, p.left, attr, 0, text.view());
  if (text.Length() >= 2) WriteAtAttr(p.top + line, p.left + 1, mark_attr, 0, text.view().substr(1, 1));
}

// The row's text is read here before DrawRowAt checks the index, so the caller must pass an
// existing row.
void DrawNormal(const PanelPlace& p, int index, int line) {
  const Str<79>& text = Files().RowLine[static_cast<size_t>(index)];
  DrawRowAt(p, index, line, p.row_attr, PickMarkAttr(text.view()));
}

// Row 25 for row `index`: the host name behind its DOS name (for a
// directory row the name between "<" and ">"); nothing for "." and "..",
// which name no entry of their own, nor for a missing row.
void ShowRowLongName(int index) {
  const FileList& f = Files();
  std::string dos_name, host;
  if (index >= 1 && index <= f.RowCount) {
    dos_name = f.RowName[static_cast<size_t>(index)].str();
    const std::string_view line = f.RowLine[static_cast<size_t>(index)].view();
    // A directory row has no entry in RowName, so its name is cut out of the displayed line.
    if (dos_name.empty() && IsDirectoryRow(line)) {
      const std::string_view inner = line.substr(line.find('<') + 1);
      dos_name = inner.substr(0, inner.find('>'));
    }
  }
  // Zero from HostPathOf counts as success; any other result leaves the long name blank.
  if (!dos_name.empty() && dos_name != "." && dos_name != ".." && dos::HostPathOf(dos_name, host) == 0) {
    // Keeps the last path component. Without a slash, npos + 1 wraps to 0 and nothing is erased.
    host.erase(0, host.rfind('/') + 1);
  } else {
    host.clear();
  }
  ShowLongName(host, dos_name);
}

// The mark gets the bar's own colour, so a tagged row shows no separate mark colour under the bar.
// Row 25 is refreshed here, so every bar move that draws through this function also updates the
// long name.
void DrawBarAt(const PanelPlace& p, int index, int line) {
  DrawRowAt(p, index, line, p.bar_attr, p.bar_attr);
  ShowRowLongName(index);
}

// One character of a name on row 25: as the host's text (UTF-8) over its
// cells, and in the screen's characters. Control characters are shown as
// text ("^A", "M-^[" for a C1 control); bytes that are no UTF-8 as "?".
struct NameChar {
  // `utf8` and `cells` describe the text for the terminal, `screen` the same character in one-byte
  // screen characters. The two widths can differ: a wide character takes two cells but one screen
  // character.
  std::string utf8;
  int cells = 1;
  std::string screen;
  bool plain = true;  // printable ASCII: the same in both
};

// Cells of a character on a terminal: two for the wide (East Asian,
// emoji), none for a combining mark.
int CellsOf(char32_t u) {
  struct Range {
    char32_t from, to;
  };
  // Searched before kWide, so a character in both tables would count as zero cells.
  static constexpr Range kNone[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}};
  static constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF},
                                    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
                                    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
                                    {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
  for (const Range& r : kNone)
    if (u >= r.from && u <= r.to) return 0;
  for (const Range& r : kWide)
    if (u >= r.from && u <= r.to) return 2;
  return 1;
}

// Decodes UTF-8 by hand, one NameChar per character. The bytes C3 A9, for example, give length 2
// and the start value 3; the second byte adds its low six bits, (3 << 6) | 0x29 = 0xE9.
std::vector<NameChar> NameChars(std::string_view text) {
  std::vector<NameChar> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The leading bits give the sequence length: 110 means two bytes, 1110 three, 11110 four.
    // Anything else, such as a stray continuation byte, gives 0 and is handled as invalid.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t u = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text is invalid; the test also keeps the loop below
    // from reading past the end.
    bool valid = n > 0 && i + n <= text.size();
    for (size_t k = 1; valid && k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      valid = (c >> 6) == 2;
      u = (u << 6) | (c & 0x3F);
    }
    NameChar c;
    // Just one byte is skipped, so decoding resumes at the very next byte and a valid character
    // after a bad lead byte is not lost.
    if (!valid) {
      c.utf8 = c.screen = "?";
      c.plain = false;
      out.push_back(c);
      ++i;
      continue;
    }
    i += n;
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) {
      // The low part plus 0x40 gives the letter: 0x01 becomes "^A", and 0x9B becomes 0x1B and then
      // "M-^[". 0x7F has no such letter and is shown as "^?".
      std::string caret = u >= 0x80 ? "M-^" : "^";
      const char32_t low = u >= 0x80 ? u - 0x80 : u;
      caret += low == 0x7F ? '?' : static_cast<char>(low + 0x40);
      c.utf8 = c.screen = caret;
      // The replacement is two or four ASCII characters, each one cell wide. `plain` stays true
      // because both forms are the same text.
      c.cells = static_cast<int>(caret.size());
      out.push_back(c);
      continue;
    }
    con::AppendUtf8(c.utf8, u);
    c.cells = CellsOf(u);
    c.plain = u < 0x80;
    const int code = con::TypedCharToCp437(u);
    // A combining mark has no cell of its own, so its screen text stays empty while its UTF-8
    // still follows the base character. A character without a screen code becomes "?".
    if (c.cells > 0) c.screen = code < 0 ? "?" : std::string(1, static_cast<char>(code));
    out.push_back(c);
  }
  return out;
}

// Clears the panel and draws rows first.. on its lines.
void DrawScreenful(const PanelPlace& p, int first) {
  // Lines past the last row stay blank from the clearing. The bar is not drawn; callers do that
  // afterwards.
  const FileList& f = Files();
  ClearPanelArea(p);
  for (int line = 1; line <= p.visible_rows; ++line) {
    const int index = first + line - 1;
    if (index >= 1 && index <= f.RowCount) DrawNormal(p, index, line);
  }
}

void ScrollLines(const PanelPlace& p, bool up) {
  PanelWindow(p);
  SetTextAttr(BackgroundAttr(Colors().PanelBackground));
  con::GotoXY(1, 1);
  if (up) con::DelLine();
  else con::InsLine();
  FullScreenWindow();
}

// ---- scan and first drawing ------------------------------------------------


void OpeningSteps(const PanelPlace& p) {
  // Prepares the shared list for a new panel or a refresh. With SortMode 0 the rows are scanned
  // afresh; otherwise the rows already in the list are kept and just drawn again from the top.
  FileList& f = Files();
  const ColorScheme& c = Colors();
  if (!f.PendingAdd) {
    SetTextAttr(BackgroundAttr(c.PanelBackground));
    ClearRect(16, 4, 28, 4);
    WriteAtAttr(4, 16, c.TagMark, 0, "0");
  }
  if (f.SortMode == 0 && f.CompressKind != compresskind::AddSelection) ShowDiskInfo();
  if (f.SortMode == 0) {
    f.ClearRows();
    f.TaggedCount = 0;
  }
  f.CurrentRow = 1;
  // A pending quick find has left its page and bar line in these fields for ShowQuickFindResult,
  // so they must survive this reset.
  if (!f.QuickFindPending) {
    f.BarRow = 1;
    f.CurrentPage = 1;
  }
  f.VisibleRows = p.visible_rows;
  SetCursorShape(con::kCursorHidden);
  ClearPanelArea(p);
  if (f.SortMode == 0) {
    // Selections and the file list go by the panel's mask; the main panel browses without one.
    const int n = (f.SelectMode || f.FileListMode) ? MaskScan(f, p.mask.view()) : BrowseScan(f);
    f.RowCount = n;
  }
  if (f.RowCount > RowLimit()) f.RowCount = RowLimit();
  if (f.RowsLeftOut > 0) ShowRowsLeftOut();
  // CurrentRow stays 1 although no such row exists, so code that acts on the current row has to
  // check RowCount, as Dispatch does for no_file.
  if (f.RowCount == 0) {
    WriteAtAttr(p.top, p.left + 3, c.TagMark, 0, "[EMPTY DIRECTORY]");
    ShowLongName("", "");
    return;
  }
  // Rounds up: 35 rows on 16 lines give (35 + 15) / 16 = 3 pages.
  f.PageCount = (f.RowCount + p.visible_rows - 1) / p.visible_rows;
  for (int line = 1; line <= p.visible_rows && line <= f.RowCount; ++line) DrawNormal(p, line, line);
  DrawBarAt(p, 1, 1);
  dos::ReadAheadAttributes();  // while the first key is awaited
}

// ---- the keys of the panel itself ---------------------------------------------

void BarDown(const PanelPlace& p) {
  // The old row is redrawn in its normal colours before anything moves, or the bar would scroll
  // along with it. On the last line the rows scroll and the bar's line stays.
  FileList& f = Files();
  if (f.CurrentRow >= f.RowCount) return;
  DrawNormal(p, f.CurrentRow, f.BarRow);
  if (f.BarRow < p.visible_rows) ++f.BarRow;
  else ScrollLines(p, true);
  // Pages go by row number, not by what is on the screen: with 16 lines, leaving row 16 for row 17
  // starts page 2, wherever the bar stands.
  if (f.CurrentRow % p.visible_rows == 0) ++f.CurrentPage;
  ++f.CurrentRow;
  DrawBarAt(p, f.CurrentRow, f.BarRow);
}

void BarUp(const PanelPlace& p) {
  FileList& f = Files();
  if (f.CurrentRow <= 1) return;
  DrawNormal(p, f.CurrentRow, f.BarRow);
  --f.CurrentRow;
  // Tested after the decrement, the mirror of BarDown: going from row 17 to row 16 returns to page
  // 1.
  if (f.CurrentRow % p.visible_rows == 0) --f.CurrentPage;
  if (f.BarRow < 2) {
    ScrollLines(p, false);
    DrawBarAt(p, f.CurrentRow, 1);
  } else {
    --f.BarRow;
    DrawBarAt(p, f.CurrentRow, f.BarRow);
  }
}

// Leaves CurrentPage alone; callers set it before the call.
void ShowPageFrom(const PanelPlace& p, int first) {
  FileList& f = Files();
  DrawScreenful(p, first);
  f.CurrentRow = first;
  f.BarRow = 1;
  DrawBarAt(p, f.CurrentRow, 1);
}

void PageDown(const PanelPlace& p) {
  FileList& f = Files();
  if (f.CurrentPage >= f.PageCount) return;
  // Taken from the old page number, before the increment: from page 1 with 16 lines, the next page
  // begins at row 17.
  const int first = p.visible_rows * f.CurrentPage + 1;
  ++f.CurrentPage;
  ShowPageFrom(p, first);
}

void PageUp(const PanelPlace& p) {
  FileList& f = Files();
  if (f.CurrentPage <= 1) return;
  // CurrentPage counts from 1, so the page before it has the zero-based number CurrentPage - 2:
  // from page 3 with 16 lines, row 17 comes first.
  const int first = p.visible_rows * (f.CurrentPage - 2) + 1;
  --f.CurrentPage;
  ShowPageFrom(p, first);
}

// The last screenful: the last V rows, not the last page-aligned block.
void LastScreenful(const PanelPlace& p) {
  FileList& f = Files();
  if (f.CurrentPage == f.PageCount || f.CurrentRow == f.RowCount) return;
  int first = f.RowCount - p.visible_rows + 1;
  if (first < 1) first = 1;
  DrawScreenful(p, first);
  f.CurrentRow = f.RowCount;
  f.BarRow = f.RowCount - first + 1;
  f.CurrentPage = f.PageCount;
  DrawBarAt(p, f.CurrentRow, f.BarRow);
}

void FirstScreenful(const PanelPlace& p) {
  FileList& f = Files();
  if (f.CurrentRow < p.visible_rows) return;
  f.CurrentPage = 1;
  ShowPageFrom(p, 1);
}

// The zero-based page `page` with the bar on its line `bar`.
void ShowPageWithBar(const PanelPlace& p, int page, int bar) {
  // Turns the zero-based page into the one-based fields: page 2, bar 3 and 16 lines draw from row
  // 33, with CurrentRow 35 and CurrentPage 3.
  FileList& f = Files();
  DrawScreenful(p, p.visible_rows * page + 1);
  f.CurrentRow = p.visible_rows * page + bar;
  f.BarRow = bar;
  f.CurrentPage = page + 1;
  DrawBarAt(p, f.CurrentRow, f.BarRow);
}

// The quick file find has set CurrentPage (zero-based) and BarRow.
void ShowQuickFindResult(const PanelPlace& p) {
  FileList& f = Files();
  // Without a pending find CurrentPage is one-based, and using it here would show the wrong page.
  // The flag is cleared so that each result is applied once.
  if (!f.QuickFindPending) return;
  f.QuickFindPending = false;
  ShowPageWithBar(p, f.CurrentPage, f.BarRow);
}

void ToggleTag(const PanelPlace& p) {
  FileList& f = Files();
  // An empty panel has no row to tag.
  if (!ToggleRowTag(f, kDirectoryMarkColumn)) return;
  // The row's text has changed, so the bar is drawn again before it moves on.
  DrawBarAt(p, f.CurrentRow, f.BarRow);
  // The move down goes through the key queue, so KeyLoop carries it out as a step of its own and
  // tagging can be repeated key by key.
  StuffKey(dircode::Down);
  if (!f.PendingAdd) ShowTaggedTotal();
}

void RedrawAfterTagging(const PanelPlace& p) {
  FileList& f = Files();
  DrawScreenful(p, f.CurrentRow - f.BarRow + 1);
  DrawBarAt(p, f.CurrentRow, f.BarRow);
  if (!f.PendingAdd) ShowTaggedTotal();
}

void TagAll(const PanelPlace& p, bool tagged) {
  FileList& f = Files();
  const int count = MarkAllRows(f, tagged, kDirectoryMarkColumn);
  // The binding for deleting tagged files tests this count, so it has to follow the marks.
  f.TaggedCount = tagged ? count : 0;
  RedrawAfterTagging(p);
}

void Help() {
  const ColorScheme& c = Colors();
  // The screen is saved before the window opens and put back last, after the pager has finished
  // and the full window is set again.
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  OpenWindow(15, 3, 65, Low(21), c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(3, 37, c.DialogTitle, 0, "[HELP]");
  ShowTextPages(HelpFileName(), 17, 4, 64, Low(20), 16, 1, 4, kPagerDelay, c.DialogBackground, c.DialogTitle,
                c.PromptText, 16 + con::ExtraRows());
  FullScreenWindow();
  RestoreScreen(*saved);
}

// FileListMode alone is not enough: RefreshPanel also knows it together with PendingAdd, for the
// add selection. FileListOpen singles out the list opened over the main panel.
bool InFileList() { return Files().FileListOpen && Files().FileListMode; }

// Runs the file list as a nested interactive panel, so this call returns only when that panel's
// loop ends. Its result is dropped.
void OpenFileList() {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  // Neither the add selection nor an open list may open another one.
  if (f.CompressKind == compresskind::AddSelection || f.FileListMode || f.FileListOpen) return;
  f.DirectoryCount = 1;
  f.RowTagged.Fill(0);
  f.FileListOpen = true;
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  f.FileListMode = true;
  OpenWindow(45, 6, 70, Low(22), c.PanelBackground, c.ShadowAttr, 4);
  WriteAtAttr(6, 52, c.TagMark, 0, "[FILE LIST]");
  DirectoryPanel(true, "*.*", kFileListTop, kFileListLeft, PanelRows(), kPanelWidth, c.RowText, c.HighlightBar);
  FullScreenWindow();
  RestoreRect(1, 2, 80, 25, *saved);
  // The nested panel used the same Files() state, so the main panel's rows must be set up again.
  // Esc and Tab clear both list flags before they end the list, which lets RefreshPanel take its
  // main panel case.
  RefreshPanel();
}

void PullDownMenu() {
  if (Files().CompressKind == compresskind::AddSelection) return;
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  FullScreenWindow();
  dircmd::DirectoryMenu();
  RestoreRect(1, 2, 80, 25, *saved);
}

// Pos counts from 1 and gives 0 when the part is not found. A part matches anywhere in the name,
// not just at its end.
bool NameHasAny(std::string_view name, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (Pos(part, name) > 0) return true;
  }
  return false;
}

bool HasFile(const DirectoryKey& k) { return !k.no_file; }
bool NotAddSelectionHasFile(const DirectoryKey& k) { return !k.add_selection && !k.no_file; }
bool NotAddSelectionNorFileList(const DirectoryKey& k) { return !k.add_selection && !Files().FileListMode; }

// The panel's own keys and the commands of this folder. In the add
// selection and on a directory row the copy and move codes only redraw the
// panel; the commands see to that themselves.
std::vector<DirectoryBinding> OwnBindings() {
  using K = DirectoryKey;
  // Each entry gives its keys, an optional condition and an action. An action ends the panel by
  // setting k.result; an empty string does so too, since Dispatch tests whether a result is there,
  // not what it holds.
  return {
      {{dircode::QuickFindResult}, nullptr, [](K& k) { ShowQuickFindResult(k.place); }},
      {{key::Down, dircode::Down}, nullptr, [](K& k) { BarDown(k.place); }},
      {{key::Up, dircode::Up}, nullptr, [](K& k) { BarUp(k.place); }},
      {{key::PgDn, dircode::PageDown}, nullptr, [](K& k) { PageDown(k.place); }},
      {{key::PgUp}, nullptr, [](K& k) { PageUp(k.place); }},
      {{key::End, key::CtrlPgDn}, nullptr, [](K& k) { LastScreenful(k.place); }},
      {{key::Home, key::CtrlPgUp}, nullptr, [](K& k) { FirstScreenful(k.place); }},
      {{key::Space, dircode::Tag}, nullptr, [](K& k) { ToggleTag(k.place); }, dircode::Tag},
      {{plain::Plus, dircode::TagAll}, nullptr, [](K& k) { TagAll(k.place, true); }, dircode::TagAll},
      {{plain::Minus, dircode::UntagAll}, nullptr, [](K& k) { TagAll(k.place, false); }, dircode::UntagAll},
      {{key::F1}, nullptr, [](K&) { Help(); }},
      {{key::F2, dircode::View, 'V'}, HasFile, [](K&) { dircmd::ViewHighlightedFile(); }, dircode::View},
      {{key::F3, dircode::Edit}, HasFile, [](K&) { dircmd::EditHighlightedFile(); }, dircode::Edit},
      {{'D'}, HasFile, [](K&) { dircmd::DeleteHighlightedFile(); }, 'D'},
      {{'N'}, nullptr, [](K&) { dircmd::QuickFileFind(); }, 'N'},
      {{'H'}, HasFile, [](K&) { dircmd::HideHighlightedFile(); }, 'H'},
      {{'S'}, nullptr, [](K&) { dircmd::SortPanel(); }, 'S'},
      {{'R'}, NotAddSelectionHasFile, [](K&) { dircmd::RenameHighlightedFile(); }, 'R'},
      {{key::F6, dircode::OpenFileList}, nullptr, [](K&) { OpenFileList(); }, dircode::OpenFileList},
      {{plain::Tab}, nullptr,
       [](K& k) {
         FileList& f = Files();
         // Tab switches between the two panels: from the main panel it queues the key that opens
         // the list, and in the list it ends the nested loop, after which OpenFileList restores
         // the main panel. In other selection panels it does nothing.
         if (!f.FileListOpen && !f.FileListMode) {
           StuffKey(dircode::OpenFileList);
         } else if (k.in_file_list) {
           f.FileListOpen = false;
           f.FileListMode = false;
           k.result = std::string();
         }
       }},
      {{dircode::ChangeDrive, key::F9}, [](const K& k) { return !k.add_selection && !Files().SelectMode; },
       [](K& k) {
         if (k.in_file_list) {
           // Esc is queued ahead of the drive code, so the list closes first and the main panel's
           // loop then receives the change of drive.
           StuffKey(key::Esc);
           StuffKey(dircode::ChangeDrive);
         } else {
           dircmd::ChangeDrive();
         }
       },
       dircode::ChangeDrive},
      {{key::F10, dircode::DosShell}, nullptr, [](K&) { dircmd::DosShell(); }, dircode::DosShell},
      {{key::AltI, dircode::DirectoryInfo}, nullptr, [](K&) { dircmd::ShowDirectoryInfo(); }, dircode::DirectoryInfo},
      {{key::AltD, dircode::DeleteTagged}, [](const K&) { return Files().TaggedCount > 0; },
       [](K&) { dircmd::DeleteTaggedFiles(); }, dircode::DeleteTagged},
      {{plain::CtrlS, dircode::MakeSubdir}, NotAddSelectionNorFileList, [](K&) { dircmd::MakeSubdirectory(); },
       dircode::MakeSubdir},
      {{plain::CtrlD, dircode::DeleteSubdir},
       [](const K& k) { return NotAddSelectionNorFileList(k) && Pos(".", k.row) == 0; },
       [](K&) { dircmd::DeleteSubdirectory(); }, dircode::DeleteSubdir},
      {{plain::CtrlR, dircode::Run}, [](const K& k) { return NameHasAny(k.name, {".COM", ".EXE", ".BAT"}); },
       [](K&) { dircmd::RunHighlightedProgram(); }, dircode::Run},
      {{'C'}, nullptr, [](K&) { dircmd::StartCopyMove(dircmd::copymove::CopyHighlighted); }, 'C'},
      {{'M'}, nullptr, [](K&) { dircmd::StartCopyMove(dircmd::copymove::MoveHighlighted); }, 'M'},
      {{key::AltC, dircode::CopyTagged}, nullptr, [](K&) { dircmd::StartCopyMove(dircmd::copymove::CopyTagged); },
       dircode::CopyTagged},
      {{key::AltM, dircode::MoveTagged}, nullptr, [](K&) { dircmd::StartCopyMove(dircmd::copymove::MoveTagged); },
       dircode::MoveTagged},
      {{key::AltQ}, nullptr, [](K&) { Shutdown(true); }},
      {{plain::CtrlQ}, nullptr, [](K&) { Shutdown(false); }},
      {{key::AltE, dircode::Execute}, nullptr, [](K&) { dircmd::ExecuteDialog(); }, dircode::Execute},
      {{dircode::CopyMoveHighlighted}, nullptr, [](K&) { dircmd::CopyMoveHighlighted(); }},
      {{dircode::CopyMoveTagged}, nullptr, [](K&) { dircmd::CopyMoveTagged(); }},
      {{plain::Slash}, nullptr, [](K&) { PullDownMenu(); }},
      {{key::Esc}, nullptr,
       [](K& k) {
         FullScreenWindow();
         Files().FileListMode = false;
         Files().FileListOpen = false;
         k.result = std::string();
       }},
  };
}

// One key of the panel. Returns the panel's result when the key ends the loop.
std::optional<std::string> Dispatch(const PanelPlace& p, KeyCode k) {
  const FileList& f = Files();
  const size_t cur = f.CurrentRow;
  DirectoryKey key{p, f.RowLine[cur].view(), f.RowName[cur].view()};
  key.dir_row = IsDirectoryRow(key.row);
  // An empty panel counts as having no file, although CurrentRow still points at row 1.
  key.no_file = key.dir_row || f.RowCount == 0;
  key.add_selection = f.CompressKind == compresskind::AddSelection;
  key.in_file_list = InFileList();
  RunBinding(DirectoryBindings(), k, key);
  return key.result;
}

// The main panel and the file list over it own the whole screen while they
// wait; the panels of a selection wait over a dialog, whose screen is drawn
// again only once it is left.
bool OwnsTheScreen() {
  const FileList& f = Files();
  return !f.SelectMode && !f.PendingAdd && f.CompressKind != compresskind::AddSelection &&
         (!f.FileListMode || InFileList());
}

// The whole screen again, in the text mode in use: the desktop, the boxes,
// the panel with its rows, the bar on the same row where it fits.
void RedrawWholeScreen(PanelPlace& p) {
  // Draws from the back to the front, desktop first and bar last, because each layer covers part
  // of the one before. `p` is the running loop's own place, so its new height holds for the keys
  // that follow.
  FileList& f = Files();
  const ColorScheme& c = Colors();
  if (Hooks().draw_desktop != nullptr) Hooks().draw_desktop();
  {
    const bool list = f.FileListMode;
    // The mode is switched off around this call to draw the info as for the main panel, and then
    // put back. With a list open, a second call further down draws it again in list mode.
    f.FileListMode = false;
    ShowDiskInfo();
    f.FileListMode = list;
  }
  ShowTaggedTotal();
  if (f.FileListMode) {
    OpenWindow(45, 6, 70, Low(22), c.PanelBackground, c.ShadowAttr, 4);
    WriteAtAttr(6, 52, c.TagMark, 0, "[FILE LIST]");
    ShowDiskInfo();
  }
  p.visible_rows = PanelRows();
  f.VisibleRows = static_cast<uint16_t>(p.visible_rows);
  if (f.RowCount == 0) {
    ClearPanelArea(p);
    WriteAtAttr(p.top, p.left + 3, c.TagMark, 0, "[EMPTY DIRECTORY]");
    ShowLongName("", "");
    return;
  }
  const int v = p.visible_rows;
  if (f.BarRow > v) f.BarRow = static_cast<uint16_t>(v);
  if (f.BarRow > f.CurrentRow) f.BarRow = f.CurrentRow;
  f.PageCount = static_cast<uint16_t>((f.RowCount + v - 1) / v);
  f.CurrentPage = static_cast<uint16_t>((f.CurrentRow - 1) / v + 1);
  DrawScreenful(p, f.CurrentRow - f.BarRow + 1);
  DrawBarAt(p, f.CurrentRow, f.BarRow);
}

// A new height of the terminal is taken while the panel waits.
void FollowTheTerminal(PanelPlace& p) {
  if (!OwnsTheScreen()) return;
  const bool resized = con::NewSizeWaiting();
  if (resized) con::TakeNewSize();
  // The new size may already have been taken elsewhere, such as by a nested panel. Comparing
  // heights lets this panel catch up even when no new size is waiting.
  const bool stale = p.visible_rows != PanelRows();
  if (ScreenLost() || resized || stale) RedrawWholeScreen(p);
}

// A mouse event: the key it stands for (0: none, or done here). The wheel
// moves the bar three rows; a click on a row moves the bar there, a double
// click is Enter, a right click tags (Space); a click on the key bar is its key.
KeyCode MouseKey(const PanelPlace& p);

std::string KeyLoop(PanelPlace& p) {
  for (;;) {
    KeyCode k;
    {
      // The scope ends before Dispatch runs, so commands work outside it.
      const MouseScope mouse;
      // Drawn before the first test for a key, so that the bar comes with the
      // rest of the screen.
      do {
        FollowTheTerminal(p);
        DrawKeyBar();
      } while (!con::KeyPressed());
      k = ReadKeyCode();
    }
    // MouseKey replaces the event with the key it stands for; 0 means that the event is already
    // dealt with or has no meaning.
    if (k == key::Mouse && (k = MouseKey(p)) == 0) continue;
    if (std::optional<std::string> result = Dispatch(p, k)) return *result;
  }
}

// DrawKeyBar and MouseKey use the same tables, so a click matches what is drawn. Each label begins
// right after its key text: "F10" at column 63 is followed by its label at 66.
constexpr KeyBarItem kPlainBar[] = {
    {1, "F1", 3, "=HELP    "},  {12, "F2", 14, "=VIEW   "}, {22, "F3", 24, "=EDIT   "},
    {32, "F6", 34, "=DIR  "},    {40, "F7", 42, "=CREATE   "}, {52, "F9", 54, "=DRIVE   "},
    {63, "F10", 66, "=DOS   "}, {73, "/", 74, "=MENU  "},
};
constexpr KeyBarItem kCtrlBar[] = {
    {1, "F1", 3, "=360   "},     {10, "F2", 12, "=720  "},    {18, "F3", 20, "=1200  "},
    {27, "F4", 29, "=1440  "},   {36, "S", 37, "=MAKE DIR  "}, {48, "D", 49, "=DEL DIR  "},
    {59, "R", 60, "=RUN  "},      {66, "A", 67, "=CONVERT     "},
};
constexpr KeyBarItem kAltBar[] = {
    {1, "C", 2, "=COPY TAGED FILES  "}, {21, "D", 22, "=DELETE TAGED FILES   "},
    {44, "M", 45, "=MOVE TAGED FILES   "}, {65, "P", 66, "=PATH  "}, {73, "Q", 74, "=QUIT"},
};

KeyCode MouseKey(const PanelPlace& p) {
  FileList& f = Files();
  const con::Mouse m = con::MouseEvent();
  if (m.row == 0) return 0;
  if (m.kind == con::Mouse::kWheelDown || m.kind == con::Mouse::kWheelUp) {
    // Three single steps, so paging and scrolling work as for the arrow keys and the bar stops at
    // either end of the list.
    for (int i = 0; i < 3; ++i) m.kind == con::Mouse::kWheelDown ? BarDown(p) : BarUp(p);
    return 0;
  }
  if (m.row == Low(24)) return KeyBarKeyAt(kPlainBar, kCtrlBar, kAltBar, m.col);
  const int line = m.row - p.top;
  if (line < 1 || line > p.visible_rows || m.col < p.left || m.col > p.left + p.width - 2) return 0;
  const int index = f.CurrentRow - f.BarRow + line;
  if (index < 1 || index > f.RowCount) return 0;
  if (index != f.CurrentRow) {
    DrawNormal(p, f.CurrentRow, f.BarRow);
    f.CurrentRow = static_cast<uint16_t>(index);
    f.BarRow = static_cast<uint16_t>(line);
    f.CurrentPage = static_cast<uint16_t>((index - 1) / p.visible_rows + 1);
    DrawBarAt(p, f.CurrentRow, f.BarRow);
  }
  // The bar has already moved to the clicked row, so Space and Enter act on that row and not on
  // the one before.
  if (m.kind == con::Mouse::kRight) return key::Space;
  return m.double_click ? key::Enter : 0;
}

}  // namespace

int PanelRows() { return kPanelRows + con::ExtraRows(); }

// Returns a fresh list of this panel's own bindings; changing it does not affect the table that
// Dispatch uses.
std::vector<DirectoryBinding> DirectoryPanelBindings() { return OwnBindings(); }

// The one table that Dispatch searches. It is filled on first use and handed out by reference, so
// changes made by a caller last and apply to every panel.
std::vector<DirectoryBinding>& DirectoryBindings() {
  static std::vector<DirectoryBinding> table = OwnBindings();
  return table;
}

// Returns a reference to a running call's local place; do not keep it beyond that call.
const PanelPlace& ActivePanel() {
  const PanelRuntime& rt = Runtime();
  return rt.running.empty() ? rt.main_place : *rt.running.back();
}

// Looks for the tag character anywhere in the row's text. While an add is pending, the dialog's
// colours take the place of the panel's.
uint8_t PickMarkAttr(std::string_view rowText) {
  const ColorScheme& c = Colors();
  const bool tagged = rowText.find(static_cast<char>(kTagChar)) != std::string_view::npos;
  if (Files().PendingAdd) return tagged ? c.PromptText : c.MessageText;
  return tagged ? c.TagMark : c.RowText;
}

void DrawRow(int index, int line, uint8_t rowAttr) {
  const FileList& f = Files();
  // For an index out of range, entry 0 merely supplies a text for the colour; DrawRowAt then draws
  // nothing.
  const Str<79>& text = f.RowLine[static_cast<size_t>(index < 1 || static_cast<size_t>(index) > f.RowsStored() ? 0 : index)];
  DrawRowAt(ActivePanel(), index, line, rowAttr, PickMarkAttr(text.view()));
}

void DrawBar(int index, int line) { DrawBarAt(ActivePanel(), index, line); }

void DrawKeyBar() {
  DrawShiftKeyBar(kPlainBar, kCtrlBar, kAltBar);
}

// Returns an empty string at once when not interactive, and otherwise the result that ended the
// key loop. `place` is declared before its scope, so the pointer is popped before the place is
// destroyed, also on an exception.
std::string DirectoryPanel(bool interactive, std::string_view mask, int top, int left, int visibleRows,
                           int width, uint8_t rowAttr, uint8_t barAttr) {
  PanelPlace place;
  place.top = top;
  place.left = left;
  // At least one line, since the page calculations divide by this number.
  place.visible_rows = visibleRows < 1 ? 1 : visibleRows;
  place.width = width;
  place.row_attr = rowAttr;
  place.bar_attr = barAttr;
  place.mask = mask;
  const PlaceScope scope(place);
  OpeningSteps(place);
  if (!interactive) return std::string();
  return KeyLoop(place);
}

// Draws the panel of the current mode again through a call that is not interactive. That call's
// place leaves the stack when it returns, so the waiting panel is the active one again. The bar
// goes back to row 1; RefreshPanelKeepingRow avoids that.
void RefreshPanel() {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  if (!f.FileListMode && !f.PendingAdd) {
    OpenWindow(4, 6, 29, Low(22), c.PanelBackground, c.ShadowAttr, 4);
    DirectoryPanel(false, "*.*", kMainPanelTop, kMainPanelLeft, PanelRows(), kPanelWidth, c.RowText,
                   c.HighlightBar);
  } else if (f.FileListMode && !f.PendingAdd) {
    OpenWindow(45, 6, 70, Low(22), c.PanelBackground, c.ShadowAttr, 4);
    WriteAtAttr(6, 52, c.TagMark, 0, "[FILE LIST]");
    DirectoryPanel(false, "*.*", kFileListTop, kFileListLeft, PanelRows(), kPanelWidth, c.RowText,
                   c.HighlightBar);
  } else if (f.FileListMode && f.PendingAdd) {
    // The add selection lists the files of the archive panel's mask, which
    // the running selection panel was started with.
    const std::string mask = ActivePanel().mask.str();
    OpenWindow(29, 6, 54, Low(22), c.DialogBackground, c.ShadowAttr, 4);
    WriteAtAttr(6, 36, c.MessageText, 0, "[FILE LIST]");
    DirectoryPanel(false, mask, 6, 30, PanelRows(), kPanelWidth, c.PromptText, c.InputField);
  }
  f.TaggedCount = 0;
}

// Remembers names instead of row numbers, because a new scan can shift, add or remove rows. If the
// current file is gone, the bar goes to row 1.
void RefreshPanelKeepingRow() {
  FileList& f = Files();
  // A copy, since RefreshPanel refills the row tables.
  const std::string name = f.RowCount > 0 ? f.RowName[f.CurrentRow].str() : std::string();
  std::set<std::string> tagged;
  for (int i = 1; i <= f.RowCount; ++i) {
    if (f.RowTagged[i]) tagged.insert(f.RowName[i].str());
  }
  RefreshPanel();
  if (f.RowCount == 0 || (name.empty() && tagged.empty())) return;
  // The tags of the files that are still there stay.
  int row = 1;
  for (int i = 1; i <= f.RowCount; ++i) {
    if (f.RowName[i].view() == name) row = i;
    // Directory rows are left out because their RowName is empty and could match an empty name in
    // the set.
    if (tagged.count(f.RowName[i].str()) == 0 || IsDirectoryRow(f.RowLine[i].view())) continue;
    SetRowMark(f, static_cast<size_t>(i), true, kDirectoryMarkColumn);
    // Counts up from the zero that RefreshPanel has left behind.
    ++f.TaggedCount;
  }
  // Pages as the quick file find shows them.
  const PanelPlace& p = ActivePanel();
  const int v = p.visible_rows;
  const int page = (row - 1) / v;
  ShowPageWithBar(p, page, row - page * v);
  if (!f.PendingAdd) ShowTaggedTotal();
}

// Shows the host name on the bottom row in two forms: screen characters for the screen buffer, and
// UTF-8 for the terminal. Each is measured and shortened by itself, because their widths can
// differ.
void ShowLongName(std::string_view long_name, std::string_view dos_name) {
  constexpr int kFrom = 14, kWidth = con::kColumns - kFrom;  // never the last cell
  std::vector<NameChar> chars;
  // A name that differs from the DOS name in ASCII case alone adds nothing, so the field is just
  // blanked.
  if (dos::UpperAscii(long_name) != dos::UpperAscii(dos_name)) chars = NameChars(long_name);
  // In the screen's characters (one cell each), and as the host's text.
  std::string screen, host;
  bool plain = true;
  int cells = 0, screen_cells = 0;
  for (const NameChar& c : chars) {
    cells += c.cells;
    screen_cells += static_cast<int>(c.screen.size());
    plain = plain && c.plain;
  }
  // On 80 columns the field is 66 cells wide, which leaves 63 before the dots. A name of exactly
  // 66 cells is shown whole.
  constexpr int kRoom = kWidth - 3;  // before "..."
  int used = 0;
  for (const NameChar& c : chars) {
    if (screen_cells > kWidth && used + static_cast<int>(c.screen.size()) > kRoom) break;
    screen += c.screen;
    used += static_cast<int>(c.screen.size());
  }
  if (screen_cells > kWidth) screen += "...";
  used = 0;
  for (const NameChar& c : chars) {
    // A wide character is never split: with 62 cells used and room for 63, it is dropped along
    // with the rest, and the padding below fills the gap.
    if (cells > kWidth && used + c.cells > kRoom) break;
    host += c.utf8;
    used += c.cells;
  }
  if (cells > kWidth) {
    host += "...";
    used += 3;
  }
  // Fills the field to its full width so that nothing of a longer name shown earlier remains.
  // `used` cannot exceed kWidth here, so the count is not negative.
  host.append(static_cast<size_t>(kWidth - used), ' ');
  const int row = Low(con::kRows);
  WriteAtAttr(row, kFrom, 0x07, 0, PadRight(screen, static_cast<size_t>(kWidth)));
  // Names in ASCII look the same either way; others go to the terminal as they are.
  if (plain) con::SetHostText(0, 0, 0, "");
  else con::SetHostText(row, kFrom, kWidth, host);
}

void ShowRowsLeftOut() {
  FileList& f = Files();
  const std::string text =
      " " + FormatThousands(f.RowsLeftOut) + " ENTRIES LEFT OUT: THE PANEL HOLDS " + FormatThousands(RowLimit()) + " !";
  // Reset after the text is built and before the message is shown, so one scan reports its
  // left-out rows once.
  f.RowsLeftOut = 0;
  ShowMessage(kPanelArea, 1, "[MESSAGE]", text);
}

// Adds up the sizes by the tag of each row, not by TaggedCount, so the sum follows the tags
// themselves. Row 0 is not a listed row and is skipped.
std::string TaggedTotalSize(size_t width) {
  const FileList& f = Files();
  int64_t sum = 0;
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    if (f.RowTagged[i] == 1) sum += f.RowSize[i];
  }
  return FormatThousandsIn(sum, width);
}

void ShowTaggedTotal() {
  const ColorScheme& c = Colors();
  SetTextAttr(BackgroundAttr(c.PanelBackground));
  // Cleared first, so that no digits of a longer total remain. OpeningSteps resets the same box to
  // "0".
  ClearRect(16, 4, 28, 4);
  WriteAtAttr(4, 16, c.TagMark, 0, TaggedTotalSize(kSizeBoxWidth));
}

}  // namespace molvek
