// The DOS layer's own state and the helpers its source files share. Not for
// use outside src/platform/dos.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"

namespace molvek::dos::detail {

// The DOS view of one host directory: names both ways, kept while the
// directory's identity and modification time are unchanged.
struct DirView {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  timespec read_at{};
  bool readable = false;
  std::vector<DosEntry> entries;  // in the order of the DOS names
  std::unordered_map<std::string, size_t> by_dos;
  std::unordered_map<std::string, size_t> by_host;
};

struct OpenFile {
  int fd = -1;
};

struct DosState {
  bool initialized = false;
  DriveMap drives;
  std::array<std::string, kDriveCount> real_root;  // the roots with symbolic links resolved
  int current_drive = 2;
  std::array<std::string, kDriveCount> cwd;  // host path of each drive's current directory
  std::map<std::string, DirView> views;
  std::vector<OpenFile> files;  // handle = index + kFirstHandle
  std::array<std::optional<int64_t>, kDriveCount> free_space_override;
  std::optional<std::time_t> clock_override;
  int exit_code = 0;
};

inline constexpr int kFirstHandle = 5;
inline constexpr size_t kMaxOpenFiles = 64;

// The one instance; set up from the environment on first use.
DosState& S();

// ---- directory views and entries ----
// nullptr when host_dir is not a directory.
const DirView* View(const std::string& host_dir);

struct EntryInfo {
  bool exists = false;
  bool is_dir = false;
  bool regular = false;
  uint8_t attr = 0;
  uint32_t time = 0;
  int64_t size = 0;
};
// Attributes, time and size of a host entry whose name is host_name.
EntryInfo Inspect(const std::string& host_path, std::string_view host_name);

// ---- paths ----
enum class Leaf { kMustExist, kMayBeMissing };
struct Resolved {
  int drive = -1;          // -1: a host path outside every drive
  std::string host;        // the entry's host path (a missing leaf: how it would be made)
  std::string parent;      // host path of the directory holding it ("" for a root)
  std::string leaf;        // the last component as given ("" for a root)
  bool exists = false;
  bool is_root = false;    // a drive root (or "/" for host paths)
  bool dos_form = true;    // the path was a DOS path
};
// 0, 2 (leaf missing with kMustExist), 3 (a directory on the way is
// missing), 15 (unknown drive).
int Resolve(std::string_view path, Leaf leaf_mode, Resolved& out);
// Splits a search mask into its directory part and its pattern.
void SplitMask(std::string_view mask, std::string& dir_part, std::string& pattern);

// The drive holding an absolute host path, with the path rewritten onto
// that drive's root as the map names it; -1 when no drive holds it.
int DriveOf(const std::string& host_path, std::string& on_drive);
bool IsDriveRoot(const std::string& host_path, int drive);
// The DOS name of an entry of a directory, computed alone when the
// directory no longer lists it.
std::string DosNameIn(const std::string& host_dir, const std::string& host_name);
std::string ParentOf(const std::string& host_path);
std::string BaseName(const std::string& host_path);
std::string Join(const std::string& dir, const std::string& name);

// The name DOS makes of a component it creates: capitals, base cut to 8 and
// extension to 3; "" when it is no valid 8.3 name then.
std::string DosTruncated(std::string_view component);

// errno of a failed host call as a DOS error number.
int DosErrorOf(int err, int not_found = kErrFileNotFound);

void SyncWorkingDirectory();

}  // namespace molvek::dos::detail
