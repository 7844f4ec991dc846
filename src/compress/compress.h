// Building archives and opening them: the compress dialog with its five
// questions, the selection of the members in the directory panel, the
// archiver's add command lines, and OpenOrCompress behind Enter in the
// directory panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/pstring.h"

namespace molvek {

// The dialogs' state, kept between uses. The password and the command line
// are the archive settings (ArchiveState), the compressed-files path is the
// program state's.
struct CompressState {
  int64_t VolumeBytes = 0;    // kind 6: the kilobytes entered times 1000
  Str<100> VolumeSizeText;    // kind 6: the kilobyte field, for the title
  Str<80> ArchiveFileName;
  Str<10> AddMoveAnswer = "A";  // the command letter, then " -m" and the method
  Str<2> SubdirAnswer = "N";
  Str<120> RecurseOption;       // " -r" or empty
  // The source of the new archive, as PathDialog answered.
  Str<80> SourceDirectory;
  Str<100> SourceMask = "*.*";
  uint16_t PathResult = 0;  // a pathresult:: value
};

CompressState& Compress();

// F7 and the code 0xA0 in the directory panel.
void CompressDialog();
// Enter in the directory panel: opens the highlighted archive in the
// archive panel, or, in SelectMode, builds the new archive from the tags.
// after_panel, when given, runs once the archive's panel has ended, over
// its screen, before the screen under it is put back.
void OpenOrCompress(void (*after_panel)() = nullptr);
// Alt-P (0x1900, 0x86) in the directory panel: PathDialog for ExtractPath.
void ArchiveOptionPath();
// I on an archive in the directory panel: the archive information screen
// of the file name from a silent listing, K.L deleted afterwards. The
// FileList holds archive rows then: the caller scans its directory again.
void ShowArchiveInfoOfFile(std::string_view name);

// The first answer of the compress dialog taken apart.
struct ArchivePathAnswer {
  std::string directory;  // "C:\ARCH", "A:", "" (root of the current drive)
  std::string name;       // "NEW.ARJ"
  std::string test_mask;  // "C:\ARCH\*.*"; a root: "A:\*.*"
};
// current_directory is the current directory of the current drive as DOS
// reports it; it stands for the directory when the answer names none, and a
// relative directory is taken from there (FullDirectory), so the archive
// lands where the user meant while the archiver runs somewhere else.
ArchivePathAnswer SplitArchivePath(std::string_view answer, std::string_view current_directory);
// A typed directory as a full DOS path ("C:\ARCH", "C:" for a root):
// "\X" on the current drive, "SRC" and "..\X" under current_directory,
// "E:SRC" under the current directory of E:.
std::string FullDirectory(std::string_view typed, std::string_view current_directory);
// ".ARJ" or ".A01" in it, and at most 12 characters.
bool ArchiveNameAcceptable(std::string_view name);

// The add command line for CompressKind 0 to 4 and 6 from the dialog's
// answers, whole (ArchiveCommandLine cuts it); empty for other kinds.
std::string CompressCommandLine();

}  // namespace molvek
