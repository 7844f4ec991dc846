// DOS paths to host paths and back.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/internal.h"
#include "platform/dos/names.h"

namespace molvek::dos::detail {

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone. Any failure of
// the call, a denied search included, reads as absent.
bool Exists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// Empty components vanish, so "\A\\B\" gives just A and B, and the caller must look at the leading
// separator itself. In a host path a backslash is an ordinary character of a name.
std::vector<std::string> SplitComponents(std::string_view rest, bool dos_form) {
  std::vector<std::string> comps;
  std::string cur;
  for (char c : rest) {
    if (c == '/' || (dos_form && c == '\\')) {
      if (!cur.empty()) comps.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) comps.push_back(std::move(cur));
  return comps;
}

// "NAME." as DOS reads it, NAME; every other component as it is.
std::string WithoutEmptyExtension(std::string_view comp) {
  if (comp == "." || comp == "..") return std::string(comp);
  while (comp.size() > 1 && comp.back() == '.') comp.remove_suffix(1);
  return std::string(comp);
}

// The host name of the entry of dir that a path component names.
std::optional<std::string> Lookup(const std::string& dir, const std::string& comp, bool dos_form) {
  // A device name is the device, whatever files the host has by that name.
  if (dos_form && IsDeviceName(comp)) return std::nullopt;
  // A host path means its exact spelling first. Only when no such entry exists is the component
  // tried as a DOS name, so "/home/A-VE~BZT.TXT" can still reach the long-named file.
  if (!dos_form && Exists(Join(dir, comp))) return comp;
  auto v = View(dir);
  if (v != nullptr && v->readable) {
    std::string up = UpperAscii(comp);
    if (auto i = FindDos(*v, up)) return v->entries[*i].host_name;
    if (dos_form) {
      // DOS drops the dot of an empty extension: "README." is README.
      if (const std::string bare = WithoutEmptyExtension(up); bare != up) {
        if (auto i = FindDos(*v, bare)) return v->entries[*i].host_name;
      }
      // The order matters: a DOS name wins over an equal host spelling, and the shortened form
      // comes last, so a file whose long name was typed in full is found before one that merely
      // shares its first eight characters.
      if (FindHost(*v, comp)) return comp;
      std::string cut = DosTruncated(comp);
      if (!cut.empty() && cut != up) {
        if (auto i = FindDos(*v, cut)) return v->entries[*i].host_name;
      }
    }
    return std::nullopt;
  }
  // A directory we may pass through but not list: only names as they are.
  if (dos_form) {
    // Without a listing no alias can be matched, so the typed, the lower case and the capital
    // spelling are probed in turn and the first that exists wins.
    for (const std::string& n : {comp, LowerAscii(comp), UpperAscii(comp)}) {
      if (Exists(Join(dir, n))) return n;
    }
  }
  return std::nullopt;
}

}  // namespace

// Works on the text alone: "/a/b" gives "/a", while "/a", "/" and a name without a slash all give
// "/". Links are not followed.
std::string ParentOf(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host_path.substr(0, slash);
}

std::string BaseName(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// Cuts an overlong name to 8.3: "longfilename.text" becomes "LONGFILE.TEX" and "readme." becomes
// "README". The result is empty for a second dot, an empty base or a forbidden character, and
// callers must test for that.
std::string DosTruncated(std::string_view comp) {
  if (comp == "." || comp == "..") return "";
  size_t dot = comp.find('.');
  std::string_view base = comp.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : comp.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return "";
  std::string out = UpperAscii(base.substr(0, 8));
  if (!ext.empty()) out += "." + UpperAscii(ext.substr(0, 3));
  return IsValid83(out) ? out : "";
}

// ENOENT alone does not tell whether a file or a directory on the way is missing, so the caller
// passes the code it wants for that case. Errors not listed come out as access denied.
int DosErrorOf(int err, int not_found) {
  switch (err) {
    case ENOENT: return not_found;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kErrPathNotFound;
    case EMFILE: case ENFILE: return kErrTooManyOpenFiles;
    case EXDEV: return kErrNotSameDevice;
    case ENOMEM: return kErrNotEnoughMemory;
    default: return kErrAccessDenied;
  }
}

bool IsDriveRoot(const std::string& host_path, int drive) {
  return S().drives.Mapped(drive) && host_path == S().drives.root[static_cast<size_t>(drive)];
}

// Returns the drive number, or -1 with on_drive untouched. On success on_drive is spelled under
// the drive's configured root, even if the path came in through the real one, so callers may cut
// that root off by its length.
int DriveOf(const std::string& host_path, std::string& on_drive) {
  DosState& s = S();
  std::string p = NormalHostPath(host_path);
  int d = DriveOfHostPath(s.drives, p);
  if (d >= 0) {
    on_drive = p;
    return d;
  }
  // The same directory reached through symbolic links in a root's path.
  DriveMap real;
  real.root = s.real_root;
  std::string candidates[2] = {p, ""};
  // realpath fails for a path that does not exist; the second candidate then stays empty and only
  // the spelling given is compared with the real roots.
  if (char* rp = realpath(p.c_str(), nullptr)) {
    candidates[1] = rp;
    std::free(rp);
  }
  for (const std::string& c : candidates) {
    if (c.empty()) continue;
    d = DriveOfHostPath(real, c);
    if (d < 0) continue;
    const std::string& rr = s.real_root[static_cast<size_t>(d)];
    // With a real root "/data/dos" and a configured root "/home/dos", "/data/dos/x" leaves "/x"
    // and becomes "/home/dos/x". A real root of "/" is not cut off, since its one character is
    // also the slash that starts the rest.
    std::string rest = rr == "/" ? c : c.substr(rr.size());
    const std::string& root = s.drives.root[static_cast<size_t>(d)];
    on_drive = NormalHostPath(root + (rest.empty() || rest[0] == '/' ? "" : "/") + rest);
    return d;
  }
  return -1;
}

// A name that the directory's view does not hold, or a directory without a view, gets the name it
// would have if nothing collided.
std::string DosNameIn(const std::string& host_dir, const std::string& host_name) {
  if (auto v = View(host_dir)) {
    if (auto i = FindHost(*v, host_name)) return v->entries[*i].dos_name;
  }
  return DosNameOf(host_name);
}

// The separator stays with the directory part, so "\*.*" splits into "\" and "*.*" and still means
// the root. "C:*.TXT" splits into "C:" and "*.TXT", which means the current directory of C.
void SplitMask(std::string_view mask, std::string& dir_part, std::string& pattern) {
  bool host_form = !mask.empty() && mask[0] == '/';
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '/' || (!host_form && mask[i] == '\\')) cut = i;
  }
  if (cut != std::string_view::npos) {
    dir_part = std::string(mask.substr(0, cut + 1));
    pattern = std::string(mask.substr(cut + 1));
  } else if (!host_form && mask.size() >= 2 && mask[1] == ':') {
    dir_part = std::string(mask.substr(0, 2));
    pattern = std::string(mask.substr(2));
  } else {
    dir_part.clear();
    pattern = std::string(mask);
  }
}

// Walks the path one component at a time, replacing each by the host name Lookup finds. It returns
// 0 also for a missing last component if the mode allows that; r.exists then tells the two cases
// apart.
int Resolve(std::string_view path, Leaf leaf_mode, Resolved& r) {
  DosState& s = S();
  r = Resolved{};
  std::string host;
  std::string_view rest = path;
  std::string root;
  if (!path.empty() && path[0] == '/') {
    r.dos_form = false;
    host = root = "/";
  } else {
    int drive = s.current_drive;
    if (path.size() >= 2 && path[1] == ':') {
      char c = path[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c < 'A' || c > 'Z') return kErrPathNotFound;
      drive = c - 'A';
      rest = path.substr(2);
    }
    if (!s.drives.Mapped(drive)) return kErrInvalidDrive;
    r.drive = drive;
    root = s.drives.root[static_cast<size_t>(drive)];
    // "C:\X" starts at the drive's root, "C:X" at the current directory kept for that drive.
    host = (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) ? root
                                                                   : s.cwd[static_cast<size_t>(drive)];
  }
  std::vector<std::string> comps = SplitComponents(rest, r.dos_form);
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& comp = comps[i];
    bool last = i + 1 == comps.size();
    // Tested before "." and ".." too, so "FILE.TXT\.." fails instead of quietly leading back to
    // the directory of the file.
    if (!IsDirectory(host)) return kErrPathNotFound;
    if (comp == ".") continue;
    // As on DOS, ".." at a drive root stays there: no DOS path leaves its drive.
    if (comp == "..") {
      if (host != root) host = ParentOf(host);
      continue;
    }
    std::optional<std::string> name = Lookup(host, comp, r.dos_form);
    if (name) {
      host = Join(host, *name);
      continue;
    }
    if (!last) return kErrPathNotFound;
    if (leaf_mode == Leaf::kMustExist) return kErrFileNotFound;
    // A new file gets its shortened name in lower case: "NewReport.Text" is made as
    // "newrepor.tex". A host path keeps the name as typed.
    std::string made = r.dos_form ? LowerAscii(DosTruncated(comp)) : comp;
    r.parent = host;
    r.leaf = comp;
    // An empty host marks a component that has no valid 8.3 form. The call still returns 0, so
    // callers must check it before using the path.
    r.host = made.empty() ? "" : Join(host, made);
    r.exists = false;
    if (!r.dos_form) {
      std::string on;
      r.drive = DriveOf(host, on);
    }
    return 0;
  }
  // With no components the loop has tested nothing, so a root or current directory that has gone
  // is reported here as a missing path, not a missing file.
  if (comps.empty() && !IsDirectory(host)) return kErrPathNotFound;
  if (!Exists(host)) return kErrFileNotFound;
  r.host = host;
  r.exists = true;
  r.is_root = host == root;
  if (!r.dos_form) {
    std::string on;
    r.drive = DriveOf(host, on);
    // For a host path root is "/", so the comparison above misses a path that happens to be the
    // root of a drive.
    if (r.drive >= 0 && IsDriveRoot(on, r.drive)) r.is_root = true;
  }
  r.parent = host == "/" ? "" : ParentOf(host);
  r.leaf = r.is_root ? "" : BaseName(host);
  return 0;
}

}  // namespace molvek::dos::detail

namespace molvek::dos {

using namespace detail;

int HostPathOf(std::string_view path, std::string& host_path, bool must_exist) {
  Resolved r;
  int err = Resolve(path, must_exist ? Leaf::kMustExist : Leaf::kMayBeMissing, r);
  if (err != 0) return err;
  // Resolve succeeds for a name that cannot be made on the host; here that becomes an error, and
  // host_path keeps its old value as on every other failure.
  if (r.host.empty()) return kErrPathNotFound;
  host_path = r.host;
  return 0;
}

std::string DosPathOf(std::string_view host_path) {
  std::string on;
  int d = DriveOf(std::string(host_path), on);
  if (d < 0) return "";
  const std::string& root = S().drives.root[static_cast<size_t>(d)];
  std::string out(1, static_cast<char>('A' + d));
  out += ":";
  std::string rest = root == "/" ? on : on.substr(root.size());
  std::string dir = root;
  size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == '/') {
      ++i;
      continue;
    }
    size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    std::string comp = rest.substr(i, j - i);
    out += "\\" + DosNameIn(dir, comp);
    // The walk goes on with the host name, not the DOS name just written, because the next
    // component's DOS name depends on what is in its real directory.
    dir = Join(dir, comp);
    i = j;
  }
  // "C:" alone would mean the current directory of the drive, so its root needs the backslash.
  if (out.size() == 2) out += "\\";
  return out;
}

// Returns a copy; a directory that cannot be viewed looks the same as an empty one.
std::vector<DosEntry> DirectoryView(const std::string& host_dir) {
  auto v = View(NormalHostPath(host_dir));
  return v ? v->entries : std::vector<DosEntry>{};
}

std::optional<std::string> HostNameOf(const std::string& host_dir, std::string_view dos_name) {
  auto v = View(NormalHostPath(host_dir));
  if (v == nullptr) return std::nullopt;
  auto i = FindDos(*v, UpperAscii(dos_name));
  // "README." is tried as it stands first, then as README.
  if (!i) i = FindDos(*v, WithoutEmptyExtension(UpperAscii(dos_name)));
  if (!i) return std::nullopt;
  return v->entries[*i].host_name;
}

}  // namespace molvek::dos
