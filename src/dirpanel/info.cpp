#include <algorithm>

#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr size_t kDiskInfoPathWidth = 41;  // columns 35 to 75

void ClearInPanelBackground(int left, int row, int right) {
  SetTextAttr(BackgroundAttr(Colors().PanelBackground));
  ClearRect(left, row, right, row);
}
}  // namespace

void ShowDiskInfo() {
  const ColorScheme& c = Colors();
  ProgramState& p = Program();
  if (Files().FileListMode) {
    ClearInPanelBackground(16, 3, 28);
    WriteAtAttr(3, 16, c.TagMark, 0, DirectoryTotalSize(kSizeBoxWidth));
    return;
  }
  struct Label {
    int row, column;
    const char* text;
  };
  static constexpr Label kLabels[] = {
      {3, 5, "Dir Size  :"},
      {4, 5, "Taged Size:"},
      {10, 35, "Start disk and directory:"},
      {12, 35, "Current disk and directory:"},
      {14, 35, "Extracted files path  :"},
      {16, 35, "Compressed files path :"},
      {18, 35, "Available space on    ="},
      {19, 35, "Compress file limit   = "},
  };
  for (const Label& l : kLabels) WriteAtAttr(l.row, l.column, c.RowText, 0, l.text);
  // The capacity of the FileList: the most files one panel lists and tags.
  WriteAtAttr(19, 59, c.RowText, 0, FormatThousands(kRowLimit));
  ClearInPanelBackground(35, 13, 75);
  ClearInPanelBackground(35, 15, 75);
  ClearInPanelBackground(35, 17, 75);
  ClearInPanelBackground(59, 18, 75);
  ClearInPanelBackground(16, 3, 28);
  WriteAtAttr(9, 49, c.TagMark, 0, "[DISK INFO]");
  WriteAtAttr(3, 16, c.TagMark, 0, DirectoryTotalSize(kSizeBoxWidth));
  // A path is cut or padded to the box's inside (columns 35 to 75): the
  // compress dialog leaves 46 blanks here, and long paths would run over
  // the frame and the shadow.
  auto path_row = [&](int row, std::string_view text) {
    std::string fit(text.substr(0, std::min<size_t>(text.size(), kDiskInfoPathWidth)));
    fit.resize(kDiskInfoPathWidth, ' ');
    WriteAtAttr(row, 35, c.TagMark, 0, fit);
  };
  path_row(11, p.StartDirectory.view());
  path_row(13, p.CurrentDirectory.view());
  path_row(15, p.ExtractPath.view());
  // A drive root is kept as "C:" and always shown as "C:\".
  const std::string_view cfp = p.CompressedFilesPath.view();
  const bool drive = DriveOfPath(cfp) >= 0;
  if (cfp.size() == 2 && drive) {
    path_row(17, std::string(cfp) + "\\");
  } else if (cfp.size() == 3 && drive && cfp[2] == '\\') {
    path_row(17, cfp);
    p.CompressedFilesPath = cfp.substr(0, 2);
  } else {
    path_row(17, cfp);
  }
  WriteAtAttr(18, 54, c.TagMark, 0, CurrentDriveLetter() + ":");
  WriteAtAttr(18, 59, c.TagMark, 0, FormatThousands(dos::DiskFree(0)));
}

void ShowDirectoryInfo() {
  const ColorScheme& c = Colors();
  const FileList& f = Files();
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  const std::string directory = dos::GetDir(0);
  OpenWindow(2, 11, 78, 15, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(11, 32, c.DialogTitle, 0, "[Directory Info]");
  WriteAtAttr(15, 28, c.PromptText, 0, "Press key to continue");
  WriteAtAttr(12, 3, c.PromptText, 0, "Current Directory :");
  WriteAtAttr(13, 3, c.PromptText, 0, "Directory Files   :                   Taged Files :");
  WriteAtAttr(14, 3, c.PromptText, 0, "Directory Size    :                   Taged Size  :");
  WriteAtAttr(12, 23, c.DialogTitle, 0, directory);
  WriteAtAttr(13, 23, c.DialogTitle, 0, std::to_string(f.RowCount));
  WriteAtAttr(14, 23, c.DialogTitle, 0, DirectoryTotalSize());
  WriteAtAttr(13, 55, c.DialogTitle, 0, std::to_string(f.TaggedCount));
  WriteAtAttr(14, 55, c.DialogTitle, 0, TaggedTotalSize());
  WaitKey();
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
}

void ShowFileInfo(std::string_view name) {
  const ColorScheme& c = Colors();
  // Read before anything is drawn: a file removed since the panel was read
  // gets a message instead of a box of empty fields.
  dos::SearchRec rec;
  if (dos::FindFirst(name, dos::kAnyFile & ~dos::kVolumeLabel, rec) != 0) {
    ShowMessage(kPanelArea, 1, "[File Info]", std::string(name) + " NO LONGER EXISTS !");
    return;
  }
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  OpenWindow(2, 11, 78, 14, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(11, 35, c.DialogTitle, 0, "[File Info]");
  WriteAtAttr(14, 28, c.PromptText, 0, "Press key to continue");
  const char* attr = (rec.attr & dos::kArchive) ? "<ARCHIVE>" : (rec.attr & dos::kDirectory) ? "<DIR>" : "";
  const dos::DateTime t = dos::UnpackTime(rec.time);
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  WriteAtAttr(12, 3, c.DialogTitle, 0, " FILENAME: " + std::string(name));
  WriteAtAttr(13, 3, c.PromptText, 0,
              " SIZE: " + FormatThousands(rec.size) + "  DATE: " + two(t.day) + "-" + two(t.month) + "-" +
                  std::to_string(t.year) + "  TIME: " + two(t.hour) + ":" + two(t.min) + ":" + two(t.sec) +
                  "  ATRIBUT: " + attr);
  WaitKey();
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
}

std::string HelpFileName() {
  const std::string configured = Config().ProgramDirectory.str() + "\\MOLVEK.HLP";
  if (FileExists(configured)) return configured;
  // The build puts the help file beside the programs; look there when the
  // configured directory does not hold it (another drive map, a moved tree).
  // A host path serves where no drive holds that directory.
  // An installation keeps it in <prefix>/share/molvek.
  const std::string own = dos::ExecutableDirectory();
  if (own.empty()) return configured;
  for (const std::string& beside : {own, dos::NormalHostPath(own + "/../share/molvek")}) {
    std::string name = dos::DosPathOf(beside);
    if (!name.empty()) {
      if (name.back() != '\\') name += '\\';
      name += "MOLVEK.HLP";
    } else {
      name = beside + "/MOLVEK.HLP";
    }
    if (FileExists(name)) return name;
  }
  return configured;
}

}  // namespace molvek
