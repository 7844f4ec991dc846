// The DOS layer's own state and the helpers its source files share. Not for
// use outside src/platform/dos.
#pragma once

#include <sys/stat.h>

#include <array>
#include <functional>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/hostfiles.h"

namespace molvek::dos::detail {

struct EntryInfo {
  bool exists = false;
  bool is_dir = false;
  bool regular = false;
  uint8_t attr = 0;
  uint32_t time = 0;
  int64_t size = 0;
  std::time_t mtime = 0;  // the host's time stamp that `time` packs
};

// The DOS view of one host directory: names both ways, kept while the
// directory's identity and modification time are unchanged. The details of
// each entry (attributes, time, size) are read on first use and kept until
// this process changes a file or a child program ends (DosState::generation),
// so the panel, its sizes and the file list read a directory once.
struct DirView {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  timespec read_at{};
  bool readable = false;
  std::vector<DosEntry> entries;  // in the order of the DOS names
  std::unordered_map<std::string_view, size_t> by_dos;  // into entries
  std::unordered_map<std::string_view, size_t> by_host;
  std::string host_dir;
  mutable std::vector<EntryInfo> info;
  mutable std::vector<uint64_t> info_generation;  // 0: not read yet
};

struct OpenFile {
  int fd = -1;
};

struct DosState {
  bool initialized = false;
  DriveMap drives;
  std::array<std::string, kDriveCount> real_root;  // the roots with symbolic links resolved
  int current_drive = 2;
  std::string unreached_start;  // the start directory no drive holds, else ""
  std::array<std::string, kDriveCount> cwd;  // host path of each drive's current directory
  std::map<std::string, std::shared_ptr<const DirView>> views;
  // Bumped by every change this process makes and after every child run.
  uint64_t generation = 1;
  // File systems that answered that they keep no extended attributes.
  std::vector<dev_t> no_xattrs;
  // The directory whose entries Details looked at last, kept open.
  struct OpenDirectory {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
  } details_dir;
  std::vector<OpenFile> files;  // handle = index + kFirstHandle
  // The descriptor behind each drive SubstDirectory made, else -1.
  std::array<int, kDriveCount> subst_fd = MakeNoSubst();
  static std::array<int, kDriveCount> MakeNoSubst() {
    std::array<int, kDriveCount> a;
    a.fill(-1);
    return a;
  }
  std::array<std::optional<int64_t>, kDriveCount> free_space_override;
  std::optional<std::time_t> clock_override;
  int exit_code = 0;
};

inline constexpr int kFirstHandle = 5;
inline constexpr size_t kMaxOpenFiles = 64;

// The one instance; set up from the environment on first use.
DosState& S();

// ---- directory views and entries ----
// nullptr when host_dir is not a directory. A search holds on to the view
// it walks, so a re-read meanwhile does not pull it away.
std::shared_ptr<const DirView> View(const std::string& host_dir);
// The details of entry i of the view, read once per generation.
const EntryInfo& Details(const DirView& v, size_t i);
// Reads the details of the view's entries that `wanted` picks and that are
// not read yet, on a few threads when there are many (a big directory).
void ReadAllDetails(const DirView& v, const std::function<bool(size_t)>& wanted);
// Entry details read earlier may be out of date now.
void FilesChanged();
// Attributes, time and size of a host entry whose name is host_name.
EntryInfo Inspect(const std::string& host_path, std::string_view host_name);
// Whether to read the stored attributes, and the file system that said it
// keeps none.
struct XattrUse {
  const std::vector<dev_t>* none = nullptr;  // not changed while workers run
  std::optional<dev_t> unsupported;
};
// The same for the entry host_name of the open directory dir_fd (-1: by
// host_path alone). Touches no shared state, so workers may call it; it
// leaves `time` to the caller (the local-time conversion takes a lock).
EntryInfo InspectAt(int dir_fd, const std::string& host_name, const std::string& host_path, XattrUse& xattrs);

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

// The name DOS makes of a component it creates: capitals, base cut to 8 and
// extension to 3; "" when it is no valid 8.3 name then.
std::string DosTruncated(std::string_view component);

// errno of a failed host call as a DOS error number.
int DosErrorOf(int err, int not_found = kErrFileNotFound);

void SyncWorkingDirectory();

}  // namespace molvek::dos::detail
