// a m u f: adding, moving, updating and freshening; f -je: the
// self-extractor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/arj/exitcodes.h"
#include "platform/arj/layer_private.h"
#include "platform/arj/origins.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace molvek::arj {

// The real path of the work drive's T$$ ("" when there is none).
std::string Layer::WorkTempDir() const {
  std::string root = dos::GetEnv("MOLVEK_WORK_ROOT");
  if (root.empty()) root = "C:\\";
  if (root.back() != '\\') root += '\\';
  std::string host;
  if (dos::HostPathOf(root + "T$$", host, /*must_exist=*/true) != 0) return "";
  return RealPathOf(host);
}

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

// What passes from one step of an addition to the next.
struct AddJob {
  bool existing = false;     // the archive was there before
  std::string base;          // the directory the stored paths are relative to
  size_t first = 0;          // the first name token
  std::vector<AddFile> files;  // each named file once
  std::string archive_real;  // the archive's real path, when it exists
  std::vector<std::string> normal;                             // as the real arj is to get them
  std::vector<std::pair<std::string, std::string>> back_home;  // host file, stored path
  int refused = 0;
  int worst = 0;
};

// a m u f in steps: the archive and the base directory, the files the
// names select, those sorted into new ones and put-backs, and the runs.
int Layer::Add() {
  if (!sw_.sfx.empty() && command_ == 'f') return SelfExtractor();
  AddJob job;
  if (int rc = OpenForAdd(job); rc >= 0) return rc;
  if (int rc = GatherAddFiles(job); rc >= 0) return rc;
  SortAddFiles(job);
  if (job.normal.empty() && job.back_home.empty()) {
    if (!job.refused) Say("     0 file(s)");
    return exitcode::kWarning;
  }
  if (!job.normal.empty()) {
    std::vector<std::string> a = AddSwitches(false);
    a.push_back(ArjName(archive_host_, job.base));
    a.push_back("--");
    for (auto& n : job.normal) a.push_back(n);
    RunSpec spec;
    spec.args = a;
    spec.working_directory = job.base;
    job.worst = std::max(job.worst, Report(Spawn(spec)));
  }
  if (!job.back_home.empty()) PutBack(job);
  return job.refused ? std::max(job.worst, 1) : job.worst;
}

// The archive found (or to be made) and read, and the base directory: the
// first token when it ends with a backslash. -1, or the exit code.
int Layer::OpenForAdd(AddJob& job) {
  job.existing = ResolveArchive(true);
  if (!job.existing && !ResolveArchive(false)) {
    Say("Can't create " + archive_token_);
    return exitcode::kCantOpen;
  }
  if (job.existing) {
    if (!LoadListing()) return load_exit_;
    if (listing_.error == ListingError::kNotArchive) return ListingErrorExit();
  }
  job.base = cwd_;
  job.first = first_name_;
  if (job.first < rest_.size() && (rest_[job.first].back() == '\\' || rest_[job.first].back() == '/')) {
    auto b = ResolveToken(rest_[job.first], true);
    if (b && IsDirectory(*b)) {
      job.base = *b;
      ++job.first;
    }
  }
  return -1;
}

// The files the name tokens and list files select (switches among them
// taken as switches), the same file named twice once. -1, or the exit code.
int Layer::GatherAddFiles(AddJob& job) {
  std::vector<AddFile> files;
  for (size_t k = job.first; k < rest_.size(); ++k) {
    const std::string& t = rest_[k];
    if (t[0] == '-' && !ResolveToken(t, true) && ApplySwitch(std::string_view(t).substr(1), sw_)) continue;
    if (t[0] == '!' && !ResolveToken(t, true)) {
      std::vector<std::string> lines;
      if (!ReadListFile(t, lines)) return exitcode::kCantOpen;
      for (const auto& l : lines) ResolveAddToken(l, job.base, files);
      continue;
    }
    ResolveAddToken(t, job.base, files);
  }
  std::unordered_set<std::string> seen;
  for (auto& f : files)
    if (seen.insert(f.host).second) job.files.push_back(std::move(f));
  return -1;
}

// Each file refused (said), left out (the archive itself), put back under
// the stored path it was taken out from, or given to the archiver as a
// path relative to the base.
void Layer::SortAddFiles(AddJob& job) {
  job.archive_real = job.existing ? RealPathOf(archive_host_) : "";
  // Put-back notes serve the program's own put-back lines only: a file it
  // took out into T$$ (an edited entry), or an inner archive it took out
  // beside the outer one and stores back with "u -d" (which the archiver
  // rewrites as a new file, so no identity holds for it).
  const std::string temp_dir = WorkTempDir();
  const bool inner_put_back = command_ == 'u' && sw_.delete_added;
  for (const auto& f : job.files) {
    std::string_view name = LastPart(f.host);
    struct stat st;
    if (stat(f.host.c_str(), &st) != 0) continue;
    if (static_cast<uint64_t>(st.st_size) >= kFourGiB) {
      Say("Not added, 4 GB or more: " + f.shown);
      ++job.refused;
      continue;
    }
    if (HasWildcard(name) || Contains(f.host, '\n')) {
      Say("Not added, the name cannot be passed to the archiver: " + f.shown);
      ++job.refused;
      continue;
    }
    const std::string file_real = RealPathOf(f.host);
    // The archive itself, found by a pattern in the tree it is built from.
    if (job.existing && file_real == job.archive_real) continue;
    const bool in_temp_dir = !temp_dir.empty() && Parent(file_real) == temp_dir;
    if (job.existing && (in_temp_dir || inner_put_back)) {
      if (auto origin = LookupOrigin(job.archive_real, file_real, in_temp_dir)) {
        if (!names_.DosNameOf(*origin).empty() && !LeavesTarget(*origin)) {
          job.back_home.emplace_back(f.host, *origin);
          continue;
        }
      }
    }
    std::string rel;
    if (StartsWith(f.host, job.base + "/")) {
      rel = f.host.substr(job.base.size() + 1);
    } else {
      rel = f.host;
    }
    if (rel[0] == '!') rel = "./" + rel;
    job.normal.push_back(rel);
  }
}

// The command and switches of an adding run; keep_paths for the put-backs.
std::vector<std::string> Layer::AddSwitches(bool keep_paths) const {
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
  // A size goes over in bytes, under which the real arj keeps its margin,
  // and its question between volumes is answered as the DOS archiver
  // asked none on a fixed disk.
  if (command_ != 'f' && !sw_.volume_size.empty() && sw_.volume_size != "a") {
    a.push_back("-v" + std::to_string(DosVolumeBytes(sw_.volume_size)));
    a.push_back("-jyv");
  }
  return a;
}

// Files taken out with "e" go back under their stored paths: linked into a
// private staging directory that the archiver runs in.
void Layer::PutBack(AddJob& job) {
  std::string stage = PrivateDir() + "/stage";
  mkdir(stage.c_str(), 0700);
  std::vector<std::string> a = AddSwitches(true);
  a.push_back(ArjName(archive_host_, stage));
  a.push_back("--");
  struct Staged {
    std::string host, real, copy;
  };
  std::vector<Staged> staged;
  for (const auto& [host, stored] : job.back_home) {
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
  job.worst = std::max(job.worst, rc);
  bool moves = command_ == 'm' || sw_.delete_added;
  for (const auto& f : staged) {
    // The archiver removed the staged copy of a file it moved: the original goes too.
    if (moves && rc == 0 && !StateOf(f.copy).exists) {
      unlink(f.host.c_str());
      ForgetOrigin(job.archive_real, f.real);
    }
    unlink(f.copy.c_str());
  }
}

int Layer::CopyOfArchive(std::string& dir, std::string& copy, struct stat& st) {
  dir = PrivateDir();
  if (dir.empty()) return exitcode::kDiskFull;
  copy = dir + "/" + std::string(LastPart(archive_host_));
  if (stat(archive_host_.c_str(), &st) == 0 && CopyFile(archive_host_, copy, 0600)) return exitcode::kSuccess;
  Say("Can't read " + archive_dos_);
  return exitcode::kCantOpen;
}

// f -je: the self-extractor beside the archive.

int Layer::SelfExtractor() {
  if (!ResolveArchive(true)) {
    Say(MissingArchiveText());
    return exitcode::kCantOpen;
  }
  std::string dir, copy;
  struct stat st;
  if (int rc = CopyOfArchive(dir, copy, st); rc != 0) return rc;
  const std::string name(LastPart(archive_host_));
  // X.ARJ gives X.EXE: the name up to its first ".ARJ".
  std::string exe;
  std::string upper = dos::UpperAscii(name);
  size_t at = upper.find(".ARJ");
  if (dos::IsValid83(name)) {
    exe = dos::LowerAscii(upper.substr(0, at == std::string::npos ? upper.rfind('.') : at)) + ".exe";
  } else {
    exe = (at == std::string::npos ? name.substr(0, name.rfind('.')) : name.substr(0, at)) + ".exe";
  }
  // The directory opened once: the check and the new file are in the same one.
  const int dir_fd = open(Parent(archive_host_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    Say("Can't create " + dos::UpperAscii(exe));
    return exitcode::kDiskFull;
  }
  struct DirCloser {
    int fd;
    ~DirCloser() { close(fd); }
  } dir_closer{dir_fd};
  struct stat there;
  if (fstatat(dir_fd, exe.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !sw_.yes) {
    Say(dos::UpperAscii(exe) + " exists");
    return exitcode::kWarning;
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
  if (!ReplaceWithCopy(dir_fd, exe, copy, 0755)) {
    Say("Can't create " + dos::UpperAscii(exe));
    return exitcode::kDiskFull;
  }
  Say("Self-extractor " + dos::UpperAscii(exe) + " created");
  return exitcode::kSuccess;
}

}  // namespace molvek::arj
