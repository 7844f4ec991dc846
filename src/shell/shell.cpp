#include "shell/shell.h"

#include <algorithm>
#include <string>
#include <vector>

#include "arcpanel/listing.h"
#include "arcpanel/panel.h"
#include "platform/arj/leftovers.h"
#include "platform/endsignal.h"
#include "compress/compress.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/workdrive.h"
#include "platform/version.h"
#include "program/workarea.h"
#include "exec/exec.h"
#include "program/config.h"
#include "shell/keys.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr std::string_view kTitle = MOLVEK_TITLE;
constexpr std::string_view kRowName = MOLVEK_SHORT_TITLE " ";  // row 25, before the long name
constexpr int kWorkFreeMinimum = 70000;  // a work drive needs more than this

}  // namespace

void ResetOwners() {
  Program() = ProgramState{};
  Config() = Configuration{};
  Files() = FileList{};
  Archive() = ArchiveState{};
  Compress() = CompressState{};
  Runs() = RunState{};
  BindKeys();
}

void FindWorkDrive() {
  for (int drive = 3; drive <= 30; ++drive) {
    if (!DriveExists(static_cast<uint8_t>(drive))) continue;
    if (dos::DiskFree(drive) > kWorkFreeMinimum) {
      // Two programs on one work drive would empty each other's T$$.
      if (const std::string held = dos::HoldWorkDrive(drive - 1); !held.empty()) {
        WriteStandardOutputLine(held);
        EndProcess(1);
      }
      Program().WorkRoot = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
      dos::SetEnv("MOLVEK_WORK_ROOT", Program().WorkRoot.view());
      return;
    }
  }
  FullScreenWindow();
  con::ClrScr();
  WriteStandardOutputLine("No free disk space to run " MOLVEK_TITLE " !");
  WriteStandardOutputLine("Free space = 70000 bytes");
  EndProcess(1);
}

void DrawDesktop() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  const ColorScheme& c = Colors();
  FullScreenWindow();
  SetTextAttr(0);
  con::ClrScr();
  const std::string title = std::string(kTitle) + "\x10 ";
  WriteAtAttr(1, 1, 0x0F, 0, title);
  const dos::Date d = dos::GetDate();
  const int dow = d.day_of_week >= 0 && d.day_of_week < 7 ? d.day_of_week : 0;
  const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
  const std::string date = std::string(kDays[dow]) + ", " + std::to_string(d.day) + " " + kMonths[month - 1] +
                           " " + std::to_string(d.year) + " \x11 ";
  WriteAtAttr(1, 1 + static_cast<int>(title.size()), 0x0F, 0, date);
  SetTextAttr(BackgroundAttr(c.DesktopBackground));
  con::SetMarginAttr(BackgroundAttr(c.DesktopBackground));
  ClearRect(1, 2, 80, Low(23));
  OpenWindow(4, 2, 29, 5, c.PanelBackground, c.ShadowAttr, 4);
  OpenWindow(4, 6, 29, Low(22), c.PanelBackground, c.ShadowAttr, 4);
  OpenWindow(33, 9, 76, 20, c.PanelBackground, c.ShadowAttr, 4);
}

// Started in a directory that no drive reaches, the panel opens on the
// first drive instead: the user is told where they started and where they are.
void ShowUnreachedStart(const std::string& host_dir) {
  constexpr size_t kRoom = 58;  // columns 12 to 69 inside the kind 2 box
  const std::string lead = "No drive reaches ";
  std::string dir = host_dir;
  if (lead.size() + dir.size() > kRoom) dir = "..." + dir.substr(dir.size() - (kRoom - lead.size() - 3));
  SaveRect(kPanelArea.left, kPanelArea.top, kPanelArea.right, kPanelArea.bottom, SaveBuffers().Dialog);
  MessageBox(2, "[MESSAGE]");
  WriteAtAttr(12, 12, Colors().PromptText, 0, lead + dir);
  WriteAtAttr(13, 12, Colors().MessageText, 0, Copy("Started on " + Program().StartDirectory.str(), 1, kRoom));
  WaitKey();
  RestoreDialogArea(kPanelArea);
}

// An extraction that was killed leaves its hidden private directory in its
// target (the next extraction there removes it); those in the start
// directory and in the roots of the drives are shown at the start.
void ShowLeftExtractions() {
  constexpr size_t kRoom = 58;
  std::vector<std::string> dirs;
  std::string start;
  if (dos::HostPathOf(Program().StartDirectory.view(), start) == 0) dirs.push_back(start);
  for (int d = 0; d < dos::kDriveCount; ++d)
    if (dos::Drives().Mapped(d)) dirs.push_back(dos::Drives().root[static_cast<size_t>(d)]);
  std::vector<std::string> left;
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (std::find(dirs.begin(), dirs.begin() + static_cast<std::ptrdiff_t>(i), dirs[i]) != dirs.begin() + static_cast<std::ptrdiff_t>(i))
      continue;
    for (const std::string& name : arj::LeftExtractionDirectories(dirs[i]))
      left.push_back((dirs[i] == "/" ? "" : dirs[i]) + "/" + name);
  }
  if (left.empty()) return;
  std::string line = left.front();
  const std::string more = left.size() > 1 ? " and " + std::to_string(left.size() - 1) + " more" : "";
  if (line.size() + more.size() > kRoom) line = "..." + line.substr(line.size() + more.size() + 3 - kRoom);
  SaveRect(kPanelArea.left, kPanelArea.top, kPanelArea.right, kPanelArea.bottom, SaveBuffers().Dialog);
  MessageBox(2, "[MESSAGE]");
  WriteAtAttr(12, 12, Colors().PromptText, 0, "An ended extraction left (the next one there removes it):");
  WriteAtAttr(13, 12, Colors().MessageText, 0, line + more);
  WaitKey();
  RestoreDialogArea(kPanelArea);
}

void EndOnSignal() {
  // Whatever still runs gets what is left of the bounded wait.
  SetEndDeadline(SteadyNowMs() + kEndWaitMs);
  PutBackOpenArchives();
  Shutdown(true);
}

void StartUp() {
  con::SetCheckBreak(false);
  con::SetEndRequestHandler(EndOnSignal);
  SetTextAttr(0x07);

  ResetOwners();

  ProgramState& p = Program();
  p.SavedCursorShape = GetCursorShape();
  SetCursorShape(con::kCursorHidden);

  p.StartDrive = CurrentDrive();
  p.StartDirectory = dos::GetDir(0);
  p.CurrentDirectory = p.StartDirectory;
  p.ExtractPath = p.StartDirectory;
  p.CopyTargetPath = p.StartDirectory;
  // Printer output without a spooler lasts there (the interpreter's LPT1.PRN).
  std::string start_host = dos::UnreachedStartDirectory();
  if (start_host.empty()) dos::HostPathOf(p.StartDirectory.view(), start_host);
  dos::SetEnv("MOLVEK_START_DIRECTORY", start_host);

  FindWorkDrive();
  LoadConfiguration();
  ChooseColorScheme();

  // DOS showed this line on the screen, where the desktop covers it at once.
  con::Write(std::string(kTitle) + "\r\n");
  p.ArchiveExtension = ".ARJ";

  DrawDesktop();
  FlushKeyboard();
  WriteAtAttr(Low(25), 1, 0x07, 0, kRowName);
  Hooks().draw_desktop = [] {
    DrawDesktop();
    WriteAtAttr(Low(25), 1, 0x07, 0, kRowName);
  };
  // Edits a killed run left in T$$ were kept: where, the user learns now.
  TellKeptFiles();
  if (const std::string& away = dos::UnreachedStartDirectory(); !away.empty()) ShowUnreachedStart(away);
  ShowLeftExtractions();
}

void MainLoop() {
  ProgramState& p = Program();
  for (;;) {
    const ColorScheme& c = Colors();
    p.PanelResult = DirectoryPanel(true, "*.*", kMainPanelTop, kMainPanelLeft, PanelRows(), kPanelWidth, c.RowText,
                                   c.HighlightBar);
    if (p.PanelResult.Empty()) {
      const KeyCode k = AskKey(kPanelArea, 1, "[Do you wish to exit MOLVEK]", "Exit MOLVEK (Y/N):");
      if (k == 'Y' || k == key::AltQ) Shutdown(true);
      RestoreDialogArea(kPanelArea);
      continue;
    }
    if (Pos("<", p.PanelResult.view()) == 0) continue;
    std::string name = p.PanelResult.str();
    Delete(name, Pos("<", name), 1);
    Delete(name, Pos(">", name), 1);
    if (name == ".") name = "..";
    // A directory removed meanwhile: stay where we are and scan again.
    dos::ChDir(name);
    p.CurrentDirectory = dos::GetDir(0);
    p.ExtractPath = p.CurrentDirectory;
    p.CopyTargetPath = p.CurrentDirectory;
    FullScreenWindow();
  }
}

void RunMolvek() {
  StartUp();
  MainLoop();
}

}  // namespace molvek
