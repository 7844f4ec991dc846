#include "program/workarea.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/workdrive.h"
#include "platform/text.h"
#include "program/program.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/pstring.h"
#include "ui/windows.h"

namespace molvek {

namespace {

// Beside T$$ in the work drive's root: the state of every file as it was
// taken out, so that a change made afterwards is known, also to the next
// start after a killed run. A dot name keeps it out of the DOS listings.
constexpr const char* kTakenRecord = ".t$$-taken";
constexpr const char* kRecoveryName = "recover";

using TakenFiles = std::map<std::string, dos::FileStamp>;

// The lines that tell where changed files were kept, until they were shown.
std::vector<std::string>& PendingNotes() {
  static std::vector<std::string> notes;
  return notes;
}

bool InsideTempDir(std::string_view path) {
  const std::string prefix = TempDir() + "\\";
  return path.size() > prefix.size() && UpperAscii(path.substr(0, prefix.size())) == prefix;
}

bool IsListFile(std::string_view path) {
  const std::string up = UpperAscii(path);
  for (std::string_view list : {kListL, kListK, kListY, kListT, kListComment}) {
    if (up == ListFile(list)) return true;
  }
  return false;
}

std::string WorkRootHost() {
  std::string host;
  if (Program().WorkRoot.Empty() || dos::HostPathOf(Program().WorkRoot.view(), host) != 0) return "";
  return host == "/" ? host : host + "/";
}

// Made by the program, so in lower case on the host.
std::string TempDirHost(const std::string& root_host) { return root_host + "t$$"; }

TakenFiles ReadTaken(const std::string& root_host) {
  TakenFiles taken;
  std::FILE* f = std::fopen((root_host + kTakenRecord).c_str(), "re");
  if (f == nullptr) return taken;
  char line[4096];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    size_t t1 = l.rfind('\t');
    size_t t2 = t1 == std::string::npos || t1 == 0 ? std::string::npos : l.rfind('\t', t1 - 1);
    size_t t3 = t2 == std::string::npos || t2 == 0 ? std::string::npos : l.rfind('\t', t2 - 1);
    if (t3 == std::string::npos) continue;
    dos::FileStamp s;
    s.exists = true;
    s.ino = std::strtoull(l.c_str() + t3 + 1, nullptr, 10);
    s.size = std::strtoll(l.c_str() + t2 + 1, nullptr, 10);
    s.mtime_ns = std::strtoll(l.c_str() + t1 + 1, nullptr, 10);
    taken[l.substr(0, t3)] = s;
  }
  std::fclose(f);
  return taken;
}

void WriteTaken(const std::string& root_host, const TakenFiles& taken) {
  std::string text;
  for (const auto& [name, s] : taken) {
    if (name.find_first_of("\t\n") != std::string::npos) continue;  // such a file is kept as changed
    text += name + "\t" + std::to_string(s.ino) + "\t" + std::to_string(s.size) + "\t" +
            std::to_string(s.mtime_ns) + "\n";
  }
  dos::WriteFreshFile(root_host + kTakenRecord, text);
}

std::string RecoveryBase(const std::string& root_host) {
  const std::string parent = dos::PrivateWorkDriveParent();
  return (parent.empty() ? root_host : parent + "/") + kRecoveryName;
}

// The recovery directory made, or found: where the name is taken by
// something that is not a directory (a user's file "recover" in the root
// of a mapped drive), "recover-2" and on, so nothing the program did not
// make is ever removed for it. "" when none can be had.
std::string MakeRecoveryBase(const std::string& base) {
  std::string dir = base;
  for (int n = 2; n <= 99; ++n) {
    if (dos::IsRealDirectory(dir)) return dir;
    if (!dos::PathExists(dir)) return dos::MakeWorkDirectory(dir) ? dir : "";
    dir = base + "-" + std::to_string(n);
  }
  return "";
}

// A directory of its own under the recovery directory for one rescue.
std::string NewRecoveryDirectory(const std::string& base) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string dir = base + "/" + stamp;
  for (int n = 2; dos::PathExists(dir); ++n) dir = base + "/" + stamp + "-" + std::to_string(n);
  return dir;
}

// Moves every file of a T$$ that is no longer as it was taken out into the
// recovery directory. One that cannot be moved (the recovery directory cannot
// be made, the copy was not written whole) stays where it is.
KeptChanges KeepChangedFiles(const std::string& root_host, const std::string& base) {
  const std::string temp = TempDirHost(root_host);
  const TakenFiles taken = ReadTaken(root_host);
  KeptChanges kept;
  std::string kept_in;
  bool moved = false, no_place = false;
  for (const std::string& rel : dos::FilesBelow(temp)) {
    const std::string path = temp + "/" + rel;
    auto it = taken.find(rel);
    // What was not taken out (a file the user put there) goes as before.
    if (it == taken.end() || it->second == dos::StampOf(path)) continue;
    if (kept_in.empty() && !no_place) {
      const std::string made = MakeRecoveryBase(base);
      kept_in = made.empty() ? "" : NewRecoveryDirectory(made);
      no_place = made.empty() || !dos::MakeWorkDirectory(kept_in);
    }
    if (!no_place && dos::MoveInto(path, kept_in, rel)) {
      moved = true;
      continue;
    }
    kept.all_moved = false;
    kept.lines.push_back("Changed, not put back, could not be kept elsewhere; left in " + path);
  }
  if (moved) kept.lines.insert(kept.lines.begin(), "Changed files from T$$ kept in " + kept_in);
  return kept;
}

// Each line once: a file left in place is found again by every later try.
void NoteKept(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (Hooks().output.find(line + "\n") == std::string::npos) WriteStandardOutputLine(line);
    std::vector<std::string>& notes = PendingNotes();
    if (std::find(notes.begin(), notes.end(), line) == notes.end()) notes.push_back(line);
  }
}

// T$$ and its record go; a changed file is kept first. One that could not
// be kept keeps T$$ and the record, so that the next start tries again and
// says where it is. Never through a link, never into another file system.
void RemoveTempDirOf(const std::string& root_host, const std::string& base) {
  const KeptChanges kept = KeepChangedFiles(root_host, base);
  NoteKept(kept.lines);
  if (!kept.all_moved) return;
  dos::RemoveNoFollow(TempDirHost(root_host));
  dos::RemoveNoFollow(root_host + kTakenRecord);
}

// A drive's current directory inside T$$ goes back to the drive's root
// first, as DOS would not remove it.
void LeaveTempDir() {
  const Str<3>& root = Program().WorkRoot;
  const int work_drive = root.view()[0] - 'A' + 1;
  if (!InsideTempDir(dos::GetDir(work_drive) + "\\") && UpperAscii(dos::GetDir(work_drive)) != TempDir()) return;
  const int drive = dos::CurrentDrive();
  dos::ChDir(root.view());
  dos::SelectDrive(drive);
}

}  // namespace

std::string TempDir() { return Program().WorkRoot.str() + std::string(kTempDirName); }

std::string ListFile(std::string_view name) { return Program().WorkRoot.str() + std::string(name); }

void DeleteFiles(std::string_view spec) {
  // Without a work drive every name would be taken relative to the user's
  // directory; nothing of ours is there to delete.
  if (Program().WorkRoot.Empty()) return;
  if (Pos(kRemoveTempDir, spec) > 0) {
    const std::string root = WorkRootHost();
    if (root.empty()) return;
    LeaveTempDir();
    RemoveTempDirOf(root, RecoveryBase(root));
    return;
  }
  if (Pos("*", spec) == 0) {
    // The program's own files go as they lie: a link, not what it points to.
    if (InsideTempDir(spec) || IsListFile(spec)) {
      std::string host;
      if (dos::HostPathOf(spec, host) == 0 && !dos::IsRealDirectory(host)) dos::RemoveNoFollow(host);
      return;
    }
    int handle = 0;
    if (dos::Open(spec, dos::OpenMode::kRead, handle) != 0) return;
    dos::Close(handle);
    dos::Erase(spec);
    return;
  }
  dos::SearchRec rec;
  for (int rc = dos::FindFirst(spec, 0, rec); rc == 0; rc = dos::FindNext(rec)) {
    const std::string path = TempDir() + "\\" + rec.name;
    std::string host;
    if (dos::HostPathOf(path, host) == 0) dos::RemoveNoFollow(host);
  }
}

void RemoveLeftoverTempDir() {
  const std::string root = WorkRootHost();
  if (root.empty()) return;
  LeaveTempDir();
  RemoveTempDirOf(root, RecoveryBase(root));
}

void RemoveLeftoverWorkFiles() {
  const std::string root = WorkRootHost();
  if (root.empty()) return;
  RemoveLeftoverTempDir();
  for (std::string_view list : {kListL, kListK, kListY, kListT, kListComment}) DeleteFiles(ListFile(list));
  // The private work drives of programs that no longer run.
  const std::string parent = dos::PrivateWorkDriveParent();
  if (parent.empty()) return;
  for (dos::AbandonedWorkDrive& d : dos::TakeAbandonedWorkDrives(parent)) {
    const KeptChanges kept = KeepChangedFiles(d.host_path + "/", parent + "/" + kRecoveryName);
    NoteKept(kept.lines);
    // An edit that could not be kept elsewhere keeps its work drive.
    if (kept.all_moved) dos::RemoveNoFollow(d.host_path);
    dos::Release(d);
  }
}

bool MakeTempDir() {
  const std::string root = WorkRootHost();
  return !root.empty() && dos::MakeWorkDirectory(TempDirHost(root));
}

std::string FreshListFile(std::string_view name) {
  const std::string path = ListFile(name);
  DeleteFiles(path);
  return path;
}

int WriteListFile(std::string_view path, std::string_view text) {
  std::string host;
  const int err = dos::HostPathOf(path, host, /*must_exist=*/false);
  if (err != 0) return err;
  return dos::WriteFreshFile(host, text) == 0 ? 0 : dos::kErrAccessDenied;
}

TempDirSnapshot SnapshotTempDir() {
  TempDirSnapshot s;
  const std::string root = WorkRootHost();
  if (root.empty()) return s;
  const std::string temp = TempDirHost(root);
  for (const std::string& rel : dos::FilesBelow(temp)) s.files[rel] = dos::StampOf(temp + "/" + rel);
  return s;
}

void NoteTakenOut(const TempDirSnapshot& before) {
  const std::string root = WorkRootHost();
  if (root.empty()) return;
  const std::string temp = TempDirHost(root);
  TakenFiles taken = ReadTaken(root);
  // Only what this take-out wrote: a file changed before keeps its old state.
  for (const std::string& rel : dos::FilesBelow(temp)) {
    const dos::FileStamp now = dos::StampOf(temp + "/" + rel);
    auto was = before.files.find(rel);
    if (was == before.files.end() || !(was->second == now)) taken[rel] = now;
  }
  WriteTaken(root, taken);
}

void KeepInRecovery(std::string_view dos_path) {
  std::string host;
  const std::string root = WorkRootHost();
  if (root.empty() || dos::HostPathOf(dos_path, host) != 0) return;
  const std::string base = MakeRecoveryBase(RecoveryBase(root));
  if (base.empty()) return;
  const std::string dir = NewRecoveryDirectory(base);
  const std::string name = host.substr(host.rfind('/') + 1);
  if (!dos::MakeWorkDirectory(dir) || !dos::MoveInto(host, dir, name)) return;
  NoteKept({std::string(dos_path) + " could not be put back; kept in " + dir});
}

KeptChanges KeepChangedTakeOuts() {
  const std::string root = WorkRootHost();
  if (root.empty()) return {};
  return KeepChangedFiles(root, RecoveryBase(root));
}

std::vector<std::string> WrapLine(std::string_view line, size_t width) {
  std::vector<std::string> out;
  while (line.size() > width) {
    // At the last blank or path separator that fits, else hard.
    size_t cut = line.substr(0, width).find_last_of(" /");
    cut = cut == std::string_view::npos || cut < width / 2 ? width : cut + 1;
    out.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut);
  }
  out.emplace_back(line);
  return out;
}

std::vector<std::string> CutLine(std::string_view line, size_t width) {
  std::vector<std::string> out;
  if (width == 0) width = line.size();
  for (size_t at = 0; at < line.size(); at += width) out.emplace_back(line.substr(at, width));
  return out;
}

void TellKeptFiles() {
  constexpr size_t kWidth = 74;  // columns 4 to 77
  std::vector<std::string>& notes = PendingNotes();
  if (notes.empty()) return;
  // Each note whole: a path too long for one row goes on in the next.
  std::vector<std::string> rows;
  for (const std::string& note : notes) {
    for (std::string& part : CutLine(note, kWidth)) rows.push_back(std::move(part));
  }
  notes.clear();
  const int most = 21;  // rows 3 to 23 inside the frame
  const int shown = std::min(static_cast<int>(rows.size()), most);
  const int top = std::max(2, 12 - (shown + 1) / 2);
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  OpenWindow(2, top, 79, top + shown + 1, Colors().DialogBackground, Colors().ShadowAttr, 4);
  for (int i = 0; i < shown; ++i) {
    // The final output has every line; the box ends where the screen does.
    const bool cut = i == most - 1 && static_cast<int>(rows.size()) > most;
    WriteAtAttr(top + 1 + i, 4, Colors().PromptText, 0, cut ? std::string("...") : rows[static_cast<size_t>(i)]);
  }
  WaitKey();
  RestoreRect(1, 2, 80, 25, *saved);
}

void ForgetKeptFilesNote() { PendingNotes().clear(); }

}  // namespace molvek
