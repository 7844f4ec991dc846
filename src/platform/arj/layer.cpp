#include "platform/arj/layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/arj/listing.h"
#include "platform/arj/origins.h"
#include "platform/arj/runner.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace molvek::arj {

// One row per difference between the DOS archiver and the real arj.
const Translation kTranslations[] = {
    {"ARJ_SW could not change what a command line did",
     "-+ on every run, so a user's ARJ_SW is ignored", "ArjLayer.UserArjSwIsIgnored"},
    {"l printed its own column layout, one line per entry",
     "l is built from the real listing in the DOS layout", "GoldenListing.GoldenArchive"},
    {"l cost no more than the archiver's own listing",
     "the real l with its index of stored paths (-ji) is read; the real v, whose many small writes "
     "cost far more, only where that pair cannot be read in one way",
     "ArjPlainListing.ReadsAsTheVerboseListing"},
    {"a name in a listing was one name on one line",
     "a plain listing with a name that breaks a line or holds control characters is read again verbosely",
     "ArjLayer.ListReadsThePlainListingWhereItCan"},
    {"entry names were 8.3 names in capitals",
     "l shows the last part in capitals, or an alias made per stored directory",
     "GoldenListing.GoldenArchive"},
    {"l put the garble flag G in column 77 and the volume flag V in column 78",
     "the real 1 in column 78 and > or * in column 79 are moved there",
     "ArjListing.FirstVolumeOfMultiVolumeArchive"},
    {"l gave two-digit years and the file count in columns 1 to 5",
     "the real 100 for 2100 becomes 00 in place; the count moves one column left",
     "GoldenListing.GoldenArchive"},
    {"l showed no comments", "-ja1 keeps the archive comment out; file comments are skipped",
     "GoldenListing.GoldenArchive"},
    {"l of an empty archive gave the header, the rules and a totals line",
     "the same, where the real arj prints only 0 file(s)", "ArjListing.EmptyArchiveHasNoRows"},
    {"l printed its errors at the top",
     "not an archive, not found and cut short are said within the first ten lines",
     "ArjListing.ErrorsReachTheReader"},
    {"*.* matched every name, with or without a dot",
     "names are matched by the layer on DOS names and passed exactly", "ArjLayer.ExtractForms"},
    {"names were matched without regard to case; README. is README",
     "capitals, aliases and list-file lines are mapped to the stored names", "ArjLayer.ExtractForms"},
    {"the names given selected exactly the entries with those DOS names",
     "the selected stored paths are passed exactly (-p), so a bare name takes nothing more",
     "ArjLayer.ExtractByAliasTakesOnlyThatEntry"},
    {"names beginning with -, ! or @ were names in list files",
     "they go to the real arj after -- or in its list file, never as switches or lists",
     "ArjLayer.NamesThatLookLikeSwitches"},
    {"a target directory without a trailing \\ was a directory",
     "the target reaches the real arj with its trailing /", "ArjLayer.MissingTargetDirectoryIsMade"},
    {"an archive name without an extension was that file",
     "such names get a trailing dot, so the real arj adds no .arj", "ArjLayer.ArchiveWithoutExtension"},
    {"-va on a fixed disk asked nothing and made one archive",
     "-va is dropped: no free-space question, no volumes at 1/8 of the free space",
     "ArjLayer.AddWithVaAsksNothing"},
    {"f freshened the entries also with a volume switch",
     "f runs without -v, which makes the real arj drop the entries", "ArjLayer.FreshenKeepsTheEntry"},
    {"files could not reach 4 GiB",
     "files of 4 GiB or more are refused with a message naming them", "ArjLayer.HugeFilesAreRefused"},
    {"reading a volume set went on through the volumes",
     "-v is added wherever a multi-volume archive is read", "ArjLayer.ViewEntryOfMultiVolumeArchive"},
    {"p sent the file's bytes to the printer",
     "p extracts privately and writes only the file's bytes", "ArjLayer.PrintSendsBytesToSpooler"},
    {"hidden files were not added",
     "hidden files are left out (the real arj spins on top-level dotfiles)", "ArjLayer.HiddenFilesAreNotAdded"},
    {"x extracted every entry",
     "top-level names beginning with . are extracted with e (x spins on them)", "ArjLayer.DotEntryIsExtracted"},
    {"(safety) a stored path stayed below the target",
     "absolute and .. entries are refused with a message naming them", "ArjLayer.HostileArchiveStaysInTarget"},
    {"a damaged archive gave an error message",
     "a crash of the real arj is said in a plain line and its partial file removed",
     "ArjLayer.TruncatedArchiveCrashIsReported"},
    {"a password was no one else's business",
     "-g reaches the real arj in an in-memory response file, never on an argument list",
     "ArjLayer.PasswordIsOnNoCommandLine"},
    {"f -je -y X.ARJ made X.EXE beside X.ARJ",
     "the real arj converts a copy, which becomes X.EXE; X.ARJ stays", "ArjLayer.SelfExtractorBesideArchive"},
    {"e wrote each entry under the name the listing showed",
     "an entry shown under an alias is written under that alias", "ArjLayer.ViewEntryWithLongName"},
    {"a file taken out and stored back replaced its entry",
     "a file taken out with e goes back to its stored path, replacing the entry",
     "ArjLayer.EditedEntryGoesBackInPlace"},
    {"a run redirected into a file could not ask anything",
     "the real arj gets the null device as input when the output is a file",
     "ArjLayer.RedirectedQuestionDoesNotHang"},
    {"the archiver never hung",
     "a run that spins at full CPU without any input or output is stopped", "ArjRunner.SpinningRunIsStopped"},
    {"bare names for adding were DOS names",
     "names, patterns and list-file lines are resolved through the DOS names on disk",
     "ArjLayer.AddFromListOfDosNames"},
    {"a name in the archive was a name",
     "stored names holding * or ? are refused where they would have to be passed",
     "ArjLayer.WildcardEntryNamesAreRefused"},
};
const int kTranslationCount = static_cast<int>(sizeof kTranslations / sizeof kTranslations[0]);

namespace {

constexpr uint64_t kFourGiB = 4294967296ull;

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool Contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::string> SplitBlanks(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

bool HasWildcard(std::string_view s) { return Contains(s, '*') || Contains(s, '?'); }

struct FileState {
  bool exists = false;
  ino_t ino = 0;
  int64_t mtime_ns = 0;
  int64_t size = 0;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.ino = st.st_ino;
    s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = st.st_size;
  }
  return s;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RealPathOf(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

std::string Parent(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host.substr(0, slash);
}

std::string Join(const std::string& dir, std::string_view name) {
  return dir == "/" ? "/" + std::string(name) : dir + "/" + std::string(name);
}

bool HiddenOnHost(const std::string& dir, const std::string& name) {
  if (!name.empty() && name[0] == '.') return true;
  char buf[64];
  ssize_t n = lgetxattr(Join(dir, name).c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
  if (n <= 0) return false;
  buf[n] = '\0';
  unsigned long attr = std::strtoul(buf, nullptr, 16);
  return (attr & dos::kHidden) != 0;
}

void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool MakeDirs(const std::string& path) {
  if (IsDirectory(path)) return true;
  if (!MakeDirs(Parent(path))) return false;
  return mkdir(path.c_str(), 0700) == 0 || IsDirectory(path);
}

bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0) {
    close(in);
    return false;
  }
  char buf[65536];
  ssize_t n;
  bool ok = true;
  while ((n = read(in, buf, sizeof buf)) > 0) {
    if (write(out, buf, static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  if (n < 0) ok = false;
  close(in);
  if (close(out) != 0) ok = false;
  return ok;
}

// A stored path that would leave the target directory.
bool LeavesTarget(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return true;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (path.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

struct Switches {
  bool yes = false;
  bool recurse = false;
  bool no_paths = false;  // -e
  bool no_base = false;   // -e1
  bool delete_added = false;
  bool volumes = false;     // -v
  std::string volume_size;  // "a" for -va, else the digits (and K) of -vN
  std::string indicator;    // "i", "i1", ...
  std::string method;       // "m1"
  std::optional<std::string> password;
  std::string sfx;          // "je" or "je1"
};

// A switch of the DOS archiver (the text after "-"); false when unknown.
bool ApplySwitch(std::string_view sw, Switches& s) {
  if (sw.empty()) return false;
  char c = Lower(sw[0]);
  std::string rest(sw.substr(1));
  std::string lrest;
  for (char ch : rest) lrest += Lower(ch);
  auto digits = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  switch (c) {
    case '+': return rest.empty();
    case 'y': return rest.empty() ? (s.yes = true) : false;
    case 'r': return rest.empty() ? (s.recurse = true) : false;
    case 'd': return rest.empty() ? (s.delete_added = true) : false;
    case 'e':
      if (rest.empty()) return s.no_paths = true;
      if (rest == "1") return s.no_base = true;
      return false;
    case 'v':
      if (rest.empty()) return s.volumes = true;
      if (lrest == "a") {
        s.volume_size = "a";
        return true;
      }
      if (digits(lrest) || (lrest.size() > 1 && lrest.back() == 'k' && digits(lrest.substr(0, lrest.size() - 1)))) {
        s.volume_size = rest;
        return true;
      }
      return false;
    case 'i':
      if (rest.empty() || (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '6')) {
        s.indicator = "i" + rest;
        return true;
      }
      return false;
    case 'm':
      if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '4') {
        s.method = "m" + rest;
        return true;
      }
      return false;
    case 'g':
      if (!rest.empty()) s.password = rest;
      return true;
    case 'j':
      if (lrest == "e" || lrest == "e1") {
        s.sfx = "j" + lrest;
        return true;
      }
      return false;
    case 'p':
      return rest.empty() || rest == "1";  // the layer matches full paths itself
    default:
      return false;
  }
}

struct AddFile {
  std::string host;  // absolute host path
  std::string shown; // for messages
};

class Layer {
 public:
  int Run(std::string_view text);

 private:
  // Output of the layer's own lines.
  void Say(const std::string& line) const {
    std::string l = line + "\n";
    int fd = print_mode_ ? 2 : 1;
    size_t done = 0;
    while (done < l.size()) {
      ssize_t n = write(fd, l.data() + done, l.size() - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      done += static_cast<size_t>(n);
    }
  }

  std::string PrivateDir();
  std::string NewPrivateFile(const std::string& stem);

  // Names and paths.
  std::optional<std::string> ResolveToken(std::string_view token, bool must_exist,
                                          const std::string* from = nullptr) const;
  std::string ArjName(const std::string& host, const std::string& run_dir) const;

  // The archive.
  bool ResolveArchive(bool must_exist);
  bool LoadListing();
  int ListingErrorExit();
  bool ReadListFile(std::string_view ref, std::vector<std::string>& lines);
  bool SelectEntries(size_t first_name, bool keep_order, std::vector<size_t>& selected);

  std::vector<std::string> BaseArgs(char command) const;
  bool AppendNames(std::vector<std::string>& args, const std::vector<std::string>& paths);
  RunResult Spawn(RunSpec spec);
  int Report(const RunResult& r);

  // Commands.
  int List();
  int Verbose();
  int WholeArchive(char command);
  int OpenAndSelect(bool keep_order, std::vector<size_t>& selected);
  int Extract(bool with_paths);
  int ExtractInto(const std::vector<size_t>& selected, const std::string& target, bool with_paths,
                  bool force_yes, bool note_origins);
  int Print();
  int EntryCommand(char command, bool keep_order, bool always_list);
  int Test();
  int Add();
  int SelfExtractor();
  int JoinArchives();
  int Integrity();

  bool ResolveAddToken(const std::string& token, const std::string& base, std::vector<AddFile>& out);
  void CollectPattern(const std::string& dir, const std::string& pattern, bool recurse,
                      std::vector<AddFile>& out);

  char command_ = 0;
  Switches sw_;
  std::vector<std::string> rest_;  // tokens after the archive
  std::string archive_token_;
  std::string archive_host_;
  std::string archive_dos_;
  std::string cwd_;
  std::string target_;  // host target directory, when the command has one
  size_t first_name_ = 0;
  bool stdout_is_file_ = false;
  bool print_mode_ = false;
  std::string private_dir_;
  int private_files_ = 0;

  RealListing listing_;      // first volume
  std::optional<RealListing> other_volumes_;  // every volume, when there are more than one
  // Every volume (the first alone when single).
  const RealListing& AllVolumes() const { return other_volumes_ ? *other_volumes_ : listing_; }
  ArchiveNames names_;
  // The whole size of a stored file, over the pieces of every volume.
  uint64_t FullSize(const std::string& path) const {
    uint64_t n = 0;
    for (const auto& v : AllVolumes().volumes)
      for (const auto& e : v.entries) n += e.path == path ? e.original : 0;
    return n;
  }

 public:
  ~Layer() {
    if (!private_dir_.empty()) RemoveTree(private_dir_);
  }
};

std::string Layer::PrivateDir() {
  if (private_dir_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/molvek-arj.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) private_dir_ = buf.data();
  }
  return private_dir_;
}

std::string Layer::NewPrivateFile(const std::string& stem) {
  return PrivateDir() + "/" + stem + std::to_string(++private_files_);
}

// A DOS path with a drive or a leading backslash goes to the DOS layer; a
// relative one is taken from the real working directory, component by
// component through the DOS names of each directory.
std::optional<std::string> Layer::ResolveToken(std::string_view token, bool must_exist,
                                               const std::string* from) const {
  if (token.empty()) return std::nullopt;
  bool has_drive = token.size() >= 2 && token[1] == ':';
  if (has_drive || token[0] == '\\' || token[0] == '/') {
    std::string host;
    int rc = dos::HostPathOf(token, host, must_exist);
    if (rc == 0) return host;
    if (rc == 3 && !must_exist) {
      // A missing chain of directories: the part that exists, then the rest in lower case.
      size_t sep = token.find_last_of("\\/");
      if (sep == std::string_view::npos || sep + 1 >= token.size()) {
        std::string_view t = token;
        while (!t.empty() && (t.back() == '\\' || t.back() == '/')) t.remove_suffix(1);
        if (t.size() == token.size() || t.empty() || (t.size() == 2 && t[1] == ':')) return std::nullopt;
        return ResolveToken(t, false);
      }
      auto parent = ResolveToken(token.substr(0, sep), false);
      if (!parent) return std::nullopt;
      return Join(*parent, dos::LowerAscii(token.substr(sep + 1)));
    }
    return std::nullopt;
  }
  std::string dir = from ? *from : cwd_;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= token.size(); ++i) {
    if (i == token.size() || token[i] == '\\' || token[i] == '/') {
      if (i > start) parts.emplace_back(token.substr(start, i - start));
      start = i + 1;
    }
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& p = parts[k];
    if (p == ".") continue;
    if (p == "..") {
      dir = Parent(dir);
      continue;
    }
    if (auto host = dos::HostNameOf(dir, p)) {
      dir = Join(dir, *host);
      continue;
    }
    struct stat st;
    if (lstat(Join(dir, p).c_str(), &st) == 0) {
      dir = Join(dir, p);
      continue;
    }
    if (must_exist) return std::nullopt;
    dir = Join(dir, dos::LowerAscii(p));
  }
  return dir;
}

// How the real arj is to be given a host path, from the directory it runs in.
std::string Layer::ArjName(const std::string& host, const std::string& run_dir) const {
  std::string name;
  if (Parent(host) == run_dir) {
    name = host.substr(host.rfind('/') + 1);
    if (name[0] == '-' || name[0] == '!' || name[0] == '@') name = "./" + name;
  } else {
    name = host;
  }
  // The real arj adds ".arj" to a name without an extension.
  std::string_view last = LastPart(name);
  if (last.find('.') == std::string_view::npos) name += ".";
  return name;
}

bool Layer::ResolveArchive(bool must_exist) {
  std::string_view t = archive_token_;
  size_t sep = t.find_last_of("\\/:");
  archive_dos_ = dos::UpperAscii(sep == std::string_view::npos ? t : t.substr(sep + 1));
  if (HasWildcard(archive_token_)) return false;
  auto host = ResolveToken(archive_token_, must_exist);
  if (!host) return false;
  if (must_exist) {
    struct stat st;
    if (stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  }
  archive_host_ = *host;
  return true;
}

RunResult Layer::Spawn(RunSpec spec) {
  spec.stdin_null = spec.stdin_null || stdout_is_file_;
  spec.stdout_to_stderr = spec.stdout_to_stderr || (print_mode_ && !spec.capture);
  RunResult r = RunRealArj(spec);
  if (!r.started) Say("Can't run the archiver arj: " + std::string(std::strerror(errno ? errno : ENOENT)));
  return r;
}

int Layer::Report(const RunResult& r) {
  if (!r.started) return 8;
  if (r.hung) {
    Say("The archiver stopped responding and was ended.");
    return 2;
  }
  if (r.signal) {
    Say("The archiver crashed on this archive; the archive is damaged.");
    return 2;
  }
  return r.exit_code;
}

std::vector<std::string> Layer::BaseArgs(char command) const {
  std::vector<std::string> a = {std::string(1, command), "-+"};
  if (sw_.yes) a.push_back("-y");
  if (!sw_.indicator.empty()) a.push_back("-" + sw_.indicator);
  if (sw_.password) a.push_back("-g" + *sw_.password);
  return a;
}

// The plain listing with the archiver's index of names first; the verbose
// listing, which costs the real arj many more writes, only where that one
// cannot be read unambiguously (and for every error).
bool Layer::LoadListing() {
  auto load = [&](bool all) {
    const std::string archive = ArjName(archive_host_, cwd_);
    RunSpec spec;
    spec.args = {"l", "-+", "-y", "-ja1"};
    if (all) spec.args.push_back("-v");
    spec.args.push_back(archive);
    spec.capture = true;
    spec.stdin_null = true;
    spec.file_switch = "-ji";
    RunResult r = RunRealArj(spec);
    if (r.started && r.exit_code == 0 && !r.hung && !r.signal) {
      if (auto plain = ParseListWithIndex(r.output, r.file_output)) return plain;
    }
    spec.args = {"v", "-+", "-y", "-ja1"};
    if (all) spec.args.push_back("-v");
    spec.args.push_back(archive);
    spec.file_switch.clear();
    r = RunRealArj(spec);
    if (!r.started) {
      Say("Can't run the archiver arj: " + std::string(std::strerror(errno ? errno : ENOENT)));
      return std::optional<RealListing>();
    }
    return std::optional<RealListing>(ParseVerboseListing(r.output));
  };
  auto first = load(false);
  if (!first) return false;
  listing_ = std::move(*first);
  other_volumes_.reset();
  if (listing_.error == ListingError::kNone && listing_.MultiVolume()) {
    auto all = load(true);
    if (all && !all->volumes.empty()) other_volumes_ = std::move(*all);
  }
  names_ = AssignEntryNames(AllVolumes());
  return true;
}

int Layer::ListingErrorExit() {
  switch (listing_.error) {
    case ListingError::kMissing: Say("Can't find " + archive_dos_); return 6;
    case ListingError::kNotArchive: Say(archive_dos_ + " is not an ARJ archive"); return 9;
    case ListingError::kTruncated: Say("Can't read file or unexpected end of file"); return 2;
    case ListingError::kDamaged:
      for (const auto& c : listing_.complaints) Say(c);
      if (listing_.complaints.empty()) Say(archive_dos_ + ": damaged archive");
      return 3;
    case ListingError::kNone: break;
  }
  return 0;
}

// "!PATH": the list file's lines, blanks and line ends trimmed.
bool Layer::ReadListFile(std::string_view ref, std::vector<std::string>& lines) {
  std::string_view path = ref.substr(1);
  auto host = ResolveToken(path, true);
  int fd = host ? open(host->c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    Say("Can't open " + std::string(path));
    return false;
  }
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = Trim(std::string_view(text).substr(pos, nl - pos));
    if (!line.empty()) lines.push_back(line);
    pos = nl + 1;
  }
  return true;
}

// The entries the name tokens from `first` on select: in archive order, or
// in the order of the names (for "o").
bool Layer::SelectEntries(size_t first, bool keep_order, std::vector<size_t>& selected) {
  std::vector<size_t> picked;
  bool any_name = false;
  auto take = [&](std::string_view pattern) {
    std::vector<size_t> m = MatchEntries(names_, pattern);
    picked.insert(picked.end(), m.begin(), m.end());
    return !m.empty();
  };
  for (size_t k = first; k < rest_.size(); ++k) {
    const std::string& t = rest_[k];
    // "!X" and "-X" are names when an entry has that name, else a list file or a switch.
    if (t[0] == '!' || t[0] == '-') {
      if (take(t)) {
        any_name = true;
        continue;
      }
      if (t[0] == '-') {
        if (ApplySwitch(std::string_view(t).substr(1), sw_)) continue;
      } else {
        std::vector<std::string> lines;
        if (!ReadListFile(t, lines)) return false;
        any_name = true;
        for (const auto& l : lines) take(l);
        continue;
      }
    }
    any_name = true;
    take(t);
  }
  if (!any_name) {
    for (size_t i = 0; i < names_.paths.size(); ++i) selected.push_back(i);
    return true;
  }
  std::vector<bool> seen(names_.paths.size(), false);
  if (keep_order) {
    for (size_t i : picked)
      if (!seen[i]) seen[i] = true, selected.push_back(i);
  } else {
    for (size_t i : picked) seen[i] = true;
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i]) selected.push_back(i);
  }
  return true;
}

// Exact stored names for the real arj: its list file takes each line as it
// stands (a leading "!", "-" or "@" included) but trims blanks, so names
// with blanks at their ends go as tokens after "--". False when nothing
// could be passed.
bool Layer::AppendNames(std::vector<std::string>& args, const std::vector<std::string>& paths) {
  std::string list;
  std::vector<std::string> tokens;
  for (const auto& p : paths) {
    bool edge = p.front() == ' ' || p.front() == '\t' || p.back() == ' ' || p.back() == '\t';
    if (edge) {
      tokens.push_back(p);
    } else {
      list += p + "\n";
    }
  }
  if (list.empty() && tokens.empty()) return false;
  args.push_back("--");
  for (auto& t : tokens) args.push_back(t);
  if (!list.empty()) {
    std::string file = NewPrivateFile("names");
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size());
    close(fd);
    if (!ok) return false;
    args.push_back("!" + file);
  }
  return true;
}

// ---- l ---------------------------------------------------------------------

int Layer::List() {
  std::string out = std::string(kDosBanner) + "\n\n";
  if (!ResolveArchive(true)) {
    Say(out + "Can't find " + archive_dos_);
    return 6;
  }
  if (!LoadListing()) return 8;
  const RealListing& shown = sw_.volumes ? AllVolumes() : listing_;
  switch (listing_.error) {
    case ListingError::kMissing:
      Say(out + "Can't find " + archive_dos_);
      return 6;
    case ListingError::kNotArchive:
      Say(out + "Processing archive: " + archive_dos_ + "\n" + archive_dos_ + " is not an ARJ archive");
      return 9;
    case ListingError::kTruncated:
      // Where the reader looks: within the first ten lines.
      Say(out + "Processing archive: " + archive_dos_ + "\nCan't read file or unexpected end of file");
      return 2;
    default: break;
  }
  std::vector<std::string> only;
  bool filtered = false;
  if (first_name_ < rest_.size()) {
    std::vector<size_t> sel;
    if (!SelectEntries(first_name_, false, sel)) return 6;
    filtered = true;
    for (size_t i : sel) only.push_back(names_.paths[i]);
  }
  if (shown.volumes.empty()) {
    std::string text = out + "Processing archive: " + archive_dos_;
    for (const auto& c : listing_.complaints) text += "\n" + c;
    Say(text);
    return 3;
  }
  std::string text = FormatDosListing(shown, names_, archive_dos_, sw_.volumes, filtered ? &only : nullptr);
  for (const auto& c : listing_.complaints) text += c + "\n";
  text.pop_back();
  Say(text);
  return listing_.error == ListingError::kNone ? 0 : 3;
}

// ---- v ---------------------------------------------------------------------

int Layer::Verbose() { return WholeArchive('v'); }

// A command over the whole archive (v, t), every volume of a set included.
int Layer::WholeArchive(char command) {
  if (!ResolveArchive(true)) {
    Say("Can't find " + archive_dos_);
    return 6;
  }
  if (!LoadListing()) return 8;
  std::vector<std::string> args = BaseArgs(command);
  if (sw_.volumes || AllVolumes().MultiVolume()) args.push_back("-v");
  args.push_back(ArjName(archive_host_, cwd_));
  RunSpec spec;
  spec.args = args;
  return Report(Spawn(spec));
}

// ---- extraction --------------------------------------------------------------

int Layer::ExtractInto(const std::vector<size_t>& selected, const std::string& target, bool with_paths,
                       bool force_yes, bool note_origins) {
  std::vector<std::string> plain, dotted;         // x runs, e runs (dot names at the top)
  std::vector<std::pair<std::string, std::string>> aliased;  // path, alias file name (e)
  std::vector<std::pair<std::string, std::string>> targets;  // path, host file written
  int refused = 0;
  for (size_t i : selected) {
    const std::string& p = names_.paths[i];
    if (LeavesTarget(p)) {
      Say("Not extracted, the path leaves the target directory: " + p);
      ++refused;
      continue;
    }
    if (Contains(p, '\n') || HasWildcard(p)) {
      Say("Not extracted, the name cannot be passed to the archiver: " + p);
      ++refused;
      continue;
    }
    if (with_paths) {
      (LastPart(p) == p && p[0] == '.' ? dotted : plain).push_back(p);
      targets.emplace_back(p, Join(target, p));
    } else if (names_.IsAlias(i)) {
      std::string file = dos::LowerAscii(names_.dos_names[i]);
      aliased.emplace_back(p, file);
      targets.emplace_back(p, Join(target, file));
    } else {
      plain.push_back(p);
      targets.emplace_back(p, Join(target, LastPart(p)));
    }
  }
  if (plain.empty() && dotted.empty() && aliased.empty()) {
    if (!refused) Say("     0 file(s)");
    return 1;
  }

  std::map<std::string, FileState> before;
  for (const auto& [p, host] : targets) before[host] = StateOf(host);

  bool multi = AllVolumes().MultiVolume();
  auto base = [&](char command) {
    std::vector<std::string> a = BaseArgs(command);
    if (force_yes && !sw_.yes) a.push_back("-y");
    if (multi || sw_.volumes) a.push_back("-v");
    return a;
  };
  const std::string archive = ArjName(archive_host_, cwd_);
  const std::string target_arg = target == "/" ? "/" : target + "/";
  int worst = 0;
  bool crashed = false;
  auto run = [&](std::vector<std::string> args) {
    RunSpec spec;
    spec.args = std::move(args);
    RunResult r = Spawn(spec);
    if (r.hung || r.signal) crashed = true;
    worst = std::max(worst, Report(r));
  };

  bool everything = !refused && dotted.empty() && aliased.empty() && plain.size() == names_.paths.size();
  if (!plain.empty()) {
    std::vector<std::string> a = base(with_paths ? 'x' : 'e');
    // -p without names would match "*" against whole paths, leaving out every subdirectory.
    if (!everything) a.push_back("-p");
    a.push_back(archive);
    a.push_back(target_arg);
    if (everything || AppendNames(a, plain)) run(a);
  }
  if (!dotted.empty() && !crashed) {
    std::vector<std::string> a = base('e');
    a.push_back("-p");
    a.push_back(archive);
    a.push_back(target_arg);
    if (AppendNames(a, dotted)) run(a);
  }
  for (const auto& [p, file] : aliased) {
    if (crashed) break;
    std::vector<std::string> a = base('e');
    a.push_back("-p");
    a.push_back("-jw" + Join(target, file));
    a.push_back(archive);
    if (AppendNames(a, {p})) run(a);
  }

  // What a crash left half written: changed by this run, and not of the
  // entry's size.
  if (crashed) {
    for (const auto& [p, host] : targets) {
      FileState now = StateOf(host);
      if (!now.exists || now == before[host]) continue;
      if (static_cast<uint64_t>(now.size) != FullSize(p)) {
        unlink(host.c_str());
        Say("Removed the partial file " + host);
      }
    }
  }
  std::string archive_real = RealPathOf(archive_host_);
  for (const auto& [p, host] : targets) {
    FileState now = StateOf(host);
    if (!now.exists) continue;
    if (note_origins && now != before[host] && LastPart(host) != p)
      RecordOrigin(archive_real, RealPathOf(host), p);
  }
  return refused ? std::max(worst, 1) : worst;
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

// ---- p -----------------------------------------------------------------------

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
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      ssize_t done = 0;
      while (done < n) {
        ssize_t w = write(1, buf + done, static_cast<size_t>(n - done));
        if (w <= 0) break;
        done += w;
      }
    }
    close(fd);
    unlink(host.c_str());
  }
  return rc;
}

// ---- d n o r c s w: commands on entries ----------------------------------------

int Layer::EntryCommand(char command, bool keep_order, bool always_list) {
  std::vector<size_t> selected;
  if (int rc = OpenAndSelect(keep_order, selected); rc >= 0) return rc;
  std::vector<std::string> paths;
  int refused = 0;
  for (size_t i : selected) {
    const std::string& p = names_.paths[i];
    if (Contains(p, '\n') || HasWildcard(p)) {
      Say("Left out, the name cannot be passed to the archiver: " + p);
      ++refused;
      continue;
    }
    paths.push_back(p);
  }
  bool everything = !refused && !always_list && paths.size() == names_.paths.size();
  if (paths.empty() && !everything) {
    if (!refused) Say("     0 file(s)");
    return 1;
  }
  std::vector<std::string> a = BaseArgs(command);
  if ((command == 's' || command == 'w' || command == 'c') && AllVolumes().MultiVolume()) a.push_back("-v");
  if (!everything) a.push_back("-p");
  a.push_back(ArjName(archive_host_, cwd_));
  if (!everything && !AppendNames(a, paths)) return 1;
  RunSpec spec;
  spec.args = a;
  int rc = Report(Spawn(spec));
  return refused ? std::max(rc, 1) : rc;
}

int Layer::Test() { return WholeArchive('t'); }

// ---- a m u f -------------------------------------------------------------------

void Layer::CollectPattern(const std::string& dir, const std::string& pattern, bool recurse,
                           std::vector<AddFile>& out) {
  std::vector<std::string> subdirs;
  for (const auto& e : dos::DirectoryView(dir)) {
    if (e.host_name.empty() || e.host_name == "." || e.host_name == "..") continue;
    std::string full = Join(dir, e.host_name);
    struct stat lst, st;
    if (lstat(full.c_str(), &lst) != 0) continue;
    bool hidden = HiddenOnHost(dir, e.host_name);
    if (S_ISDIR(lst.st_mode)) {
      if (recurse && !hidden) subdirs.push_back(full);
      continue;
    }
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (hidden) continue;  // as the DOS archiver, which did not see them
    if (!dos::WildcardMatch(pattern, e.dos_name)) continue;
    out.push_back({full, e.host_name});
  }
  for (const auto& s : subdirs) CollectPattern(s, pattern, recurse, out);
}

bool Layer::ResolveAddToken(const std::string& token, const std::string& base, std::vector<AddFile>& out) {
  std::string t = token;
  size_t sep = t.find_last_of("\\/:");
  std::string last = sep == std::string::npos ? t : t.substr(sep + 1);
  std::string dir_part = sep == std::string::npos ? "" : t.substr(0, sep + 1);
  std::string dir = base;
  if (!dir_part.empty()) {
    std::string d = dir_part;
    if (d.size() > 1 && (d.back() == '\\' || d.back() == '/') && d[d.size() - 2] != ':') d.pop_back();
    auto host = ResolveToken(d, true, &base);
    if (!host || !IsDirectory(*host)) {
      Say("Can't find " + token);
      return false;
    }
    dir = *host;
  }
  if (last.empty()) last = "*.*";
  if (HasWildcard(last) || sw_.recurse) {
    CollectPattern(dir, dos::UpperAscii(last), sw_.recurse, out);
    return true;
  }
  auto host = ResolveToken(token, true, &base);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0) {
    Say("Can't find " + token);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    CollectPattern(*host, "*.*", false, out);
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    Say("Can't add " + token);
    return false;
  }
  if (HiddenOnHost(Parent(*host), std::string(LastPart(*host)))) {
    Say("Hidden file not added: " + token);
    return false;
  }
  out.push_back({*host, token});
  return true;
}

int Layer::Add() {
  if (!sw_.sfx.empty() && command_ == 'f') return SelfExtractor();
  bool existing = ResolveArchive(true);
  if (!existing && !ResolveArchive(false)) {
    Say("Can't create " + archive_token_);
    return 6;
  }
  if (existing) {
    if (!LoadListing()) return 8;
    if (listing_.error == ListingError::kNotArchive) return ListingErrorExit();
  }

  // A base directory: the first token when it ends with a backslash.
  std::string base = cwd_;
  size_t first = first_name_;
  if (first < rest_.size() && (rest_[first].back() == '\\' || rest_[first].back() == '/')) {
    auto b = ResolveToken(rest_[first], true);
    if (b && IsDirectory(*b)) {
      base = *b;
      ++first;
    }
  }

  std::vector<AddFile> files;
  bool list_missing = false;
  for (size_t k = first; k < rest_.size(); ++k) {
    const std::string& t = rest_[k];
    if (t[0] == '-' && !ResolveToken(t, true) && ApplySwitch(std::string_view(t).substr(1), sw_)) continue;
    if (t[0] == '!' && !ResolveToken(t, true)) {
      std::vector<std::string> lines;
      if (!ReadListFile(t, lines)) {
        list_missing = true;
        break;
      }
      for (const auto& l : lines) ResolveAddToken(l, base, files);
      continue;
    }
    ResolveAddToken(t, base, files);
  }
  if (list_missing) return 6;

  // The same file named twice goes in once.
  std::vector<AddFile> unique;
  std::unordered_set<std::string> seen;
  for (auto& f : files)
    if (seen.insert(f.host).second) unique.push_back(std::move(f));

  std::string archive_real = existing ? RealPathOf(archive_host_) : "";
  std::vector<std::string> normal;                              // as the real arj is to get them
  std::vector<std::pair<std::string, std::string>> back_home;   // host file, stored path
  int refused = 0;
  for (const auto& f : unique) {
    std::string_view name = LastPart(f.host);
    struct stat st;
    if (stat(f.host.c_str(), &st) != 0) continue;
    if (static_cast<uint64_t>(st.st_size) >= kFourGiB) {
      Say("Not added, 4 GB or more: " + f.shown);
      ++refused;
      continue;
    }
    if (HasWildcard(name) || Contains(f.host, '\n')) {
      Say("Not added, the name cannot be passed to the archiver: " + f.shown);
      ++refused;
      continue;
    }
    if (existing) {
      if (auto origin = LookupOrigin(archive_real, RealPathOf(f.host))) {
        if (!names_.DosNameOf(*origin).empty() && !LeavesTarget(*origin)) {
          back_home.emplace_back(f.host, *origin);
          continue;
        }
      }
    }
    std::string rel;
    if (StartsWith(f.host, base + "/")) {
      rel = f.host.substr(base.size() + 1);
    } else {
      rel = f.host;
    }
    if (rel[0] == '!') rel = "./" + rel;
    normal.push_back(rel);
  }
  if (normal.empty() && back_home.empty()) {
    if (!refused) Say("     0 file(s)");
    return 1;
  }

  auto switches = [&](bool keep_paths) {
    // A file taken out with "e" replaces its entry even when the dates
    // match (an update would skip it, and -d would still delete it).
    char command = keep_paths && command_ != 'm' ? 'a' : command_;
    std::vector<std::string> a = BaseArgs(command);
    if (!sw_.method.empty()) a.push_back("-" + sw_.method);
    if (sw_.delete_added) a.push_back("-d");
    if (!keep_paths && sw_.no_paths) a.push_back("-e");
    if (!keep_paths && sw_.no_base) a.push_back("-e1");
    // -va is dropped (a fixed disk: one archive, no question); freshen runs
    // without any volume switch, which makes the real arj lose the entries.
    if (command_ != 'f' && !sw_.volume_size.empty() && sw_.volume_size != "a")
      a.push_back("-v" + sw_.volume_size);
    return a;
  };
  int worst = 0;
  if (!normal.empty()) {
    std::vector<std::string> a = switches(false);
    a.push_back(ArjName(archive_host_, base));
    a.push_back("--");
    for (auto& n : normal) a.push_back(n);
    RunSpec spec;
    spec.args = a;
    spec.working_directory = base;
    worst = std::max(worst, Report(Spawn(spec)));
  }
  if (!back_home.empty()) {
    // Files taken out with "e" go back under their stored paths: linked
    // into a private staging directory that the archiver runs in.
    std::string stage = PrivateDir() + "/stage";
    mkdir(stage.c_str(), 0700);
    std::vector<std::string> a = switches(true);
    a.push_back(ArjName(archive_host_, stage));
    a.push_back("--");
    struct Staged {
      std::string host, real, copy;
    };
    std::vector<Staged> staged;
    for (const auto& [host, stored] : back_home) {
      std::string copy = stage + "/" + stored;
      if (!MakeDirs(Parent(copy))) continue;
      if (link(host.c_str(), copy.c_str()) != 0) {
        struct stat st;
        if (stat(host.c_str(), &st) != 0 || !CopyFile(host, copy, st.st_mode & 07777)) continue;
      }
      a.push_back(stored);
      staged.push_back({host, RealPathOf(host), copy});
    }
    RunSpec spec;
    spec.args = a;
    spec.working_directory = stage;
    int rc = Report(Spawn(spec));
    worst = std::max(worst, rc);
    bool moves = command_ == 'm' || sw_.delete_added;
    for (const auto& f : staged) {
      // The archiver removed the staged copy of a file it moved: the original goes too.
      if (moves && rc == 0 && !StateOf(f.copy).exists) {
        unlink(f.host.c_str());
        ForgetOrigin(archive_real, f.real);
      }
      unlink(f.copy.c_str());
    }
  }
  return refused ? std::max(worst, 1) : worst;
}

// ---- f -je: the self-extractor beside the archive --------------------------------

int Layer::SelfExtractor() {
  if (!ResolveArchive(true)) {
    Say("Can't find " + archive_dos_);
    return 6;
  }
  std::string dir = PrivateDir();
  if (dir.empty()) return 5;
  std::string name(LastPart(archive_host_));
  std::string copy = dir + "/" + name;
  struct stat st;
  if (stat(archive_host_.c_str(), &st) != 0 || !CopyFile(archive_host_, copy, 0600)) {
    Say("Can't read " + archive_dos_);
    return 6;
  }
  // X.ARJ gives X.EXE: the name up to its first ".ARJ".
  std::string exe;
  std::string upper = dos::UpperAscii(name);
  size_t at = upper.find(".ARJ");
  if (dos::IsValid83(name)) {
    exe = dos::LowerAscii(upper.substr(0, at == std::string::npos ? upper.rfind('.') : at)) + ".exe";
  } else {
    exe = (at == std::string::npos ? name.substr(0, name.rfind('.')) : name.substr(0, at)) + ".exe";
  }
  std::string target = Join(Parent(archive_host_), exe);
  if (StateOf(target).exists && !sw_.yes) {
    Say(dos::UpperAscii(exe) + " exists");
    return 1;
  }
  RunSpec spec;
  spec.args = BaseArgs('f');
  if (!sw_.yes) spec.args.push_back("-y");
  spec.args.push_back("-" + sw_.sfx);
  spec.args.push_back(ArjName(copy, dir));
  spec.working_directory = dir;
  spec.capture = true;
  spec.stdin_null = true;
  RunResult r = Spawn(spec);
  int rc = Report(r);
  if (rc != 0) {
    ListingError e = ParseVerboseListing(r.output).error;
    Say(e == ListingError::kNotArchive ? archive_dos_ + " is not an ARJ archive"
                                       : "Self-extractor not created");
    return rc;
  }
  std::string tmp = target + ".molvek-arj";
  if (!CopyFile(copy, tmp, 0755) || rename(tmp.c_str(), target.c_str()) != 0) {
    unlink(tmp.c_str());
    Say("Can't create " + dos::UpperAscii(exe));
    return 5;
  }
  Say("Self-extractor " + dos::UpperAscii(exe) + " created");
  return 0;
}

// ---- j, i ------------------------------------------------------------------------

int Layer::JoinArchives() {
  if (!ResolveArchive(true)) {
    Say("Can't find " + archive_dos_);
    return 6;
  }
  std::vector<std::string> a = BaseArgs('j');
  a.push_back(ArjName(archive_host_, cwd_));
  a.push_back("--");
  int count = 0;
  for (size_t k = first_name_; k < rest_.size(); ++k) {
    const std::string& t = rest_[k];
    if (t[0] == '-' && !ResolveToken(t, true) && ApplySwitch(std::string_view(t).substr(1), sw_)) continue;
    auto host = ResolveToken(t, true);
    if (!host || HasWildcard(*host)) {
      Say("Can't find " + t);
      continue;
    }
    a.push_back(ArjName(*host, cwd_));
    ++count;
  }
  if (!count) return 1;
  RunSpec spec;
  spec.args = a;
  return Report(Spawn(spec));
}

int Layer::Integrity() {
  RunSpec spec;
  spec.args = {"i", "-+"};
  return Report(Spawn(spec));
}

int Layer::Run(std::string_view text) {
  std::vector<std::string> tokens = SplitBlanks(text);
  if (tokens.empty()) {
    Say("No command given");
    return 7;
  }
  const std::string& word = tokens[0];
  if (word.size() != 1 || !std::strchr("lvexamufdnorctpswij", Lower(word[0]))) {
    Say("Invalid command: " + word);
    return 7;
  }
  command_ = Lower(word[0]);
  size_t k = 1;
  for (; k < tokens.size() && tokens[k][0] == '-'; ++k) {
    if (!ApplySwitch(std::string_view(tokens[k]).substr(1), sw_)) {
      Say("Invalid switch: " + tokens[k]);
      return 7;
    }
  }
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 2;
  cwd_ = cwd;
  {
    struct stat out, null;
    stdout_is_file_ = fstat(1, &out) == 0 &&
                      (S_ISREG(out.st_mode) ||
                       (S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev));
  }
  if (command_ == 'i') return Integrity();
  if (k >= tokens.size()) {
    Say("Archive name argument missing");
    return 7;
  }
  archive_token_ = tokens[k++];
  rest_.assign(tokens.begin() + static_cast<long>(k), tokens.end());

  // The target or base directory of the commands that take one: the first
  // token when it ends with a backslash, names a directory, or is a path
  // (a drive or a backslash in it) that does not exist yet.
  if (std::strchr("expscwr", command_) && !rest_.empty()) {
    const std::string& t = rest_[0];
    bool slash = t.back() == '\\' || t.back() == '/';
    auto host = ResolveToken(t, false);
    bool is_dir = host && IsDirectory(*host);
    bool pathlike = (t.size() >= 2 && t[1] == ':') || Contains(t, '\\');
    if (host && (slash || is_dir || (pathlike && !StateOf(*host).exists))) {
      target_ = *host;
      first_name_ = 1;
    }
  }
  switch (command_) {
    case 'l': return List();
    case 'v': return Verbose();
    case 'e': return Extract(false);
    case 'x': return Extract(true);
    case 'p': return Print();
    case 't': return Test();
    case 'a':
    case 'm':
    case 'u':
    case 'f': return Add();
    case 'd': return EntryCommand('d', false, true);
    case 'n': return EntryCommand('n', false, true);
    case 'o': return EntryCommand('o', true, true);
    case 'r': return EntryCommand('r', false, false);
    case 'c': return EntryCommand('c', false, true);
    case 's': return EntryCommand('s', false, false);
    case 'w': return EntryCommand('w', false, false);
    case 'j': return JoinArchives();
    default: break;
  }
  return 7;
}

}  // namespace

int RunDosCommandLine(std::string_view argument_text) {
  std::string error = dos::Initialize();
  if (!error.empty()) {
    std::string l = error + "\n";
    if (write(1, l.data(), l.size()) < 0) {}
    return 7;
  }
  Layer layer;
  return layer.Run(argument_text);
}

}  // namespace molvek::arj
