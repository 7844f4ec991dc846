#include "compress/compress.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "arcpanel/info.h"
#include "arcpanel/listing.h"
#include "arcpanel/panel.h"
#include "dirpanel/codes.h"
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
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr int kFieldWidth = 46;
// The typed password must not show: the field is black on black, which the
// terminal receives as blanks.
constexpr uint8_t kHiddenField = 0x00;

// The directory part of the first answer exists: something is found under
// it. A drive root gets a probe directory for the search, so that an empty
// root is found too; only a probe made here is removed.
bool DirectoryFound(std::string_view test_mask) {
  const bool root = test_mask == "\\*.*" || (test_mask.size() == 6 && test_mask.substr(1) == ":\\*.*");
  std::string probe;
  if (root) {
    probe = std::string(test_mask.substr(0, test_mask.size() - 3)) + std::string(kTempDirName);
    if (dos::MkDir(probe) != 0) probe.clear();
  }
  dos::SearchRec rec;
  const bool found = dos::FindFirst(test_mask, dos::kAnyFile, rec) == 0;
  if (!probe.empty()) dos::RmDir(probe);
  return found;
}

void DrawCompressBox() {
  const ColorScheme& c = Colors();
  const FileList& f = Files();
  OpenWindow(5, 9, 75, 15, c.DialogBackground, c.ShadowAttr, 4);
  std::string title;
  switch (f.CompressKind) {
    case compresskind::Volumes360: title = "[Start 360KB compress]"; break;
    case compresskind::Volumes720: title = "[Start 720KB compress]"; break;
    case compresskind::Volumes1200: title = "[Start 1200KB compress]"; break;
    case compresskind::Volumes1440: title = "[Start 1440KB compress]"; break;
    case compresskind::Kilobytes: title = "[Compress " + RemoveSpaces(Compress().VolumeSizeText.view()) + " Kb Archives]"; break;
    default: title = "[Start with compress]"; break;
  }
  WriteAtAttr(9, 29, c.DialogTitle, 0, title);
  WriteAtAttr(15, 30, c.PromptText, 0, "Press ESC to cancel");
}

// The five questions but the last; false when one was cancelled.
bool AskCompressQuestions() {
  const ColorScheme& c = Colors();
  CompressState& s = Compress();
  ArchiveState& a = Archive();
  ProgramState& p = Program();

  std::string typed = p.CompressedFilesPath.str();
  for (;;) {
    const std::string answer =
        LineInput(10, 7, kFieldWidth, c.PromptText, c.InputField, kTextMode, 0, 1, "ENTER ARJ PATH/NAME : ", typed);
    if (answer.empty()) return false;
    typed = answer;
    const ArchivePathAnswer split = SplitArchivePath(answer, dos::GetDir(0));
    // A relative directory made full may be too long to keep.
    const bool kept = split.test_mask.size() - 4 <= static_cast<size_t>(p.CompressedFilesPath.Capacity());
    if (kept && ArchiveNameAcceptable(split.name) && DirectoryFound(split.test_mask)) {
      p.CompressedFilesPath = split.test_mask.substr(0, split.test_mask.size() - 4);
      s.ArchiveFileName = split.name;
      break;
    }
  }

  typed = s.AddMoveAnswer.str();
  for (;;) {
    const std::string answer =
        LineInput(11, 7, 1, c.PromptText, c.InputField, kTextMode, 0, 1, "ADD/MOVE FILES (A/M): ", typed);
    if (answer.empty()) return false;
    typed = answer;
    if (Pos("A", answer) > 0 || Pos("M", answer) > 0) {
      s.AddMoveAnswer = answer;
      break;
    }
  }

  typed = s.SubdirAnswer.str();
  for (;;) {
    const std::string answer =
        LineInput(12, 7, 1, c.PromptText, c.InputField, kTextMode, 0, 1, "INCLUDE SUBDIR (Y/N): ", typed);
    if (answer.empty()) return false;
    typed = answer;
    if (Pos("N", answer) > 0) {
      s.SubdirAnswer = answer;
      WriteAtAttr(12, 29, c.InputField, 0, "N");
      s.RecurseOption = "";
      break;
    }
    if (Pos("Y", answer) > 0) {
      s.SubdirAnswer = answer;
      s.RecurseOption = " -r";
      break;
    }
  }

  a.PasswordOption = "";
  const std::string answer = LineInput(13, 7, kFieldWidth, c.PromptText, kHiddenField, kTextMode, 0, 0,
                                       "ENTER PASSWORD      : ", a.PasswordText.view());
  if (answer.empty()) return false;
  if (IsBlank(answer)) {
    WriteAtAttr(13, 29, c.InputField, 0, "NO PASSWORD");
    a.PasswordText = "";
  } else {
    a.PasswordText = answer;
    a.PasswordOption = GarbleOption(arj::PasswordOption(EncodePassword(answer)));
  }
  return true;
}

// Where the chosen files are listed and the archiver runs: the source
// directory, or the root for a mask there. A mask that names a drive of
// its own is listed from that drive, so the archiver is run there too, where
// the list file's bare names resolve. False when the directory is gone.
struct SourcePlace {
  uint8_t dialog_drive = 0;  // current when PathDialog opened
  int mask_drive = -1;
  std::string mask_drive_directory;  // to put back afterwards
};

bool EnterSource(uint8_t start_drive, SourcePlace& place) {
  const CompressState& s = Compress();
  SelectDrive(start_drive);
  place.mask_drive = DriveOfPath(s.SourceMask.view());
  if (place.mask_drive >= 0) place.mask_drive_directory = dos::GetDir(place.mask_drive + 1);
  int rc = 0;
  if (s.PathResult == pathresult::kDirectory) {
    rc = dos::ChDir(s.SourceDirectory.view());
  } else if (s.PathResult == pathresult::kRootMask) {
    rc = place.mask_drive >= 0 ? dos::ChDir(std::string(1, static_cast<char>('A' + place.mask_drive)) + ":\\")
                               : dos::ChDir("\\");
  }
  if (rc != 0) return false;
  if (place.mask_drive >= 0) dos::SelectDrive(place.mask_drive);
  return true;
}

// Back where the dialog began; the root of that drive when the directory
// is gone.
void LeaveSource(const std::string& saved_directory, const SourcePlace& place) {
  if (place.mask_drive >= 0 && !place.mask_drive_directory.empty()) {
    dos::ChDir(place.mask_drive_directory);
  }
  SelectDrive(place.dialog_drive);
  if (dos::ChDir(saved_directory) != 0) dos::ChDir("\\");
}

void OpenArchive(void (*after_panel)()) {
  ArchiveState& a = Archive();
  const ColorScheme& c = Colors();
  const std::string name = a.ArchiveNameStack[0].str();
  MakeTempDir();
  a.PasswordOption = "";
  a.PasswordText = "";
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  OpenWindow(25, 11, 55, 13, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(12, 28, c.BlinkText, 0, "Loading " + name + "...");
  ListArchive(listmode::Silent);
  if (Runs().CommandRan) {
    Program().PanelResult = ArchivePanel(panelmode::Run, "*.*", kArchiveTop, kArchiveLeft, ArchiveRows(), kArchiveWidth,
                                         c.RowText, c.HighlightBar);
  }
  DeleteFiles(ListFile(kListK));
  if (after_panel != nullptr) after_panel();
  con::Window(1, 1, con::kColumns, con::Rows());
  RestoreRect(1, 2, 80, 25, *saved);
}

void BuildArchive() {
  FileList& f = Files();
  ArchiveState& a = Archive();
  CompressState& s = Compress();
  s.AddMoveAnswer = s.AddMoveAnswer + " -m" + Config().CompressionMethod;
  if (s.SubdirAnswer == "Y") {
    for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) f.RowTagged[i] = 0;
    // The list file holds the one line "*.*", also when the panel behind
    // the dialog had no rows.
    if (f.RowCount == 0) f.RowCount = 1;
    f.RowTagged[1] = 1;
    f.RowName[1] = "*.*";
  }
  // A list file that cannot be written builds nothing.
  const bool listed = WriteTaggedList();
  if (f.CompressKind == compresskind::AddSelection) return;
  SaveScreen(SaveBuffers().Screen);
  if (listed && SetArchiveCommandLine(CompressCommandLine())) {
    RunArchiverCommand(Config().ArjProgram.view(), a.ArchiveCommandLine.view());
    con::Window(1, 1, con::kColumns, con::Rows());
  }
  DeleteFiles(ListFile(kListL));
  f.CompressKind = compresskind::Plain;
  a.PasswordText = "";
  RestoreScreen(SaveBuffers().Screen);
}

}  // namespace

std::string FullDirectory(std::string_view typed, std::string_view current_directory) {
  std::string d(typed);
  const bool drive = d.size() >= 2 && d[1] == ':' && DriveOfPath(d) >= 0;
  std::string base;
  if (drive && (d.size() == 2 || d[2] == '\\')) {
    return d;  // "C:" is the root: the backslash after it was split off
  } else if (drive) {
    // "C:ARCH": under the current directory of that drive.
    const int letter = DriveOfPath(d);
    const bool current = DriveOfPath(current_directory) == letter;
    base = current ? std::string(current_directory) : dos::GetDir(letter + 1);
    d.erase(0, 2);
  } else if (d.empty() || d[0] == '\\') {  // "" is the root, as in "\NEW.ARJ"
    base = std::string(current_directory.substr(0, 2));
  } else {
    base = std::string(current_directory);
  }
  if (base.size() > 2 && base.back() == '\\') base.pop_back();
  // "." and ".." taken away as DOS does, never above the root.
  std::string out = base.substr(0, 2);
  std::vector<std::string> parts;
  std::string rest = base.substr(std::min<size_t>(2, base.size())) + "\\" + d;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('\\', at);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  for (const std::string& part : parts) out += "\\" + part;
  return out;
}

CompressState& Compress() {
  static CompressState state;
  return state;
}

void ShowArchiveInfoOfFile(std::string_view name) {
  ArchiveState& a = Archive();
  a.ArchiveLevel = 0;
  a.ArchiveNameStack[0] = name;
  ListArchive(listmode::Silent);
  ReadArchiveListing();
  ShowArchiveInfo();
  DeleteFiles(ListFile(kListK));
}

ArchivePathAnswer SplitArchivePath(std::string_view answer, std::string_view current_directory) {
  std::string p = RemoveSpaces(answer);
  if (Pos("\\", p) == 0 && Pos(":", p) > 0) Insert("\\", p, Pos(":", p) + 1);
  ArchivePathAnswer out;
  const int last = LastPos('\\', p);
  if (last > 0) {
    out.name = Copy(p, last + 1, 255);
    out.directory = FullDirectory(Copy(p, 1, last - 1), current_directory);
  } else {
    out.name = p;
    out.directory = std::string(current_directory);
  }
  // Only a letter, ":" and "\" make a root; "SRC" is a directory like any other.
  const bool root = out.directory.size() == 3 && DriveOfPath(out.directory) >= 0 && out.directory[2] == '\\';
  out.test_mask = root ? out.directory + "*.*" : out.directory + "\\*.*";
  return out;
}

bool ArchiveNameAcceptable(std::string_view name) {
  return (Pos(".ARJ", name) > 0 || Pos(".A01", name) > 0) && name.size() <= 12;
}

std::string CompressCommandLine() {
  const CompressState& s = Compress();
  // The dialog keeps the command's letter and its method together ("A -m1"):
  // the letter, then a switch after each blank, as they stand (a method the
  // configuration got wrong is the archiver's to refuse).
  const std::string answer = s.AddMoveAnswer.str();
  if (answer.empty()) return std::string();
  arj::ArchiverLine line{.command = answer[0]};
  for (size_t at = answer.find(' '); at != std::string::npos;) {
    const size_t end = answer.find(' ', at + 1);
    line.switches.push_back(answer.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    at = end;
  }
  line.switches.push_back("-i1");
  switch (Files().CompressKind) {
    case compresskind::Plain: line.switches.push_back("-va"); break;
    case compresskind::Volumes360: line.switches.push_back("-v360"); break;
    case compresskind::Volumes720: line.switches.push_back("-v720"); break;
    case compresskind::Volumes1200: line.switches.push_back("-v1200"); break;
    case compresskind::Volumes1440: line.switches.push_back("-v1440"); break;
    case compresskind::Kilobytes:
      line.switches.insert(line.switches.end(), {"-e", "-e1", "-v" + std::to_string(s.VolumeBytes), arj::kBlank});
      break;
    default: return std::string();
  }
  line.AddPassword(arj::PasswordOfOption(Archive().PasswordOption.view()));
  if (!s.RecurseOption.Empty()) line.switches.push_back("-r");
  line.archive = Program().CompressedFilesPath.str() + "\\" + RemoveSpaces(s.ArchiveFileName.view());
  line.list_file = ListFile(kListL);
  return arj::WriteArchiverLine(line);
}

void CompressDialog() {
  FileList& f = Files();
  if (f.SelectMode) return;
  if (f.FileListOpen && f.FileListMode) {
    StuffKey(key::Esc);
    StuffKey(dircode::Compress);
    return;
  }
  CompressState& s = Compress();
  ArchiveState& a = Archive();
  const ColorScheme& c = Colors();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  DrawCompressBox();
  Program().CompressedFilesPath = std::string(kFieldWidth, ' ');
  a.PasswordText = std::string(kFieldWidth, ' ');
  s.AddMoveAnswer = "A";
  s.SubdirAnswer = "N";

  for (;;) {
    const uint8_t start_drive = CurrentDrive();
    const std::string saved_directory = dos::GetDir(0);
    if (!AskCompressQuestions()) break;
    const PathAnswer source = PathDialog(PathContext::kCompressSource);
    s.PathResult = source.result;
    s.SourceMask = source.mask;
    if (s.PathResult == pathresult::kCancelled) {
      // Arrives in the first field, which cancels the dialog.
      StuffKey(key::Esc);
      continue;
    }
    s.SourceDirectory = source.directory;
    SourcePlace place;
    place.dialog_drive = source.drive;
    if (!EnterSource(start_drive, place)) {
      LeaveSource(saved_directory, place);
      break;
    }
    f.SelectMode = true;
    RestoreRect(1, 2, 80, 25, *saved);
    ShowDiskInfo();
    SetCursorShape(con::kCursorHidden);
    if (s.RecurseOption.Empty()) {
      OpenWindow(4, 6, 29, Low(22), c.PanelBackground, c.ShadowAttr, 4);
      DirectoryPanel(true, s.SourceMask.view(), kMainPanelTop, kMainPanelLeft, PanelRows(), kPanelWidth, c.RowText,
                     c.HighlightBar);
    } else {
      OpenOrCompress();
    }
    LeaveSource(saved_directory, place);
    f.SelectMode = false;
    break;
  }
  // Built, left without a build, or cancelled: the next dialog starts plain.
  f.CompressKind = compresskind::Plain;
  con::Window(1, 1, con::kColumns, con::Rows());
  RestoreRect(1, 2, 80, 25, *saved);
  RefreshPanel();
  SetCursorShape(con::kCursorHidden);
}

void OpenOrCompress(void (*after_panel)()) {
  FileList& f = Files();
  ArchiveState& a = Archive();
  if (!f.SelectMode) {
    f.FileListMode = false;
    f.FileListOpen = false;
    a.ArchiveLevel = 0;
    a.ArchiveNameStack[0] = RemoveSpaces(f.RowName[f.CurrentRow].view());
    if (IsArchiveName(a.ArchiveNameStack[0].view())) OpenArchive(after_panel);
    return;
  }
  if (f.FileListMode) return;
  BuildArchive();
}

void ArchiveOptionPath() {
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  PathDialog(PathContext::kExtractPath);
  RestoreRect(1, 2, 80, 25, *saved);
  ShowDiskInfo();
}

}  // namespace molvek
