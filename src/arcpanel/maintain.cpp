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
#include "platform/arj/switches.h"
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

// The command letters; every one goes with -i1 -va -e and the method.
constexpr char kAddCommands[] = {
    0,
    'a',  // 1 add tagged
    'm',  // 2 move tagged
    'u',  // 3 update tagged
    'a',  // 4 add all
    'm',  // 5 move all
    'u',  // 6 update all
    'f',  // 7 freshen all
    'f',  // 8 freshen tagged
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
bool RunArchiveLine(const arj::ArchiverLine& line) {
  if (!SetArchiveCommandLine(arj::WriteArchiverLine(line))) return false;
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

// "e -i1 -y", a blank, the password, [a blank, the overwrite switch], Dir +
// "\" + archive, T$$ and the names: entries taken out into T$$. The
// highlighted row goes as AddHighlightedRow gives it. An edit that could
// not be put back and still lies there would be written over: it is moved
// out first, and while it cannot be nothing is taken out.
bool TakeOutIntoTempDir(const std::vector<std::string>& names, bool with_overwrite, bool highlighted = false) {
  const KeptChanges kept = KeepChangedTakeOuts();
  TellKept(kept, "[MESSAGE]");
  if (!kept.all_moved) return false;
  arj::ArchiverLine line{.command = 'e', .switches = {"-i1", "-y", arj::kBlank}};
  line.AddPassword(PasswordWord());
  if (with_overwrite) {
    line.switches.push_back(arj::kBlank);
    AddOverwriteSwitch(line);
  }
  line.archive = ArchiveDirectory() + "\\" + CurrentArchiveName();
  line.operands = {TempDir()};
  if (highlighted) {
    AddHighlightedRow(line);
  } else {
    line.operands.insert(line.operands.end(), names.begin(), names.end());
  }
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
  arj::ArchiverLine line{.command = 'm', .switches = {"-i1", "-y", "-e"}};
  line.AddPassword(GarbleWord());
  line.archive = ArchiveDirectory() + "\\" + CurrentArchiveName();
  line.operands = {TempFile(name)};
  if (!SetArchiveCommandLine(arj::WriteArchiverLine(line))) {
    TellKept(KeepChangedTakeOuts(), "[ERROR MESSAGE]");
    return false;
  }
  if (RunArchiverKeeping(Config().ArjProgram.view(), Archive().ArchiveCommandLine.view())) return true;
  ShowArchiverFailure(KeptBoxLines(KeepChangedTakeOuts()));
  return true;
}

// The four confirmed commands that change the archive's entries.
void ChangeEntries(std::string_view title, std::string_view question, bool tagged, char command) {
  FullScreenWindow();
  if (!arccmd::AskLongYesNo(title, question)) {
    RestoreDialogArea(kWholeScreen);
    return;
  }
  arj::ArchiverLine line{.command = command, .archive = CurrentArchiveName()};
  if (tagged) {
    line.by_number = TaggedByNumber();
    if (!WriteTaggedList(line.by_number)) {
      RestoreDialogArea(kWholeScreen);
      return;
    }
    line.list_file = TaggedListPath();
  } else {
    AddHighlightedRow(line);
  }
  RunArchiver(arj::WriteArchiverLine(line));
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
  const std::string arc = CurrentArchiveName();
  const std::string ep = Program().ExtractPath.str();
  const std::string name = HighlightedEntryName();
  const bool highlighted = number == cmdno::CommentHighlighted || number == cmdno::PrintHighlighted ||
                           number == cmdno::ShowHighlighted;
  // Without an entry the archiver would take every entry.
  if (highlighted && name.empty()) return std::nullopt;
  // The command's own switches, then the password (and for some the
  // overwrite switch), the archive and the extraction path.
  auto head = [&](char command, std::vector<std::string> switches, bool overwrite = false) {
    arj::ArchiverLine line{.command = command, .switches = std::move(switches)};
    line.AddPassword(PasswordWord());
    if (overwrite) AddOverwriteSwitch(line);
    line.archive = arc;
    line.operands = {ep};
    return line;
  };
  // The tagged rows of a shared name go by number (the list holds numbers then).
  auto tagged = [](arj::ArchiverLine line, std::string list) {
    line.by_number = TaggedByNumber();
    line.list_file = std::move(list);
    return line;
  };
  auto highlighted_row = [](arj::ArchiverLine line) {
    AddHighlightedRow(line);
    return line;
  };
  auto every = [](arj::ArchiverLine line, bool blank_after) {
    line.operands.insert(line.operands.end(), {arj::kBlank, "*.*"});
    if (blank_after) line.operands.push_back(arj::kBlank);
    return line;
  };
  auto lpt1 = [](arj::ArchiverLine line) {
    line.redirection = "LPT1";
    return line;
  };
  auto command = [](const arj::ArchiverLine& line, uint8_t run_mode) {
    return ArchiveCommand{arj::WriteArchiverLine(line), run_mode};
  };
  const std::vector<std::string> comment = {"-v", "-y", "-i1"};
  switch (number) {
    case cmdno::CommentHighlighted: return command(highlighted_row(head('c', comment)), 0);
    case cmdno::CommentTagged: return command(tagged(head('c', comment), TaggedListPath()), 0);
    case cmdno::CommentAll: return command(every(head('c', comment), false), 0);
    case cmdno::ViewComments: {
      arj::ArchiverLine line = head('v', comment);
      line.operands.clear();
      line.redirection = FreshListFile(kListComment);
      return command(line, 0);
    }
    case cmdno::Test: {
      arj::ArchiverLine line = head('t', comment);
      line.operands.clear();
      return command(line, 2);
    }
    case cmdno::PrintHighlighted: return command(lpt1(highlighted_row(head('p', {arj::kBlank}, true))), 0);
    case cmdno::PrintTagged: return command(lpt1(tagged(head('p', {arj::kBlank}, true), WorkRoot() + "L.L")), 0);
    case cmdno::PrintAll: return command(lpt1(every(head('p', {arj::kBlank}), true)), 0);
    // Without the overwrite switch, which would answer the archiver's
    // "Scanned enough text" itself: the user reads each page and ends it.
    case cmdno::ShowHighlighted: return command(highlighted_row(head('s', {arj::kBlank})), 0);
    case cmdno::ShowTagged: return command(tagged(head('s', {arj::kBlank}), TaggedListPath()), 0);
    case cmdno::ShowAll: return command(every(head('s', {arj::kBlank}), true), 0);
    case cmdno::CheckArchiver: return command({.command = 'i', .switches = {arj::kBlank}}, 2);
    case cmdno::WhereStrings: return command(every(head('w', {arj::kBlank}), true), 2);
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
  arj::ArchiverLine line{.command = kAddCommands[pending_add],
                         .switches = {"-i1", "-va", "-e", "-m" + Config().CompressionMethod.str()}};
  line.AddPassword(password);
  line.archive = std::string(directory) + "\\" + CurrentArchiveName();
  if (ListForm(pending_add)) line.list_file = TaggedListPath();
  else line.operands = {std::string(mask)};
  return arj::WriteArchiverLine(line);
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
    a.PasswordOption = IsBlank(a.PasswordText.view()) ? "" : arj::PasswordOption(a.PasswordText.view());
    // New entries are garbled with the word as typed.
    const bool fits = SetArchiveCommandLine(AddCommandLine(pending, directory, GarbleWord(), source.mask.view()));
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
  ChangeEntries("[Delete Highlighted File]", shared.empty() ? "DELETE HIGHLIGHTED FILE (Y/N) :" : shared, false, 'd');
}

void DeleteTaggedEntries() {
  const std::string shared = SharedNameQuestion(SharedUse::kDelete, "Alt-D", true);
  ChangeEntries("[Delete Taged File(s)]", shared.empty() ? "DELETE TAGED FILES (Y/N) :" : shared, true, 'd');
}

void RenameHighlightedEntry() {
  if (HighlightedEntryName().empty()) return;
  const std::string shared = SharedNameQuestion(SharedUse::kRename, "R", false);
  ChangeEntries("[Rename Highlighted File]", shared.empty() ? "RENAME HIGHLIGHTED FILE (Y/N) :" : shared, false, 'n');
}

void RenameTaggedEntries() {
  const std::string shared = SharedNameQuestion(SharedUse::kRename, "Alt-R", true);
  ChangeEntries("[Rename Taged File(s)]", shared.empty() ? "RENAME TAGED FILES (Y/N) :" : shared, true, 'n');
}

void ViewEntry() {
  const std::string name = HighlightedEntryName();
  if (name.empty()) return;
  if (!ConfirmSharedName(SharedUse::kTakeOut, "F2", false)) return;
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  if (TakeOutIntoTempDir({}, false, true) && TempFileExists(name)) RunCommand(Config().ViewerProgram.view(), TempFile(name));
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
  if (TakeOutIntoTempDir({}, false, true) && TempFileExists(name)) {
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
  if (TakeOutIntoTempDir({}, true, true) && TempFileExists(name)) {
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
  if (TakeOutIntoTempDir({"*.exe", "*.com", "*.ovl"}, true) && TempFileExists("*.*")) {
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
  RunArchiver(arj::WriteArchiverLine(
      {.command = 'l', .switches = {"-v", "-y"}, .archive = CurrentArchiveName(), .redirection = list_name}));
  RunCommand(Config().ViewerProgram.view(), list_name);
  FullScreenWindow();
  RestoreDialogArea(kWholeScreen);
}

}  // namespace arccmd

}  // namespace molvek
