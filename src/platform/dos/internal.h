// The DOS layer's own state and the helpers its source files share. Not for
// use outside src/platform/dos.
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/hostfiles.h"

namespace molvek::dos::detail {

struct EntryInfo {
  uint8_t attr = 0;
  bool exists : 1 = false;
  bool is_dir : 1 = false;
  bool regular : 1 = false;
  // A link that leads nowhere: no stored attributes to read.
  bool dangling : 1 = false;
  // attr holds the stored attributes (hidden, system, archive) too, not
  // only what the host's file mode says.
  bool stored_read : 1 = false;
  bool on_view_device : 1 = false;  // on the file system of its directory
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
  // The kind readdir gave (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN...), by entry.
  std::vector<uint8_t> kind;
  // Open addressing over the host names: entry index + 1, 0 for a free slot.
  std::vector<uint32_t> host_slots;
  std::string host_dir;
  mutable std::vector<EntryInfo> info;
  mutable std::vector<uint64_t> info_generation;  // 0: not read yet
  // The bytes of every file of the directory, for that generation.
  mutable uint64_t bytes_generation = 0;
  mutable int64_t bytes = 0;
};

// The entry with that DOS name (in capitals) or host name.
std::optional<size_t> FindDos(const DirView& v, std::string_view dos_name);
std::optional<size_t> FindHost(const DirView& v, std::string_view host_name);

struct OpenFile {
  int fd = -1;
};

// Whether to read the stored attributes, and the file system that said it
// keeps none.
struct XattrUse {
  const std::vector<dev_t>* none = nullptr;  // not changed while workers run
  std::optional<dev_t> unsupported;
};

// The stored attributes of a large directory read on workers while the
// program waits for a key, once its first screen needed only the sizes.
// The view's details are the workers' until SettleDetails: everything that
// reads or writes them settles first. Stops its workers when replaced or
// destroyed (the entries they did not reach are read when asked), so the
// program's end does not wait for a large directory.
struct DetailsPrefetch {
  std::thread thread;
  std::shared_ptr<const DirView> view;
  std::vector<dev_t> none;  // the workers' copy of DosState::no_xattrs
  std::vector<XattrUse> seen;
  std::atomic<bool> stop{false};
  DetailsPrefetch() = default;
  DetailsPrefetch(const DetailsPrefetch&) = delete;
  DetailsPrefetch& operator=(const DetailsPrefetch&) = delete;
  DetailsPrefetch& operator=(DetailsPrefetch&&) noexcept {
    Stop();
    return *this;
  }
  ~DetailsPrefetch() { Stop(); }
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
    stop = false;
  }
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
  // The view whose sizes FileBytes read last, for ReadAheadAttributes.
  std::shared_ptr<const DirView> sized;
  // Last: ended first, before the state its workers read goes.
  DetailsPrefetch prefetch;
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
// not read yet, on a few threads when there are many (a big directory);
// without `stored`, what the file mode says only (kind, size, time), which
// Details completes when it is asked.
void ReadAllDetails(const DirView& v, const std::function<bool(size_t)>& wanted, bool stored = true);
// True when readdir said entry i is an ordinary file: it cannot be a
// directory, whatever its details.
inline bool KnownFile(const DirView& v, size_t i) { return v.kind[i] == 8; }  // DT_REG
// Entry details read earlier may be out of date now.
void FilesChanged();
// The stored attributes of the view's entries whose sizes alone are read,
// on workers in the background when there are many; SettleDetails waits
// for them (and is called by everything that looks at details).
void PrefetchStored(const std::shared_ptr<const DirView>& view);
void SettleDetails();
// Attributes, time and size of a host entry whose name is host_name.
EntryInfo Inspect(const std::string& host_path, std::string_view host_name);
// The same for the entry host_name of the open directory dir_fd (-1: by
// host_path alone). Touches no shared state, so workers may call it; it
// leaves `time` to the caller (the local-time conversion takes a lock).
// Without `stored`, the stored attributes are left for StoredAttributesAt.
// dir_dev: the directory's file system, which on_view_device compares with.
EntryInfo InspectAt(int dir_fd, const std::string& host_name, const std::string& host_path, XattrUse& xattrs,
                    bool stored = true, dev_t dir_dev = 0);
// Completes info (read without its stored attributes) with them; dev is
// the file system the entry is on.
void StoredAttributesAt(EntryInfo& info, int dir_fd, const std::string& host_name, const std::string& host_path,
                        XattrUse& xattrs, dev_t dev);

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
