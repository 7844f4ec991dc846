// molvek-convert: the converter the configuration names by default. Given
// one archive of another format (ZIP, TAR and its compressed forms, 7Z,
// RAR, CAB, LHA, ISO 9660, CPIO, AR, XAR), it unpacks it into a private
// temporary directory and has the real arj build NAME.ARJ in the current
// directory from that tree, paths kept: NAME the source's host name without
// its archive extensions. NAME.ARJ is never overwritten.
//
// Every entry is written by this program itself, below a directory it
// opened, one component at a time and never through a link: an absolute
// name, a ".." part, a link pointing out of the tree or a name that would
// go through a link is refused, whatever the archive says. Hidden names and
// names the archiver cannot be given in a list file are left out, each
// with a line that says so. The temporary directory goes in every case,
// also on Ctrl-C, a hang-up or a termination.
//
// Started by the interpreter it gets its argument text off the argument
// list, as molvek-arj does; by hand, an ordinary argument list.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/arj/leftovers.h"
#include "platform/arj/runner.h"
#include "platform/arj/visible.h"
#include "platform/convertname.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/dos/tail.h"
#include "platform/hostfiles.h"
#include "platform/writeall.h"

namespace {

constexpr uint64_t kFourGiB = 4294967296ull;
// Archives from this size on show how far the unpacking has come.
constexpr int64_t kProgressFrom = 4 * 1024 * 1024;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Names come from the archive: their control characters are shown as text.
void Say(const std::string& line) { molvek::WriteAll(1, molvek::arj::VisibleText(line + "\n")); }

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

// The private directory and everything in it, removed when it goes.
class TempDir {
 public:
  TempDir() : path_(molvek::arj::MakePrivateDir("molvek-convert")) {}
  ~TempDir() {
    if (!path_.empty()) nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// An entry's path as its parts below the tree; nothing when it is
// absolute or climbs with "..". Empty parts and "." go.
std::optional<std::vector<std::string>> PartsBelow(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    at = end + 1;
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// A name a list file of the real arj passes as it is: no line breaks or
// wildcards, no blanks at either end, no hidden part (the archiver spins on
// some of them, and the program never shows them).
const char* WhyLeftOut(const std::vector<std::string>& parts) {
  for (const auto& p : parts) {
    if (p[0] == '.') return "hidden name";
    if (p.find_first_of("\n\r*?") != std::string::npos) return "the archiver cannot be given this name";
    if (p.front() == ' ' || p.back() == ' ' || p.front() == '\t' || p.back() == '\t')
      return "the archiver cannot be given this name";
  }
  return nullptr;
}

// Opens (making them as needed) the directories parts[0..count) below
// root, none of them through a link.
Fd OpenDirectoryBelow(int root, const std::vector<std::string>& parts, size_t count) {
  Fd dir(dup(root));
  for (size_t i = 0; i < count && dir.get() >= 0; ++i) {
    mkdirat(dir.get(), parts[i].c_str(), 0755);
    dir = Fd(openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return dir;
}

struct Outcome {
  bool fatal = false;
  int left_out = 0;
  std::vector<std::string> files;  // relative paths, in the archive's order
};

class Unpacker {
 public:
  Unpacker(const std::string& shown, int root) : shown_(shown), root_(root) {}

  // Reads every entry of the archive open on fd into the tree.
  Outcome Run(int fd) {
    struct stat st {};
    fstat(fd, &st);
    total_ = st.st_size;
    progress_ = total_ >= kProgressFrom;
    tty_ = isatty(1) == 1;
    archive* a = archive_read_new();
    // Only the archive formats this converter is for: libarchive's others
    // (mtree's text, raw data) take plain text for an archive.
    for (auto filter : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                        archive_read_support_filter_xz, archive_read_support_filter_lzma,
                        archive_read_support_filter_lzip, archive_read_support_filter_zstd,
                        archive_read_support_filter_compress, archive_read_support_filter_lz4})
      filter(a);
    for (auto format : {archive_read_support_format_zip, archive_read_support_format_tar,
                        archive_read_support_format_7zip, archive_read_support_format_rar,
                        archive_read_support_format_rar5, archive_read_support_format_cab,
                        archive_read_support_format_lha, archive_read_support_format_iso9660,
                        archive_read_support_format_cpio, archive_read_support_format_ar,
                        archive_read_support_format_xar})
      format(a);
    // libarchive says EILSEQ for a format it does not know.
    if (archive_read_open_fd(a, fd, 1 << 16) != ARCHIVE_OK) {
      if (archive_errno(a) == EILSEQ || archive_errno(a) == 0) {
        Say(shown_ + " is not an archive of a format this converter knows; nothing converted.");
      } else {
        Say("Can't read " + shown_ + ": " + ErrorText(a) + "; nothing converted.");
      }
      archive_read_free(a);
      out_.fatal = true;
      return out_;
    }
    archive_entry* e = nullptr;
    for (;;) {
      if (g_stop) {
        Say("Stopped; nothing converted.");
        out_.fatal = true;
        break;
      }
      int r = archive_read_next_header(a, &e);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) {
        Say(shown_ + " is damaged or cannot be read (" + ErrorText(a) + "); nothing converted.");
        out_.fatal = true;
        break;
      }
      if (!Entry(a, e)) {
        out_.fatal = true;
        break;
      }
      ShowProgress(a, false);
    }
    if (!out_.fatal) ShowProgress(a, true);
    archive_read_free(a);
    return out_;
  }

 private:
  static std::string ErrorText(archive* a) {
    const char* s = archive_error_string(a);
    return s ? s : std::strerror(archive_errno(a));
  }

  void LeaveOut(const std::string& name, const char* why) {
    Say("Left out (" + std::string(why) + "): " + name);
    ++out_.left_out;
  }

  void ShowProgress(archive* a, bool done) {
    if (!progress_) return;
    int pct = done ? 100 : static_cast<int>(archive_filter_bytes(a, -1) * 100 / (total_ ? total_ : 1));
    if (pct > 100) pct = 100;
    if (pct == shown_pct_ || (!tty_ && !done && pct / 10 == shown_pct_ / 10)) return;
    shown_pct_ = pct;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3d%%", pct);
    molvek::WriteAll(1, std::string(tty_ ? "\r" : "") + molvek::arj::VisibleText("Unpacking " + shown_ + " " + buf) +
                            (tty_ && !done ? "" : "\n"));
  }

  // False on a failure that ends the whole conversion.
  bool Entry(archive* a, archive_entry* e) {
    const char* raw = archive_entry_pathname(e);
    if (!raw) raw = archive_entry_pathname_utf8(e);
    if (!raw) {
      LeaveOut("(an entry)", "its name cannot be read");
      return true;
    }
    const std::string name = raw;
    auto parts = PartsBelow(name);
    if (!parts) {
      LeaveOut(name, "refused, it would be written outside the archive's folder");
      return true;
    }
    if (parts->empty()) return true;
    if (const char* why = WhyLeftOut(*parts)) {
      LeaveOut(name, why);
      return true;
    }
    const mode_t type = archive_entry_filetype(e);
    if (type == AE_IFDIR) {
      if (OpenDirectoryBelow(root_, *parts, parts->size()).get() < 0)
        LeaveOut(name, "refused, it would be written through a link");
      return true;
    }
    if (const char* target = archive_entry_hardlink(e)) {
      HardLink(name, *parts, target);
      return true;
    }
    if (type == AE_IFLNK) {
      SymbolicLink(name, *parts, archive_entry_symlink(e));
      return true;
    }
    if (type != AE_IFREG) {
      LeaveOut(name, "not a file");
      return true;
    }
    return File(a, e, name, *parts);
  }

  void HardLink(const std::string& name, const std::vector<std::string>& parts, const char* target) {
    auto tparts = PartsBelow(target);
    if (!tparts || tparts->empty()) {
      LeaveOut(name, "refused, its link points outside the archive's folder");
      return;
    }
    const std::string& leaf = parts.back();
    Fd from = OpenDirectoryBelow(root_, *tparts, tparts->size() - 1);
    Fd to = OpenDirectoryBelow(root_, parts, parts.size() - 1);
    unlinkat(to.get(), leaf.c_str(), 0);
    if (from.get() < 0 || to.get() < 0 || linkat(from.get(), tparts->back().c_str(), to.get(), leaf.c_str(), 0) != 0) {
      LeaveOut(name, "its link cannot be made");
    } else {
      Note(JoinParts(parts, parts.size()));
    }
  }

  void SymbolicLink(const std::string& name, const std::vector<std::string>& parts, const char* target) {
    std::string t = target ? target : "";
    // Only links that lead down from where they stand: no absolute
    // target, no "..", so nothing they reach lies outside the tree.
    if (t.empty() || t.front() == '/' || !PartsBelow(t)) {
      LeaveOut(name, "refused, its link points outside the archive's folder");
      return;
    }
    Fd dir = OpenDirectoryBelow(root_, parts, parts.size() - 1);
    if (dir.get() < 0 || symlinkat(t.c_str(), dir.get(), parts.back().c_str()) != 0) {
      LeaveOut(name, "refused, it would be written through a link");
      return;
    }
    Note(JoinParts(parts, parts.size()));
  }

  // A file entry: made new (a later entry of the same name replaces the
  // earlier one), its data written, then its mode and time.
  bool File(archive* a, archive_entry* e, const std::string& name, const std::vector<std::string>& parts) {
    if (archive_entry_size_is_set(e) && static_cast<uint64_t>(archive_entry_size(e)) >= kFourGiB) {
      LeaveOut(name, "4 GB or more");
      return true;
    }
    const std::string& leaf = parts.back();
    Fd dir = OpenDirectoryBelow(root_, parts, parts.size() - 1);
    if (dir.get() >= 0) unlinkat(dir.get(), leaf.c_str(), 0);
    Fd file(dir.get() < 0 ? -1
                          : openat(dir.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      if (errno == ENOSPC || errno == EDQUOT) return NoSpace();
      LeaveOut(name, "refused, it would be written through a link");
      return true;
    }
    uint64_t written = 0;
    switch (WriteData(a, file.get(), name, written)) {
      case Written::kFailed: return false;
      case Written::kStopped: return true;
      case Written::kTooLarge:
        LeaveOut(name, "4 GB or more");
        unlinkat(dir.get(), leaf.c_str(), 0);
        return true;
      case Written::kDone: break;
    }
    if (archive_entry_size_is_set(e) && archive_entry_size(e) > static_cast<la_int64_t>(written)) {
      if (ftruncate(file.get(), archive_entry_size(e)) != 0) return NoSpace();
    }
    fchmod(file.get(), (archive_entry_perm(e) & 0755) | 0600);
    if (archive_entry_mtime_is_set(e)) {
      struct timespec times[2];
      times[0].tv_sec = archive_entry_mtime(e);
      times[0].tv_nsec = archive_entry_mtime_nsec(e);
      times[1] = times[0];
      futimens(file.get(), times);
    }
    Note(JoinParts(parts, parts.size()));
    return true;
  }

  enum class Written { kDone, kStopped, kTooLarge, kFailed };

  // The entry's data blocks into file, each at its offset; what was written
  // up to the end of the last block goes into `written`. kFailed has said why.
  Written WriteData(archive* a, int file, const std::string& name, uint64_t& written) {
    const void* buf = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      if (g_stop) return Written::kStopped;
      int r = archive_read_data_block(a, &buf, &size, &offset);
      if (r == ARCHIVE_EOF) return Written::kDone;
      if (r < ARCHIVE_WARN) {
        Say("Can't unpack " + name + " from " + shown_ + " (" + ErrorText(a) + "); nothing converted.");
        return Written::kFailed;
      }
      const char* p = static_cast<const char*>(buf);
      size_t left = size;
      off_t at = offset;
      while (left > 0) {
        ssize_t n = pwrite(file, p, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (errno == ENOSPC || errno == EDQUOT) {
            NoSpace();
            return Written::kFailed;
          }
          Say("Can't write the unpacked " + name + ": " + std::strerror(errno) + "; nothing converted.");
          return Written::kFailed;
        }
        p += n;
        at += n;
        left -= static_cast<size_t>(n);
      }
      written = static_cast<uint64_t>(at);
      if (written >= kFourGiB) return Written::kTooLarge;
      ShowProgress(a, false);
    }
  }

  bool NoSpace() {
    Say("Not enough disk space to unpack " + shown_ + "; nothing converted.");
    return false;
  }

  void Note(const std::string& rel) {
    if (seen_.insert(rel).second) out_.files.push_back(rel);
  }

  std::string shown_;
  int root_;
  int64_t total_ = 0;
  bool progress_ = false;
  bool tty_ = false;
  int shown_pct_ = -1;
  Outcome out_;
  std::unordered_set<std::string> seen_;
};

bool CopyInto(const std::string& from, int to_fd) {
  Fd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = read(in.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!molvek::WriteAll(to_fd, std::string_view(buf.data(), static_cast<size_t>(n)))) return false;
  }
}

// A file made new in the directory open on dir: `name`, or when that is
// taken, `name` and a random ending; never through a link. The name made
// goes into `made` (empty when none was).
int NewFileIn(int dir, const std::string& name, std::string& made) {
  made.clear();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = name;
    if (attempt > 0) {
      candidate += '-';
      if (!molvek::AddRandomLetters(candidate, 6)) return -1;
    }
    int fd = openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      made = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The names of one conversion.
struct Names {
  std::string host;         // the source's host path
  std::string shown;        // the source as the messages name it
  std::string target_host;  // NAME.ARJ's host name
  std::string target_dos;   // and as the messages name it
};

// The source's host name without its archive extensions, and ".arj";
// shown by its DOS name where it has one of 8.3 characters.
Names NamesOf(const std::string& argument) {
  Names n;
  if (molvek::dos::HostPathOf(argument, n.host, true) != 0) n.host = argument;
  std::string base = n.host.substr(n.host.find_last_of('/') + 1);
  std::string dos_path = molvek::dos::DosPathOf(n.host);
  std::string dos_name = dos_path.empty() ? molvek::dos::UpperAscii(base) : dos_path.substr(dos_path.rfind('\\') + 1);
  n.shown = dos_path.empty() ? base : dos_name;
  n.target_host = molvek::ConvertedArchiveName(base);
  n.target_dos = molvek::dos::IsValid83(n.target_host) ? molvek::dos::UpperAscii(n.target_host) : n.target_host;
  return n;
}

// The source opened (in), the directory NAME.ARJ goes to opened once (dir:
// the check and the link are in it) and its path (cwd), NAME.ARJ not there
// yet; else the exit status, the reason said.
int OpenSourceAndTarget(const Names& n, Fd& in, Fd& dir, std::string& cwd) {
  in = Fd(open(n.host.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    Say("Can't read " + n.shown + ": " + std::strerror(errno) + "; nothing converted.");
    return 2;
  }
  struct stat st;
  if (fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    Say("Can't read " + n.shown + ": it is a directory; nothing converted.");
    return 2;
  }
  char cwd_buf[PATH_MAX];
  if (!getcwd(cwd_buf, sizeof cwd_buf)) {
    Say("The current directory cannot be found; nothing converted.");
    return 2;
  }
  cwd = cwd_buf;
  dir = Fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    Say("The current directory cannot be found; nothing converted.");
    return 2;
  }
  if (n.target_host.empty()) {
    Say(n.shown + " leaves no name for the archive; nothing converted.");
    return 1;
  }
  struct stat ts;
  if (fstatat(dir.get(), n.target_host.c_str(), &ts, AT_SYMLINK_NOFOLLOW) == 0 ||
      molvek::dos::HostNameOf(cwd, molvek::dos::UpperAscii(n.target_host))) {
    Say(n.target_dos + " already exists; " + n.shown + " was not converted.");
    return 1;
  }
  return 0;
}

// The unpacked entries that are files: links that lead nowhere, or to no
// file, are no files to store.
std::vector<std::string> FilesIn(int root, const std::vector<std::string>& unpacked) {
  std::vector<std::string> files;
  for (const auto& f : unpacked) {
    struct stat fs;
    if (fstatat(root, f.c_str(), &fs, 0) == 0 && S_ISREG(fs.st_mode)) files.push_back(f);
  }
  return files;
}

// The list file the archiver is given: one name a line.
bool WriteList(const std::string& list, const std::vector<std::string>& files) {
  std::string text;
  for (const auto& f : files) text += f + "\n";
  Fd lf(open(list.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  return lf.get() >= 0 && molvek::WriteAll(lf.get(), text);
}

// The real arj builds `built` from the tree and the list; 0, else the
// exit status, the reason said.
int BuildArchive(const Names& n, const std::string& tree, const std::string& list, const std::string& built) {
  molvek::arj::RunSpec spec;
  spec.args = {"a", "-+", "-y", "-i", built, "!" + list};
  spec.working_directory = tree;
  spec.stdin_null = true;
  molvek::arj::RunResult r = molvek::arj::RunRealArj(spec);
  if (!r.started) {
    Say("The archiver arj cannot be run; nothing converted.");
    return 2;
  }
  if (r.hung || r.signal || molvek::arj::TerminationRequested() || g_stop) {
    Say("The archiver stopped before it was done; nothing converted.");
    return 2;
  }
  if (r.exit_code != 0 || !Exists(built)) {
    Say(r.exit_code == 5 ? "Not enough disk space to build " + n.target_dos + "; nothing converted."
                         : "The archiver could not build " + n.target_dos + "; nothing converted.");
    return 2;
  }
  return 0;
}

// `built` into place as NAME.ARJ in dir without overwriting anything that
// came meanwhile: a link fails where a file of that name exists. 0, else
// the exit status, the reason said.
int PlaceArchive(const Names& n, int dir, const std::string& built) {
  if (linkat(AT_FDCWD, built.c_str(), dir, n.target_host.c_str(), 0) == 0) return 0;
  if (errno == EEXIST) {
    Say(n.target_dos + " already exists; " + n.shown + " was not converted.");
    return 1;
  }
  // Another file system: a copy made as a new file beside it (NAME.ARJ.part,
  // or that and a random ending when a file of that name is there), and
  // only that one removed again.
  std::string part;
  Fd out(NewFileIn(dir, n.target_host + ".part", part));
  bool ok = out.get() >= 0 && CopyInto(built, out.get()) && fsync(out.get()) == 0;
  int saved = errno;
  out = Fd();
  bool taken = false;  // a file of that name came meanwhile
  if (ok && linkat(dir, part.c_str(), dir, n.target_host.c_str(), 0) != 0) {
    taken = errno == EEXIST;
    // No hard links there: a rename that never replaces a file.
    ok = !taken && renameat2(dir, part.c_str(), dir, n.target_host.c_str(), RENAME_NOREPLACE) == 0;
    saved = errno;
    taken = taken || (!ok && saved == EEXIST);
    if (ok) part.clear();  // it is NAME.ARJ now
  }
  if (!part.empty()) unlinkat(dir, part.c_str(), 0);
  if (taken) {
    Say(n.target_dos + " already exists; " + n.shown + " was not converted.");
    return 1;
  }
  if (!ok) {
    Say(saved == ENOSPC || saved == EDQUOT ? "Not enough disk space for " + n.target_dos + "; nothing converted."
                                            : "Can't write " + n.target_dos + ": " + std::strerror(saved) +
                                                  "; nothing converted.");
    return 2;
  }
  return 0;
}

int Convert(const std::string& argument) {
  if (argument.empty()) {
    Say("Usage: molvek-convert ARCHIVE  (builds NAME.ARJ in the current directory)");
    return 2;
  }
  const Names n = NamesOf(argument);
  Fd in, dir;
  std::string cwd;
  if (int status = OpenSourceAndTarget(n, in, dir, cwd)) return status;

  TempDir temp;
  if (temp.path().empty()) {
    Say("No temporary directory can be made: " + std::string(std::strerror(errno)) + "; nothing converted.");
    return 2;
  }
  const std::string tree = temp.path() + "/tree";
  mkdir(tree.c_str(), 0700);
  Fd root(open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) {
    Say("No temporary directory can be made; nothing converted.");
    return 2;
  }
  Outcome got = Unpacker(n.shown, root.get()).Run(in.get());
  if (got.fatal || g_stop) return 2;
  const std::vector<std::string> files = FilesIn(root.get(), got.files);
  if (files.empty()) {
    Say(n.shown + " holds no files to convert; nothing converted.");
    return 1;
  }
  const std::string list = temp.path() + "/list";
  if (!WriteList(list, files)) {
    Say("Not enough disk space to convert " + n.shown + "; nothing converted.");
    return 2;
  }
  const std::string built = temp.path() + "/" + n.target_host;
  if (int status = BuildArchive(n, tree, list, built)) return status;
  if (int status = PlaceArchive(n, dir.get(), built)) return status;
  std::string target_dos = n.target_dos;
  const std::string made = molvek::dos::DosPathOf(cwd + "/" + n.target_host);
  if (!made.empty()) target_dos = made.substr(made.rfind('\\') + 1);
  Say(n.shown + " converted into " + target_dos + " (" + std::to_string(files.size()) + " file(s)" +
      (got.left_out ? ", " + std::to_string(got.left_out) + " left out)." : ")."));
  return got.left_out ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::setlocale(LC_CTYPE, "") || std::string_view(std::setlocale(LC_CTYPE, nullptr)) == "C")
    std::setlocale(LC_CTYPE, "C.UTF-8");
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &sa, nullptr);
  std::string text;
  if (auto tail = molvek::dos::TakeInheritedTail()) {
    text = *tail;
  } else {
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  }
  // What killed conversions left in the temporary directory.
  molvek::arj::RemoveDeadRunsDirectories("molvek-convert");
  const std::string error = molvek::dos::Initialize();
  if (!error.empty()) {
    Say(error);
    return 2;
  }
  return Convert(Trimmed(text));
}
