// The archive panel's two sort dialogs: "S" sorts the rows shown, Ctrl-S
// stores the archive in the sorted order with the archiver's order command
// and lists it again.
#include <memory>
#include <string>

#include "arcpanel/commands.h"
#include "arcpanel/extract.h"
#include "arcpanel/sort.h"
#include "arcpanel/listing.h"
#include "arcpanel/panel.h"
#include "dirpanel/filelist.h"
#include "dirpanel/sort.h"
#include "exec/exec.h"
#include "platform/arj/switches.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace molvek {

namespace {

uint8_t ArchiveSortCode(uint8_t k) {
  switch (k) {
    case 'N': return sortcode::ArcName;
    case 'E': return sortcode::ArcExtension;
    case 'S': return sortcode::ArcSize;
    case 'D': return sortcode::ArcDate;
    case 'R': return sortcode::ArcRatio;
    default: return 0;
  }
}

// The dialog of both: the key read, rows 2 to 25 back; the sort code, or 0
// for Esc.
uint8_t AskSortKey(std::string_view title) {
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(1, title);
  WriteAtAttr(12, 12, Colors().PromptText, 0, "Enter N,E,S,D,R :");
  const uint8_t k = ReadSortKey("NESDR");
  RestoreRect(1, 2, 80, 25, *saved);
  return ArchiveSortCode(k);
}

}  // namespace

std::string ArchiveOrderCommandLine() {
  arj::ArchiverLine line{.command = 'o', .switches = {arj::kBlank}};
  line.AddPassword(PasswordWord());
  AddOverwriteSwitch(line);
  line.archive = CurrentArchiveName();
  line.list_file = ListFile(kListL);
  line.redirection = ListFile(kListT);
  return arj::WriteArchiverLine(line);
}

// Every row's name, in the sorted order, to the order command.
void WriteArchiveOrder() {
  FileList& f = Files();
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) f.RowTagged[i] = 1;
  const bool listed = WriteTaggedList();
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) f.RowTagged[i] = 0;
  if (listed && SetArchiveCommandLine(ArchiveOrderCommandLine())) {
    RunArchiverCommand(Config().ArjProgram.view(), Archive().ArchiveCommandLine.view());
  }
  FullScreenWindow();
  DeleteFiles(ListFile(kListT));
  DeleteFiles(ListFile(kListL));
}

namespace arccmd {

void SortRowsDialog() {
  FileList& f = Files();
  f.SortMode = sortmode::Rows;
  const uint8_t code = AskSortKey("[SORT by Filename,Extension,Size,Date,Ratio]");
  if (code != 0) {
    if (code == sortcode::ArcDate) NoteEntryYears();
    SortRows(code);
    ClearArchiveEntries();
    RedrawArchivePanel();
  }
  f.SortMode = sortmode::None;
}

void SortArchiveDialog() {
  FileList& f = Files();
  f.SortMode = sortmode::IntoArchive;
  const uint8_t code = AskSortKey("[SORT ARJ by FileName,Extension,Size,Date,Ratio]");
  if (code != 0) {
    if (code == sortcode::ArcDate) NoteEntryYears();
    SortRows(code);
    WriteArchiveOrder();
    f.SortMode = sortmode::None;
    // The archive's stored order, whatever the run made of it.
    RereadArchive();
  }
  f.SortMode = sortmode::None;
}

}  // namespace arccmd

}  // namespace molvek
