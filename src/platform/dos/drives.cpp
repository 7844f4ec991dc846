/*
 * Turns environment settings into a table of host directories by drive letter, and finds the drive
 * that a host path falls under. An explicit map goes through ParseDriveMap; without one, a default
 * map is built from the work directory, the home directory and "/", and lent drives then fill the
 * free letters. Roots from either source pass through NormalHostPath, so DriveOfHostPath can
 * compare them as plain text. Errors travel as text, with "" for success, and a failed parse
 * leaves the caller's map untouched. Building the default map can create directories on disk.
 */
#include "platform/dos/drives.h"

#include "platform/dos/workdrive.h"
#include "platform/hostfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace molvek::dos {

namespace {

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return NormalHostPath(home);
  // Without HOME, the user's line of the password file. Read directly: the
  // programs are linked statically, where the name-service library is not.
  std::ifstream passwd("/etc/passwd");
  const std::string uid = std::to_string(getuid());
  for (std::string line; std::getline(passwd, line);) {
    std::vector<std::string> field;
    // Splits at each colon and keeps empty fields, so the positions hold: field 2 is the user
    // number and field 5 the home directory.
    for (size_t from = 0;;) {
      size_t colon = line.find(':', from);
      field.push_back(line.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
    if (field.size() >= 6 && field[2] == uid && !field[5].empty() && field[5][0] == '/') return NormalHostPath(field[5]);
  }
  return "";
}

// mkdir -p, private to the user: the work drive holds list files whose
// contents (archive listings) are nobody else's business.
bool MakeDirectories(const std::string& path) {
  if (IsDirectory(path)) return true;
  size_t slash = path.rfind('/');
  // Parents are made first. The recursion stops at a slash in position 0, since the host root
  // needs no making.
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) {
    return false;
  }
  // EEXIST with a directory there counts as success: another process may have made it since the
  // check above.
  return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsDirectory(path));
}

}  // namespace

// Works on the text alone and follows no link, so a root such as "/proc/self/fd/12" keeps that
// spelling. "/a//b/../c/" becomes "/a/c", and ".." at the root stays there. The result is never
// empty.
std::string NormalHostPath(std::string_view host_path) {
  std::string in(host_path);
  if (in.empty() || in[0] != '/') {
    char buf[4096];
    std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
    in = cwd + "/" + in;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= in.size()) {
    size_t j = in.find('/', i);
    if (j == std::string::npos) j = in.size();
    std::string part = in.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string ParseDriveMap(std::string_view text, DriveMap& out) {
  const std::string prefix = std::string(kDrivesVariable) + ": ";
  // Filled privately and copied to out only at the end, so an error halfway leaves no partial map
  // behind.
  DriveMap map;
  size_t i = 0;
  bool any = false;
  while (i <= text.size()) {
    size_t j = text.find(';', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view pair = text.substr(i, j - i);
    i = j + 1;
    // Empty pairs are skipped, so a trailing or doubled ";" does no harm; a text of nothing else
    // fails below as mapping no drive.
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string_view letter = pair.substr(0, eq);
    if (eq == std::string_view::npos) {
      return prefix + "\"" + std::string(pair) + "\" is not of the form letter=directory";
    }
    if (letter.size() == 2 && letter[1] == ':') letter = letter.substr(0, 1);
    char c = letter.size() == 1 ? letter[0] : '\0';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') {
      return prefix + "unknown drive letter \"" + std::string(pair.substr(0, eq)) + "\"";
    }
    std::string dir(pair.substr(eq + 1));
    std::string& slot = map.root[static_cast<size_t>(c - 'A')];
    // A filled slot is the mark of a letter already seen, which works because a stored root is
    // never empty. "c=/x;C:=/y" is caught too, as both spellings lead to slot 2.
    if (!slot.empty()) return prefix + "drive " + c + ": is given twice";
    if (dir.empty() || dir[0] != '/') {
      return prefix + "drive " + c + ": \"" + dir + "\" is not an absolute path";
    }
    struct stat st {};
    // A NUL would end the name the system sees before the one we keep.
    if (dir.find('\0') != std::string::npos || stat(dir.c_str(), &st) != 0) {
      return prefix + "drive " + c + ": directory \"" + dir + "\" does not exist";
    }
    if (!S_ISDIR(st.st_mode)) {
      return prefix + "drive " + c + ": \"" + dir + "\" is not a directory";
    }
    slot = NormalHostPath(dir);
    any = true;
  }
  if (!any) return prefix + "maps no drive";
  out = map;
  return "";
}

namespace {

// Only names the directory and makes nothing, so an error message can still quote the path after
// CacheDirectory has failed.
std::string CacheDirectoryName() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return NormalHostPath(std::string(xdg) + "/molvek");
  const std::string home = HomeDirectory();
  return home.empty() ? "" : NormalHostPath(home + "/.cache/molvek");
}

}  // namespace

std::string CacheDirectory() {
  const std::string dir = CacheDirectoryName();
  return !dir.empty() && MakeDirectories(dir) ? dir : "";
}

namespace {

// The drives the starting program lent, on the letters the map leaves free;
// one that no longer leads to a directory is left out.
void AddLentDrives(DriveMap& map) {
  const char* v = std::getenv(kLentDrivesVariable);
  DriveMap lent;
  if (v == nullptr || !ParseDriveMap(v, lent).empty()) return;
  for (size_t d = 0; d < map.root.size(); ++d) {
    // The map's own roots win; a letter that neither side maps stays empty.
    if (map.root[d].empty()) map.root[d] = lent.root[d];
  }
}

std::string MapWithoutLentDrives(DriveMap& out) {
  // A variable that is set but empty still counts as set: it is parsed and gives the "maps no
  // drive" error, not the default map.
  if (const char* v = std::getenv(kDrivesVariable)) return ParseDriveMap(v, out);
  DriveMap map;
  std::string home = HomeDirectory();
  // The running program's own work drive, for the programs it starts.
  std::string work;
  if (const char* own = std::getenv(kWorkDriveVariable); own != nullptr && own[0] == '/' && IsDirectory(own)) {
    work = NormalHostPath(own);
  } else {
    work = CacheDirectory();
  }
  if (work.empty()) {
    const std::string name = CacheDirectoryName();
    return std::string(kDrivesVariable) + ": cannot make the work directory \"" +
           (name.empty() ? std::string("~/.cache/molvek") : name) + "\"";
  }
  // Slots count from A = 0, so 2, 3 and 4 are C:, D: and E:. Without a usable home directory D:
  // stays unmapped, while a missing work directory has already ended in an error.
  map.root[2] = work;
  if (!home.empty() && IsDirectory(home)) map.root[3] = home;
  map.root[4] = "/";
  out = map;
  return "";
}

}  // namespace

std::string DriveMapFromEnvironment(DriveMap& out) {
  std::string error = MapWithoutLentDrives(out);
  if (error.empty()) AddLentDrives(out);
  return error;
}

int DriveOfHostPath(const DriveMap& map, std::string_view host_path) {
  std::string p = NormalHostPath(host_path);
  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < kDriveCount; ++d) {
    const std::string& r = map.root[static_cast<size_t>(d)];
    if (r.empty()) continue;
    // The character after the root must be "/", so with D: at "/home/me" the path "/home/me/x" is
    // inside and "/home/meg" is not.
    bool inside = r == "/" || p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 &&
                                         p[r.size()] == '/');
    // The host root counts as length 0, so it holds a path only when no deeper root does. Of two
    // drives with the same root, the lower letter wins, because a later one must be strictly
    // longer.
    size_t len = r == "/" ? 0 : r.size();
    if (inside && (best < 0 || len > best_len)) {
      best = d;
      best_len = len;
    }
  }
  return best;
}

}  // namespace molvek::dos
