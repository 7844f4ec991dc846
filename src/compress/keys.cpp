#include "compress/keys.h"

#include <string>

#include "compress/compress.h"
#include "compress/volumes.h"
#include "dirpanel/codes.h"
#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

bool OnArchive(const DirectoryKey& k) { return !k.add_selection && Pos(".ARJ", k.name) > 0; }
bool NotAddSelection(const DirectoryKey& k) { return !k.add_selection; }

// I: a file's information, or the information screen of the archive it is
// (the FileList holds the archive's rows then, so the panel is scanned
// again). Nothing on a directory row, nor on an archive while the files of
// the archive panel's add command are chosen.
void InformationKey(DirectoryKey& k) {
  FullScreenWindow();
  if (k.dir_row) return;
  const FileList& f = Files();
  if (Pos(".ARJ", k.name) > 0 && f.PendingAdd) return;
  if (f.RowCount == 0) return;
  const std::string name = f.RowName[f.CurrentRow].str();
  if (Pos(".ARJ", name) > 0) {
    ShowArchiveInfoOfFile(name);
    RefreshPanel();
  } else {
    ShowFileInfo(name);
  }
}

}  // namespace

void BindCompressKeys(std::vector<DirectoryBinding>& table) {
  using K = DirectoryKey;
  const std::vector<DirectoryBinding> mine = {
      {{key::F7, dircode::Compress}, [](const K&) { return !Files().SelectMode; },
       [](K& k) {
         if (k.in_file_list) {
           StuffKey(key::Esc);
           StuffKey(dircode::Compress);
         } else {
           CompressDialog();
         }
       },
       dircode::Compress},
      {{key::CtrlF1, plain::CtrlF1}, nullptr, [](K&) { CompressVolumes(1); }, dircode::Volumes360},
      {{key::CtrlF2, plain::CtrlF2}, nullptr, [](K&) { CompressVolumes(2); }, dircode::Volumes720},
      {{key::CtrlF3, dircode::Volumes1200}, nullptr, [](K&) { CompressVolumes(3); }, dircode::Volumes1200},
      {{key::CtrlF4, plain::CtrlF4}, nullptr, [](K&) { CompressVolumes(4); }, dircode::Volumes1440},
      {{plain::CtrlK, dircode::KilobyteArchives}, NotAddSelection, [](K&) { KilobyteArchives(); },
       dircode::KilobyteArchives},
      {{'E'}, OnArchive, [](K&) { MakeSelfExtractingArchive(); }, 'E'},
      {{'J'}, OnArchive, [](K&) { JoinArchives(); }, 'J'},
      {{plain::CtrlA, dircode::Convert}, [](const K& k) { return !k.add_selection && !k.no_file; },
       [](K&) { ConvertArchive(); }, dircode::Convert},
      {{key::AltP, dircode::ArchivePath}, [](const K& k) { return !k.add_selection && !Files().FileListOpen; },
       [](K&) { ArchiveOptionPath(); }, dircode::ArchivePath},
      {{'I'}, nullptr, InformationKey, 'I'},
  };
  table.insert(table.end(), mine.begin(), mine.end());
}

}  // namespace molvek
