// libFuzzer target: the drive map parser over any MOLVEK_DRIVES value. A
// value it accepts maps at least one drive, every root an absolute host path
// without "." or ".." parts, a repeated or trailing "/", or a NUL byte; a
// value it refuses gives one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek::dos;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DriveMap map;
  const std::string error = ParseDriveMap(text, map);
  if (!error.empty()) {
    if (error.find(kDrivesVariable) != 0) std::abort();
    return 0;
  }
  bool any = false;
  for (const std::string& root : map.root) {
    if (root.empty()) continue;
    any = true;
    if (root[0] != '/' || root.find('\0') != std::string::npos || root.find("//") != std::string::npos) std::abort();
    if (root.size() > 1 && root.back() == '/') std::abort();
    if (root.find("/./") != std::string::npos || root.find("/../") != std::string::npos) std::abort();
    if (root.ends_with("/.") || root.ends_with("/..")) std::abort();
  }
  if (!any) std::abort();
  return 0;
}
