#include "dirpanel/search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/walk.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

// How often the count of directories on row 25 is brought up to date and
// a key is looked for.
constexpr int64_t kProgressEveryMs = 250;

// Row 25 beside the program's name: the directories read so far.
void ShowSearchProgress(int64_t directories) {
  constexpr int kFrom = 14, kWidth = con::kColumns - kFrom;
  const std::string text = "Directories searched: " + FormatThousands(directories) + "   Esc stops";
  WriteAtAttr(Low(con::kRows), kFrom, 0x07, 0, PadRight(Copy(text, 1, kWidth), static_cast<size_t>(kWidth)));
  con::Flush();
}

// Esc as the next key waiting, taken; any other key stays for the list
// that follows the walk (typed ahead).
bool EscTyped() {
  if (!con::BiosKeyWaiting()) return false;
  const con::Machine& m = con::M();
  if ((m.PeekWord(m.PeekWord(con::bda::kKbdHead)) & 0xFF) != key::Esc) return false;
  ReadKeyCode();
  return true;
}

}  // namespace

std::string SearchListLine(const std::string& dos_path) {
  constexpr size_t kRoom = kSearchPathWidth - 1;
  std::string line = " " + FitDosPath(dos_path, kRoom);
  line.resize(kSearchPathWidth, ' ');
  return line;
}

// The walk finds host paths; each archive is named by its DOS path, as the
// panel and the archiver know it.
SearchResult WalkDrive(const std::function<bool(int64_t)>& keep_going) {
  SearchResult r;
  std::vector<std::string> hosts;
  const dos::WalkResult w = dos::WalkDriveFor(
      dos::CurrentDrive(), "ARJ", [&](const std::string& host) { hosts.push_back(host); }, keep_going);
  r.directories = w.directories;
  r.stopped = w.stopped;
  for (std::string& host : hosts) {
    std::string path = dos::DosPathOf(host);
    if (path.empty()) continue;
    r.archives.push_back(std::move(path));
    r.hosts.push_back(std::move(host));
  }
  return r;
}

bool SearchArjFiles(std::string& directory, std::string* host_directory) {
  const ColorScheme& c = Colors();
  SaveBuffer& under = SaveBuffers().Dialog;
  SaveRect(1, 2, 80, 25, under);
  OpenWindow(25, 11, 55, 13, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(12, 28, c.BlinkText, 0, "Searching ARJ files ...");
  // The box stays up while the drive is walked, as it did in video memory.
  con::Flush();

  // The status row, which the count takes while the walk runs (below the
  // saved area on a taller screen).
  const int status_row = Low(con::kRows);
  SaveBuffer status;
  SaveRect(1, status_row, 80, status_row, status);
  int64_t next_report = con::NowMs();
  const SearchResult found = WalkDrive([&](int64_t directories) {
    if (con::NowMs() < next_report) return true;
    next_report = con::NowMs() + kProgressEveryMs;
    ShowSearchProgress(directories);
    return !EscTyped();
  });
  RestoreRect(1, 2, 80, 25, under);
  RestoreRect(1, status_row, 80, status_row, status);

  if (found.archives.empty()) {
    ShowMessage(kPanelArea, 1, "[MESSAGE]", " ARJ FILES NOT FOUND !");
    return false;
  }

  PickList list;
  list.reserve(found.archives.size());
  for (const std::string& path : found.archives) list.emplace_back(SearchListLine(path));
  SaveRect(1, 2, 80, 25, under);
  // A taller screen shows more of the list.
  OpenWindow(9, 6, 70, Low(19), c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(6, 33, c.MessageText, 0, "[ARJ FILE LIST]");
  const int chosen =
      PickFromList(list, 6, 10, static_cast<int>(list.size()), 12 + con::ExtraRows(), c.PromptText, c.InputField);
  if (chosen > 0) {
    // The whole path, whatever the line showed.
    const std::string& path = found.archives[static_cast<size_t>(chosen - 1)];
    const size_t slash = path.rfind('\\');
    std::string dir = path.substr(0, slash);
    if (dir.size() == 2) dir += "\\";
    const std::string name = path.substr(slash + 1);
    FileList& f = Files();
    f.RowLine[static_cast<size_t>(f.CurrentRow)] = name;
    f.RowName[static_cast<size_t>(f.CurrentRow)] = name;
    directory = dir;
    if (host_directory) {
      const std::string& host = found.hosts[static_cast<size_t>(chosen - 1)];
      *host_directory = host.substr(0, std::max<size_t>(host.rfind('/'), 1));
    }
  }
  con::Window(1, 1, con::kColumns, con::Rows());
  RestoreRect(1, 2, 80, 25, under);
  return chosen > 0;
}

std::optional<FoundArchive> FindArjFiles() {
  if (Files().SelectMode) return std::nullopt;
  FoundArchive found;
  found.return_directory = dos::GetDir(0);
  std::string directory, host_directory;
  if (!SearchArjFiles(directory, &host_directory)) return std::nullopt;
  // A directory deeper than DOS holds as a current directory (66
  // characters) is entered on a drive of its own, as SUBST made one, since
  // the archiver is given bare names. One removed meanwhile (or with no
  // drive letter free) cannot be entered: say so, and the rows get their
  // own names back.
  int drive = -1;
  if (directory.size() > dos::kMaxDirectoryPath && (drive = dos::SubstDirectory(host_directory)) >= 0) {
    directory = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  }
  if (dos::ChDir(directory) != 0) {
    dos::DropSubstDrive(drive);
    ShowMessage(kPanelArea, 1, "[MESSAGE]", " CANNOT ENTER THE DIRECTORY OF " +
                                                Files().RowName[static_cast<size_t>(Files().CurrentRow)].str() + " !");
    RefreshPanel();
    return std::nullopt;
  }
  found.drive = drive;
  found.extract_path = Program().ExtractPath.str();
  Program().ExtractPath = directory;
  StuffKey(key::Enter);
  found.directory = directory;
  return found;
}

void AskChangeDirectory(std::string& return_directory) {
  if (return_directory.empty()) return;
  const Str<80> here = dos::GetDir(0);
  if (IsYes(AskKey(kWholeScreen, 2, "[Change Directory]", "DO YOU WISH CHANGE DIRECTORY (Y/N):"))) {
    ShowResultLine(13, "CHANGE DIRECTORY TO " + here, 600);
    Program().CurrentDirectory = here;
    return_directory.clear();
  }
  RestoreDialogArea(kWholeScreen);
}

}  // namespace molvek
