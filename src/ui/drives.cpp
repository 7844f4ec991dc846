#include "ui/drives.h"

#include "platform/dos/dos.h"

namespace molvek {

std::string CurrentDriveLetter() { return std::string(1, static_cast<char>('A' + dos::CurrentDrive())); }

uint8_t CurrentDrive() { return static_cast<uint8_t>(dos::CurrentDrive()); }

void SelectDrive(uint8_t drive) { dos::SelectDrive(drive); }

bool DriveExists(uint8_t drive) {
  int d = drive == 0 ? dos::CurrentDrive() : drive - 1;
  return dos::DiskFree(d + 1) >= 0;
}

bool FileExists(std::string_view name) {
  dos::SearchRec rec;
  return dos::FindFirst(name, dos::kAnyFile, rec) == 0;
}

}  // namespace molvek
