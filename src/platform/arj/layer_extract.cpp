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
//
// The target is looked up by its name once: it is opened part by part from
// its drive's root, no part a link, and everything after goes through that
// descriptor (the private directory made in it, the archiver's working
// directory, the moves, the removal), so a target renamed or swapped for a
// link meanwhile receives nothing and loses nothing. The archiver is given
// no path of the target at all: it runs in its own directory there and
// writes below "../NAME/", which is how it finds the file of a hard link
// too (it links the stored name from its working directory).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/arj/dos_listing.h"
#include "platform/arj/exitcodes.h"
#include "platform/arj/layer_private.h"
#include "platform/arj/origins.h"
#include "platform/dos/dos.h"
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
    return TerminationSignal();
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

// The file a hard-link entry names (its stored path), from the entry's
// extended header "U": a type byte (type 1 a hard link, 2 a symbolic
// link, in the top three bits) whose low five bits give the name's length,
// 31 meaning that two bytes (low first) follow with it.
std::optional<std::string> HardLinkTarget(int fd, const ArchiveEntry& e) {
  if (e.data_offset <= e.header_offset || e.data_offset - e.header_offset > 65536) return std::nullopt;
  std::string h(e.data_offset - e.header_offset, '\0');
  if (pread(fd, h.data(), h.size(), static_cast<off_t>(e.header_offset)) != static_cast<ssize_t>(h.size()))
    return std::nullopt;
  auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(h[at])) |
                                     static_cast<size_t>(static_cast<unsigned char>(h[at + 1])) << 8; };
  if (h.size() < 4) return std::nullopt;
  size_t at = layout::kBasicStart + u16(layout::kBasicSize) + layout::kCrcSize;  // past the basic header and its CRC
  while (at + 2 <= h.size()) {
    const size_t size = u16(at);
    at += layout::kExtendedStart;
    if (size == 0 || at + size > h.size()) break;
    std::string_view x(h.data() + at, size);
    if (size >= 3 && x[0] == 'U' && x[1] == 0 && (static_cast<unsigned char>(x[2]) >> 5) == 1) {
      size_t len = static_cast<unsigned char>(x[2]) & 0x1f, from = 3;
      if (len == 0x1f && size >= 5) {
        len = static_cast<unsigned char>(x[3]) | static_cast<size_t>(static_cast<unsigned char>(x[4])) << 8;
        from = 5;
      }
      if (from + len <= size) return std::string(x.substr(from, len));
    }
    at += size + layout::kCrcSize;
  }
  return std::nullopt;
}

}  // namespace

// One thing to extract: a file (its pieces over every volume summed), a
// directory, a link, or a hard link to another file entry.
struct ExtractItem {
  enum Kind { kFile, kDirectory, kLink, kHardLink } kind = kFile;
  std::string path;
  uint64_t size = 0;
  uint32_t crc = 0;
  int pieces = 0;
  bool garbled = false;
  mode_t mode = 0777;
  const ArchiveEntry* first = nullptr;
  size_t number = 0;    // the real arj's number of that entry (-#)
  std::string link_to;  // a hard link: the stored path of its file
};

namespace {

using Item = ExtractItem;

// One entry as a run extracts it (no labels: nothing).
std::optional<Item> ItemOf(const HeldArchive& held, const ArchiveEntry& e) {
  const ArchiveReading& reading = held.reading;
  Item item;
  if (e.type == EntryType::kDirectory) {
    item.kind = Item::kDirectory;
  } else if (e.type == EntryType::kUnixSpecial) {
    auto to = e.volume < held.fds.size() ? HardLinkTarget(held.fds[e.volume], e) : std::nullopt;
    item.kind = to ? Item::kHardLink : Item::kLink;
    if (to) item.link_to = *to;
  } else if (e.type == EntryType::kBinary || e.type == EntryType::kText) {
    item.kind = Item::kFile;
  } else {
    return std::nullopt;  // volume and chapter labels
  }
  item.path = e.path;
  item.size = e.original;
  item.crc = e.crc32;
  item.pieces = 1;
  item.garbled = e.Garbled();
  item.mode = IsDosFamilyHost(e.host_os) ? 0777 : (e.access_mode & 0777);
  item.first = &e;
  item.number = static_cast<size_t>(&e - reading.entries.data()) + 1;
  return item;
}

// What the real x extracts: the entries of the archive's current chapter
// (all of them without chapters), the later of two with one path.
std::vector<Item> ItemsOf(const HeldArchive& held) {
  const ArchiveReading& reading = held.reading;
  std::vector<Item> items;
  std::map<std::string, size_t> at;
  for (const ArchiveEntry& e : reading.entries) {
    if (e.volume < reading.volumes.size() && !e.InChapter(reading.volumes[e.volume].last_chapter)) continue;
    std::optional<Item> one = ItemOf(held, e);
    if (!one) continue;
    auto [it, fresh] = at.emplace(e.path, items.size());
    if (fresh) {
      items.push_back(*one);
    } else if (e.ContinuedFromPrevious()) {
      Item& item = items[it->second];
      item.kind = one->kind;
      item.size += e.original;
      item.crc = e.crc32;
      item.pieces += 1;
      item.garbled = item.garbled || e.Garbled();
      item.mode = one->mode;
      item.link_to = one->link_to;
    } else {
      // The same path stored again: the later entry is the one a run leaves.
      items[it->second] = *one;
    }
  }
  return items;
}

// Whether the real arj could take the name `pattern` (holding * or ?) to
// select `path` as well: read as loosely as can be (either sign as any
// run of characters, slashes included, any case, and the last parts of the
// path too), so that whatever it does select is among these.
bool MightSelect(std::string_view pattern, std::string_view path) {
  auto match = [&](std::string_view t) {
    size_t p = 0, s = 0, star = std::string_view::npos, mark = 0;
    while (s < t.size()) {
      if (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) {
        star = p++;
        mark = s;
      } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(t[s])) {
        ++p;
        ++s;
      } else if (star != std::string_view::npos) {
        p = star + 1;
        s = ++mark;
      } else {
        return false;
      }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
  };
  if (match(path)) return true;
  for (size_t k = 0; k < path.size(); ++k)
    if (path[k] == '/' && match(path.substr(k + 1))) return true;
  return false;
}

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  void Reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// `name` in the directory `dir` and all below it removed, through
// descriptors only, never following a link.
void RemoveTreeAt(int dir, const std::string& name) {
  int fd = openat(dir, name.c_str(), kDirFlags);
  if (fd < 0 && errno == EACCES) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        fchmodat(dir, name.c_str(), 0700, 0) == 0)
      fd = openat(dir, name.c_str(), kDirFlags);
  }
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) unlinkat(dir, name.c_str(), 0);
    return;
  }
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  for (const auto& n : names) RemoveTreeAt(dirfd(d), n);
  closedir(d);
  unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

// The directory that holds `rel` (a path below the directory `base`),
// opened part by part, no part a link; `last` gets its last part. -1 when
// a part is missing, a link or a file.
int OpenParentBelow(int base, const std::string& rel, std::string& last) {
  std::vector<std::string> parts = PathParts(rel);
  if (parts.empty()) return -1;
  last = parts.back();
  int fd = fcntl(base, F_DUPFD_CLOEXEC, 0);
  for (size_t k = 0; k + 1 < parts.size() && fd >= 0; ++k) {
    int next = openat(fd, parts[k].c_str(), kDirFlags);
    close(fd);
    fd = next;
  }
  return fd;
}

// The CRC-32 of a whole from those of its two parts: the first one's
// carried over the length of the second (a multiplication by x^(8 len) in
// the field of the polynomial, bits reflected as the sum itself is).
uint32_t MulModPoly(uint32_t a, uint32_t b) {
  if (a == 0) return 0;
  uint32_t m = 1u << 31, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return p;
}

uint32_t JoinCrc(uint32_t first, uint32_t second, uint64_t second_size) {
  uint32_t shift = 1u << 31;  // x^0
  uint32_t square = 1u << 23;  // x^8: one byte
  for (uint64_t n = second_size; n; n >>= 1, square = MulModPoly(square, square))
    if (n & 1) shift = MulModPoly(square, shift);
  return MulModPoly(shift, first) ^ second;
}

// The CRC-32 of `size` bytes of fd from `at`; false when fewer are there.
bool CrcOfRange(int fd, uint64_t at, uint64_t size, uint32_t& crc) {
  std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(size, 1 << 20)));
  crc = 0;
  while (size > 0) {
    const ssize_t n = pread(fd, buf.data(), static_cast<size_t>(std::min<uint64_t>(size, buf.size())),
                            static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    crc = Crc32(buf.data(), static_cast<size_t>(n), crc);
    at += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

// A large file is summed in parts on a few threads at once, their sums
// joined: of the size a stat gave, and nothing after it.
constexpr uint64_t kPartedCrcBytes = 16u << 20;

bool PartedCrc(int fd, uint64_t stat_size, uint32_t& crc) {
  const unsigned parts = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const uint64_t part = stat_size / parts;
  std::vector<uint32_t> sums(parts);
  std::vector<char> ok(parts, 0);
  std::vector<std::thread> threads;
  try {
    for (unsigned k = 0; k < parts; ++k) {
      const uint64_t at = k * part, size = k + 1 == parts ? stat_size - at : part;
      threads.emplace_back([&, k, at, size] { ok[k] = CrcOfRange(fd, at, size, sums[k]); });
    }
  } catch (const std::system_error&) {
    // No thread to be had: the parts that started end, and one reading does it all.
  }
  for (auto& t : threads) t.join();
  if (std::count(ok.begin(), ok.end(), 0) != 0) return false;
  char more;
  if (pread(fd, &more, 1, static_cast<off_t>(stat_size)) != 0) return false;
  crc = sums[0];
  for (unsigned k = 1; k < parts; ++k) crc = JoinCrc(crc, sums[k], k + 1 == parts ? stat_size - k * part : part);
  return true;
}

// CRC-32 and size of a file in a directory, read without following a link.
// `stat_size`, the size a stat of it gave (-1: none), ends the reading at
// a short read that reaches it, with no further read to meet the end.
bool FileCrcAt(int dir, const std::string& name, uint64_t& size, uint32_t& crc, int64_t stat_size = -1) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (stat_size >= 0 && static_cast<uint64_t>(stat_size) >= kPartedCrcBytes &&
      PartedCrc(fd, static_cast<uint64_t>(stat_size), crc)) {
    close(fd);
    size = static_cast<uint64_t>(stat_size);
    return true;
  }
  size = 0;
  crc = 0;
  // Large reads: a file of many megabytes in few calls.
  static std::vector<char> buf(1 << 20);
  ssize_t n;
  while ((n = pread(fd, buf.data(), buf.size(), static_cast<off_t>(size))) > 0) {
    crc = Crc32(buf.data(), static_cast<size_t>(n), crc);
    size += static_cast<uint64_t>(n);
    if (static_cast<size_t>(n) < buf.size() && stat_size >= 0 && size == static_cast<uint64_t>(stat_size)) {
      n = 0;
      break;
    }
  }
  close(fd);
  return n == 0;
}

// The host path a directory descriptor stands for now, as RealPathOf names
// it ("" when unknown).
std::string PathOfDescriptor(int fd) {
  char buf[PATH_MAX];
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
  if (n <= 0 && errno == ENAMETOOLONG) return DirectoryOnLentDrive(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Private directories of runs that were killed, left in the target.
void RemoveStaleStaging(int target) {
  int fd = fcntl(target, F_DUPFD_CLOEXEC, 0);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    return;
  }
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
    if (fstatat(target, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
      RemoveTreeAt(target, n);
  }
}

// The target opened one part at a time from the root of the drive that
// holds it (the host's root when none does), no part a link. Missing parts
// are made with `make` (the mode less the umask, as the archiver makes
// them). -1 with errno: ENOENT a part is missing, ELOOP a part is a link,
// ENOTDIR a file.
int OpenTarget(const std::string& target, bool make) {
  const std::string normal = dos::NormalHostPath(target);
  const int drive = dos::DriveOfHostPath(dos::Drives(), normal);
  const std::string root = drive >= 0 ? dos::Drives().root[static_cast<size_t>(drive)] : "/";
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const auto& part : PathParts(std::string_view(normal).substr(root == "/" ? 0 : root.size()))) {
    if (fd < 0) break;
    int next = openat(fd, part.c_str(), kDirFlags);
    if (next < 0 && errno == ENOENT && make && (mkdirat(fd, part.c_str(), 0777) == 0 || errno == EEXIST))
      next = openat(fd, part.c_str(), kDirFlags);
    if (next < 0) {
      int e = errno;
      struct stat st;
      if (fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        e = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? e : ENOTDIR;
      close(fd);
      errno = e;
      return -1;
    }
    close(fd);
    fd = next;
  }
  return fd;
}

std::string DosStamp(time_t t) {
  char buf[32];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Random letters and digits, for names no one can guess beforehand.
std::string RandomName(size_t n) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<unsigned char> bytes(n);
  if (getrandom(bytes.data(), n, 0) != static_cast<ssize_t>(n)) {
    uint64_t x = static_cast<uint64_t>(time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 20) ^
                 reinterpret_cast<uintptr_t>(&bytes);
    for (auto& b : bytes) b = static_cast<unsigned char>((x = x * 6364136223846793005ull + 1) >> 56);
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % 62];
  return s;
}

// The private directory in the target, under the target's descriptor.
struct Staging {
  int parent = -1;  // the target (not owned)
  std::string name;
  Fd dir;
  ~Staging() { Remove(); }
  void Remove() {
    dir.Reset();
    if (!name.empty()) RemoveTreeAt(parent, name);
    name.clear();
  }
};

// A run's output in the not-overwrite mode, held back: what comes before
// the first entry, one piece per entry ("Extracting NAME to ..." and what
// the archiver said about it), and what comes after the last one.
struct HeldOutput {
  std::string head, tail;
  std::vector<std::string> pieces;
};

HeldOutput SplitOutput(const std::string& text) {
  HeldOutput h;
  bool in_tail = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + at, end - at);
    at = end;
    size_t k = 0;
    while (k < line.size() && line[k] == ' ') ++k;
    size_t digits = k;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (!in_tail && digits > k && line.substr(digits, 8) == " file(s)") in_tail = true;
    if (in_tail) {
      h.tail += line;
    } else if (StartsWith(line, "Extracting ")) {
      h.pieces.emplace_back(line);
    } else if (h.pieces.empty()) {
      h.head += line;
    } else {
      h.pieces.back() += line;
    }
  }
  return h;
}

// A piece without the archiver's closing "OK", for an entry that did not
// reach the target.
std::string WithoutOk(std::string piece) {
  size_t end = piece.size();
  if (end && piece[end - 1] == '\n') --end;
  while (end && piece[end - 1] == ' ') --end;
  if (end >= 2 && piece.compare(end - 2, 2, "OK") == 0) piece.erase(end - 2, piece.size() - end + 2), piece += "\n";
  return piece;
}

// An entry as a run left it, below the private directory.
struct Staged {
  Item* item;
  std::string rel;  // where the run leaves it, below the private directory
  std::string run;  // the run's directory there
};

// A run whose output was held back, and where it wrote.
struct HeldRun {
  std::string dest, into;
  HeldOutput out;
};

}  // namespace

// What passes from one step of an extraction to the next: what was asked,
// the archive held open and its entries, those chosen, and what the runs of
// the real arj left in the private directory.
struct ExtractJob {
  ExtractJob(const std::string& t, bool paths, bool y, bool origins, int out)
      : target(t), with_paths(paths), yes(y), note_origins(origins), out_fd(out) {}
  // Asked.
  const std::string target;
  const bool with_paths, yes, note_origins;
  const int out_fd;  // where the archiver's lines go
  // The check's.
  HeldArchive held;
  std::vector<Item> items;  // what a run of x extracts; the pointers below point here
  std::map<std::string, Item*> by_path;
  std::set<std::string> links;  // the paths of links and hard links
  std::vector<Item*> chosen;  // to extract, in the archive's order
  int refused = 0;
  // The stage's.
  Fd target_dir;
  Staging staging;  // in target_dir: after it, so that it goes first
  std::set<std::string> chosen_paths;
  bool hold_output = false;
  bool crashed = false;
  std::vector<Staged> staged;
  std::vector<HeldRun> held_runs;
  int worst = 0;

  // The archiver's lines name the target and the archive as the user knows them.
  std::vector<std::pair<std::string, std::string>> Rewrite(const std::string& dest) const {
    return {{dest, target == "/" ? "/" : target + "/"}, {held.dir + "/", ""}};
  }
  void Show(const std::string& dest, const std::string& text) const {
    if (text.empty()) return;
    VisibleStream v(Rewrite(dest));
    WriteAll(out_fd, v.Feed(text) + v.Finish());
  }
};

// The placing's own state: the archiver's words about each entry, held
// until it is in place, and what reached the target.
struct ExtractPlacing {
  explicit ExtractPlacing(ExtractJob& j) : job(j) {}
  ExtractJob& job;
  std::map<const Item*, std::pair<std::string, std::string>> piece_of;  // dest, piece
  std::map<std::string, int> reached;                                   // files, by run
  std::map<std::string, mode_t> dir_modes;                              // stored directories
  std::map<const Item*, const Staged*> where;
  std::set<const Item*> sound_links;
  std::string archive_real;
  int failed = 0;
  bool quit = false;
  // The directory in the private one that held the last entry, kept for
  // the next: a run leaves its entries a directory at a time.
  std::string from_key;
  Fd from_dir;

  // An entry's held piece, shown with its "OK" when it got there.
  void Said(const Item* it, bool there) {
    auto p = piece_of.find(it);
    if (p == piece_of.end()) return;
    job.Show(p->second.first, there ? p->second.second : WithoutOk(p->second.second));
    piece_of.erase(p);
  }
};

namespace {

// What keeps an entry from any run of x at all, every part of its path
// checked.
class PathRules {
 public:
  explicit PathRules(const ExtractJob& job) : target_(job.target), links_(job.links) {
    std::string probe = target_;
    while (!IsDirectory(probe) && probe != "/") probe = Parent(probe);
    long n = pathconf(probe.c_str(), _PC_NAME_MAX);
    if (n > 0) name_max_ = n;
  }
  const char* WhyNot(const Item& it) const {
    const std::string& p = it.path;
    std::vector<std::string> parts = PathParts(p);
    if (LeavesTarget(p) || parts.empty()) return "the path leaves the target directory";
    if (it.kind != Item::kDirectory && Contains(p, '\n')) return "the name cannot be passed to the archiver";
    bool too_long = false;
    for (const auto& part : parts) too_long = too_long || static_cast<long>(part.size()) > name_max_;
    if (too_long || target_.size() + p.size() + 2 >= PATH_MAX) return "the name is longer than this file system allows";
    for (size_t k = 1; k < p.size(); ++k)
      if (p[k] == '/' && links_.count(p.substr(0, k))) return "the path goes through a link stored in the archive";
    return nullptr;
  }

 private:
  const std::string& target_;
  const std::set<std::string>& links_;
  long name_max_ = 255;
};

// The runs: x for plain paths; e, one name per last part, for the paths
// with a dot part (x spins on them) and for every entry without paths.
// A name with a wildcard goes to an e run of its own; without paths, a
// hard link and its file to an x run of their own (e cannot make the link).
struct RunPlan {
  std::vector<Item*> plain;
  std::vector<std::vector<Item*>> batches;
  std::vector<Item*> linked;
};

RunPlan PlanRuns(const ExtractJob& job) {
  RunPlan plan;
  for (Item* it : job.chosen) {
    if (it->kind == Item::kDirectory) continue;
    if (job.with_paths && !HasDotPart(it->path)) {
      plan.plain.push_back(it);
      continue;
    }
    if (it->kind == Item::kHardLink) {
      plan.linked.push_back(it);
      continue;
    }
    std::string last(LastPart(it->path));
    size_t b = 0;
    auto alone = [](const Item* o) { return HasWildcard(o->path); };
    auto& batches = plan.batches;
    while (b < batches.size() && (alone(it) || std::any_of(batches[b].begin(), batches[b].end(), [&](Item* o) {
                                    return LastPart(o->path) == last || alone(o);
                                  })))
      ++b;
    if (b == batches.size()) batches.emplace_back();
    batches[b].push_back(it);
  }
  return plan;
}

// Each held piece to its entry, by the path the run wrote it to; the
// pieces of other entries of the archive (the extras) are not shown, and
// a piece that names none is shown without its "OK".
void SortPieces(const ExtractJob& job, ExtractPlacing& pl) {
  // Every entry's names, each an extra until a run's own entry claims it.
  std::map<std::string, const Item*> extras;
  if (!job.held_runs.empty())
    for (const Item& it : job.items) extras.emplace(it.path, nullptr), extras.emplace(LastPart(it.path), nullptr);
  for (const auto& [dest, into, out] : job.held_runs) {
    job.Show(dest, out.head);
    std::map<std::string, const Item*> rels = extras;  // nullptr: an extra
    for (const Staged& s : job.staged)
      if (s.run == into) rels[s.rel.substr(s.run.size() + 1)] = s.item;
    for (const std::string& piece : out.pieces) {
      const size_t at = piece.find(" to " + dest);
      bool known = false;
      const Item* owner = nullptr;
      if (at != std::string::npos) {
        const std::string_view rest = std::string_view(piece).substr(at + 4 + dest.size());
        for (size_t k = 1; k <= rest.size(); ++k) {
          if (k < rest.size() && rest[k] != ' ' && rest[k] != '\b' && rest[k] != '\n') continue;
          auto r = rels.find(std::string(rest.substr(0, k)));
          if (r != rels.end()) known = true, owner = r->second;
        }
      }
      if (!known) {
        job.Show(dest, WithoutOk(piece));
      } else if (owner) {
        pl.piece_of[owner] = {dest, piece};
      }
    }
  }
}

// A hard link is sound when the run made it one with its file, and the
// file is of the size and CRC-32 its header gives.
void FindSoundLinks(const ExtractJob& job, ExtractPlacing& pl) {
  for (const Staged& s : job.staged) {
    if (s.item->kind != Item::kHardLink) continue;
    const Item& file = *job.by_path.at(s.item->link_to);
    std::string a, b;
    Fd da(OpenParentBelow(job.staging.dir.fd, s.rel, a));
    Fd db(OpenParentBelow(job.staging.dir.fd, Join(s.run, file.path), b));
    struct stat sa, sb;
    uint64_t size = 0;
    uint32_t crc = 0;
    if (da.fd >= 0 && db.fd >= 0 && fstatat(da.fd, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstatat(db.fd, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
        sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && FileCrcAt(db.fd, b, size, crc, sb.st_size) &&
        size == file.size &&
        (file.pieces != 1 || crc == file.crc))
      pl.sound_links.insert(s.item);
  }
}

// The directory in the private one that holds `rel`, opened part by part
// with no part a link (OpenParentBelow), or the one kept from the entry
// before when it is the same; `last` gets the last part. Kept by `pl`.
int StagedParent(ExtractPlacing& pl, const std::string& rel, std::string& last) {
  const std::vector<std::string> parts = PathParts(rel);
  if (parts.empty()) return -1;
  std::string key;
  for (size_t k = 0; k + 1 < parts.size(); ++k) key += parts[k] + "/";
  if (pl.from_dir.fd < 0 || key != pl.from_key) {
    pl.from_dir.Reset(OpenParentBelow(pl.job.staging.dir.fd, rel, last));
    pl.from_key = key;
  }
  last = parts.back();
  return pl.from_dir.fd;
}

// Whether the run extracted the entry correctly: a file of the size and
// CRC-32 its header gives, a link as a link, a hard link made with its file.
bool ExtractedCorrectly(const ExtractPlacing& pl, const Item* it, int dir, const std::string& name,
                        struct stat& st) {
  if (dir < 0 || fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (it->kind == Item::kHardLink) return pl.sound_links.count(it) > 0;
  if (S_ISREG(st.st_mode)) {
    uint64_t size = 0;
    uint32_t crc = 0;
    return FileCrcAt(dir, name, size, crc, st.st_size) && size == it->size && (it->pieces != 1 || crc == it->crc);
  }
  return it->kind == Item::kLink && S_ISLNK(st.st_mode);
}

}  // namespace

HeldArchive::~HeldArchive() {
  for (int fd : fds) close(fd);
  if (!dir.empty()) RemoveTree(dir);
}

bool Layer::HoldArchive(HeldArchive& held) {
  // Not close-on-exec: the archiver's runs read these very descriptors.
  int fd = OpenArchiveFile(archive_host_, /*inheritable=*/true);
  if (fd < 0) return false;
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
  options.follow_link = true;  // the private link to the file held open
  held.reading = ReadArchive(link, options);
  if (held.reading.ok() && held.reading.MultiVolume()) {
    for (size_t k = 1; k < 1000; ++k) {
      int v = OpenArchiveFile(VolumeHostPath(archive_host_, k), /*inheritable=*/true);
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
    char a = line.empty() ? 0 : LowerAscii(Trim(line).empty() ? 0 : Trim(line)[0]);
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
  return exitcode::kCrcError;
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

// Extraction in three steps over the state they pass on: the check of
// every entry on the archive opened once, the stage (the runs of the real
// arj into the private directory), and the placing of what they extracted
// correctly.
int Layer::ExtractInto(const std::vector<size_t>& selected, const std::string& target, bool with_paths,
                       bool force_yes, bool note_origins) {
  StopGuard guard;
  ExtractJob job(target, with_paths, sw_.yes || force_yes, note_origins, print_mode_ ? 2 : 1);
  if (int rc = CheckEntries(job, selected); rc >= 0) return rc;
  if (int rc = StageEntries(job); rc >= 0) return rc;
  return PlaceEntries(job);
}

void Layer::Refuse(ExtractJob& job, const std::string& reason, const std::string& path) {
  Say("Not extracted, " + reason + ": " + path);
  ++job.refused;
}

// The check, before any run: the archive held open and read, and the
// entries asked for chosen on that reading.
int Layer::CheckEntries(ExtractJob& job, const std::vector<size_t>& selected) {
  if (!HoldArchive(job.held)) {
    Say(MissingArchiveText());
    return exitcode::kCantOpen;
  }
  const ArchiveReading& reading = job.held.reading;
  switch (reading.status) {
    case ReadStatus::kMissing: Say(MissingArchiveText()); return exitcode::kCantOpen;
    case ReadStatus::kNotArchive: Say(archive_dos_ + " is not an ARJ archive"); return exitcode::kNotArchive;
    case ReadStatus::kFallback:
      Say("Not extracted, the archive's headers cannot be checked: " + reading.message);
      return exitcode::kCrcError;
    default: break;
  }
  job.items = ItemsOf(job.held);
  for (Item& it : job.items) {
    if (it.kind == Item::kLink || it.kind == Item::kHardLink) job.links.insert(it.path);
    job.by_path[it.path] = &it;
  }
  std::set<std::string> wanted;
  for (size_t i : selected) wanted.insert(names_.paths[i]);
  const bool all_files = !sw_.by_number && selected.size() == names_.paths.size();
  if (sw_.by_number) wanted = WantedByNumber(job);
  ChooseEntries(job, wanted, all_files);
  for (const std::string& p : wanted) {
    if (!job.by_path.count(p)) Refuse(job, "the entry is no longer in the archive", p);
  }
  size_t file_count = 0;
  std::vector<const ArchiveEntry*> garbled;
  for (const Item* it : job.chosen) {
    if (it->kind == Item::kDirectory) continue;
    ++file_count;
    if (it->garbled) garbled.push_back(it->first);
  }
  if (file_count == 0 && job.chosen.empty()) {
    if (!job.refused) Say("     0 file(s)");
    return exitcode::kWarning;
  }
  return SettlePassword(job.held, garbled);
}

// -#: each row asked for is its own entry, in the archive held open as in
// the listing the rows were read from; one entry of a path per run.
std::set<std::string> Layer::WantedByNumber(ExtractJob& job) {
  const ArchiveReading& reading = job.held.reading;
  const std::vector<size_t> rows = NumberedRows(reading), listed = NumberedRows(reading_);
  std::set<std::string> taken, wanted;
  for (size_t n : rows_asked_) {
    const std::string& p = reading_.entries[listed[n - 1]].path;
    auto at = job.by_path.find(p);
    std::optional<Item> one;
    if (n <= rows.size() && reading.entries[rows[n - 1]].path == p) one = ItemOf(job.held, reading.entries[rows[n - 1]]);
    if (!one || at == job.by_path.end()) {
      Refuse(job, "the entry is no longer in the archive", p);
    } else if (!taken.insert(p).second) {
      Refuse(job, "another entry of the name is extracted in this run", p);
    } else {
      *at->second = *one;
      wanted.insert(p);
    }
  }
  return wanted;
}

// The entries for the runs: those asked for (and every directory of a whole
// extraction with paths), each one the check refuses said by name.
void Layer::ChooseEntries(ExtractJob& job, const std::set<std::string>& wanted, bool all_files) {
  const PathRules rules(job);
  for (Item& it : job.items) {
    const std::string& p = it.path;
    if (it.kind == Item::kDirectory ? !(job.with_paths && all_files) : !wanted.count(p)) continue;
    if (const char* reason = rules.WhyNot(it)) {
      Refuse(job, reason, p);
      continue;
    }
    if (it.kind == Item::kHardLink) {
      // Only onto a file of this archive, extracted with it, never onto
      // anything else the archiver could reach by that name (the archive
      // itself, a file outside). It links the stored name from its working
      // directory: the file comes out in the same x run (no dot part, which
      // x spins on).
      auto to = job.by_path.find(it.link_to);
      if (to == job.by_path.end() || to->second->kind != Item::kFile || rules.WhyNot(*to->second) ||
          HasWildcard(it.link_to) || HasDotPart(p) || HasDotPart(it.link_to)) {
        Refuse(job, "the link points to no file extracted with it", p);
        continue;
      }
    }
    if (it.kind != Item::kDirectory && HasWildcard(p)) {
      // The archiver takes * and ? in a name as wildcards: the name goes to
      // it only where whatever else it may select is harmless there.
      const bool plain_run = job.with_paths && !HasDotPart(p);
      bool harmless = true;
      for (const Item& o : job.items) {
        if (&o == &it || !MightSelect(p, o.path)) continue;
        if (plain_run ? (rules.WhyNot(o) != nullptr || HasDotPart(o.path)) : LastPart(o.path) == LastPart(p))
          harmless = false;
      }
      if (!harmless) {
        Refuse(job, "the name cannot be passed to the archiver", p);
        continue;
      }
    }
    job.chosen.push_back(&it);
  }
}

// The target opened by its name once (made, when missing, after the
// question or with -y) and the private directory made in it.
int Layer::OpenStaging(ExtractJob& job) {
  const std::string& target = job.target;
  job.target_dir.Reset(OpenTarget(target, false));
  if (job.target_dir.fd < 0 && errno == ENOENT) {
    if (!job.yes && !yes_to_all_) {
      char a = Ask(target + "/, Create this directory? ");
      if (a != 'y') return a == 0 ? 2 : 1;
    }
    job.target_dir.Reset(OpenTarget(target, true));
  }
  if (job.target_dir.fd < 0) {
    Say(errno == ELOOP ? "Can't extract to " + target + ": the path goes through a link"
                       : "Can't make the directory " + target);
    return exitcode::kDiskFull;
  }
  const int tfd = job.target_dir.fd;
  RemoveStaleStaging(tfd);
  Staging& staging = job.staging;
  staging.parent = tfd;
  for (int tries = 0; tries < 100 && staging.name.empty(); ++tries) {
    std::string name = kStagingPrefix + std::to_string(getpid()) + "-" + RandomName(6);
    if (mkdirat(tfd, name.c_str(), 0700) == 0) {
      staging.name = name;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (!staging.name.empty()) staging.dir.Reset(openat(tfd, staging.name.c_str(), kDirFlags));
  if (staging.dir.fd < 0) {
    Say("Can't write in " + target);
    return exitcode::kDiskFull;
  }
  return -1;
}

// The stage: the runs of the real arj, each into a directory of its own in
// the private one.
int Layer::StageEntries(ExtractJob& job) {
  if (int rc = OpenStaging(job); rc >= 0) return rc;
  const RunPlan plan = PlanRuns(job);
  // Not-overwrite mode: the archiver's words about an entry are held back
  // until it is in place (or shown without "OK" when it never gets there),
  // so that a question about it comes first. So are they in every run that
  // extracts more than was asked for (a hard link's file, what a name
  // with a wildcard selects besides), whose extras are not shown.
  job.hold_output = !job.yes && !yes_to_all_;
  for (const Item* it : job.chosen) job.chosen_paths.insert(it->path);
  const std::string token = job.staging.name.substr(job.staging.name.size() - 6);
  if (!plan.plain.empty()) {
    // Every entry there is: no names to pass (the quickest run).
    const auto stored = std::count_if(job.items.begin(), job.items.end(), [](const Item& it) {
      return it.kind != Item::kDirectory;
    });
    // Not when a stored directory would shut its owner out: the archiver
    // makes those with their mode before it writes what is in them.
    const bool locked = std::any_of(job.items.begin(), job.items.end(), [](const Item& it) {
      return it.kind == Item::kDirectory && (it.mode & 0700) != 0700;
    });
    const bool everything = !sw_.by_number && !job.refused && !locked && plan.batches.empty() &&
                            plan.plain.size() == static_cast<size_t>(stored);
    StageRun(job, 'x', "x-" + token, plan.plain, !everything);
  }
  for (size_t b = 0; b < plan.batches.size(); ++b)
    StageRun(job, 'e', "e" + std::to_string(b) + "-" + token, plan.batches[b], true);
  for (size_t k = 0; k < plan.linked.size(); ++k)
    StageRun(job, 'x', "l" + std::to_string(k) + "-" + token, {plan.linked[k]}, true);
  if (int sig = StopGuard::Stopped()) {
    EndBySignal(job, sig);
    return exitcode::kFatal;
  }
  return -1;
}

// One run of the real arj into the directory `into` of the private one,
// extracting `these` (by name, or everything there is).
void Layer::StageRun(ExtractJob& job, char command, const std::string& into, const std::vector<Item*>& these,
                     bool names) {
  if (job.crashed || StopGuard::Stopped()) return;
  if (mkdirat(job.staging.dir.fd, into.c_str(), 0700) != 0) return;
  Fd dir(openat(job.staging.dir.fd, into.c_str(), kDirFlags));
  if (dir.fd < 0) return;
  const std::string dest = "../" + into + "/";
  std::vector<std::string> a = BaseArgs(command);
  if (!sw_.yes) a.push_back("-y");  // nothing is there to ask about
  // The volumes lie side by side on the disk: nothing to ask between them.
  if (job.held.reading.MultiVolume() || sw_.volumes) {
    a.push_back("-v");
    a.push_back("-jyv");
  }
  if (names) a.push_back(sw_.by_number ? "-#" : "-p");
  a.push_back(Join(job.held.dir, job.held.argument));
  a.push_back(dest);
  if (names && sw_.by_number) {
    std::set<size_t> numbers;
    for (Item* it : these) {
      numbers.insert(it->number);
      if (auto to = job.by_path.find(it->link_to); !it->link_to.empty() && to != job.by_path.end())
        numbers.insert(to->second->number);
    }
    for (size_t n : numbers) a.push_back(std::to_string(n));
  } else if (names) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (Item* it : these) {
      // A hard link's file is extracted with it, for the link to find.
      for (const std::string* q : {&it->link_to, &it->path})
        if (!q->empty() && seen.insert(*q).second) paths.push_back(*q);
    }
    if (!AppendNames(a, paths)) return;
  }
  RunSpec spec;
  spec.args = a;
  spec.working_directory_fd = dir.fd;
  spec.rewrite = job.Rewrite(dest);
  spec.capture = job.hold_output || std::any_of(these.begin(), these.end(), [&](const Item* it) {
                   return HasWildcard(it->path) || (!it->link_to.empty() && !job.chosen_paths.count(it->link_to));
                 });
  RunResult r = Spawn(spec);
  if (r.hung || r.signal) job.crashed = true;
  if (spec.capture) job.held_runs.push_back({dest, into, SplitOutput(r.output)});
  job.worst = std::max(job.worst, Report(r));
  for (Item* it : these)
    job.staged.push_back({it, Join(into, command == 'x' ? it->path : std::string(LastPart(it->path))), into});
}

// A signal: nothing more is put in place, nothing private is left.
void Layer::EndBySignal(ExtractJob& job, int sig) {
  job.staging.Remove();
  if (!private_dir_.empty()) RemoveTree(private_dir_);
  private_dir_.clear();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Layer::Fail(ExtractPlacing& pl, const std::string& reason, const Item* it) {
  pl.Said(it, false);
  Say("Not extracted, " + reason + ": " + it->path);
  ++pl.failed;
}

// The directory that holds `parts[0..n)` under the target, made where
// missing (usable by its owner whatever mode the archive gives it): the
// target's own descriptor when n is 0, else a new one; -1 when a part is a
// link or a file, or the user said no.
int Layer::OpenDirsFor(ExtractPlacing& pl, const std::vector<std::string>& parts, size_t n, const Item* it) {
  ExtractJob& job = pl.job;
  int fd = job.target_dir.fd;  // the target itself is the job's, never closed here
  std::string so_far;
  for (size_t k = 0; k < n && fd >= 0; ++k) {
    so_far += (k ? "/" : "") + parts[k];
    int next = openat(fd, parts[k].c_str(), kDirFlags);
    if (next < 0 && errno == ENOENT) {
      if (!job.yes && !yes_to_all_) {
        char a = Ask(Join(job.target, it->path) + ", Create this directory? ");
        if (a != 'y') {
          if (a != 'n') pl.quit = true;
          if (a == 0) job.worst = std::max(job.worst, 2);
          if (k > 0) close(fd);
          return -1;
        }
      }
      auto m = pl.dir_modes.find(so_far);
      mkdirat(fd, parts[k].c_str(), (m == pl.dir_modes.end() ? 0777 : m->second) | 0700);
      next = openat(fd, parts[k].c_str(), kDirFlags);
    }
    if (k > 0) close(fd);
    fd = next;
    if (fd < 0) {
      Fail(pl, "the path goes through a link or a file", it);
      return -1;
    }
  }
  return fd;
}

// The placing: each entry the runs extracted correctly moved into the
// target, then the archiver's closing lines with the count of what reached
// it; nothing of the entries that a "q" left alone.
int Layer::PlaceEntries(ExtractJob& job) {
  ExtractPlacing pl(job);
  SortPieces(job, pl);
  for (const Item& it : job.items)
    if (it.kind == Item::kDirectory) {
      std::string key;
      for (const auto& part : PathParts(it.path)) key += (key.empty() ? "" : "/") + part;
      pl.dir_modes[key] = it.mode;
    }
  pl.archive_real = RealPathOf(archive_host_);
  for (const Staged& s : job.staged) pl.where[s.item] = &s;
  FindSoundLinks(job, pl);
  for (Item* it : job.chosen) {
    if (pl.quit || StopGuard::Stopped()) break;
    PlaceEntry(pl, it);
  }
  for (const auto& [dest, into, out] : job.held_runs) {
    const size_t nl = out.tail.find('\n');
    if (nl == std::string::npos) continue;
    char count[32];
    std::snprintf(count, sizeof count, "%6d file(s)\n", pl.reached[into]);
    WriteAll(job.out_fd, count);
    job.Show(dest, out.tail.substr(nl + 1));
  }
  if (int sig = StopGuard::Stopped()) EndBySignal(job, sig);
  int worst = job.worst;
  if (pl.quit && worst == 0) worst = 1;
  return job.refused || pl.failed ? std::max(worst, 1) : worst;
}

// One entry moved from the private directory into place: never through a
// link, never onto a directory, and onto an existing file only after the
// question or with -y.
void Layer::PlaceEntry(ExtractPlacing& pl, Item* it) {
  const ExtractJob& job = pl.job;
  const std::string& p = it->path;
  std::vector<std::string> parts = PathParts(p);
  if (it->kind == Item::kDirectory) {
    Fd fd(OpenDirsFor(pl, parts, parts.size(), it));
    if (fd.fd >= 0) pl.Said(it, true);
    if (fd.fd == job.target_dir.fd) fd.fd = -1;  // no parts: the job's own
    return;
  }
  auto w = pl.where.find(it);
  if (w == pl.where.end()) return;  // its run did not take place
  std::string from_last;
  const int from_dir = StagedParent(pl, w->second->rel, from_last);
  struct stat st;
  if (!ExtractedCorrectly(pl, it, from_dir, from_last, st)) {
    Fail(pl, "the archiver did not extract it correctly", it);
    return;
  }
  std::string last = parts.back();
  size_t dir_parts = parts.size() - 1;
  if (!job.with_paths) {
    dir_parts = 0;
    size_t k = names_.index.count(p) ? names_.index.at(p) : names_.paths.size();
    last = k < names_.paths.size() && names_.IsAlias(k) ? dos::LowerAscii(names_.dos_names[k])
                                                        : std::string(LastPart(p));
    parts = {last};
  }
  const int to_dir = OpenDirsFor(pl, parts, dir_parts, it);
  if (to_dir < 0) return;
  const Fd to_dir_owned(dir_parts > 0 ? to_dir : -1);
  bool replace = job.yes || yes_to_all_;
  // Most names are new there: the move that never replaces is tried first,
  // and only a name in its way is looked at.
  int rc = renameat2(from_dir, from_last.c_str(), to_dir, last.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EEXIST || errno == EINVAL)) {
    struct stat old;
    if (fstatat(to_dir, last.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(old.st_mode)) {
        Fail(pl, "a directory of that name is in the way", it);
        return;
      }
      if (!replace) {
        std::string dest = job.target;
        for (size_t k = 0; k < dir_parts; ++k) dest = Join(dest, parts[k]);
        if (!AskToReplace(pl, it, from_dir, from_last, st, old, Join(dest, last))) return;
      }
      replace = true;
    }
    rc = renameat2(from_dir, from_last.c_str(), to_dir, last.c_str(), replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL && !replace) {
      // No RENAME_NOREPLACE on this file system: a new link fails where a
      // name exists, and never replaces it.
      rc = linkat(from_dir, from_last.c_str(), to_dir, last.c_str(), 0);
      if (rc == 0) unlinkat(from_dir, from_last.c_str(), 0);
    }
  }
  if (rc != 0) {
    Fail(pl, "it cannot be put in place", it);
    return;
  }
  ++pl.reached[w->second->run];
  pl.Said(it, true);
  if (job.note_origins && last != p) {
    const std::string dir_now = PathOfDescriptor(to_dir);
    if (!dir_now.empty()) RecordOrigin(pl.archive_real, Join(dir_now, last), p);
  }
}

// The archiver's question about a file in the way, asked here in its words:
// true to replace it; false when the answer put the entry elsewhere (a new
// name), skipped it or quit.
bool Layer::AskToReplace(ExtractPlacing& pl, const Item* it, int from_dir, const std::string& from_last,
                         const struct stat& st, const struct stat& old, const std::string& dest) {
  ExtractJob& job = pl.job;
  char line[160];
  std::snprintf(line, sizeof line, "ARJ %10llu %s, DISK %10llu %s\n", static_cast<unsigned long long>(st.st_size),
                DosStamp(st.st_mtime).c_str(), static_cast<unsigned long long>(old.st_size),
                DosStamp(old.st_mtime).c_str());
  WriteAll(job.out_fd, line);
  std::string shown = dest;
  if (shown.size() < 26) shown.resize(26, ' ');
  const bool newer = old.st_mtime >= st.st_mtime;
  char a = Ask(shown + " " + (newer ? "is same or newer" : "exists") + ", Overwrite? ");
  if (a == 'n') {
    if (Ask("OK to extract to a new filename? ") == 'y') {
      WriteAll(job.out_fd, "Enter new filename (C/R skips): ");
      std::string name;
      char c;
      while (!stdout_is_file_ && read(0, &c, 1) == 1 && c != '\n') name += c;
      name = Trim(name);
      if (!name.empty()) {
        auto host = ResolveToken(name, false);
        if (!host || renameat2(from_dir, from_last.c_str(), AT_FDCWD, host->c_str(), RENAME_NOREPLACE) != 0) {
          pl.piece_of.erase(it);
          Fail(pl, "the new name cannot be made", it);
        } else {
          ++pl.reached[pl.where.at(it)->run];
        }
      }
    }
    pl.piece_of.erase(it);
    return false;
  }
  if (a != 'y') {
    if (a == 0) job.worst = std::max(job.worst, 2);
    pl.quit = true;
    return false;
  }
  return true;
}

// The archive found and read, and the entries its name tokens select:
// -1 then, else the exit code to end with.
int Layer::OpenAndSelect(bool keep_order, std::vector<size_t>& selected) {
  if (!ResolveArchive(true)) {
    Say(MissingArchiveText());
    return exitcode::kCantOpen;
  }
  if (!LoadListing()) return load_exit_;
  if (listing_.error == ListingError::kMissing || listing_.error == ListingError::kNotArchive)
    return ListingErrorExit();
  if (!SelectEntries(first_name_, keep_order, selected)) return exitcode::kCantOpen;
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
  if (dir.empty()) return exitcode::kDiskFull;
  // Its path as the host has it: the target is opened part by part, never through a link.
  std::string where = RealPathOf(dir) + "/print";
  if (mkdir(where.c_str(), 0700) != 0) return exitcode::kDiskFull;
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
