// e and x: extraction, with and without the stored paths; p: printing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/arj/layer_private.h"
#include "platform/arj/origins.h"
#include "platform/dos/names.h"

namespace molvek::arj {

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

  bool multi = MultiVolume();
  auto base = [&](char command) {
    std::vector<std::string> a = BaseArgs(command);
    if (force_yes && !sw_.yes) a.push_back("-y");
    // The volumes lie side by side on the disk: nothing to ask between them.
    if (multi || sw_.volumes) {
      a.push_back("-v");
      a.push_back("-jyv");
    }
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
