// The directory panel's commands on the highlighted file, the tagged files
// and subdirectories: view, edit, delete, hide, rename, quick find, drive
// change, make and remove a directory, run, and the information key. Copy
// and move are in copymove.cpp.
#include <memory>
#include <string>

#include "dirpanel/codes.h"
#include "dirpanel/commands.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "dirpanel/tagging.h"
#include "exec/exec.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek::dircmd {

namespace {

constexpr int kResultRow = 13;
constexpr int kResultPause = 800;

std::string CurrentName() { return Files().RowName[Files().CurrentRow].str(); }

// Whether an entry of that name is still there, hidden and system ones too.
bool StillThere(std::string_view name) { return FileExists(name); }

void SetRowMark(size_t i, bool tagged) { molvek::SetRowMark(Files(), i, tagged, kDirectoryMarkColumn); }

// The outside program with the highlighted file, the screen given back
// whole afterwards, and the directory scanned again: the program may have
// changed the file or made others.
void RunOnHighlighted(std::string_view program) {
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  RunCommand(program, CurrentName());
  FullScreenWindow();
  RestoreScreen(*saved);
  RefreshPanelKeepingRow();
}

// The DOS name the directory gives a file just renamed to `typed`: the
// same text for a valid 8.3 name, an alias for any other.
std::string DosNameOf(std::string_view typed) {
  std::string host;
  if (dos::HostPathOf(typed, host) != 0) return std::string(typed);
  const std::string path = dos::DosPathOf(host);
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string(typed) : path.substr(cut + 1);
}

}  // namespace

void ViewHighlightedFile() { RunOnHighlighted(Config().ViewerProgram.view()); }
void EditHighlightedFile() { RunOnHighlighted(Config().EditorProgram.view()); }

void DeleteHighlightedFile() {
  const std::string name = CurrentName();
  if (AskYesNo(kPanelArea, 2, "[Delete Highlighted File]", "DELETE HIGHLIGHTED FILE (Y/N):")) {
    DeleteFiles(name);
    // A read-only file, or one the system refuses, is still there: saying
    // "DELETED" would report a failure as success.
    ShowResultLine(kResultRow, name + (StillThere(name) ? " NOT DELETED..." : " DELETED..."), kResultPause);
  }
  RestoreDialogArea(kPanelArea);
  RefreshPanel();
}

void DeleteTaggedFiles() {
  FileList& f = Files();
  if (AskYesNo(kPanelArea, 2, "[Delete Taged File(s)]", "DELETE TAGED FILES (Y/N) :")) {
    for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
      if (!f.RowTagged[i]) continue;
      const std::string name = f.RowName[i].str();
      DeleteFiles(name);
      SetRowMark(i, false);
      f.TaggedCount = 0;
      const bool left = StillThere(name);
      WriteAtAttr(kResultRow, 12, Colors().MessageText, 0, name + std::string(29, ' '));
      WriteAtAttr(kResultRow, 12, Colors().MessageText, 0, name + (left ? " NOT DELETED..." : " DELETED..."));
      // The deleted names pass without a pause; one that stays must be seen.
      if (left) con::Delay(kResultPause);
    }
  }
  RestoreDialogArea(kPanelArea);
  RefreshPanel();
}

void HideHighlightedFile() {
  const std::string name = CurrentName();
  if (AskYesNo(kPanelArea, 2, "[Hide Highlighted File]", "HIDE HIGHLIGHTED FILE (Y/N):")) {
    // The DOS layer stores the attribute beside the file: the content and
    // the host name stay as they are.
    uint8_t attr = 0;
    const bool hidden = dos::SetFAttr(name, dos::kHidden) == 0 && dos::GetFAttr(name, attr) == 0 &&
                        (attr & dos::kHidden) != 0;
    ShowResultLine(kResultRow, hidden ? "HIDE " + name + "..." : name + " NOT HIDDEN...", 700);
  }
  RestoreDialogArea(kPanelArea);
  RefreshPanel();
}

void RenameHighlightedFile() {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  const size_t i = f.CurrentRow;
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  MessageBox(2, "[Rename Highlighted File]");
  const std::string answer = LineInput(12, 12, 12, c.PromptText, c.InputField, kTextMode, 0, 1, "RENAME TO: ",
                                       PadRight(f.RowName[i].str(), 12));
  const std::string n = RemoveSpaces(answer);
  bool taken = false;
  for (size_t j = 1; j <= static_cast<size_t>(f.RowCount) && !taken; ++j) taken = f.RowName[j] == n;
  const int dot = Pos(".", n);
  if (!n.empty() && !taken && dot >= 1 && dot <= 9) {
    if (f.RowTagged[i]) {
      SetRowMark(i, false);
      if (f.TaggedCount > 0) --f.TaggedCount;
    }
    // The rename service does not open the file, so a read-only file gets
    // its new name too; an existing file of that name is never replaced.
    if (dos::Rename(f.RowName[i].view(), n) == 0) {
      ShowResultLine(kResultRow, f.RowName[i].str() + " RENAMED TO " + n, kResultPause);
      f.RowName[i] = DosNameOf(n);
      f.RowLine[i] = FileRowText(f.RowName[i].view());
    }
  }
  SetCursorShape(con::kCursorHidden);
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
  DrawBar(f.CurrentRow, f.BarRow);
}

void QuickFileFind() {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  MessageBox(1, "[Quick File Find]");
  const std::string t =
      RemoveSpaces(LineInput(12, 12, 13, c.PromptText, c.InputField, kTextMode, 1, 1, "Enter file name : ", ""));
  if (!t.empty()) {
    for (int i = 1; i <= f.RowCount; ++i) {
      const std::string_view name = f.RowName[static_cast<size_t>(i)].view();
      if (name.substr(0, t.size()) != t && Pos("." + t, name) == 0) continue;
      const int v = f.VisibleRows;
      f.QuickFindPending = true;
      f.CurrentPage = i / v;
      f.BarRow = i % v;
      if (f.BarRow == 0) {
        --f.CurrentPage;
        f.BarRow = v;
      }
      RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
      StuffKey(dircode::QuickFindResult);
      break;
    }
  }
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
}

void ChangeDrive() {
  ProgramState& p = Program();
  const ColorScheme& c = Colors();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  for (;;) {
    OpenWindow(51, 4, 57, 6, c.PanelBackground, c.ShadowAttr, 4);
    WriteAtAttr(4, 52, c.TagMark, 0, "Drive");
    const std::string answer = LineInput(5, 54, 1, c.RowText, c.HighlightBar, kTextMode, 0, 1, "", " ");
    if (answer.empty()) break;
    const char letter = answer[0];
    if (letter < 'A' || letter > 'Z') continue;
    const auto drive = static_cast<uint8_t>(letter - 'A');
    if (!DriveExists(static_cast<uint8_t>(drive + 1))) continue;
    SelectDrive(drive);
    RestoreRect(1, 2, 80, 25, *saved);
    p.CurrentDirectory = dos::GetDir(0);
    p.ExtractPath = p.CurrentDirectory.view();
    RefreshPanel();
    return;
  }
  RestoreRect(1, 2, 80, 25, *saved);
}

void MakeSubdirectory() {
  const ColorScheme& c = Colors();
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  MessageBox(2, "[Make Subdirectory]");
  const std::string name = RemoveSpaces(
      LineInput(12, 12, 12, c.PromptText, c.InputField, kTextMode, 1, 1, "ENTER NAME FOR SUBDIRECTORIES: ", ""));
  if (!name.empty() && !FileExists(name) && dos::MkDir(name) == 0) {
    ShowResultLine(kResultRow, "MAKE SUBDIRECTORIES...", kResultPause);
  }
  SetCursorShape(con::kCursorHidden);
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
  RefreshPanel();
}

void DeleteSubdirectory() {
  const std::string row = RemoveSpaces(Files().RowLine[Files().CurrentRow].view());
  // A file row has no "." in its text either: its name cut into a
  // directory name could remove an unrelated empty directory.
  if (!IsDirectoryRow(row)) return;
  if (AskYesNo(kPanelArea, 2, "[Delete Subdirectory]", "DELETE SUBDIRECTORIES (Y/N) ?")) {
    const std::string name = Copy(row, 2, static_cast<int>(row.size()) - 2);
    if (dos::RmDir(name) == 0) ShowResultLine(kResultRow, "DELETED...", kResultPause);
  }
  RestoreDialogArea(kPanelArea);
  RefreshPanel();
}

void RunHighlightedProgram() {
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  Runs().RunMode = 2;
  RunCommand(CurrentName(), "");
  Runs().RunMode = 0;
  FullScreenWindow();
  RestoreScreen(*saved);
  RefreshPanelKeepingRow();
}

void ShowDirectoryInfo() { molvek::ShowDirectoryInfo(); }

}  // namespace molvek::dircmd
