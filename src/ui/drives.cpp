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

int DriveOfPath(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return -1;
  const char l = path[0];
  if (l >= 'A' && l <= 'Z') return l - 'A';
  if (l >= 'a' && l <= 'z') return l - 'a';
  return -1;
}

bool CanEnter(std::string_view path) {
  const int drive = dos::CurrentDrive();
  const int named = DriveOfPath(path);
  const std::string before = dos::GetDir(named >= 0 ? named + 1 : 0);
  if (dos::ChDir(path) != 0) return false;
  dos::ChDir(before);
  dos::SelectDrive(drive);
  return true;
}

}  // namespace molvek
