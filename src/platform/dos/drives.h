// The drive map: which host directory each DOS drive letter stands for.
//
// MOLVEK_DRIVES holds pairs "letter=host directory" separated by ";", for
// example "C=/home/me/.cache/molvek;D=/home/me;E=/". Unset, C: is the
// program's own work directory ($XDG_CACHE_HOME/molvek, else
// ~/.cache/molvek, made when missing), D: the home directory and E: "/".
// A letter that is not mapped is a drive that does not exist.
//
// A malformed value (a letter outside A-Z, a letter given twice, a path that
// is not absolute, is missing or is not a directory) is an error with one
// plain line of text, which the program prints before it ends; nothing is
// drawn before the map is known.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace molvek::dos {

inline constexpr int kDriveCount = 26;  // A: .. Z:, numbered 0 .. 25
inline constexpr const char* kDrivesVariable = "MOLVEK_DRIVES";
// The drives a running program lends the programs it starts, in the same
// form ("Z=/proc/self/fd/12"): each over a directory it holds open (see
// SubstDirectory in dos.h). Read on top of the map, for letters it leaves
// free.
inline constexpr const char* kLentDrivesVariable = "MOLVEK_SUBST";

struct DriveMap {
  // Host directory of each drive, absolute and without a trailing "/" (the
  // host root is "/"); empty for a drive that does not exist.
  std::array<std::string, kDriveCount> root;

  bool Mapped(int drive) const {
    return drive >= 0 && drive < kDriveCount && !root[static_cast<size_t>(drive)].empty();
  }
};

// Parses a MOLVEK_DRIVES value. Returns the error line, or "" when the value
// is sound (then `out` holds the map).
std::string ParseDriveMap(std::string_view text, DriveMap& out);

// The map the environment asks for: MOLVEK_DRIVES when set, else the
// default map (making C:'s directory when it is missing), and the lent
// drives on the letters left free. Returns the error line or "".
std::string DriveMapFromEnvironment(DriveMap& out);

// The drive whose root is the longest leading part of an absolute host path
// (compared component by component), or -1 when no drive holds it.
int DriveOfHostPath(const DriveMap& map, std::string_view host_path);

// An absolute host path with "." and ".." taken out lexically and no
// repeated or trailing "/" ("/" stays "/"). A relative path is taken from
// the process's working directory.
std::string NormalHostPath(std::string_view host_path);

}  // namespace molvek::dos
