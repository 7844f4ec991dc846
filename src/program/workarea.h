// The work area on the work drive: the temporary directory T$$ and the
// fixed-name list files in the drive's root, and DeleteFiles, the one
// routine through which the program deletes files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/workdrive.h"

namespace molvek {

inline constexpr std::string_view kTempDirName = "T$$";
inline constexpr std::string_view kListK = "K.L";          // the open archive's listing
inline constexpr std::string_view kListL = "L.L";          // names handed to the archiver
inline constexpr std::string_view kListT = "T.L";          // archiver output nobody reads
inline constexpr std::string_view kListY = "Y.L";          // COPY's messages
inline constexpr std::string_view kListComment = "COMMENT.LST";
// The marker that asks DeleteFiles to empty and remove T$$.
inline constexpr std::string_view kRemoveTempDir = "KRAJ";

// WorkRoot + "T$$".
std::string TempDir();
// WorkRoot + a list file's name.
std::string ListFile(std::string_view name);

// Three forms, told apart by spec:
// - holds "KRAJ": empty T$$ and remove it (nothing when it does not exist);
// - holds no "*": delete that one file if it exists, silently nothing else;
// - holds "*": delete every ordinary file of T$$ matching the pattern (spec
//   is WorkRoot + "T$$\*.*", or "*.*" while T$$ is the current directory).
// Inside T$$ a read-only file loses the attribute first, and emptying T$$
// also empties and removes its subdirectories, so T$$ can always be removed.
void DeleteFiles(std::string_view spec);

// Removes a T$$ left behind (after a crash, or a failed removal). The
// current drive and directories are as before.
void RemoveLeftoverTempDir();

// The program's own files in the work area are made and removed without
// following a link that lies where they belong, and removal never crosses
// into another file system. A file of T$$ that changed since it was taken
// out (an edit that was not put back) is never deleted: emptying T$$ moves it
// into a directory of its own under the recovery directory ("recover"
// beside the private work drive, else in the work drive's root) and the
// line that says where goes to the program's final output and is shown by
// TellKeptFiles. One that cannot be moved there stays where it is, and T$$
// with it, and the line names it, again at every start until it is gone.

// At start-up: what a killed run left (T$$, the list files), and the
// private work drives of programs that no longer run.
void RemoveLeftoverWorkFiles();
// T$$ as a fresh directory of the program's own (mode 0700).
bool MakeTempDir();
// The list file's path, with whatever lay there removed, for a run that
// writes it through a redirection.
std::string FreshListFile(std::string_view name);
// Writes a list file anew; 0 or a DOS error.
int WriteListFile(std::string_view path, std::string_view text);

// Around a run that takes entries out into T$$: what it wrote is recorded
// as taken out (a file changed before keeps its earlier record).
struct TempDirSnapshot {
  std::map<std::string, dos::FileStamp> files;
};
TempDirSnapshot SnapshotTempDir();
void NoteTakenOut(const TempDirSnapshot& before);

// Moves a file of the user's directory that the program made (an inner
// archive taken out that could not be put back) into the recovery
// directory, and notes where.
void KeepInRecovery(std::string_view dos_path);

// What became of the changed take-outs of T$$: the lines that say where each
// went (a directory of its own under the recovery directory) or, for one that
// could not be moved, where it stays; all_moved false then.
struct KeptChanges {
  std::vector<std::string> lines;
  bool all_moved = true;
};
// At once, for an edit that could not be put back (a later take-out of the
// same name would write over it in T$$). Notes nothing.
KeptChanges KeepChangedTakeOuts();

// The line cut into pieces of at most width characters, at a blank or a
// path separator where one is near the end.
std::vector<std::string> WrapLine(std::string_view line, size_t width);
// The line cut into pieces of width characters wherever they end (a path
// goes on in the next); none for an empty line.
std::vector<std::string> CutLine(std::string_view line, size_t width);

// Shows, once, the lines that tell where changed files were kept (or left),
// each whole, in a box with a key to go on; nothing when there are none.
void TellKeptFiles();
void ForgetKeptFilesNote();

}  // namespace molvek
