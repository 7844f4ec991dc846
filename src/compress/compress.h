// Building archives and opening them: the compress dialog with its five
// questions, the selection of the members in the directory panel, the
// archiver's add command lines, OpenOrCompress behind Enter in the directory
// panel, and PathDialog, which every command uses to ask for a directory or
// a file mask.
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
  Str<53> SourceDirectory;
  Str<100> SourceMask = "*.*";
  // 0 a directory was entered, 1 a mask in a drive's root, 3 cancelled.
  uint16_t PathResult = 0;

  // PathDialog's context: ExtractPath is asked for (Alt-P), or the source
  // of a new archive. With neither, the archive panel's add command while
  // FileList::PendingAdd is 1 to 8, else the target of a copy or move.
  bool PathOnly = false;
  bool CompressSource = false;
  // The drive that was current when PathDialog opened (0 = A).
  uint8_t PathDialogDrive = 0;

  // An archive opened by the ARJ file search: after its panel, the search
  // asks whether to stay in the archive's directory and leaves
  // SearchReturnDirectory set when the user does not.
  bool OpenedFromSearch = false;
  void (*AskChangeDirectory)() = nullptr;
  Str<80> SearchReturnDirectory;
};

CompressState& Compress();

// F7 and the code 0xA0 in the directory panel.
void CompressDialog();
// Enter in the directory panel: opens the highlighted archive in the
// archive panel, or, in SelectMode, builds the new archive from the tags.
void OpenOrCompress();
// Asks for a directory or mask in the context that CompressState and
// FileList::PendingAdd give; results in CopyTargetPath, SourceMask,
// PathResult and, by context, ExtractPath or SourceDirectory.
void PathDialog();
// Alt-P (0x1900, 0x86) in the directory panel: PathDialog for ExtractPath.
void ArchiveOptionPath();

// The password as the archiver gets it: every blank of the field (trailing
// blanks included) turned into "*", cut to 19 characters.
std::string EncodePassword(std::string_view field);

// The first answer of the compress dialog taken apart.
struct ArchivePathAnswer {
  std::string directory;  // "C:\ARCH", "A:", "" (root of the current drive)
  std::string name;       // "NEW.ARJ"
  std::string test_mask;  // "C:\ARCH\*.*"; a root: "A:\*.*"
};
// current_directory is the current directory of the current drive as DOS
// reports it; it stands for the directory when the answer names none.
ArchivePathAnswer SplitArchivePath(std::string_view answer, std::string_view current_directory);
// ".ARJ" or ".A01" in it, and at most 12 characters.
bool ArchiveNameAcceptable(std::string_view name);

// The add command line for CompressKind 0 to 4 and 6 from the dialog's
// answers, whole (ArchiveCommandLine cuts it); empty for other kinds.
std::string CompressCommandLine();

}  // namespace molvek
