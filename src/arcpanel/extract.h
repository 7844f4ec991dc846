// Taking files out of the open archive: the command runner behind the
// internal code 0xBE, which the maintenance commands share, the extraction
// lines (highlighted, tagged, all), removing stored paths, and the three
// settings every archive line carries: the overwrite switch, the password
// and the extraction path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arcpanel/codes.h"
#include "platform/arj/switches.h"

namespace molvek {

// One archiver run of the runner: its argument text as built (the runner
// cuts it to 120 characters in ArchiveCommandLine) and the RunMode around it.
struct ArchiveCommand {
  std::string arguments;
  uint8_t run_mode = 0;
};

// The line of an extraction number (1, 0, 50, 16) from the current archive,
// row and settings; nothing for other numbers, and nothing for number 1
// when the archive shows no row.
std::optional<ArchiveCommand> ExtractionCommand(uint8_t number);

// The runner for one number: L.L written, the line run, L.L deleted, every
// row untagged, the panel redrawn from the first page. A number with no line
// runs nothing but does the rest.
void RunArchiveCommand(uint8_t number);

// RowTagged 0 and a blank mark for every row, TaggedCount 0.
void UntagAllRows();

// RowName of the highlighted row; empty when the archive shows no row.
std::string HighlightedEntryName();

// WorkRoot + "L.L", the list file of the tagged names.
std::string TaggedListPath();

// Sets OverwriteMode and OverwriteOption (" -y" while on).
void SetOverwriteMode(bool on);
// The overwrite switch -y after the line's switches while OverwriteMode is on.
void AddOverwriteSwitch(arj::ArchiverLine& line);

}  // namespace molvek
