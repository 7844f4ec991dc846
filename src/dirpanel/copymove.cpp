// Copy and move of the highlighted file and of the tagged files: the target
// from PathDialog, the replace questions and the free-space check
// (ReplaceCheck), the interpreter's COPY for every file, and for a move the
// deletion of the source once the copy is known to be there.
#include <array>
#include <memory>
#include <string>

#include "dirpanel/codes.h"
#include "dirpanel/commands.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "dirpanel/tagging.h"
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

namespace molvek::dircmd {

namespace {

constexpr int kResultPause = 800;

bool IsMove(uint8_t kind) { return kind == copymove::MoveHighlighted || kind == copymove::MoveTagged; }

// Between the target and a file name: none after a backslash (a root such
// as D:\ or \ alone), one after anything else (\AB, a three-character
// directory). "D:" is that drive's root, as the copy makes it (CopyOne), so
// the questions look where the copy lands.
std::string Separator(std::string_view target) {
  return !target.empty() && target.back() == '\\' ? "" : "\\";
}

void SetRowMark(size_t i, bool tagged) { molvek::SetRowMark(Files(), i, tagged, kDirectoryMarkColumn); }

// One file or question at a time: the replace question for one row. Returns
// 'A' when the answer is "All" (kinds 3 and 4 only), else 0.
char AskReplace(size_t i, bool tagged_kind) {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  const std::string name = f.RowName[i].str();
  MessageBox(1, "[MESSAGE]");
  WriteAtAttr(12, 12, c.PromptText, 0,
              "DO YOU WISH REPLACE " + name + (tagged_kind ? " (Y/N/All)" : " (Y/N)"));
  const KeyCode k = ReadKeyCode();
  if (tagged_kind && k == 'A') {
    WriteAtAttr(12, 12, c.MessageText, 0, "REPLACE ALL FILE(s)...                        ");
    con::Delay(kResultPause);
    return 'A';
  }
  if (IsYes(k)) {
    WriteAtAttr(12, 12, c.MessageText, 0,
                name + (tagged_kind ? " WILL BE REPLACED...           " : " WILL BE REPLACED...       "));
  } else {
    WriteAtAttr(12, 12, c.MessageText, 0,
                name + (tagged_kind ? " WILL BE NOT REPLACED...       " : " WILL BE NOT REPLACED...   "));
    SetRowMark(i, false);
  }
  con::Delay(kResultPause);
  return 0;
}

// The replace questions for the files that exist in the target, then the
// free space of the target drive against the bytes of the new files.
// False after a failed space check.
bool ReplaceCheck(uint8_t kind) {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  const std::string target = Program().CopyTargetPath.str();
  const std::string sep = Separator(target);
  int64_t sum = 0;
  const bool tagged_kind = kind == copymove::CopyTagged || kind == copymove::MoveTagged;
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    if (tagged_kind ? !f.RowTagged[i] : i != static_cast<size_t>(f.CurrentRow)) continue;
    dos::SearchRec rec;
    // A hidden or system file of that name would be replaced as well.
    if (dos::FindFirst(target + sep + f.RowName[i].str(), dos::kHidden | dos::kSystem, rec) != 0) {
      sum += f.RowSize[i];
    } else if (AskReplace(i, tagged_kind) == 'A') {
      RestoreScreen(*saved);
      return true;
    }
  }
  bool proceed = true;
  if (Pos(":\\", target) > 0) {
    const int drive = DriveOfPath(target);
    const int64_t free = dos::DiskFree(drive >= 0 && target[0] >= 'A' && target[0] <= 'Z' ? drive + 1 : 0);
    if (free < sum) {
      MessageBox(1, "[MESSAGE]");
      WriteAtAttr(12, 12, c.PromptText, 0, " INSUFFICIENT DISK SPACE !");
      WaitKey();
      proceed = false;
    }
  }
  RestoreScreen(*saved);
  return proceed;
}

// Copying a file into the directory it lies in would change nothing, and
// for a move it would leave the source deleted: nothing runs then, and
// nothing is asked.
bool OntoItself(std::string_view target) { return dos::SameEntry(target, dos::GetDir(0)); }

// A directory copied into its own tree would never end.
bool TargetAcceptable(std::string_view target, std::string_view name) {
  uint8_t attr = 0;
  if (dos::GetFAttr(name, attr) == 0 && (attr & dos::kDirectory)) {
    std::string source_host, target_host;
    if (dos::HostPathOf(name, source_host) != 0 || dos::HostPathOf(target, target_host) != 0) return false;
    if (target_host == source_host || target_host.starts_with(source_host + "/")) return false;
  }
  return true;
}

bool SameBytes(const std::string& a, const std::string& b) {
  int ha = 0, hb = 0;
  if (dos::Open(a, dos::OpenMode::kRead, ha) != 0) return false;
  if (dos::Open(b, dos::OpenMode::kRead, hb) != 0) {
    dos::Close(ha);
    return false;
  }
  auto ba = std::make_unique<std::array<char, 65536>>();
  auto bb = std::make_unique<std::array<char, 65536>>();
  bool same = true;
  for (;;) {
    size_t got_a = 0, got_b = 0;
    if (dos::Read(ha, ba->data(), ba->size(), got_a) != 0 || dos::Read(hb, bb->data(), bb->size(), got_b) != 0 ||
        got_a != got_b || std::string_view(ba->data(), got_a) != std::string_view(bb->data(), got_b)) {
      same = false;
      break;
    }
    if (got_a == 0) break;
  }
  dos::Close(ha);
  dos::Close(hb);
  return same;
}

// COPY reports nothing the program reads: the copy counts as made when the
// target holds a file of the source's size and bytes that is not the
// source itself.
bool CopyIsThere(const std::string& source, const std::string& copy) {
  dos::SearchRec s, t;
  if (dos::FindFirst(source, dos::kAnyFile & ~dos::kDirectory, s) != 0) return false;
  if (dos::FindFirst(copy, dos::kAnyFile & ~dos::kDirectory, t) != 0) return false;
  return s.size == t.size && !dos::SameEntry(source, copy) && SameBytes(source, copy);
}

// Steps 1 to 5 for one row: COPY into the target, and for a move the
// source deleted once the copy is there.
void CopyOne(size_t i, uint8_t kind) {
  ProgramState& p = Program();
  const FileList& f = Files();
  const std::string name = f.RowName[i].str();
  if (p.CopyTargetPath.Length() == 2) p.CopyTargetPath = p.CopyTargetPath + "\\";
  const std::string target = p.CopyTargetPath.str();
  const std::string args = name + " " + target + " > " + ListFile(kListY);
  const bool move = IsMove(kind);
  WriteAtAttr(13, 12, Colors().MessageText, 0, (move ? "MOVE " : "COPY ") + name + " TO " + target);
  RunCommand("COPY ", args);
  const bool copied = CopyIsThere(name, target + Separator(target) + name);
  if (move && copied) DeleteFiles(name);
  DeleteFiles(ListFile(kListY));
  std::string failure;
  if (!copied) failure = move ? " NOT MOVED..." : " NOT COPIED...";
  else if (move && FileExists(name)) failure = " NOT MOVED...";  // copied, but the source stays
  if (!failure.empty()) {
    SetTextAttr(BackgroundAttr(Colors().DialogBackground));
    ClearRect(12, 13, 69, 13);
    ShowResultLine(13, name + failure, kResultPause);
  }
}

}  // namespace

void StartCopyMove(uint8_t kind) {
  Files().CopyMoveKind = kind;
  StuffKey(kind == copymove::CopyHighlighted || kind == copymove::MoveHighlighted ? dircode::CopyMoveHighlighted
                                                                                   : dircode::CopyMoveTagged);
}

void CopyMoveHighlighted() {
  FileList& f = Files();
  const size_t i = f.CurrentRow;
  const uint8_t kind = f.CopyMoveKind == copymove::MoveHighlighted ? copymove::MoveHighlighted
                                                                     : copymove::CopyHighlighted;
  if (f.CompressKind == compresskind::AddSelection || f.RowCount == 0 || IsDirectoryRow(f.RowLine[i].view())) {
    RefreshPanel();
    f.CopyMoveKind = 0;
    return;
  }
  SetRowMark(i, true);
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(2, IsMove(kind) ? "[Move Highlighted File]" : "[Copy Highlighted File]");
  const PathAnswer answer = PathDialog(PathContext::kCopyMove);
  if (answer.result != pathresult::kCancelled && !OntoItself(Program().CopyTargetPath.view())) {
    const bool proceed = ReplaceCheck(kind);
    if (proceed && f.RowTagged[i] && TargetAcceptable(Program().CopyTargetPath.view(), f.RowName[i].view())) {
      CopyOne(i, kind);
    }
  }
  RestoreRect(1, 2, 80, 25, *saved);
  RefreshPanel();
  f.CopyMoveKind = 0;
}

void CopyMoveTagged() {
  FileList& f = Files();
  const uint8_t kind = f.CopyMoveKind == copymove::MoveTagged ? copymove::MoveTagged : copymove::CopyTagged;
  if (f.CompressKind == compresskind::AddSelection) {
    RefreshPanel();
    f.CopyMoveKind = 0;
    return;
  }
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(2, IsMove(kind) ? "[Move Taged File(s)]" : "[Copy Taged File(s)]");
  const PathAnswer answer = PathDialog(PathContext::kCopyMove);
  if (answer.result != pathresult::kCancelled && !OntoItself(Program().CopyTargetPath.view()) &&
      ReplaceCheck(kind)) {
    for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
      if (!f.RowTagged[i] || !TargetAcceptable(Program().CopyTargetPath.view(), f.RowName[i].view())) continue;
      SetTextAttr(BackgroundAttr(Colors().DialogBackground));
      ClearRect(12, 13, 69, 13);
      CopyOne(i, kind);
    }
  }
  RestoreRect(1, 2, 80, 25, *saved);
  RefreshPanel();
  f.CopyMoveKind = 0;
}

}  // namespace molvek::dircmd
