// The four drive services of the screen toolkit, FileExists and two path
// helpers, over the
// DOS layer. Two numberings, as DOS had them: CurrentDrive and SelectDrive
// count from A = 0, DriveExists from A = 1 with 0 the current drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molvek {

// One-letter string of the current drive ("A" for drive 0).
std::string CurrentDriveLetter();
uint8_t CurrentDrive();               // 0 = A
void SelectDrive(uint8_t drive);      // 0 = A; an unknown drive leaves the current one
bool DriveExists(uint8_t drive);      // 0 = current, 1 = A
// True when a directory search for name (wildcards allowed) with every
// attribute bit (0x3F) finds an entry, directories included.
bool FileExists(std::string_view name);
// The drive a path names with its letter and colon, or -1 (0 = A).
int DriveOfPath(std::string_view path);
// Whether a directory can be entered; the current drive and the directory
// of the drive it names stay as they were.
bool CanEnter(std::string_view path);

}  // namespace molvek
