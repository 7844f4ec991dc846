#include "dirpanel/scan.h"

#include "dirpanel/panel.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "ui/pstring.h"

namespace molvek {

namespace {

// Past the row limit an entry is only counted, for the panel's message.
void AppendRow(FileList& f, int& n, std::string_view text, std::string_view name, const dos::SearchRec& rec) {
  if (n >= RowLimit()) {
    ++f.RowsLeftOut;
    return;
  }
  ++n;
  f.EnsureRows(static_cast<size_t>(n));
  const size_t i = static_cast<size_t>(n);
  f.RowLine[i] = text;
  f.RowName[i] = name;
  f.RowTagged[i] = 0;
  f.RowSize[i] = rec.size;
  f.RowTime[i] = rec.time;
}

bool IsArchiveName(std::string_view name) {
  return Pos(Program().ArchiveExtension.view(), name) > 0 || Pos(".A0", name) > 0 || Pos(".A1", name) > 0;
}

}  // namespace

int BrowseScan(FileList& f) {
  int n = 0;
  f.DirectoryCount = 0;
  f.RowsLeftOut = 0;
  dos::SearchRec rec;
  // The files that cannot be rows are not looked at: in a large directory
  // they are nearly all of it.
  for (int rc = dos::FindFirstKeeping("*.*", dos::kDirectory, IsArchiveName, rec); rc == 0; rc = dos::FindNext(rec)) {
    if (rec.attr & dos::kDirectory) {
      if (n < RowLimit()) ++f.DirectoryCount;
      AppendRow(f, n, DirectoryRowText(rec.name), "", rec);
    } else if ((rec.attr & dos::kArchive) && IsArchiveName(rec.name)) {
      AppendRow(f, n, FileRowText(rec.name), rec.name, rec);
    }
  }
  return n;
}

int MaskScan(FileList& f, std::string_view mask) {
  int n = 0;
  f.RowsLeftOut = 0;
  dos::SearchRec rec;
  for (int rc = dos::FindFirst(mask, dos::kArchive, rec); rc == 0; rc = dos::FindNext(rec)) {
    AppendRow(f, n, FileRowText(rec.name), rec.name, rec);
  }
  return n;
}

std::string DirectoryTotalSize(size_t width) {
  return FormatThousandsIn(dos::FileBytes("*.*"), width);
}

}  // namespace molvek
