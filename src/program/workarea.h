// The work area on the work drive: the temporary directory T$$ and the
// fixed-name list files in the drive's root, and DeleteFiles, the one
// routine through which the program deletes files.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace molvek
