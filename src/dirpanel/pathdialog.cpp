/*
 * Asks for a path until the answer is usable, then splits it into a directory and a file mask. The
 * root of an existing drive is accepted at once, other text only when FileExists finds it; a
 * refused answer stays in the field for editing. The directory part, without the mask, goes into
 * CopyTargetPath and so seeds the next call.
 */
#include "dirpanel/pathdialog.h"

#include <memory>
#include <string>

#include "dirpanel/filelist.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "ui/colors.h"
#include "ui/drives.h"
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr int kSourceFieldWidth = 46;  // the compress dialog's fields
constexpr int kPathFieldWidth = 53;

}  // namespace

PathAnswer PathDialog(PathContext context, std::string_view addTitle) {
  ProgramState& p = Program();
  const ColorScheme& c = Colors();
  PathAnswer a;
  a.drive = CurrentDrive();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  if (context == PathContext::kExtractPath) MessageBox(1, "[Archive Option - PATH");
  if (context == PathContext::kAdd) MessageBox(1, addTitle);

  const bool source = context == PathContext::kCompressSource;
  const int row = source ? 14 : 12;
  const int column = source ? 7 : 12;
  const int width = source ? kSourceFieldWidth : kPathFieldWidth;
  const char* prompt = source ? "ENTER PATH          : " : "PATH: ";
  std::string field = PadRight(p.CopyTargetPath.str(), static_cast<size_t>(width));

  bool root = false;
  std::string answer;
  for (;;) {
    a.mask = "*.*";
    a.result = pathresult::kDirectory;
    answer = LineInput(row, column, width, c.PromptText, c.InputField, kTextMode, 0, 1, prompt, field);
    // An empty answer cancels: the screen is put back even for kCopyMove, and CopyTargetPath keeps
    // its old value.
    if (answer.empty()) {
      a.result = pathresult::kCancelled;
      Files().PendingAdd = addno::None;
      RestoreRect(1, 2, 80, 25, *saved);
      return a;
    }
    field = answer;
    std::string w = RemoveSpaces(answer);
    const bool found = FileExists(w);
    if (w.size() == 2) w += "\\";
    // Only a letter names a drive: DriveExists(0) would take "1:" or "[:"
    // for the current drive.
    const int drive = DriveOfPath(w);
    // "C:" is "C:\" by now, so both spellings pass, whatever `found` says. DriveExists counts
    // drives from 1, hence the + 1.
    if (w.size() == 3 && Pos(":\\", w) == 2 && drive >= 0 && DriveExists(static_cast<uint8_t>(drive + 1))) {
      root = true;
      a.mask = w + "*.*";
      field = w;
      break;
    }
    // Comes before the test of `found`, so even an existing name is refused when it holds a dot.
    if (context == PathContext::kExtractPath && (Pos("*", w) > 0 || Pos(".", w) > 0)) continue;
    if (found) break;
  }

  if (!root && context != PathContext::kExtractPath) {
    const std::string w = RemoveSpaces(answer);
    const int backslashes = CountOf('\\', answer);
    if (backslashes == 0) {
      a.mask = w;
      field = dos::GetDir(0);
    } else if (CanEnter(w)) {
      field = w;
      a.mask = "*.*";
    } else if (backslashes == 1) {
      // "C:\*.TXT" leaves "C:" here, which gets its backslash back below.
      field = Copy(w, 1, Pos("\\", w) - 1);
      a.mask = w;
      a.result = pathresult::kRootMask;
    } else {
      // "C:\A\*.TXT" has its last backslash at 5: directory "C:\A", mask "*.TXT".
      const int last = LastPos('\\', w);
      field = Copy(w, 1, last - 1);
      a.mask = Copy(w, last + 1, 255);
    }
  }

  field = RemoveSpaces(field);
  // A bare "C:" would mean that drive's current directory, not its root.
  if (field.size() == 2) field += "\\";
  a.directory = field;
  if (context == PathContext::kExtractPath) p.ExtractPath = field;
  p.CopyTargetPath = field;
  if (context != PathContext::kCopyMove) RestoreRect(1, 2, 80, 25, *saved);
  SetCursorShape(con::kCursorHidden);
  return a;
}

}  // namespace molvek
