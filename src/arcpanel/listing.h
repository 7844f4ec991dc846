// The archive being shown and the archiver's listing of it: the list run
// into K.L, the reader that turns K.L into archive rows of the FileList and
// the ArchiveSummary, and the list file L.L of the tagged names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/pstring.h"

namespace molvek {

inline constexpr int kMaxArchiveLevel = 6;
inline constexpr int kListingLineWidth = 79;

// What the information screen shows about the archive; every blank removed.
struct ArchiveSummary {
  Str<120> ArchiveDate;
  Str<120> ArchiveTime;
  Str<120> ArchiveEncrypted;    // "Encrypted" or "Not Encrypted"
  Str<120> ArchiveMultiVolume;  // "Yes" or "No"
  Str<120> ArchiveFileCount;
  Str<120> ArchiveUncompressedBytes;  // with thousands separators
  Str<120> ArchiveCompressedBytes;
  Str<120> ArchiveRatio;
};

// The archive state of the archive panel and of the commands on it.
struct ArchiveState {
  // Bare DOS names: entry 0 was opened from the directory panel, entry k > 0
  // is stored inside entry k - 1. The current archive is the entry at
  // ArchiveLevel; it is always named to the archiver as it stands, so it is
  // found in the current directory.
  std::array<Str<13>, kMaxArchiveLevel + 1> ArchiveNameStack;
  uint8_t ArchiveLevel = 0;
  // How many inner archives are taken out now and not yet put back: those
  // of ArchiveNameStack[1..OpenInnerArchives].
  uint8_t OpenInnerArchives = 0;
  ArchiveSummary Summary;
  // 1 when the last ReadArchiveListing found an error; the message is then
  // RowLine[1].
  uint8_t ListingFailed = 0;
  // The interpreter's status after the last ListArchive: a run that failed
  // or was cut must not pass for an archive with fewer entries.
  int ListingStatus = 0;

  // The command that the internal codes 0xBE (PendingCommand) and 0xBF
  // (FileList::PendingAdd) run, from its key to the end of the command.
  uint8_t PendingCommand = 0;
  // Set by Quick File Find for the redisplay code 0xE2.
  bool KeepPosition = false;
  // Set by a command whose fresh listing failed: the panel shows no rows to
  // act on, so its key loop ends after the error window.
  bool EndPanel = false;

  // The stored path behind each DOS name of the current archive, read from
  // the archive on the first look after a listing was read.
  std::unordered_map<std::string, std::string> StoredPaths;
  bool StoredPathsRead = false;

  // The settings every archive command line carries.
  bool OverwriteMode = false;
  Str<120> OverwriteOption;  // " -y" while OverwriteMode is on
  Str<53> PasswordText;
  Str<120> PasswordOption;   // " -g" + the password as the archiver gets it
  Str<120> ArchiveCommandLine;
};

ArchiveState& Archive();

// The password as the archiver gets it: every blank of the field (trailing
// blanks included) turned into "*", cut to 19 characters.
inline constexpr int kPasswordLength = 19;
std::string EncodePassword(std::string_view field);
// The password option that garbles what this program writes: the encoded
// word without the trailing "*" of the field's padding, so that any ARJ
// tool opens it with the word as typed ("" stays "").
std::string GarbleOption(std::string_view password_option);
// The words of the password switch: the one of PasswordOption, which takes
// entries out, and the one that garbles new entries (GarbleOption's).
std::string PasswordWord();
std::string GarbleWord();

// Each row's RowTime: the year of its entry's date with the century, from
// the archive's headers (the listing shows two digits); 0 where the headers
// cannot be read.
void NoteEntryYears();

// ArchiveNameStack[ArchiveLevel].
std::string CurrentArchiveName();

// ListArchive's modes: what the user sees while the list runs.
namespace listmode {
inline constexpr uint8_t Silent = 0;
inline constexpr uint8_t Reread = 1;   // "Reread NAME..."
inline constexpr uint8_t Loading = 2;  // "Loading NAME..."
}  // namespace listmode

// Runs the archiver's list command for the current archive into
// WorkRoot + "K.L". mode 0 silently, 1 under "Reread NAME...", 2 under
// "Loading NAME...".
void ListArchive(uint8_t mode);

// Reads K.L into the archive rows of the FileList and the ArchiveSummary;
// sets ListingFailed (the message in RowLine[1]) when the archiver reported
// an error or when K.L cannot be read; also when the list run could not
// write all of K.L ("Insufficient disk space"), was ended by a signal, or
// failed and left no entry. Every entry becomes a row, up to RowLimit();
// those beyond are counted in FileList::RowsLeftOut.
void ReadArchiveListing();
// The same over a listing text already in memory (K.L's bytes).
void ReadArchiveListingText(std::string_view text);

// The stored path of the current archive's entry shown as dos_name, as
// the host's text (a DOS host's code page 437 in UTF-8); "" when it is not
// known (an archive only the real archiver lists).
std::string StoredPathOf(std::string_view dos_name);

// Writes RowName of every tagged row into WorkRoot + "L.L", one per line
// (with numbers, its RowEntry: the archiver is given -#). When L.L cannot
// be written it shows the error window and returns false: the caller runs
// nothing.
bool WriteTaggedList(bool numbers = false);

// The error window: rows 2 to 25 saved, "[ERROR MESSAGE]", the first 49
// characters of text, one key, rows restored.
void ShowErrorWindow(std::string_view text);
// ArchiveCommandLine := line, cut to its 120 characters. A line that would
// lose more than trailing blanks to the cut runs another command (a name or
// the list file cut away leaves the archiver taking every file), so it is
// refused: the error window says so and the caller runs nothing.
bool SetArchiveCommandLine(std::string_view line);

// The one display row of a listing line of the entry block, and the entry
// name it holds.
struct ArchiveRow {
  std::string line;
  std::string name;
  uint64_t size = 0;  // the original size, every digit of it
};
ArchiveRow BuildArchiveRow(std::string_view listing_line);

// A size right-aligned in `width` characters behind at least one blank:
// the digits when they fit, else scaled to K, M or G (units of 1024,
// rounded).
std::string SizeField(uint64_t size, size_t width);

}  // namespace molvek
