// PathDialog: asks for a directory or a file mask. The directory panel's
// copy and move, the compress dialog and the archive panel's commands all
// ask through it, so it lives beside the FileList they share.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/pstring.h"

namespace molvek {

// Who asks, which decides the title, the field and what is accepted.
enum class PathContext : uint8_t {
  kExtractPath,     // Alt-P in either panel: a directory only, no mask or name
  kCompressSource,  // the compress dialog's source directory
  kAdd,             // the archive panel's add, move, update or freshen
  kCopyMove,        // the target of a copy or move; the caller restores the screen
};

// PathAnswer::result.
namespace pathresult {
inline constexpr uint16_t kDirectory = 0;  // change into the directory
inline constexpr uint16_t kRootMask = 1;   // change into "\": the mask carries the whole path
inline constexpr uint16_t kCancelled = 3;  // Esc
}  // namespace pathresult

struct PathAnswer {
  uint16_t result = pathresult::kDirectory;
  // The field without blanks, "\" added to a bare drive; empty when
  // cancelled.
  Str<80> directory;
  Str<100> mask = "*.*";
  uint8_t drive = 0;  // the drive that was current when the dialog opened (0 = A)
};

// The field starts from CopyTargetPath, which keeps the edited text in every
// context; kExtractPath also sets ExtractPath. addTitle is the title box of
// the kAdd context. Esc sets FileList::PendingAdd to 0.
PathAnswer PathDialog(PathContext context, std::string_view addTitle = {});

}  // namespace molvek
