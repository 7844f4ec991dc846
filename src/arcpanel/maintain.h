// Changing and inspecting the open archive through the archiver: comments,
// test, print, show, string search and the archiver's self-check (numbers of
// the command runner), delete and rename, single entries taken out into T$$
// to view, edit, run or virus-check, the text list of the archive, and the
// add, move, update and freshen family behind the internal code 0xBF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arcpanel/extract.h"

namespace molvek {

// The runner's line for a maintenance number; nothing for other numbers and
// for the highlighted forms when the archive shows no row.
std::optional<ArchiveCommand> MaintenanceCommand(uint8_t number);
// What a runner number does after its archiver run: for the comments view,
// the viewer on COMMENT.LST, which is removed afterwards.
void FinishMaintenanceCommand(uint8_t number);

// The current directory of the current drive, a root without its trailing
// backslash ("D:"), so that Dir + "\" + name names a file there.
std::string ArchiveDirectory();

// The text list's name: the archive name up to its first ".ARJ", else up to
// its first ".", followed by ".LST".
std::string ArchiveListName(std::string_view archive);

// The title PathDialog shows for PendingAdd 1 to 8.
std::string_view AddTitle(uint8_t pending_add);

// The add family's line for PendingAdd 1 to 8 (before the cut to 120).
// directory is where the archive lies (a root without its backslash),
// password the word of its password switch ("" for none), mask the file
// mask of the all-files forms.
std::string AddCommandLine(uint8_t pending_add, std::string_view directory, std::string_view password,
                           std::string_view mask);

// The internal code 0xBF: PendingAdd's command, from PathDialog over the
// file choice to the fresh listing.
void RunAddCommand();

}  // namespace molvek
