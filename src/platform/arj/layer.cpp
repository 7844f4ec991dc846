#include "platform/arj/layer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/arj/dos_listing.h"
#include "platform/arj/exitcodes.h"
#include "platform/arj/layer_private.h"
#include "platform/arj/leftovers.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/dos/tail.h"

namespace molvek::arj {

std::string Layer::PrivateDir() {
  if (private_dir_.empty()) private_dir_ = MakePrivateDir("molvek-arj");
  return private_dir_;
}

std::string Layer::NewPrivateFile(const std::string& stem) {
  return PrivateDir() + "/" + stem + std::to_string(++private_files_);
}

namespace {

// ".." stays at a drive root, as in the DOS layer.
bool AtDriveRoot(const std::string& host) { return dos::DosPathOf(host).size() == 3; }

}  // namespace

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
      const std::string_view last = token.substr(sep + 1);
      if (last == ".") return parent;
      if (last == "..") return AtDriveRoot(*parent) ? *parent : Parent(*parent);
      return Join(*parent, dos::LowerAscii(last));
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
      if (!AtDriveRoot(dir)) dir = Parent(dir);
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
    // Not through a link, and no pipe or device: what the reader opens.
    struct stat st;
    const bool found = lstat(host->c_str(), &st) == 0;
    archive_not_file_ = found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    if (!found || !S_ISREG(st.st_mode)) return false;
  }
  archive_host_ = *host;
  return true;
}

std::string Layer::MissingArchiveText() const {
  return archive_not_file_ ? "Can't open " + archive_dos_ + ": not a regular file" : "Can't find " + archive_dos_;
}

RunResult Layer::Spawn(RunSpec spec) {
  spec.stdin_null = spec.stdin_null || stdout_is_file_;
  spec.stdout_to_stderr = spec.stdout_to_stderr || (print_mode_ && !spec.capture);
  if (spec.temp_dir.empty() && !archive_host_.empty()) spec.temp_dir = Parent(archive_host_);
  RunResult r = RunRealArj(spec);
  if (!r.started) Say("Can't run the archiver arj: " + std::string(std::strerror(errno ? errno : ENOENT)));
  return r;
}

int Layer::Report(const RunResult& r) {
  if (!r.started) return exitcode::kNoMemory;
  if (int sig = TerminationSignal()) {
    // The run was stopped from outside: no fault of the archive's.
    if (!stop_reported_) Say("Stopped by " + SignalName(sig) + ".");
    stop_reported_ = true;
    return exitcode::kFatal;
  }
  if (r.hung) {
    Say("The archiver stopped responding and was ended.");
    return exitcode::kFatal;
  }
  if (r.signal) {
    Say("The archiver crashed on this archive; the archive is damaged.");
    return exitcode::kFatal;
  }
  return r.exit_code;
}

std::vector<std::string> Layer::BaseArgs(char command) const {
  std::vector<std::string> a = {std::string(1, command), "-+"};
  if (sw_.yes) a.push_back("-y");
  if (!sw_.indicator.empty()) a.push_back("-" + sw_.indicator);
  if (sw_.password) a.push_back(PasswordSwitch(*sw_.password));
  return a;
}

namespace {

// The stored paths of the real archiver's listing, for the names the
// reader's own listing would give them.
ArchiveReading PathsOf(const RealListing& listing) {
  ArchiveReading r;
  for (size_t k = 0; k < listing.volumes.size(); ++k) {
    ArchiveVolume v;
    v.first_entry = r.entries.size();
    for (const RealEntry& e : listing.volumes[k].entries) {
      ArchiveEntry a;
      a.path = e.path;
      a.type = e.IsDirectory() ? EntryType::kDirectory : e.IsChapterLabel() ? EntryType::kChapterLabel : EntryType::kBinary;
      a.volume = k;
      r.entries.push_back(std::move(a));
    }
    v.entry_count = r.entries.size() - v.first_entry;
    r.volumes.push_back(std::move(v));
  }
  return r;
}

}  // namespace

// The archive's own headers; the real archiver's listing only for what the
// reader has no meaning for, and for damage, which the real archiver
// reports in its words.
bool Layer::LoadListing() {
  reading_ = ReadArchive(archive_host_, {.all_volumes = !IsLaterVolume(archive_host_)});
  other_volumes_.reset();
  listing_ = RealListing();
  if (reading_.status == ReadStatus::kMissingVolume) {
    // A pipe, device or link in a volume's place: the real archiver would
    // wait on it for ever, so nothing is run on the set.
    const std::string next = VolumeHostPath(archive_host_, reading_.volumes.size());
    struct stat st;
    if (lstat(next.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      const std::string refusal = "Can't open " + dos::UpperAscii(LastPart(next)) + ": not a regular file";
      // The listing's lines up to the archive's name, as for its other refusals.
      Say(command_ == 'l' ? std::string(kDosBanner) + "\n\nProcessing archive: " + archive_dos_ + "\n" + refusal
                          : refusal);
      load_exit_ = 6;
      return false;
    }
  }
  switch (reading_.status) {
    case ReadStatus::kOk:
    case ReadStatus::kMissingVolume: break;  // the volumes there are, as the real archiver lists them
    case ReadStatus::kMissing: listing_.error = ListingError::kMissing; break;
    case ReadStatus::kNotArchive: listing_.error = ListingError::kNotArchive; break;
    case ReadStatus::kTruncated: listing_.error = ListingError::kTruncated; break;
    case ReadStatus::kFallback:
    case ReadStatus::kDamaged: return ListFromTheRealArchiver();
  }
  from_reader_ = true;
  names_ = AssignArchiveNames(reading_);
  return true;
}

// The plain listing with the archiver's index of names first; the verbose
// listing, which costs the real arj many more writes, only where that one
// cannot be read unambiguously (and for every error).
bool Layer::ListFromTheRealArchiver() {
  from_reader_ = false;
  reading_ = ArchiveReading();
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
  names_ = AssignArchiveNames(PathsOf(AllVolumes()));
  return true;
}

int Layer::ListingErrorExit() {
  switch (listing_.error) {
    case ListingError::kMissing: Say(MissingArchiveText()); return exitcode::kCantOpen;
    case ListingError::kNotArchive: Say(archive_dos_ + " is not an ARJ archive"); return exitcode::kNotArchive;
    case ListingError::kTruncated: Say("Can't read file or unexpected end of file"); return exitcode::kFatal;
    case ListingError::kDamaged:
      for (const auto& c : listing_.complaints) Say(c);
      if (listing_.complaints.empty()) Say(archive_dos_ + ": damaged archive");
      return exitcode::kCrcError;
    case ListingError::kNone: break;
  }
  return exitcode::kSuccess;
}

// "!PATH": the list file's lines, blanks and line ends trimmed.
bool Layer::ReadListFile(std::string_view ref, std::vector<std::string>& lines) {
  std::string_view path = ref.substr(1);
  auto host = ResolveToken(path, true);
  int fd = host ? OpenArchiveFile(*host) : -1;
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
  if (sw_.by_number) return SelectRows(first, selected);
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

bool Layer::SelectRows(size_t first, std::vector<size_t>& selected) {
  const std::vector<size_t> rows = from_reader_ ? NumberedRows(reading_) : std::vector<size_t>();
  if (rows.empty()) {
    Say("The entries of " + archive_dos_ + " cannot be selected by number");
    return false;
  }
  std::vector<bool> seen(names_.paths.size(), false);
  std::vector<std::string> tokens;
  for (size_t k = first; k < rest_.size(); ++k) {
    const std::string& t = rest_[k];
    if (t[0] == '-' && ApplySwitch(std::string_view(t).substr(1), sw_)) continue;
    if (t[0] != '!') {
      tokens.push_back(t);
    } else if (!ReadListFile(t, tokens)) {
      return false;
    }
  }
  for (const std::string& t : tokens) {
    size_t n = 0;
    const bool digits = t.size() <= 6 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) n = static_cast<size_t>(std::stoul(t));
    if (n == 0 || n > rows.size()) {
      Say("No entry of that number: " + t);
      return false;
    }
    if (std::find(rows_asked_.begin(), rows_asked_.end(), n) == rows_asked_.end()) rows_asked_.push_back(n);
    const auto at = names_.index.find(reading_.entries[rows[n - 1]].path);
    if (at != names_.index.end()) seen[at->second] = true;
  }
  if (rows_asked_.empty()) {
    Say("No entry number given");
    return false;
  }
  for (size_t i = 0; i < seen.size(); ++i)
    if (seen[i]) selected.push_back(i);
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
    const bool ok = WriteAll(fd, list);
    close(fd);
    if (!ok) return false;
    args.push_back("!" + file);
  }
  return true;
}

// l: the listing in the DOS layout, from the archive's headers (or the
// real archiver's listing).
int Layer::List() {
  std::string out = std::string(kDosBanner) + "\n\n";
  if (!ResolveArchive(true)) {
    Say(out + MissingArchiveText());
    return exitcode::kCantOpen;
  }
  if (!LoadListing()) return load_exit_;
  switch (listing_.error) {
    case ListingError::kMissing:
      Say(out + MissingArchiveText());
      return exitcode::kCantOpen;
    case ListingError::kNotArchive:
      Say(out + "Processing archive: " + archive_dos_ + "\n" + archive_dos_ + " is not an ARJ archive");
      return exitcode::kNotArchive;
    case ListingError::kTruncated:
      // Where the reader looks: within the first ten lines.
      Say(out + "Processing archive: " + archive_dos_ + "\nCan't read file or unexpected end of file");
      return exitcode::kFatal;
    default: break;
  }
  std::vector<std::string> only;
  bool filtered = false;
  if (first_name_ < rest_.size()) {
    std::vector<size_t> sel;
    if (!SelectEntries(first_name_, false, sel)) return exitcode::kCantOpen;
    filtered = true;
    for (size_t i : sel) only.push_back(names_.paths[i]);
  }
  if (from_reader_) {
    std::string text =
        FormatDosListing(reading_, names_, {kDosBanner, archive_dos_, sw_.volumes, filtered ? &only : nullptr});
    WriteAll(1, text);
    return exitcode::kSuccess;
  }
  const RealListing& shown = sw_.volumes ? AllVolumes() : listing_;
  if (shown.volumes.empty()) {
    std::string text = out + "Processing archive: " + archive_dos_;
    for (const auto& c : listing_.complaints) text += "\n" + c;
    Say(text);
    return exitcode::kCrcError;
  }
  std::string text = FormatDosListing(shown, names_, archive_dos_, sw_.volumes, filtered ? &only : nullptr);
  for (const auto& c : listing_.complaints) text += c + "\n";
  text.pop_back();
  Say(text);
  return listing_.error == ListingError::kNone ? 0 : 3;
}

int Layer::Verbose() { return WholeArchive('v'); }

int Layer::Test() { return WholeArchive('t'); }

// A command over the whole archive (v, t), every volume of a set included.
int Layer::WholeArchive(char command) {
  if (!ResolveArchive(true)) {
    Say(MissingArchiveText());
    return exitcode::kCantOpen;
  }
  if (!LoadListing()) return load_exit_;
  if (command == 't')
    if (int rc = SettlePasswordForArchive(); rc >= 0) return rc;
  std::vector<std::string> args = BaseArgs(command);
  if (sw_.volumes || MultiVolume()) args.push_back("-v");
  args.push_back(ArjName(archive_host_, cwd_));
  RunSpec spec;
  spec.args = args;
  return Report(Spawn(spec));
}

// j: the real arj joins into a private copy of the first archive, which
// replaces it only when a fresh listing of the copy holds the entries of
// both; a failed or partial run leaves the first archive as it was.
int Layer::JoinArchives() {
  if (!ResolveArchive(true)) {
    Say(MissingArchiveText());
    return exitcode::kCantOpen;
  }
  std::vector<std::string> seconds;
  for (size_t k = first_name_; k < rest_.size(); ++k) {
    const std::string& t = rest_[k];
    if (t[0] == '-' && !ResolveToken(t, true) && ApplySwitch(std::string_view(t).substr(1), sw_)) continue;
    auto host = ResolveToken(t, true);
    if (!host || HasWildcard(*host)) {
      Say("Can't find " + t);
      continue;
    }
    seconds.push_back(*host);
  }
  if (seconds.empty()) return exitcode::kWarning;

  // Stored paths with how often each occurs; nothing when the listing failed.
  auto stored = [&](const std::string& host) -> std::optional<std::unordered_map<std::string, size_t>> {
    RunSpec spec;
    spec.args = {"v", "-+", "-y", "-ja1", ArjName(host, Parent(host))};
    spec.working_directory = Parent(host);
    spec.capture = true;
    spec.stdin_null = true;
    RunResult r = Spawn(spec);
    if (!r.started || r.hung || r.signal) return std::nullopt;
    RealListing l = ParseVerboseListing(r.output);
    if (l.error != ListingError::kNone) return std::nullopt;
    std::unordered_map<std::string, size_t> paths;
    for (const auto& v : l.volumes)
      for (const auto& e : v.entries) ++paths[e.path];
    return paths;
  };
  auto expected = stored(archive_host_);
  if (!expected) {
    Say(archive_dos_ + " is not an ARJ archive");
    return exitcode::kNotArchive;
  }
  for (const auto& s : seconds) {
    auto more = stored(s);
    if (!more) {
      Say("Can't join " + std::string(LastPart(s)) + ": not an ARJ archive");
      return exitcode::kNotArchive;
    }
    for (const auto& [path, n] : *more) (*expected)[path] += n;
  }

  std::string dir, copy;
  struct stat st;
  if (int rc = CopyOfArchive(dir, copy, st); rc != 0) return rc;
  std::vector<std::string> a = BaseArgs('j');
  a.push_back(ArjName(copy, cwd_));
  a.push_back("--");
  for (const auto& s : seconds) a.push_back(ArjName(s, cwd_));
  RunSpec spec;
  spec.args = a;
  int rc = Report(Spawn(spec));
  auto joined = stored(copy);
  bool whole = joined.has_value();
  if (whole) {
    for (const auto& [path, n] : *expected) {
      auto it = joined->find(path);
      if (it == joined->end() || it->second < n) whole = false;
    }
  }
  if (!whole) {
    Say("Not joined: " + archive_dos_ + " is unchanged");
    return rc ? rc : exitcode::kFatal;
  }
  const int dir_fd = open(Parent(archive_host_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool replaced =
      dir_fd >= 0 && ReplaceWithCopy(dir_fd, std::string(LastPart(archive_host_)), copy, st.st_mode & 07777);
  if (dir_fd >= 0) close(dir_fd);
  if (!replaced) {
    Say("Can't write " + archive_dos_ + "; it is unchanged");
    return exitcode::kDiskFull;
  }
  return rc;
}

int Layer::Integrity() {
  RunSpec spec;
  spec.args = {"i", "-+"};
  return Report(Spawn(spec));
}

int Layer::Run(std::string_view text) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) {
    cwd_ = cwd;
  } else {
    // Deeper than the host names whole: known only as a lent drive's root.
    std::string here;
    struct stat a, b;
    if (dos::HostPathOf(dos::GetDir(0), here) != 0 || stat(here.c_str(), &a) != 0 || stat(".", &b) != 0 ||
        a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
      return exitcode::kFatal;
    }
    cwd_ = here;
  }
  DosCommandLine line = ParseDosCommandLine(text, [&](std::string_view token) {
    auto host = ResolveToken(std::string(token), true);
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
  });
  if (!line.error.empty()) {
    Say(line.error);
    return exitcode::kUserError;
  }
  command_ = line.command;
  sw_ = line.switches;
  // The commands of the real arj that select by number.
  if (sw_.by_number && !std::strchr("dncsexp", command_)) {
    Say("Invalid switch: -#");
    return exitcode::kUserError;
  }
  {
    struct stat out, null;
    stdout_is_file_ = fstat(1, &out) == 0 &&
                      (S_ISREG(out.st_mode) ||
                       (S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev) ||
                       ((S_ISFIFO(out.st_mode) || S_ISCHR(out.st_mode)) &&
                        dos::GetEnv(dos::kOutputToFileVariable) == "1"));
  }
  if (command_ == 'i') return Integrity();
  if (line.operands.empty()) {
    Say("Archive name argument missing");
    return exitcode::kUserError;
  }
  archive_token_ = line.operands[0];
  rest_.assign(line.operands.begin() + 1, line.operands.end());

  // The target or base directory of the commands that take one: the first
  // token when it ends with a backslash, names a directory, or is a path
  // (a drive or a backslash in it) that does not exist yet.
  if (std::strchr("expscwr", command_) && !rest_.empty()) {
    const std::string& t = rest_[0];
    bool slash = t.back() == '\\' || t.back() == '/';
    auto host = ResolveToken(t, false);
    bool is_dir = host && IsDirectory(*host);
    bool pathlike = (t.size() >= 2 && t[1] == ':') || Contains(t, '\\');
    // With -# a number is a row, whatever directory bears it.
    const bool row = sw_.by_number && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (host && !row && (slash || is_dir || (pathlike && !StateOf(*host).exists))) {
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
  return exitcode::kUserError;
}

int RunDosCommandLine(std::string_view argument_text) {
  std::string error = dos::Initialize();
  if (!error.empty()) {
    std::string l = error + "\n";
    WriteAll(1, l);
    return exitcode::kUserError;
  }
  // What killed runs left in the temporary directory.
  RemoveDeadRunsDirectories("molvek-arj");
  const char* checked = std::getenv(dos::kOutputCheckedVariable);
  const bool answers_for_output = checked != nullptr && std::string_view(checked) == "1";
  unsetenv(dos::kOutputCheckedVariable);
  int rc;
  {
    Layer layer;
    rc = layer.Run(argument_text);
  }
  // Standard output is the file of a redirection: what it could not take
  // is told as the interpreter tells it.
  if (answers_for_output && StandardOutputFailed()) {
    WriteAll(2, std::string(dos::kOutputNotWrittenText) + "\n");
    return dos::kStatusOutputNotWritten;
  }
  // Stopped from outside: ended by the same signal, once nothing private is left.
  if (int sig = TerminationSignal()) {
    signal(sig, SIG_DFL);
    raise(sig);
  }
  return rc;
}

}  // namespace molvek::arj
