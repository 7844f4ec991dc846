/*
 * Shows the summary that the last listing left in Archive().Summary in a window over the panel,
 * waits for a key and puts the screen back. It reads no archive itself, so the values are as old
 * as that listing.
 */
#include "arcpanel/info.h"

#include "arcpanel/commands.h"
#include "arcpanel/listing.h"
#include "platform/console/console.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace molvek {

void ShowArchiveInfo() {
  const ArchiveState& a = Archive();
  if (a.ListingFailed) return;
  const ColorScheme& c = Colors();
  const ArchiveSummary& s = a.Summary;
  // The shared Dialog buffer holds the screen until the restore at the end; anything saving into
  // it in between would lose the panel's picture.
  SaveRect(1, 2, 80, 25, SaveBuffers().Dialog);
  OpenWindow(13, 7, 68, 17, c.DialogBackground, c.ShadowAttr, 4);
  SetCursorShape(con::kCursorHidden);
  WriteAtAttr(7, 33, c.DialogTitle, 0, "[Compress Info]");
  WriteAtAttr(17, 30, c.PromptText, 0, "Press key to continue");
  struct Line {
    const char* label;
    std::string_view value;
  };
  // The table below holds only a view of this string, so it must stay alive until the rows are
  // written.
  const std::string name = CurrentArchiveName();
  const Line lines[] = {
      {"Filename                    :", name},
      {"File Date                   :", s.ArchiveDate.view()},
      {"File Time                   :", s.ArchiveTime.view()},
      {"File is encrypted           :", s.ArchiveEncrypted.view()},
      {"Multiple volumens           :", s.ArchiveMultiVolume.view()},
      {"Number of compressed files  :", s.ArchiveFileCount.view()},
      {"Bytes of uncompressed files :", s.ArchiveUncompressedBytes.view()},
      {"Bytes of compressed files   :", s.ArchiveCompressedBytes.view()},
      {"Ratio of compressed files   :", s.ArchiveRatio.view()},
  };
  // The nine lines fill rows 8 to 16, between the title on row 7 and the prompt on row 17; a tenth
  // would overwrite the prompt.
  int row = 8;
  for (const Line& l : lines) {
    WriteAtAttr(row, 20, c.PromptText, 0, l.label);
    WriteAtAttr(row, 50, c.DialogTitle, 0, l.value);
    ++row;
  }
  WaitKey();
  RestoreRect(1, 2, 80, 25, SaveBuffers().Dialog);
}

namespace arccmd {

void ArchiveInformation() {
  ShowArchiveInfo();
  // The panel's own window is set again by its next line move.
  FullScreenWindow();
}

}  // namespace arccmd

}  // namespace molvek
