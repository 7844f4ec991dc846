// e and x: extraction, with and without the stored paths; p: printing.
//
// The real archiver never writes into the target itself. It reads the
// archive that was opened and checked once (HeldArchive), and writes into a
// fresh private directory (mode 0700) inside the target, where it meets no
// existing file, no link and no earlier directory. Each entry it extracted
// correctly (of the size and CRC-32 its header gives) is then moved into
// place by rename, one directory at a time, never through a link and never
// onto an existing file without the overwrite question (asked here in the
// archiver's words) or -y. Whatever the archiver left half done stays in
// the private directory, which goes in every case, signals included.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/arj/layer_private.h"
#include "platform/arj/origins.h"
#include "platform/dos/names.h"

namespace molvek::arj {

namespace {

constexpr const char* kStagingPrefix = ".molvek-arj-";

volatile sig_atomic_t g_stop_signal = 0;
void NoteStop(int sig) { g_stop_signal = sig; }

// SIGINT, SIGQUIT, SIGTERM and SIGHUP noted while an extraction runs (the
// runner passes them to the archiver during its runs), so that the private
// directory is removed before the signal ends the program.
class StopGuard {
 public:
  StopGuard() {
    struct sigaction note {};
    note.sa_handler = NoteStop;
    sigemptyset(&note.sa_mask);  // no SA_RESTART: a question's read returns
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &note, &old_[i]);
  }
  ~StopGuard() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  static int Stopped() {
    if (g_stop_signal) return g_stop_signal;
    return TerminationRequested() ? SIGTERM : 0;
  }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  struct sigaction old_[4] {};
};

// The parts of a stored path that name directories and the file, "." and
// empty parts left out.
std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string_view p = path.substr(start, i - start);
      if (!p.empty() && p != ".") parts.emplace_back(p);
      start = i + 1;
    }
  }
  return parts;
}

// The real arj spins on extracting a path with a part that begins with a dot.
bool HasDotPart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start && path[start] == '.') return true;
      start = i + 1;
    }
  }
  return false;
}

// One thing to extract: a file (its pieces over every volume summed), a
// directory or a link.
struct Item {
  enum Kind { kFile, kDirectory, kLink } kind = kFile;
  std::string path;
  uint64_t size = 0;
  uint32_t crc = 0;
  int pieces = 0;
  bool garbled = false;
  mode_t mode = 0777;
  const ArchiveEntry* first = nullptr;
};

std::vector<Item> ItemsOf(const ArchiveReading& reading) {
  std::vector<Item> items;
  std::map<std::string, size_t> at;
  for (const ArchiveEntry& e : reading.entries) {
    Item::Kind kind;
    if (e.type == EntryType::kDirectory) {
      kind = Item::kDirectory;
    } else if (e.type == EntryType::kUnixSpecial) {
      kind = Item::kLink;
    } else if (e.type == EntryType::kBinary || e.type == EntryType::kText) {
      kind = Item::kFile;
    } else {
      continue;  // volume and chapter labels
    }
    auto [it, fresh] = at.emplace(e.path, items.size());
    if (fresh || e.ContinuedFromPrevious()) {
      if (fresh) {
        items.emplace_back();
        items.back().first = &e;
      }
      Item& item = items[it->second];
      item.kind = kind;
      item.path = e.path;
      item.size += e.original;
      item.crc = e.crc32;
      item.pieces += 1;
      item.garbled = item.garbled || e.Garbled();
      item.mode = IsDosFamilyHost(e.host_os) ? 0777 : (e.access_mode & 0777);
    } else {
      // The same path stored again: the later entry is the one a run leaves.
      Item& item = items[it->second];
      item = Item{};
      item.kind = kind;
      item.path = e.path;
      item.size = e.original;
      item.crc = e.crc32;
      item.pieces = 1;
      item.garbled = e.Garbled();
      item.mode = IsDosFamilyHost(e.host_os) ? 0777 : (e.access_mode & 0777);
      item.first = &e;
    }
  }
  return items;
}

// CRC-32 and size of a file, read without following a link.
bool FileCrc(const std::string& path, uint64_t& size, uint32_t& crc) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  size = 0;
  crc = 0;
  char buf[1 << 16];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    crc = Crc32(buf, static_cast<size_t>(n), crc);
    size += static_cast<uint64_t>(n);
  }
  close(fd);
  return n == 0;
}

// Private directories of runs that were killed, left in a target.
void RemoveStaleStaging(const std::string& target) {
  DIR* d = opendir(target.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  const std::string prefix = kStagingPrefix;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.compare(0, prefix.size(), prefix) != 0) continue;
    long pid = std::atol(n.c_str() + prefix.size());
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) stale.push_back(n);
  }
  closedir(d);
  for (const auto& n : stale) {
    struct stat st;
    std::string p = Join(target, n);
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) RemoveTree(p);
  }
}

// Directories made the way the archiver makes them (mode less the umask),
// one level at a time from the first that exists.
bool MakeTargetDirectory(const std::string& path) {
  if (IsDirectory(path)) return true;
  if (path == "/" || !MakeTargetDirectory(Parent(path))) return false;
  return mkdir(path.c_str(), 0777) == 0 || IsDirectory(path);
}

std::string DosStamp(time_t t) {
  char buf[32];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%y-%m-%d %H:%M:%S", &tm);
  return buf;
}

struct Staging {
  std::string dir;
  ~Staging() {
    if (!dir.empty()) RemoveTree(dir);
  }
};

}  // namespace

HeldArchive::~HeldArchive() {
  for (int fd : fds) close(fd);
  if (!dir.empty()) RemoveTree(dir);
}

bool Layer::HoldArchive(HeldArchive& held) {
  // Not close-on-exec: the archiver's runs read these very descriptors.
  int fd = open(archive_host_.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  held.fds.push_back(fd);
  if (PrivateDir().empty()) return false;
  held.dir = NewPrivateFile("archive");
  if (mkdir(held.dir.c_str(), 0700) != 0) return false;
  const std::string base = archive_host_.substr(archive_host_.rfind('/') + 1);
  const std::string link = Join(held.dir, base);
  auto link_to = [&](int f, const std::string& name) {
    return symlink(("/proc/self/fd/" + std::to_string(f)).c_str(), name.c_str()) == 0;
  };
  if (!link_to(fd, link)) return false;
  held.argument = ArjName(link, held.dir);
  ReadOptions options;
  options.control_names = true;
  held.reading = ReadArchive(link, options);
  if (held.reading.ok() && held.reading.MultiVolume()) {
    for (size_t k = 1; k < 1000; ++k) {
      int v = open(VolumeHostPath(archive_host_, k).c_str(), O_RDONLY);
      if (v < 0) break;
      held.fds.push_back(v);
      if (!link_to(v, VolumeHostPath(link, k))) break;
    }
    options.all_volumes = true;
    held.reading = ReadArchive(link, options);
  }
  return true;
}

char Layer::Ask(const std::string& question) {
  const int out = print_mode_ ? 2 : 1;
  WriteAll(out, VisibleText(question));
  for (;;) {
    if (stdout_is_file_ || StopGuard::Stopped()) {
      WriteAll(out, "\n");
      return 0;
    }
    std::string line;
    char c;
    ssize_t n;
    while ((n = read(0, &c, 1)) == 1 && c != '\n') line += c;
    if (n < 0 && errno == EINTR && StopGuard::Stopped()) return 0;
    if (n <= 0 && line.empty()) {
      WriteAll(out, "\n");
      return 0;
    }
    char a = line.empty() ? 0 : Lower(Trim(line).empty() ? 0 : Trim(line)[0]);
    if (a == 'a') {
      yes_to_all_ = true;
      return 'y';
    }
    if (a == 'y' || a == 'n' || a == 'q') return a;
    WriteAll(out, "\aYes, No, or Quit? ");
  }
}

int Layer::SettlePassword(const HeldArchive& held, const std::vector<const ArchiveEntry*>& garbled) {
  if (!sw_.password || garbled.empty()) return -1;
  const ArchiveEntry* smallest = nullptr;
  for (const ArchiveEntry* e : garbled) {
    if (e->ContinuesInNextVolume() || e->ContinuedFromPrevious() || Contains(e->path, '\n') ||
        HasWildcard(e->path))
      continue;
    if (!smallest || e->original < smallest->original) smallest = e;
  }
  if (!smallest) return -1;
  auto passes = [&](const std::string& pw) {
    std::vector<std::string> a = {"t", "-+", "-y", "-i", "-p", "-g" + pw, held.argument};
    if (!AppendNames(a, {smallest->path})) return false;
    RunSpec spec;
    spec.args = a;
    spec.capture = true;
    spec.stdin_null = true;
    spec.working_directory = held.dir;
    spec.spin_seconds = 5;
    RunResult r = RunRealArj(spec);
    return r.started && !r.hung && !r.signal && r.exit_code == 0;
  };
  const std::string padded = *sw_.password;
  if (passes(padded)) return -1;
  std::string plain = padded;
  while (!plain.empty() && plain.back() == '*') plain.pop_back();
  if (!plain.empty() && plain != padded && passes(plain)) {
    sw_.password = plain;
    return -1;
  }
  Say("Wrong password");
  return 3;
}

int Layer::SettlePasswordForArchive() {
  if (!sw_.password) return -1;
  HeldArchive held;
  if (!HoldArchive(held)) return -1;
  std::vector<const ArchiveEntry*> garbled;
  for (const ArchiveEntry& e : held.reading.entries)
    if (e.Garbled() && e.IsFile()) garbled.push_back(&e);
  return SettlePassword(held, garbled);
}

int Layer::ExtractInto(const std::vector<size_t>& selected, const std::string& target, bool with_paths,
                       bool force_yes, bool note_origins) {
  StopGuard guard;
  HeldArchive held;
  if (!HoldArchive(held)) {
    Say("Can't find " + archive_dos_);
    return 6;
  }
  const ArchiveReading& reading = held.reading;
  switch (reading.status) {
    case ReadStatus::kMissing: Say("Can't find " + archive_dos_); return 6;
    case ReadStatus::kNotArchive: Say(archive_dos_ + " is not an ARJ archive"); return 9;
    case ReadStatus::kFallback:
      Say("Not extracted, the archive's headers cannot be checked: " + reading.message);
      return 3;
    default: break;
  }
  std::vector<Item> items = ItemsOf(reading);
  std::set<std::string> wanted;
  for (size_t i : selected) wanted.insert(names_.paths[i]);
  const bool all_files = selected.size() == names_.paths.size();
  std::set<std::string> links;
  for (const Item& it : items)
    if (it.kind == Item::kLink) links.insert(it.path);

  long name_max = 255;
  {
    std::string probe = target;
    while (!IsDirectory(probe) && probe != "/") probe = Parent(probe);
    long n = pathconf(probe.c_str(), _PC_NAME_MAX);
    if (n > 0) name_max = n;
  }

  // The check, before any run: every entry to be extracted, every part of its path.
  std::vector<Item*> chosen;
  int refused = 0;
  auto refuse = [&](const std::string& why, const std::string& p) {
    Say("Not extracted, " + why + ": " + p);
    ++refused;
  };
  for (Item& it : items) {
    const std::string& p = it.path;
    if (it.kind == Item::kDirectory ? !(with_paths && all_files) : !wanted.count(p)) continue;
    std::vector<std::string> parts = PathParts(p);
    if (LeavesTarget(p) || parts.empty()) {
      refuse("the path leaves the target directory", p);
      continue;
    }
    if (it.kind != Item::kDirectory && (Contains(p, '\n') || HasWildcard(p))) {
      refuse("the name cannot be passed to the archiver", p);
      continue;
    }
    bool too_long = false;
    for (const auto& part : parts) too_long = too_long || static_cast<long>(part.size()) > name_max;
    if (too_long || target.size() + p.size() + 2 >= PATH_MAX) {
      refuse("the name is longer than this file system allows", p);
      continue;
    }
    bool via_link = false;
    for (size_t k = 1; k < p.size(); ++k)
      if (p[k] == '/' && links.count(p.substr(0, k))) via_link = true;
    if (via_link) {
      refuse("the path goes through a link stored in the archive", p);
      continue;
    }
    chosen.push_back(&it);
  }
  // A set of the archive's paths: thousands of wanted paths, each against
  // every entry, would take longer than the extraction.
  std::unordered_set<std::string_view> present;
  present.reserve(items.size());
  for (const Item& it : items) present.insert(it.path);
  for (const std::string& p : wanted) {
    if (!present.count(p)) refuse("the entry is no longer in the archive", p);
  }
  size_t file_count = 0;
  std::vector<const ArchiveEntry*> garbled;
  for (const Item* it : chosen) {
    if (it->kind == Item::kDirectory) continue;
    ++file_count;
    if (it->garbled) garbled.push_back(it->first);
  }
  if (file_count == 0 && chosen.empty()) {
    if (!refused) Say("     0 file(s)");
    return 1;
  }
  if (int rc = SettlePassword(held, garbled); rc >= 0) return rc;

  const bool yes = sw_.yes || force_yes;
  if (!IsDirectory(target)) {
    if (!yes && !yes_to_all_) {
      char a = Ask(target + "/, Create this directory? ");
      if (a != 'y') return a == 0 ? 2 : 1;
    }
    if (!MakeTargetDirectory(target)) {
      Say("Can't make the directory " + target);
      return 5;
    }
  }
  RemoveStaleStaging(target);
  Staging staging;
  {
    std::string templ = Join(target, kStagingPrefix + std::to_string(getpid()) + "-XXXXXX");
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      Say("Can't write in " + target);
      return 5;
    }
    staging.dir = buf.data();
  }

  // The runs: x for plain paths; e, one name per last part, for the paths
  // with a dot part (x spins on them) and for every entry without paths.
  std::vector<std::pair<Item*, std::string>> staged;  // item, where the run leaves it
  std::vector<Item*> plain;
  std::vector<std::vector<Item*>> batches;
  for (Item* it : chosen) {
    if (it->kind == Item::kDirectory) continue;
    if (with_paths && !HasDotPart(it->path)) {
      plain.push_back(it);
      continue;
    }
    std::string last(LastPart(it->path));
    size_t b = 0;
    while (b < batches.size() && std::any_of(batches[b].begin(), batches[b].end(),
                                             [&](Item* o) { return LastPart(o->path) == last; }))
      ++b;
    if (b == batches.size()) batches.emplace_back();
    batches[b].push_back(it);
  }
  bool multi = reading.MultiVolume();
  int worst = 0;
  bool crashed = false;
  auto run = [&](char command, const std::string& into, const std::vector<Item*>& these, bool names) {
    if (crashed || StopGuard::Stopped()) return;
    std::string dir = Join(staging.dir, into);
    if (mkdir(dir.c_str(), 0700) != 0) return;
    std::vector<std::string> a = BaseArgs(command);
    if (!sw_.yes) a.push_back("-y");  // nothing is there to ask about
    // The volumes lie side by side on the disk: nothing to ask between them.
    if (multi || sw_.volumes) {
      a.push_back("-v");
      a.push_back("-jyv");
    }
    if (names) a.push_back("-p");
    a.push_back(held.argument);
    a.push_back(dir + "/");
    if (names) {
      std::vector<std::string> paths;
      for (Item* it : these) paths.push_back(it->path);
      if (!AppendNames(a, paths)) return;
    }
    RunSpec spec;
    spec.args = a;
    spec.working_directory = held.dir;
    spec.rewrite = {{dir + "/", target == "/" ? "/" : target + "/"}};
    RunResult r = Spawn(spec);
    if (r.hung || r.signal) crashed = true;
    worst = std::max(worst, Report(r));
    for (Item* it : these)
      staged.emplace_back(it, Join(dir, command == 'x' ? it->path : std::string(LastPart(it->path))));
  };
  if (!plain.empty()) {
    // Every entry there is: no names to pass (the quickest run).
    const auto stored = std::count_if(items.begin(), items.end(), [](const Item& it) {
      return it.kind != Item::kDirectory;
    });
    const bool everything = !refused && batches.empty() && plain.size() == static_cast<size_t>(stored);
    run('x', "x", plain, !everything);
  }
  for (size_t b = 0; b < batches.size(); ++b) run('e', "e" + std::to_string(b), batches[b], true);
  // A signal: nothing more is put in place, nothing private is left.
  auto end_by_signal = [&](int sig) {
    RemoveTree(staging.dir);
    staging.dir.clear();
    if (!private_dir_.empty()) RemoveTree(private_dir_);
    private_dir_.clear();
    signal(sig, SIG_DFL);
    raise(sig);
  };
  if (int sig = StopGuard::Stopped()) {
    end_by_signal(sig);
    return 2;
  }

  // Into place.
  const int out_fd = print_mode_ ? 2 : 1;
  std::map<std::string, mode_t> dir_modes;
  for (const Item& it : items)
    if (it.kind == Item::kDirectory) {
      std::string key;
      for (const auto& part : PathParts(it.path)) key += (key.empty() ? "" : "/") + part;
      dir_modes[key] = it.mode;
    }
  int failed = 0;
  bool quit = false;
  const std::string archive_real = RealPathOf(archive_host_);
  auto fail = [&](const std::string& why, const std::string& p) {
    Say("Not extracted, " + why + ": " + p);
    ++failed;
  };
  // The directory that holds `parts[0..n)` under the target, made where
  // missing; -1 when a part is a link or a file, or the user said no.
  auto open_dirs = [&](const std::vector<std::string>& parts, size_t n, const std::string& shown) -> int {
    int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string so_far;
    for (size_t k = 0; k < n && fd >= 0; ++k) {
      so_far += (k ? "/" : "") + parts[k];
      int next = openat(fd, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && errno == ENOENT) {
        if (!yes && !yes_to_all_) {
          char a = Ask(Join(target, shown) + ", Create this directory? ");
          if (a != 'y') {
            if (a != 'n') quit = true;
            if (a == 0) worst = std::max(worst, 2);
            close(fd);
            return -1;
          }
        }
        auto m = dir_modes.find(so_far);
        mkdirat(fd, parts[k].c_str(), m == dir_modes.end() ? 0777 : m->second);
        next = openat(fd, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      close(fd);
      fd = next;
      if (fd < 0) {
        fail("the path goes through a link or a file", shown);
        return -1;
      }
    }
    return fd;
  };

  std::map<const Item*, std::string> where;
  for (auto& [it, path] : staged) where[it] = path;
  for (Item* it : chosen) {
    if (quit || StopGuard::Stopped()) break;
    const std::string& p = it->path;
    std::vector<std::string> parts = PathParts(p);
    if (it->kind == Item::kDirectory) {
      int fd = open_dirs(parts, parts.size(), p);
      if (fd >= 0) close(fd);
      continue;
    }
    auto w = where.find(it);
    if (w == where.end()) continue;  // its run did not take place
    const std::string& from = w->second;
    struct stat st;
    bool sound = lstat(from.c_str(), &st) == 0;
    if (sound && S_ISREG(st.st_mode)) {
      uint64_t size = 0;
      uint32_t crc = 0;
      sound = FileCrc(from, size, crc) && size == it->size && (it->pieces != 1 || crc == it->crc);
    } else if (sound) {
      sound = it->kind == Item::kLink && S_ISLNK(st.st_mode);
    }
    if (!sound) {
      fail("the archiver did not extract it correctly", p);
      continue;
    }
    std::string last = parts.back();
    size_t dir_parts = parts.size() - 1;
    if (!with_paths) {
      dir_parts = 0;
      size_t k = names_.index.count(p) ? names_.index.at(p) : names_.paths.size();
      last = k < names_.paths.size() && names_.IsAlias(k) ? dos::LowerAscii(names_.dos_names[k])
                                                          : std::string(LastPart(p));
      parts = {last};
    }
    int dfd = open_dirs(parts, dir_parts, p);
    if (dfd < 0) continue;
    std::string dest = target;
    for (size_t k = 0; k < dir_parts; ++k) dest = Join(dest, parts[k]);
    dest = Join(dest, last);
    bool replace = yes || yes_to_all_;
    struct stat old;
    if (fstatat(dfd, last.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(old.st_mode)) {
        close(dfd);
        fail("a directory of that name is in the way", p);
        continue;
      }
      if (!replace) {
        char line[160];
        std::snprintf(line, sizeof line, "ARJ %10llu %s, DISK %10llu %s\n",
                      static_cast<unsigned long long>(st.st_size), DosStamp(st.st_mtime).c_str(),
                      static_cast<unsigned long long>(old.st_size), DosStamp(old.st_mtime).c_str());
        WriteAll(out_fd, line);
        std::string shown = dest;
        if (shown.size() < 26) shown.resize(26, ' ');
        const bool newer = old.st_mtime >= st.st_mtime;
        char a = Ask(shown + " " + (newer ? "is same or newer" : "exists") + ", Overwrite? ");
        if (a == 'n') {
          if (Ask("OK to extract to a new filename? ") == 'y') {
            WriteAll(out_fd, "Enter new filename (C/R skips): ");
            std::string name;
            char c;
            while (!stdout_is_file_ && read(0, &c, 1) == 1 && c != '\n') name += c;
            name = Trim(name);
            if (!name.empty()) {
              auto host = ResolveToken(name, false);
              if (!host || renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, host->c_str(), RENAME_NOREPLACE) != 0)
                fail("the new name cannot be made", p);
            }
          }
          close(dfd);
          continue;
        }
        if (a != 'y') {
          if (a == 0) worst = std::max(worst, 2);
          quit = true;
          close(dfd);
          break;
        }
      }
      replace = true;
    }
    int rc = renameat2(AT_FDCWD, from.c_str(), dfd, last.c_str(), replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL && !replace)
      rc = fstatat(dfd, last.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 ? -1
                                                                    : renameat(AT_FDCWD, from.c_str(), dfd, last.c_str());
    close(dfd);
    if (rc != 0) {
      fail("it cannot be put in place", p);
      continue;
    }
    if (note_origins && last != p) RecordOrigin(archive_real, RealPathOf(dest), p);
  }
  if (int sig = StopGuard::Stopped()) end_by_signal(sig);
  if (quit && worst == 0) worst = 1;
  return refused || failed ? std::max(worst, 1) : worst;
}

// The archive found and read, and the entries its name tokens select:
// -1 then, else the exit code to end with.
int Layer::OpenAndSelect(bool keep_order, std::vector<size_t>& selected) {
  if (!ResolveArchive(true)) {
    Say("Can't find " + archive_dos_);
    return 6;
  }
  if (!LoadListing()) return 8;
  if (listing_.error == ListingError::kMissing || listing_.error == ListingError::kNotArchive)
    return ListingErrorExit();
  if (!SelectEntries(first_name_, keep_order, selected)) return 6;
  return -1;
}

int Layer::Extract(bool with_paths) {
  std::vector<size_t> selected;
  if (int rc = OpenAndSelect(false, selected); rc >= 0) return rc;
  std::string target = target_.empty() ? cwd_ : target_;
  return ExtractInto(selected, target, with_paths, false, !with_paths);
}

// p: the entries extracted into a private directory, then written to
// standard output (the printer) one after the other.
int Layer::Print() {
  print_mode_ = true;
  std::vector<size_t> selected;
  if (int rc = OpenAndSelect(false, selected); rc >= 0) return rc;
  std::string dir = PrivateDir();
  if (dir.empty()) return 5;
  std::string where = dir + "/print";
  if (mkdir(where.c_str(), 0700) != 0) return 5;
  // The archiver's messages go to standard error; standard output carries
  // nothing but the files.
  int rc = ExtractInto(selected, where, true, true, false);
  for (size_t i : selected) {
    std::string host = Join(where, names_.paths[i]);
    int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) WriteAll(1, buf, static_cast<size_t>(n));
    close(fd);
    unlink(host.c_str());
  }
  return rc;
}

}  // namespace molvek::arj
