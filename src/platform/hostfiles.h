// The host-path helpers every layer of the platform shares.
#pragma once

#include <sys/random.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace molvek {

// A directory at `path`, a link to one followed (the work drive's
// IsRealDirectory is the one that does not follow).
inline bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `name` in the directory `dir`, which is named without a closing slash
// except the root ("/").
inline std::string Join(const std::string& dir, std::string_view name) {
  return dir == "/" ? "/" + std::string(name) : dir + "/" + std::string(name);
}

// `name` after `dir` with one slash between, whether or not `dir` ends in one.
inline std::string AppendName(const std::string& dir, std::string_view name) {
  return dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

// `n` (at most 16) small letters and digits from the kernel's random source
// added to `name`, for a new file's name no one can guess; false, and `name`
// as it was, when the source gives none.
inline bool AddRandomLetters(std::string& name, size_t n) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[16];
  if (n > sizeof r || getrandom(r, n, 0) != static_cast<ssize_t>(n)) return false;
  for (size_t i = 0; i < n; ++i) name += kLetters[r[i] % (sizeof kLetters - 1)];
  return true;
}

}  // namespace molvek
