// DOS services over the Linux file system: the program's subsystems call
// these for what DOS gave them through INT 21h.
//
// Paths. A DOS path ("C:\A\B.TXT", "\A", "..\X", "B.TXT") is resolved
// component by component against the DOS names of each directory (see
// names.h): a component matches the DOS name of an entry (case does not
// matter), failing that the exact host name, failing that its DOS-truncated
// form (base cut to 8, extension to 3, as DOS cut over-long names); a
// trailing dot is an empty extension ("README." is README). "." stays,
// ".." goes to the parent and, as on DOS, stays at a drive root ("C:\.." is
// "C:\"), so no DOS path leads out of its drive. "/" separates like "\"
// inside a DOS path, but a path that begins with "/" is a host path, used
// as given (a missing component is still looked up through the DOS names of
// its directory). Nothing in a name is
// ever interpreted beyond this. Names the program creates (files,
// directories, new names) are made on the host in lower case. DOS device
// names (CON, PRN, AUX, COMn, LPTn, CLOCK$) cannot be opened or created;
// NUL is the null device.
//
// Directory paths. DOS keeps the absolute path of a directory, drive letter,
// colon and backslashes included, in at most 66 characters ("C:\" and 63
// more; the current-directory structure holds 67 bytes with the closing
// zero, and function 47h returns at most 63 characters behind "C:\"). A
// directory whose path would be longer cannot be entered or made (error 3),
// so every directory path the program holds fits its 80-character strings.
//
// Names. The DOS view of a directory (its entries with DOS names, both ways)
// is read once and kept while the directory's modification time is
// unchanged; sizes, times and attributes are read afresh by every search.
//
// Attributes. Directory from the file type; read-only when the owner may not
// write; hidden for names that begin with "."; archive on every file (never
// on a directory). Special files (devices, pipes, sockets) and symbolic links
// that lead nowhere are system files of size 0, so only a search that asks
// for system entries sees them, and they cannot be opened. SetFAttr changes
// the owner's write permission for read-only and stores the attributes in
// the extended attribute user.DOSATTRIB in Samba's form (hex text "0x22");
// GetFAttr and the searches take hidden, system and archive from it when it
// is there. Where the file system keeps no extended attributes, what cannot
// be stored stays as derived.
//
// Times are packed DOS date and time (date in the high word, time in the low
// word; local time; two-second steps; before 1980 as 1 January 1980 0:00).
// Sizes and free space are 64-bit.
//
// Errors are DOS error numbers; 0 is success.
//
// The current drive and one current directory per drive are kept here; the
// process's working directory follows the current drive's current
// directory, so children start where the panel is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/names.h"

namespace molvek::dos {

// ---- Attributes ------------------------------------------------------------
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kAnyFile = 0x3F;

// ---- DOS error numbers ------------------------------------------------------
inline constexpr int kErrInvalidFunction = 1;
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyOpenFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrNotEnoughMemory = 8;
inline constexpr int kErrInvalidDrive = 15;
inline constexpr int kErrCurrentDirectory = 16;  // removing the current directory
inline constexpr int kErrNotSameDevice = 17;     // rename across drives
inline constexpr int kErrNoMoreFiles = 18;
inline constexpr int kErrWriteFault = 29;
inline constexpr int kErrReadFault = 30;
inline constexpr int kErrFileExists = 80;

// The longest absolute directory path, "C:\" included.
inline constexpr size_t kMaxDirectoryPath = 66;

// ---- Set-up -------------------------------------------------------------------

// Reads MOLVEK_DRIVES (or the default map) and starts on the drive and in
// the directory of the process's working directory (the deepest enclosing
// directory that DOS can hold; the root of the first drive when no drive
// holds it). Returns the one-line error text of a malformed MOLVEK_DRIVES
// (nothing is set up then), or "".
std::string Initialize();
// The same over a given map and host start directory (tests, helpers).
void InitializeWith(const DriveMap& map, const std::string& host_start_directory);
const DriveMap& Drives();
// The host directory the set-up was given when no drive holds it (the start
// went to the first drive's root instead); "" when a drive holds it.
const std::string& UnreachedStartDirectory();

// ---- Drives -------------------------------------------------------------------
int CurrentDrive();                // 0 = A
void SelectDrive(int drive);       // 0 = A; a drive that does not exist is ignored
bool DriveValid(int drive);        // 0 = A: mapped and its root is a directory
int64_t DiskFree(int drive);       // 0 = current, 1 = A; -1 for a drive that does not exist
int64_t DiskSize(int drive);       // 0 = current, 1 = A; -1 for a drive that does not exist

// A drive of its own for one directory deeper than a current directory can
// be, as SUBST made one: the free letter nearest Z: stands for host_dir, an
// absolute host path under a mapped drive (of any length), opened one part
// at a time from that drive's root, no part a link. Its root is the
// descriptor held open ("/proc/self/fd/N"), which the programs started
// later inherit and reach by the same name (kLentDrivesVariable tells
// them). Returns the drive (0 = A), or -1: a part is missing or a link, no
// letter is free, or the host has no /proc.
int SubstDirectory(const std::string& host_dir);
// The drive of SubstDirectory given up: unmapped, its descriptor closed,
// no longer lent. The current drive moves off it to the first drive.
void DropSubstDrive(int drive);

// ---- Directories -------------------------------------------------------------
// Current directory of a drive (0 = current, 1 = A) as DOS reports it, with
// drive: "C:\" or "C:\A\B". A drive that does not exist gives its root form.
std::string GetDir(int drive = 0);
// Changes the directory; a drive letter in the path makes that drive current
// too. Nothing changes on failure: 15 unknown drive, 3 not found (or too
// long), 5 not searchable.
int ChDir(std::string_view path);
// 3 parent missing or path too long, 5 exists or not permitted.
int MkDir(std::string_view path);
// 3 not found, 5 not empty or not permitted, 16 the current directory of a drive.
int RmDir(std::string_view path);

// ---- Directory search ---------------------------------------------------------
namespace detail {
struct DirView;
}

struct SearchRec {
  std::string name;       // DOS name ("README.TXT", "A-VE~BZT.TXT", ".", "..")
  uint8_t attr = 0;
  uint32_t time = 0;      // packed DOS date and time
  int64_t size = 0;       // 0 for directories
  std::string host_name;  // the entry's name on the host ("" for "." and "..")
  std::string host_path;  // absolute host path of the entry

  // Where the search stands: "." and ".." first, then the directory's view
  // (kept alive here), walked as FindNext asks, as DOS's search did.
  struct Found {
    std::string name, host_name, host_path;
    uint8_t attr;
    uint32_t time;
    int64_t size;
  };
  std::vector<Found> dots;
  size_t next_dot = 0;
  std::shared_ptr<const detail::DirView> view;
  std::string pattern;
  uint8_t mask = 0;
  size_t next = 0;
  bool (*keep)(std::string_view dos_name) = nullptr;
};

// DOS's rules: the mask's last component is the pattern, matched against
// the DOS name in the 8 + 3 form ("*" fills its part with "?", "?" matches
// any character and the padding; "*.*" every name, "*." the names without
// an extension, "*" also only those). Ordinary files (read-only and archive
// included) are always found; hidden, system and directory entries only
// when their bits are in attr; volume labels never. A directory other than a
// root has "." and ".." first. Entries come in the order of their DOS names.
// 0 found (rec filled), 3 the directory does not exist, 18 nothing matches.
// An unreadable directory has no entries besides "." and "..".
int FindFirst(std::string_view mask, uint8_t attr, SearchRec& rec);
// The same, but an entry the host lists as an ordinary file whose DOS name
// keep rejects is passed over unread: a scan that wants only some of a
// directory's files (and all its directories) reads no more than those.
int FindFirstKeeping(std::string_view mask, uint8_t attr, bool (*keep)(std::string_view dos_name), SearchRec& rec);
// 0 found, 18 no more entries.
int FindNext(SearchRec& rec);
// The sum of the sizes of every entry the mask matches, as FindFirst with
// kAnyFile would find them (directories count 0); 0 when the directory does
// not exist. Reads sizes only, no attributes.
int64_t FileBytes(std::string_view mask);
// The stored attributes of the directory FileBytes read last, read in the
// background (a large directory only) while the program waits for a key:
// a search of it afterwards (the file list) finds them read.
void ReadAheadAttributes();

// True when the DOS name matches the pattern by the rules above.
bool WildcardMatch(std::string_view pattern, std::string_view dos_name);

// ---- Attributes and times ----------------------------------------------------
int GetFAttr(std::string_view path, uint8_t& attr);
// Sets read-only, hidden, system and archive (other bits are ignored).
int SetFAttr(std::string_view path, uint8_t attr);
int GetFTime(std::string_view path, uint32_t& packed);

struct DateTime {
  int year = 1980, month = 1, day = 1, hour = 0, min = 0, sec = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};
uint32_t PackTime(const DateTime& t);  // seconds to an even number; years 1980..2107
DateTime UnpackTime(uint32_t packed);
// A host time stamp as packed local DOS date and time (1980 floor, 2107 ceiling).
uint32_t DosTimeOf(std::time_t host_time);

// Today's date: day_of_week 0 = Sunday.
struct Date {
  int year, month, day, day_of_week;
};
Date GetDate();
struct Time {
  int hour, min, sec, hundredths;
};
Time GetTime();
// DOS version 5.00: the major number in the low byte, the minor in the high.
uint16_t DosVersion();

// ---- Files -------------------------------------------------------------------
enum class OpenMode { kRead, kWrite, kReadWrite };
// Handles are small numbers from 5 up, as DOS gave them.
// 2 not found, 3 path not found, 4 too many open files, 5 access denied
// (read-only file opened for writing, directory, special file).
int Open(std::string_view path, OpenMode mode, int& handle);
// Creates or truncates (a new file in lower case on the host). 5 when the
// file is read-only or a directory, 3 when the directory does not exist.
int Create(std::string_view path, int& handle);
int Read(int handle, void* buf, size_t count, size_t& got);
int Write(int handle, const void* buf, size_t count);
int Seek(int handle, int64_t offset);  // from the start
int FileSize(int handle, int64_t& size);
int GetFTime(int handle, uint32_t& packed);
int Close(int handle);

// Whole-file conveniences over the calls above.
int ReadWholeFile(std::string_view path, std::string& data);
int WriteWholeFile(std::string_view path, std::string_view data, bool append = false);

// 2 not found, 3 path not found, 5 read-only, directory or not permitted.
int Erase(std::string_view path);
// Renames a file or directory within a drive; the new name is made in lower
// case. 2 not found, 3 path not found, 5 target exists or not permitted,
// 17 another drive.
int Rename(std::string_view from, std::string_view to);

// True when both paths name one existing entry (the same file reached by
// two names, two drives or a link), as no comparison of the texts can tell.
bool SameEntry(std::string_view a, std::string_view b);

// ---- Names and paths for the helper programs -----------------------------------
// Resolves a DOS or host path to a host path. With must_exist false the last
// component may be missing and comes back as the lower-case host name it
// would be made with. 0, 2 (last component missing), 3, 15.
int HostPathOf(std::string_view path, std::string& host_path, bool must_exist = true);
// The DOS path ("C:\A\B") of an absolute host path under a mapped drive
// (the drive with the longest root), or "" when no drive holds it.
std::string DosPathOf(std::string_view host_path);

struct DosEntry {
  std::string dos_name;
  std::string host_name;
};
// The DOS view of a host directory, in the order of the DOS names; empty
// when the directory cannot be read.
std::vector<DosEntry> DirectoryView(const std::string& host_dir);
// The host name of the entry of host_dir whose DOS name is dos_name (case
// does not matter).
std::optional<std::string> HostNameOf(const std::string& host_dir, std::string_view dos_name);

// ---- Environment ---------------------------------------------------------------
// The value of an environment variable; "" when it is not set.
std::string GetEnv(std::string_view name);
// Sets a variable of the environment that every program started later inherits.
void SetEnv(std::string_view name, std::string_view value);
// The standard DOS path search for a file name: the current directory, then
// each directory of PATH (host directories separated by ":"), in order.
// Returns the path found, or "": a DOS path in the current directory, the
// host path (as PATH spells it) in a PATH directory. A DOS path there would
// run through aliases of every directory above it, which another process
// can change before the file is read (a busy /tmp).
std::string SearchPath(std::string_view file_name);
// The same search in the directories of PATH alone: the host path found, or "".
std::string SearchAlongPath(std::string_view file_name);
// The absolute directories of PATH, in order, as PATH spells them; an empty
// or relative entry (which would mean the current directory) is left out.
std::vector<std::string> PathDirectories();

// ---- Program execution -----------------------------------------------------------
struct ExecOptions {
  // A run that writes to the screen gets the terminal in its normal mode
  // (cleared, cursor shown) and the screen is repainted afterwards; a run
  // redirected into a file keeps the screen as it is and has the null device
  // as its standard input, output and error, so no question it asks can hang
  // the program and nothing it writes can draw over the screen.
  bool screen_run = true;
  // Screen runs only: a line written on the cleared terminal before the
  // child starts ("Type EXIT to return to ...").
  std::string banner;
  // Screen runs only: after the child ends, an empty line, this line, and a
  // wait for one key, while the child's output is still on the terminal.
  std::string pause_text;
  // Screen runs only: the child's standard output and error reach the
  // terminal through the program, which keeps their last part (LastOutput).
  bool keep_output = false;
};

// One key on the terminal (/dev/tty) while it is in its normal mode: no
// echo, no line editing, no signals for the moment; the rest of a key's
// sequence is swallowed with it. Returns at once without a terminal.
void WaitKeyOnTerminal();

// The interpreter COMSPEC names (a host path or a DOS path) as a host path;
// with COMSPEC unset, the molvek-cmd beside the running executable. "" when
// COMSPEC is set but names nothing.
std::string InterpreterPath();
// The host directory of the running executable ("" when unknown); the
// programs of this system and the help file lie there.
std::string ExecutableDirectory();
// The host directory of the path the program was started by, as the user
// sees it (a symbolic link to the executable is not followed): where a
// program started directly finds its own files. "" when unknown.
std::string LaunchDirectory();
// Starts the program (a DOS or host path; no search) with the command tail,
// handed over privately (tail.h), in the current directory, and waits.
// Returns 0 when it ran (its status is then DosExitCode()), 2 when it does
// not exist, 5 when it cannot be executed, 8 when no process could be made.
// The screen handling goes through the console layer either way.
int Exec(std::string_view program, std::string_view tail, const ExecOptions& options);
// Exec of InterpreterPath(); 2 when there is none.
int ExecInterpreter(std::string_view tail, const ExecOptions& options);
// The exit status of the last program Exec ran (128 + n for signal n).
int DosExitCode();
// What the last Exec showed of its child's output with keep_output (the last
// 64 KB, as the bytes came); "" after any other run.
const std::string& LastOutput();

// ---- Test seams (never reachable from the environment) -------------------------
// Free space reported for a drive (0 = A), or the real figure again with nullopt.
void SetFreeSpaceForTesting(int drive, std::optional<int64_t> bytes);
// A fixed clock for GetDate and GetTime, or the real one again with nullopt.
void SetClockForTesting(std::optional<std::time_t> now);
// The directory LaunchDirectory reports, or the real one again with nullopt.
void SetLaunchDirectoryForTesting(std::optional<std::string> dir);

}  // namespace molvek::dos
