#include "compress/volumes.h"

#include <memory>

#include "arcpanel/listing.h"
#include "dirpanel/codes.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "compress/compress.h"
#include "exec/exec.h"
#include "platform/arj/switches.h"
#include "platform/convertname.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/pstring.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

std::string HighlightedName() { return Files().RowName[Files().CurrentRow].str(); }

void RunArchiver(std::string_view arguments) { RunArchiverCommand(Config().ArjProgram.view(), arguments); }

}  // namespace

int32_t KilobytesToBytes(std::string_view answer) {
  const auto kb = static_cast<uint32_t>(TextToLong(answer));
  return static_cast<int32_t>(kb * 1000u);
}

std::string SelfExtractorName(std::string_view row_name) {
  std::string e(row_name);
  const int at = Pos(".ARJ", e);
  if (at > 0) e = Copy(e, 1, at - 1);
  return e + ".EXE";
}

std::string ConvertedName(std::string_view row_name) {
  const std::string row = RemoveSpaces(row_name);
  std::string host;
  std::string name = dos::HostPathOf(row, host) == 0 ? host.substr(host.rfind('/') + 1) : row;
  name = ConvertedArchiveName(name);
  return dos::IsValid83(name) ? dos::UpperAscii(name) : name;
}

void CompressVolumes(uint8_t kind) {
  FileList& f = Files();
  // The archive panel's add selection builds no archive.
  if (f.CompressKind == compresskind::AddSelection) return;
  f.CompressKind = kind;
  StuffKey(dircode::Compress);
}

void KilobyteArchives() {
  FileList& f = Files();
  if (f.CompressKind == compresskind::AddSelection) return;
  CompressState& s = Compress();
  const ColorScheme& c = Colors();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(1, "[Make KBytes Archives]");
  s.VolumeSizeText = "    ";
  for (;;) {
    const std::string answer = LineInput(12, 12, 4, c.PromptText, c.InputField, kNumericMode, 0, 0,
                                         "ENTER NUMBER IN (KB) FOR MAKE ARCHIVES: ", s.VolumeSizeText.view());
    s.VolumeSizeText = answer;
    if (answer.empty()) break;
    if (IsBlank(answer)) continue;
    f.CompressKind = compresskind::Kilobytes;
    s.VolumeBytes = KilobytesToBytes(answer);
    RestoreRect(1, 2, 80, 25, *saved);
    StuffKey(dircode::Compress);
    break;
  }
  RestoreRect(1, 2, 80, 25, *saved);
}

void MakeSelfExtractingArchive() {
  const ColorScheme& c = Colors();
  const std::string name = HighlightedName();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(2, "[Create Self-Extracting Archive]");
  WriteAtAttr(12, 12, c.PromptText, 0, "CREATE SELF-EXTRACTING ARCHIVE (Y/N):");
  if (IsYes(ReadKeyCode())) {
    WriteAtAttr(13, 12, c.MessageText, 0, "CREATING " + SelfExtractorName(name) + " ...");
    RunArchiver(arj::WriteArchiverLine(
        {.command = 'f', .switches = {"-je", "-y"}, .archive = name, .redirection = ListFile(kListT)}));
    FullScreenWindow();
    DeleteFiles(ListFile(kListT));
  }
  RestoreRect(1, 2, 80, 25, *saved);
  RefreshPanel();
}

void JoinArchives() {
  const ColorScheme& c = Colors();
  ArchiveState& a = Archive();
  const std::string name = HighlightedName();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(2, "[Join Archive]");
  WriteAtAttr(12, 12, c.PromptText, 0, "JOIN ARCHIVE " + name + " (Y/N):");
  if (IsYes(ReadKeyCode())) {
    std::string field(40, ' ');
    for (;;) {
      const std::string answer =
          LineInput(13, 12, 40, c.PromptText, c.InputField, kTextMode, 0, 1, "ENTER ARJ NAME : ", field);
      if (answer.empty()) break;
      field = answer;
      const std::string second = RemoveSpaces(answer);
      if (!FileExists(second) || Pos(".ARJ", second) == 0) continue;
      WriteAtAttr(13, 12, c.MessageText, 0, std::string(59, ' '));
      WriteAtAttr(13, 12, c.MessageText, 0, "JOIN " + second + " TO " + name + " ...");
      a.ArchiveCommandLine = arj::WriteArchiverLine(
          {.command = 'j', .archive = name, .operands = {second}, .redirection = ListFile(kListT)});
      RunArchiver(a.ArchiveCommandLine.view());
      FullScreenWindow();
      DeleteFiles(ListFile(kListT));
      break;
    }
  }
  RestoreRect(1, 2, 80, 25, *saved);
  RefreshPanel();
}

void ConvertArchive() {
  const ColorScheme& c = Colors();
  const std::string name = HighlightedName();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  MessageBox(1, "[Convert Archives in ARJ]");
  WriteAtAttr(12, 12, c.PromptText, 0, "START CONVERT " + name + " IN " + ConvertedName(name) + " (Y/N)");
  if (IsYes(ReadKeyCode())) {
    Runs().RunMode = 0;
    RunArchiverCommand(Config().ConvertProgram.view(), name);
    FullScreenWindow();
  }
  RestoreScreen(*saved);
  RefreshPanel();
}

}  // namespace molvek
