#include "dirpanel/search.h"

#include <string>
#include <string_view>

#include "compress/compress.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr std::string_view kDirectoryMask = "*.";

bool Listed(const SearchDirectoryList& dirs, int count, std::string_view path) {
  for (int i = 0; i < count; ++i) {
    if (dirs[static_cast<size_t>(i)] == path) return true;
  }
  return false;
}

// The directory's path as the list keeps it: cut to 60, and the "\\" that a
// root gives reduced to one "\".
Str<kSearchPathWidth> PathOf(std::string_view current, std::string_view name) {
  std::string path = Copy(std::string(current) + "\\" + std::string(name), 1, kSearchPathWidth);
  if (const int at = Pos("\\\\", path); at > 0) Delete(path, at, 1);
  return path;
}

bool IsRoot(std::string_view directory) { return directory.size() == 3; }

}  // namespace

namespace {

// The archives of the current directory, whose list entry is `entry`, as
// picker lines: " " + full path, cut to 60, blanks to 60.
void CollectHere(std::string_view entry, bool root, PickList& list, int& found) {
  const std::string prefix = std::string(entry) + (root ? "" : "\\");
  dos::SearchRec rec;
  for (int rc = dos::FindFirst("*.ARJ", dos::kDirectory, rec); rc == 0 && found < kPickListEntries;
       rc = dos::FindNext(rec)) {
    std::string line = Copy(" " + prefix + rec.name, 1, kSearchPathWidth);
    line.resize(kSearchPathWidth, ' ');
    list[static_cast<size_t>(found++)] = line;
  }
}

}  // namespace

// The archives of each directory are collected when the walk enters it,
// which gives them in the order of the directory list, root first, while
// every search stays relative to the current directory.
SearchResult WalkDrive(SearchDirectoryList& dirs, PickList& list) {
  // The whole start directory, not the 60 characters a list entry holds:
  // a longer one could not be entered again.
  const std::string start = dos::GetDir(0);
  dos::ChDir("\\");
  dos::SearchRec rec;
  // The walk's marker, an empty directory T$$ in the root, is kept in
  // memory: it takes its place among the root's entries in the order of the
  // names and is listed as the walk reaches it, so the order, the limit and
  // the list stay as they were and nothing is written to the user's drive.
  // A T$$ that is there already is walked as it is.
  const std::string marker(kTempDirName);
  bool marker_pending = dos::FindFirst("\\" + marker, dos::kDirectory, rec) != 0;

  dirs.fill(Str<kSearchPathWidth>());
  list.fill(Str<kSearchPathWidth>());
  SearchResult r{1, 0};
  std::string here = dos::GetDir(0);
  const std::string root = here.substr(0, 2) + "\\";
  CollectHere(root, true, list, r.archives);
  int rc = dos::FindFirst(kDirectoryMask, dos::kDirectory, rec);
  while (r.directories < kSearchDirectories) {
    if (marker_pending && IsRoot(here) && (rc != 0 || rec.name > marker)) {
      // Entered and left at once: it holds nothing, and the root's search
      // starts again from its first entry.
      marker_pending = false;
      dirs[static_cast<size_t>(r.directories++)] = PathOf(here, marker);
      rc = dos::FindFirst(kDirectoryMask, dos::kDirectory, rec);
      continue;
    }
    if (rc == 0) {
      if ((rec.attr & dos::kDirectory) && rec.name != "." && rec.name != "..") {
        const Str<kSearchPathWidth> path = PathOf(here, rec.name);
        if (!Listed(dirs, r.directories, path.view())) {
          dirs[static_cast<size_t>(r.directories++)] = path;
          // A path cut at 60 characters names no directory, and one that
          // cannot be entered leaves us where we are: either way its search
          // starts again and passes over what is listed.
          const bool whole = here.size() + (IsRoot(here) ? 0 : 1) + rec.name.size() <= kSearchPathWidth;
          if (whole && dos::ChDir(rec.name) == 0) {
            here = dos::GetDir(0);
            CollectHere(path.view(), false, list, r.archives);
          }
          rc = dos::FindFirst(kDirectoryMask, dos::kDirectory, rec);
          continue;
        }
      }
      rc = dos::FindNext(rec);
      continue;
    }
    if (IsRoot(here)) break;
    // A parent that cannot be entered (removed meanwhile) would have the
    // walk search the same directory for ever; go on from the root.
    if (dos::ChDir("..") != 0 && dos::ChDir("\\") != 0) break;
    here = dos::GetDir(0);
    rc = dos::FindFirst(kDirectoryMask, dos::kDirectory, rec);
  }

  dirs[0] = root;
  if (dos::ChDir(start) != 0) dos::ChDir("\\");
  return r;
}

bool SearchArjFiles(Str<80>& directory) {
  const ColorScheme& c = Colors();
  SaveBuffer& under = SaveBuffers().Dialog;
  SaveRect(1, 2, 80, 25, under);
  OpenWindow(25, 11, 55, 13, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(12, 28, c.BlinkText, 0, "Searching ARJ files ...");
  // The box stays up while the drive is walked, as it did in video memory.
  con::Flush();

  SearchDirectoryList dirs;
  PickList list;
  const int archives = WalkDrive(dirs, list).archives;
  RestoreRect(1, 2, 80, 25, under);

  if (archives == 0) {
    ShowMessage(kPanelArea, 1, "[MESSAGE]", " ARJ FILES NOT FOUND !");
    return false;
  }

  SaveRect(1, 2, 80, 25, under);
  // A taller screen shows more of the list.
  OpenWindow(9, 6, 70, Low(19), c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(6, 33, c.MessageText, 0, "[ARJ FILE LIST]");
  const int chosen = PickFromList(list, 6, 10, archives, 12 + con::ExtraRows(), c.PromptText, c.InputField);
  if (chosen > 0) {
    const std::string path = RemoveSpaces(list[static_cast<size_t>(chosen - 1)].view());
    const size_t slash = path.rfind('\\');
    std::string dir = path.substr(0, slash);
    if (dir.size() == 2) dir += "\\";
    const std::string name = path.substr(slash + 1);
    FileList& f = Files();
    f.RowLine[f.CurrentRow] = name;
    f.RowName[f.CurrentRow] = name;
    directory = dir;
  }
  con::Window(1, 1, con::kColumns, con::Rows());
  RestoreRect(1, 2, 80, 25, under);
  return chosen > 0;
}

void FindArjFiles() {
  if (Files().SelectMode) return;
  CompressState& s = Compress();
  s.SearchReturnDirectory = dos::GetDir(0);
  Str<80> directory;
  if (!SearchArjFiles(directory)) return;
  // A name cut at 60 characters is no archive the opener would open, and
  // the search would then stay armed for whatever archive is opened next;
  // the rows get their own names back.
  const FileList& f = Files();
  if (Pos(".ARJ", f.RowName[f.CurrentRow].view()) == 0 || dos::ChDir(directory.view()) != 0) {
    RefreshPanel();
    return;
  }
  s.OpenedFromSearch = true;
  s.AskChangeDirectory = &AskChangeDirectory;
  Program().ExtractPath = directory;
  StuffKey(key::Enter);
}

void AskChangeDirectory() {
  CompressState& s = Compress();
  if (s.SearchReturnDirectory.Empty()) return;
  const Str<80> here = dos::GetDir(0);
  if (IsYes(AskKey(kWholeScreen, 2, "[Change Directory]", "DO YOU WISH CHANGE DIRECTORY (Y/N):"))) {
    ShowResultLine(13, "CHANGE DIRECTORY TO " + here, 600);
    Program().CurrentDirectory = here;
    s.SearchReturnDirectory = "";
  }
  RestoreDialogArea(kWholeScreen);
}

}  // namespace molvek
