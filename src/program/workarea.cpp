#include "program/workarea.h"

#include "platform/dos/dos.h"
#include "program/program.h"
#include "ui/pstring.h"

namespace molvek {

namespace {

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// Deletes a file of T$$, taking away a read-only (or hidden, system)
// attribute that stops it.
void EraseInTempDir(const std::string& path) {
  if (dos::Erase(path) == dos::kErrAccessDenied) {
    dos::SetFAttr(path, 0);
    dos::Erase(path);
  }
}

// Removes everything below a directory of T$$: files of every attribute and
// subdirectories with their contents.
void EmptyDirectory(const std::string& dir) {
  // A read-only directory keeps its entries; it gives up the attribute first.
  uint8_t attr = 0;
  if (dos::GetFAttr(dir, attr) == 0 && (attr & dos::kReadOnly)) dos::SetFAttr(dir, 0);
  dos::SearchRec rec;
  for (int rc = dos::FindFirst(dir + "\\*.*", dos::kAnyFile, rec); rc == 0; rc = dos::FindNext(rec)) {
    if (IsDotEntry(rec.name)) continue;
    const std::string path = dir + "\\" + rec.name;
    if (rec.attr & dos::kDirectory) {
      EmptyDirectory(path);
      dos::RmDir(path);
    } else {
      EraseInTempDir(path);
    }
  }
}

bool TempDirExists() {
  dos::SearchRec rec;
  return dos::FindFirst(TempDir() + "\\*.*", dos::kAnyFile, rec) == 0;
}

bool InsideTempDir(std::string_view path) {
  const std::string prefix = TempDir() + "\\";
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = path[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// A drive's current directory inside T$$ would stop its removal (as on
// DOS); that drive goes back to its root first.
void RemoveTempDirItself() {
  if (dos::RmDir(TempDir()) != dos::kErrCurrentDirectory) return;
  const int drive = dos::CurrentDrive();
  dos::ChDir(Program().WorkRoot.view());
  dos::SelectDrive(drive);
  dos::RmDir(TempDir());
}

}  // namespace

std::string TempDir() { return Program().WorkRoot.str() + std::string(kTempDirName); }

std::string ListFile(std::string_view name) { return Program().WorkRoot.str() + std::string(name); }

void DeleteFiles(std::string_view spec) {
  // Without a work drive every name would be taken relative to the user's
  // directory; nothing of ours is there to delete.
  if (Program().WorkRoot.Empty()) return;
  if (Pos(kRemoveTempDir, spec) > 0) {
    if (!TempDirExists()) return;
    DeleteFiles(TempDir() + "\\*.*");
    EmptyDirectory(TempDir());
    RemoveTempDirItself();
    return;
  }
  if (Pos("*", spec) == 0) {
    int handle = 0;
    if (dos::Open(spec, dos::OpenMode::kRead, handle) != 0) return;
    dos::Close(handle);
    const std::string path(spec);
    if (InsideTempDir(path)) EraseInTempDir(path);
    else dos::Erase(path);
    return;
  }
  dos::SearchRec rec;
  for (int rc = dos::FindFirst(spec, 0, rec); rc == 0; rc = dos::FindNext(rec)) {
    EraseInTempDir(TempDir() + "\\" + rec.name);
  }
}

void RemoveLeftoverTempDir() {
  if (Program().WorkRoot.Empty() || !TempDirExists()) return;
  EmptyDirectory(TempDir());
  RemoveTempDirItself();
}

}  // namespace molvek
