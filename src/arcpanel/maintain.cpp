#include "arcpanel/maintain.h"

#include <memory>
#include <utility>
#include <vector>

#include "arcpanel/commands.h"
#include "arcpanel/listing.h"
#include "arcpanel/panel.h"
#include "arcpanel/samenames.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "dirpanel/pathdialog.h"
#include "exec/exec.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr const char* kAddStarts[] = {
    "",
    "a -i1 -va -e -m",  // 1 add tagged
    "m -i1 -va -e -m",  // 2 move tagged
    "u -i1 -va -e -m",  // 3 update tagged
    "a -i1 -va -e -m",  // 4 add all
    "m -i1 -va -e -m",  // 5 move all
    "u -i1 -va -e -m",  // 6 update all
    "f -i1 -va -e -m",  // 7 freshen all
    "f -i1 -va -e -m",  // 8 freshen tagged
};

constexpr const char* kAddTitles[] = {
    "",
    "[Archive Option - ADD taged file(s)]",
    "[Archive Option - MOVE taged file(s)]",
    "[Archive Option - UPDATE taged file(s)]",
    "[Archive Option - ADD all file(s)]",
    "[Archive Option - MOVE all file(s)]",
    "[Archive Option - UPDATE all file(s)]",
    "[Archive Option - FRESHEN all file(s)]",
    "[Archive Option - FRESHEN taged file(s)]",
};

// The forms that pick their files in a file list.
bool ListForm(uint8_t pending_add) {
  return pending_add == addno::AddList || pending_add == addno::MoveList || pending_add == addno::UpdateList ||
         pending_add == addno::FreshenList;
}

std::string WorkRoot() { return Program().WorkRoot.str(); }

// WorkRoot + "T$$\" + name.
std::string TempFile(std::string_view name) { return TempDir() + "\\" + std::string(name); }

bool TempFileExists(std::string_view pattern) {
  dos::SearchRec rec;
  return dos::FindFirst(TempFile(pattern), dos::kArchive, rec) == 0;
}

bool RunArchiver(std::string_view arguments) { return RunArchiverCommand(Config().ArjProgram.view(), arguments); }

// Builds ArchiveCommandLine and runs it; false when it was too long to run.
bool RunArchiveLine(const std::string& line) {
  if (!SetArchiveCommandLine(line)) return false;
  RunArchiver(Archive().ArchiveCommandLine.view());
  return true;
}

// Where changed take-outs went (or stayed), wrapped whole to a box's width.
std::vector<std::string> KeptBoxLines(const KeptChanges& kept) {
  std::vector<std::string> lines;
  for (const std::string& line : kept.lines)
    for (std::string& part : WrapLine(line, 74)) lines.push_back(std::move(part));
  return lines;
}

// Those lines in a box; nothing when there were none.
void TellKept(const KeptChanges& kept, std::string_view title) {
  const std::vector<std::string> lines = KeptBoxLines(kept);
  if (!lines.empty()) ShowLinesMessage(title, lines);
}

// "e -i1 -y " + password + [" " + overwrite] + " " + Dir + "\" + archive +
// " " + T$$ + " " + names: entries taken out into T$$. The highlighted row
// goes as WithHighlightedRow gives it. An edit that could not be put back
// and still lies there would be written over: it is moved out first, and
// while it cannot be nothing is taken out.
bool TakeOutIntoTempDir(std::string_view names, bool with_overwrite, bool highlighted = false) {
  const KeptChanges kept = KeepChangedTakeOuts();
  TellKept(kept, "[MESSAGE]");
  if (!kept.all_moved) return false;
  const ArchiveState& a = Archive();
  std::string line = "e -i1 -y " + a.PasswordOption;
  if (with_overwrite) line += " " + a.OverwriteOption;
  line += " " + ArchiveDirectory() + "\\" + CurrentArchiveName() + " " + TempDir();
  line = highlighted ? WithHighlightedRow(line) : line + " " + std::string(names);
  const TempDirSnapshot before = SnapshotTempDir();
  const bool ran = RunArchiveLine(line);
  NoteTakenOut(before);
  return ran;
}

// The edited entry back into the archive. When that fails the edit leaves
// T$$ at once (a take-out of the same name would write over it), and the
// box with the archiver's words says where it is.
// True when the archiver ran, so the listing may have changed.
bool PutBackEdit(const std::string& name) {
  if (!SetArchiveCommandLine("m -i1 -y -e" + GarbleOption(Archive().PasswordOption.view()) + " " + ArchiveDirectory() + "\\" +
                             CurrentArchiveName() + " " + TempFile(name))) {
    TellKept(KeepChangedTakeOuts(), "[ERROR MESSAGE]");
    return false;
  }
  if (RunArchiverKeeping(Config().ArjProgram.view(), Archive().ArchiveCommandLine.view())) return true;
  ShowArchiverFailure(KeptBoxLines(KeepChangedTakeOuts()));
  return true;
}

// The four confirmed commands that change the archive's entries.
void ChangeEntries(std::string_view title, std::string_view question, bool tagged, const char* command) {
  FullScreenWindow();
  if (!arccmd::AskLongYesNo(title, question)) {
    RestoreDialogArea(kWholeScreen);
    return;
  }
  const std::string archive = CurrentArchiveName();
  std::string arguments;
  if (tagged) {
    const bool numbers = TaggedByNumber();
    if (!WriteTaggedList(numbers)) {
      RestoreDialogArea(kWholeScreen);
      return;
    }
    arguments = std::string(command) + (numbers ? " -#" : "") + " " + archive + " !" + TaggedListPath();
  } else {
    arguments = WithHighlightedRow(std::string(command) + " " + archive);
  }
  RunArchiver(arguments);
  FullScreenWindow();
  RestoreDialogArea(kWholeScreen);
  RereadArchive();
  if (tagged) DeleteFiles(TaggedListPath());
  FullScreenWindow();
}

// Where the add family's file choice takes place, and how to get back.
struct AddPlace {
  uint8_t dialog_drive = 0;        // current when PathDialog opened
  std::string original_directory;  // OrigDir, with its drive
  uint8_t original_drive = 0;
  int other_drive = -1;            // a drive entered besides the current one (0 = A)
  std::string other_drive_directory;
};

// Into the source directory PathDialog left: CopyTargetPath, or for a mask
// in a root that root (of the mask's own drive, where the list's bare names
// resolve). False when it cannot be entered.
bool EnterAddSource(const PathAnswer& source, AddPlace& place) {
  const std::string target = Program().CopyTargetPath.str();
  const std::string where = source.result == pathresult::kRootMask
                                ? (DriveOfPath(source.mask.view()) >= 0 ? Copy(source.mask.view(), 1, 2) + "\\"
                                                                        : std::string("\\"))
                                : target;
  const int drive = DriveOfPath(where);
  if (drive >= 0 && drive != place.original_drive) {
    place.other_drive = drive;
    place.other_drive_directory = dos::GetDir(drive + 1);
  }
  return dos::ChDir(where) == 0;
}

// Back in OrigDir; another drive entered gets its own directory back. The
// root of the original drive when OrigDir is gone.
void LeaveAddSource(const AddPlace& place) {
  if (place.other_drive >= 0) dos::ChDir(place.other_drive_directory);
  SelectDrive(place.dialog_drive);
  dos::ChDir("\\");
  if (dos::ChDir(place.original_directory) != 0) SelectDrive(place.original_drive);
}

}  // namespace

std::string ArchiveDirectory() {
  std::string dir = dos::GetDir(0);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

std::string ArchiveListName(std::string_view archive) {
  const std::string name = RemoveSpaces(archive);
  int cut = Pos(".ARJ", name);
  // A volume such as X.A01: its base name.
  if (cut == 0) cut = Pos(".", name);
  return (cut > 0 ? Copy(name, 1, cut - 1) : name) + ".LST";
}

std::optional<ArchiveCommand> MaintenanceCommand(uint8_t number) {
  const ArchiveState& a = Archive();
  const std::string pw = a.PasswordOption.str();
  const std::string ow = a.OverwriteOption.str();
  const std::string arc = CurrentArchiveName();
  const std::string ep = Program().ExtractPath.str();
  const std::string list = TaggedListPath();
  const std::string name = HighlightedEntryName();
  const bool highlighted = number == cmdno::CommentHighlighted || number == cmdno::PrintHighlighted ||
                           number == cmdno::ShowHighlighted;
  // Without an entry the archiver would take every entry.
  if (highlighted && name.empty()) return std::nullopt;
  // The tagged rows of a shared name go by number (the list holds numbers then).
  auto tagged = [](std::string line) {
    if (TaggedByNumber()) line.insert(1, " -#");
    return line;
  };
  switch (number) {
    case cmdno::CommentHighlighted: return ArchiveCommand{WithHighlightedRow("c -v -y -i1" + pw + " " + arc + " " + ep), 0};
    case cmdno::CommentTagged: return ArchiveCommand{tagged("c -v -y -i1" + pw + " " + arc + " " + ep + " !" + list), 0};
    case cmdno::CommentAll: return ArchiveCommand{"c -v -y -i1" + pw + " " + arc + " " + ep + " " + " *.*", 0};
    case cmdno::ViewComments:
      return ArchiveCommand{"v -v -y -i1" + pw + " " + arc + " > " + FreshListFile(kListComment), 0};
    case cmdno::Test: return ArchiveCommand{"t -v -y -i1" + pw + " " + arc, 2};
    case cmdno::PrintHighlighted:
      return ArchiveCommand{WithHighlightedRow("p " + pw + ow + " " + arc + " " + ep) + " > LPT1", 0};
    case cmdno::PrintTagged:
      return ArchiveCommand{tagged("p " + pw + ow + " " + arc + " " + ep + " !" + WorkRoot() + "L.L > LPT1"), 0};
    case cmdno::PrintAll: return ArchiveCommand{"p " + pw + " " + arc + " " + ep + " " + " *.*  > LPT1", 0};
    // Without the overwrite switch, which would answer the archiver's
    // "Scanned enough text" itself: the user reads each page and ends it.
    case cmdno::ShowHighlighted: return ArchiveCommand{WithHighlightedRow("s " + pw + " " + arc + " " + ep), 0};
    case cmdno::ShowTagged: return ArchiveCommand{tagged("s " + pw + " " + arc + " " + ep + " !" + list), 0};
    case cmdno::ShowAll: return ArchiveCommand{"s " + pw + " " + arc + " " + ep + " " + " *.* ", 0};
    case cmdno::CheckArchiver: return ArchiveCommand{"i ", 2};
    case cmdno::WhereStrings: return ArchiveCommand{"w " + pw + " " + arc + " " + ep + " " + " *.* ", 2};
    default: return std::nullopt;
  }
}

void FinishMaintenanceCommand(uint8_t number) {
  if (number != cmdno::ViewComments) return;
  // DOS names are not case-sensitive: the viewer gets the name in lower case.
  RunCommand(Config().ViewerProgram.view(), WorkRoot() + "comment.lst");
  DeleteFiles(ListFile(kListComment));
}

std::string_view AddTitle(uint8_t pending_add) {
  return pending_add >= addno::AddList && pending_add <= addno::FreshenList ? kAddTitles[pending_add] : "";
}

std::string AddCommandLine(uint8_t pending_add, std::string_view directory, std::string_view password,
                           std::string_view mask) {
  if (pending_add < addno::AddList || pending_add > addno::FreshenList) return std::string();
  std::string line = std::string(kAddStarts[pending_add]) + Config().CompressionMethod + std::string(password) +
                     " " + std::string(directory) + "\\" + CurrentArchiveName();
  if (ListForm(pending_add)) line += " !" + TaggedListPath();
  else line += " " + std::string(mask);
  return line;
}

void RunAddCommand() {
  FileList& f = Files();
  ArchiveState& a = Archive();
  ProgramState& p = Program();
  ColorScheme& c = Colors();
  const uint8_t pending = f.PendingAdd;
  FullScreenWindow();
  if (pending < addno::AddList || pending > addno::FreshenList) {
    f.PendingAdd = addno::None;
    return;
  }

  AddPlace place;
  place.original_directory = dos::GetDir(0);
  place.original_drive = CurrentDrive();
  const PathAnswer source = PathDialog(PathContext::kAdd, AddTitle(pending));
  place.dialog_drive = source.drive;
  if (source.result == pathresult::kCancelled || p.CopyTargetPath.Empty()) {
    f.PendingAdd = addno::None;
    FullScreenWindow();
    return;
  }

  f.CompressKind = compresskind::AddSelection;
  f.FileListMode = true;
  f.SelectMode = true;
  // A buffer of its own: the file list's keys (F10, Alt-E) save the
  // screen in the global buffers.
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  bool skip = false;
  if (!EnterAddSource(source, place)) {
    LeaveAddSource(place);
    skip = true;
  }
  p.CopyTargetPath = RemoveSpaces(p.CopyTargetPath.view());
  SetCursorShape(con::kCursorHidden);

  if (!skip && ListForm(pending)) {
    const uint8_t panel_background = c.PanelBackground;
    OpenWindow(29, 6, 54, Low(22), c.DialogBackground, c.ShadowAttr, 4);
    WriteAtAttr(6, 36, c.MessageText, 0, "[FILE LIST]");
    c.PanelBackground = c.DialogBackground;
    p.PanelResult = DirectoryPanel(true, source.mask.view(), 6, 30, PanelRows(), kPanelWidth, c.PromptText,
                                   c.InputField);
    c.PanelBackground = panel_background;
    FullScreenWindow();
    if (p.PanelResult.Empty()) {
      LeaveAddSource(place);
      skip = true;
    } else if (!WriteTaggedList()) {
      LeaveAddSource(place);
      skip = true;
    }
  }

  if (!skip) {
    std::string directory = place.original_directory;
    if (directory.size() == 3 && directory.back() == '\\') directory.pop_back();
    // A password field left blank (Esc in the password dialog) is no password.
    a.PasswordOption = IsBlank(a.PasswordText.view()) ? "" : " -g" + a.PasswordText;
    // New entries are garbled with the word as typed.
    const std::string garble = GarbleOption(a.PasswordOption.view());
    const bool fits = SetArchiveCommandLine(AddCommandLine(pending, directory, garble, source.mask.view()));
    int count = ListForm(pending) ? 0 : 1;
    for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) count += f.RowTagged[i] ? 1 : 0;
    if (fits && count != 0) {
      Runs().RunMode = 0;
      RunArchiver(a.ArchiveCommandLine.view());
    }
    FullScreenWindow();
    RestoreScreen(*saved);
    f.PendingAdd = addno::None;
    LeaveAddSource(place);
    ListArchive(listmode::Reread);
  }

  DeleteFiles(TaggedListPath());
  f.FileListMode = false;
  f.SelectMode = false;
  f.CompressKind = compresskind::Plain;
  a.PendingCommand = 0;
  f.PendingAdd = addno::None;
  FullScreenWindow();
  RestoreScreen(*saved);
  ShowFreshListing();
  FullScreenWindow();
}

namespace arccmd {

void RunPendingAdd() { RunAddCommand(); }

// The archiver deletes every entry of a name: a row whose name others
// share gets a question that says so instead of the usual one.
void DeleteHighlightedEntry() {
  if (HighlightedEntryName().empty()) return;
  const std::string shared = SharedNameQuestion(SharedUse::kDelete, "D", false);
  ChangeEntries("[Delete Highlighted File]", shared.empty() ? "DELETE HIGHLIGHTED FILE (Y/N) :" : shared, false, "d");
}

void DeleteTaggedEntries() {
  const std::string shared = SharedNameQuestion(SharedUse::kDelete, "Alt-D", true);
  ChangeEntries("[Delete Taged File(s)]", shared.empty() ? "DELETE TAGED FILES (Y/N) :" : shared, true, "d");
}

void RenameHighlightedEntry() {
  if (HighlightedEntryName().empty()) return;
  const std::string shared = SharedNameQuestion(SharedUse::kRename, "R", false);
  ChangeEntries("[Rename Highlighted File]", shared.empty() ? "RENAME HIGHLIGHTED FILE (Y/N) :" : shared, false, "n");
}

void RenameTaggedEntries() {
  const std::string shared = SharedNameQuestion(SharedUse::kRename, "Alt-R", true);
  ChangeEntries("[Rename Taged File(s)]", shared.empty() ? "RENAME TAGED FILES (Y/N) :" : shared, true, "n");
}

void ViewEntry() {
  const std::string name = HighlightedEntryName();
  if (name.empty()) return;
  if (!ConfirmSharedName(SharedUse::kTakeOut, "F2", false)) return;
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  if (TakeOutIntoTempDir(name, false, true) && TempFileExists(name)) RunCommand(Config().ViewerProgram.view(), TempFile(name));
  FullScreenWindow();
  RestoreScreen(*saved);
}

void EditEntry() {
  const std::string name = HighlightedEntryName();
  if (name.empty()) return;
  // The put-back replaces the first entry of the name: only that one is edited.
  if (!ConfirmSharedName(SharedUse::kChange, "F3", false)) return;
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  bool put_back = false;
  if (TakeOutIntoTempDir(name, false, true) && TempFileExists(name)) {
    RunCommand(Config().EditorProgram.view(), TempFile(name));
    put_back = PutBackEdit(name);
  }
  FullScreenWindow();
  RestoreScreen(*saved);
  // The put-back changed the entry's size and time.
  if (put_back) RereadArchiveKeepingRow();
}

void RunHighlightedEntry() {
  const std::string name = HighlightedEntryName();
  if (Pos(".COM", name) == 0 && Pos(".EXE", name) == 0 && Pos(".BAT", name) == 0) return;
  if (!ConfirmSharedName(SharedUse::kTakeOut, "Ctrl-R", false)) return;
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  if (TakeOutIntoTempDir(name, true, true) && TempFileExists(name)) {
    RunState& r = Runs();
    r.RunMode = 2;
    RunCommand(TempFile(name), "");
    r.RunMode = 0;
  }
  FullScreenWindow();
  RestoreScreen(*saved);
}

void CheckForViruses() {
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  if (TakeOutIntoTempDir("*.exe *.com *.ovl", true) && TempFileExists("*.*")) {
    RunState& r = Runs();
    r.RunMode = 2;
    RunCommand(Config().VirusCheckProgram.view(), TempFile("*.*"));
    r.RunMode = 0;
  }
  FullScreenWindow();
  RestoreScreen(*saved);
}

void CreateArchiveList() {
  FullScreenWindow();
  if (!AskYesNo(kWholeScreen, 2, "[Create List of Archive]", "CREATE LIST OF ARCHIVE (Y/N):")) {
    RestoreDialogArea(kWholeScreen);
    return;
  }
  const std::string list_name = ArchiveListName(CurrentArchiveName());
  WriteAtAttr(13, 12, Colors().MessageText, 0, "CREATING " + list_name + " ...");
  RunArchiver("l -v -y " + CurrentArchiveName() + " > " + list_name);
  RunCommand(Config().ViewerProgram.view(), list_name);
  FullScreenWindow();
  RestoreDialogArea(kWholeScreen);
}

}  // namespace arccmd

}  // namespace molvek
