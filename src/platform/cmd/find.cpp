// Finding the program a command names, and the arguments ordinary programs get.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/cmd/cmdline.h"
#include "platform/cmd/interpreter.h"
#include "platform/dos/dos.h"
#include "platform/text.h"

namespace molvek::cmd {

namespace {

std::string HostCwd() {
  std::string buf(4096, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(buf.find('\0'));
  return buf;
}

std::string_view LastComponent(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view ExtensionOf(std::string_view name) {
  std::string_view last = LastComponent(name);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : last.substr(dot + 1);
}

bool IsBatch(std::string_view name) { return SameWordIgnoringCase(ExtensionOf(name), "BAT"); }

bool IsDosProgramName(std::string_view name) {
  std::string_view ext = ExtensionOf(name);
  return SameWordIgnoringCase(ext, "COM") || SameWordIgnoringCase(ext, "EXE") ||
         SameWordIgnoringCase(ext, "BAT");
}

// The name as given, and without an extension also as DOS would try it.
std::vector<std::string> Candidates(std::string_view name) {
  std::vector<std::string> c{std::string(name)};
  if (ExtensionOf(name).empty()) {
    for (const char* ext : {".BAT", ".COM", ".EXE"}) c.push_back(std::string(name) + ext);
  }
  return c;
}

std::optional<FoundProgram> Runnable(const std::string& host_path) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FoundProgram p;
  p.host_path = host_path;
  p.batch = IsBatch(host_path);
  if (!p.batch && access(host_path.c_str(), X_OK) != 0) return std::nullopt;
  std::string base = LowerAscii(LastComponent(host_path));
  p.system = !p.batch && (base == "molvek-arj" || base == "molvek-convert");
  p.answers_for_output = !p.batch && base == "molvek-arj";
  return p;
}

std::string InDirectory(const std::string& dir, std::string_view name) {
  return dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

// One of the names, exactly as given, in a host directory.
std::optional<FoundProgram> ExactlyIn(const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (auto p = Runnable(InDirectory(dir, n))) return p;
  }
  return std::nullopt;
}

// The programs of a host directory whose names differ from one of the
// names only in case.
std::vector<FoundProgram> IgnoringCaseIn(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<FoundProgram> found;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    for (const std::string& want : names) {
      if (!SameWordIgnoringCase(n, want)) continue;
      if (auto p = Runnable(InDirectory(dir, n))) found.push_back(*p);
      break;
    }
  }
  closedir(d);
  return found;
}

// The directories in order: a name exactly as given in any of them first;
// only when none has it, a name that differs in case, and then only where
// the first directory holding any such program holds just one, so that
// "ls" never runs a script "LS" that lies earlier on PATH.
std::optional<FoundProgram> InDirectories(const std::vector<std::string>& dirs, std::string_view name) {
  const std::vector<std::string> names = Candidates(name);
  for (const std::string& dir : dirs) {
    if (auto p = ExactlyIn(dir, names)) return p;
  }
  for (const std::string& dir : dirs) {
    std::vector<FoundProgram> found = IgnoringCaseIn(dir, names);
    if (found.size() == 1) return found.front();
    if (!found.empty()) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<FoundProgram> InCurrentDirectory(std::string_view name) {
  std::string cwd = HostCwd();
  for (const dos::DosEntry& e : dos::DirectoryView(cwd)) {
    if (SameWordIgnoringCase(e.dos_name, name) || SameWordIgnoringCase(e.host_name, name)) {
      if (auto p = Runnable(cwd + (cwd.ends_with('/') ? "" : "/") + e.host_name)) return p;
    }
  }
  return std::nullopt;
}

// Alt-E types capitals, so "/tmp/x/a.txt" arrives as "/TMP/X/A.TXT": a
// host path that does not exist as written stands for the one existing path
// that matches it without regard to case, when exactly one does. Each
// component may match several entries; the search gives up beyond a few.
std::optional<std::string> HostPathIgnoringCase(std::string_view path) {
  constexpr size_t kMostCandidates = 16;
  if (path.empty() || path[0] != '/') return std::nullopt;
  struct stat st {};
  if (lstat(std::string(path).c_str(), &st) == 0) return std::nullopt;
  std::vector<std::string> found{"/"};
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    const size_t j = std::min(path.find('/', i), path.size());
    const std::string_view comp = path.substr(i, j - i);
    i = j;
    std::vector<std::string> next;
    for (const std::string& dir : found) {
      const std::string prefix = dir.ends_with('/') ? dir : dir + "/";
      if (comp == "." || comp == "..") {
        next.push_back(prefix + std::string(comp));
        continue;
      }
      DIR* d = opendir(dir.c_str());
      if (d == nullptr) continue;
      while (dirent* e = readdir(d)) {
        if (SameWordIgnoringCase(e->d_name, comp)) next.push_back(prefix + e->d_name);
      }
      closedir(d);
      if (next.size() > kMostCandidates) return std::nullopt;
    }
    found = std::move(next);
    if (found.empty()) return std::nullopt;
  }
  if (found.size() != 1 || lstat(found[0].c_str(), &st) != 0) return std::nullopt;
  return found[0];
}

}  // namespace

bool IsDosPath(std::string_view word) {
  bool drive = word.size() >= 2 && word[1] == ':' &&
               ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
  return drive || word.find('\\') != std::string_view::npos;
}

std::string TranslateArgument(std::string_view word) {
  if (word.size() > 1 && word[0] == '!' && IsDosPath(word.substr(1))) {
    return "!" + TranslateArgument(word.substr(1));
  }
  if (IsDosPath(word)) {
    std::string host;
    if (dos::HostPathOf(word, host, /*must_exist=*/false) == 0) return host;
    return std::string(word);
  }
  if (word.empty()) return std::string(word);
  if (word.find('/') != std::string_view::npos) return HostPathIgnoringCase(word).value_or(std::string(word));
  if (std::optional<std::string> host = dos::HostNameOf(HostCwd(), word)) return *host;
  return std::string(word);
}

std::optional<FoundProgram> FindProgram(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (IsDosPath(name) || name.find('/') != std::string_view::npos) {
    for (const std::string& c : Candidates(name)) {
      std::string host;
      if (dos::HostPathOf(c, host, /*must_exist=*/true) != 0) continue;
      if (auto p = Runnable(host)) return p;
    }
    if (auto host = HostPathIgnoringCase(name)) return Runnable(*host);
    return std::nullopt;
  }
  if (IsDosProgramName(name)) {
    if (auto p = InCurrentDirectory(name)) return p;
  }
  // The programs of this system come from beside the interpreter first, so
  // a build and an installation never run each other's.
  if (name.size() > 7 && SameWordIgnoringCase(name.substr(0, 7), "molvek-")) {
    if (const std::string own = dos::ExecutableDirectory(); !own.empty()) {
      if (auto p = InDirectories({own}, name)) return p;
    }
  }
  // An empty or relative entry would search the current directory after all.
  if (auto p = InDirectories(dos::PathDirectories(), name)) return p;
  return std::nullopt;
}

}  // namespace molvek::cmd
