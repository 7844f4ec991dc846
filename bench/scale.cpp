// The program at scale, each figure beside its target: an archive of
// 100,000 entries opened (against the real "arj l" and mc's browser), the
// list file of 200,000 tagged rows, the ARJ file search of a drive of 20,000
// directories (against find), and extraction of 10,000 small files and of
// one 200 MB file by molvek-arj (against the real arj). The directory of
// 200,000 entries, End and PgUp there and the memory a row are figure 7 of
// bench-peer.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arcpanel/listing.h"
#include "dirpanel/filelist.h"
#include "dirpanel/search.h"
#include "platform/arj/reader.h"
#include "platform/console/scripted.h"
#include "platform/dos/dos.h"
#include "program/config.h"
#include "program/program.h"
#include "support/pty_harness.h"

#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using molvek::test::PtyHarness;
using molvek::test::PtyOptions;

// The printed labels spell some of these sizes out in words, such as "1 open 100,000" and "10,000
// small files", so a changed constant needs its label changed as well.
constexpr int kHugeEntries = 100000;
constexpr int kTaggedRows = 200000;
// A cap on the archives Search writes: one for every 39th of its 19,800 leaves would give 507, and
// the loop stops at 500.
constexpr int kSearchArchives = 500;  // in 20,020 directories
constexpr int kSmallFiles = 10000;
constexpr size_t kBigFileBytes = 200u << 20;
int kRuns = 3;  // "bench-scale BIN extraction N": figure 4 alone, N runs
// How long the terminal must stay silent before Settle looks at the screen. This wait is not part
// of any figure, since the time reported is that of the last byte.
constexpr int kQuietMs = 300;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy, so the caller's order of runs stays as it was. With an even count the upper of the
// two middle values is returned: {10, 20} gives 20. No values give -1, which the "not measured"
// lines print as it is.
double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Which(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The test is <= so that an empty last element is still visited: for "/bin:" the second round
  // starts at 5, the length of the string. An empty element joins to the bare program name, which
  // is looked up in the current directory, as a shell does.
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const fs::path p = fs::path(dirs.substr(at, end - at)) / program;
    if (access(p.c_str(), X_OK) == 0) return p.string();
    at = end + 1;
  }
  return "";
}

// argv run in dir with the environment given added, output into out (or
// /dev/null); wall time in ms, -1 when it failed.
double TimedRun(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out = {},
                const std::vector<std::string>& env = {}) {
  // execvp wants writable, null-terminated pointers, so they point into this copy. The copy must
  // not change once they are taken, and it is made before the clock starts.
  std::vector<std::string> a = argv;
  std::vector<char*> av;
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  const std::string out_path = out.empty() ? "/dev/null" : out.string();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child changes directory first, so a relative output path is opened inside dir. Codes 126
    // and 127 mark a directory that could not be entered and a program that could not be started;
    // both reach the caller as -1.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    const int file = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(file, 1);
    dup2(null, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execvp(a[0].c_str(), av.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

struct Verdict {
  int met = 0, missed = 0, unmeasured = 0;
  // Counts and words the result in one step. It is called inside the printf arguments, so a
  // verdict is counted exactly when its line is printed. Figures without a verdict are added to
  // unmeasured by the callers.
  const char* Mark(bool ok) {
    ++(ok ? met : missed);
    return ok ? "MET" : "MISSED";
  }
};

using molvek::bench::Scratch;

// ---- a program in the pseudo-terminal ------------------------------------------

struct Wait {
  // When ok is false, ms holds the time of the last byte before the wait was given up, and the
  // callers drop it.
  bool ok = false;
  double ms = 0;
};

class Session {
 public:
  Session(const std::string& program, std::vector<std::string> args, const std::vector<std::string>& env,
          const fs::path& cwd) {
    PtyOptions o;
    o.program = program;
    o.args = std::move(args);
    o.env = env;
    o.cwd = cwd.string();
    // The clock is read before the harness is made, so the time from Started includes starting the
    // program.
    start_ = Clock::now();
    t_ = std::make_unique<PtyHarness>(o);
  }
  PtyHarness& t() { return *t_; }
  bool Has(const std::string& utf8) const { return t_->ScreenUtf8().find(utf8) != std::string::npos; }
  Wait Started(const std::function<bool()>& done, int timeout_ms = 20000) { return Settle(start_, done, timeout_ms); }
  // The clock is read before the key is sent. The condition has to be false on the old screen: if
  // nothing is sent for 300 ms and it already holds, Settle returns 0 ms.
  Wait AfterKey(const std::string& key, const std::function<bool()>& done, int timeout_ms = 120000) {
    const auto at = Clock::now();
    t_->Key(key);
    return Settle(at, done, timeout_ms);
  }

 private:
  // Until nothing has come for a while and the screen is complete; the time
  // is that of the last byte.
  Wait Settle(Clock::time_point from, const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = from + std::chrono::milliseconds(timeout_ms);
    size_t seen = t_->BytesReceived();
    Clock::time_point last = from;
    // True once the screen has been checked since the last byte. The condition reads the whole
    // screen, so it is asked once for each silence and not on every turn of the loop; a new byte
    // allows it again.
    bool looked = false;
    for (;;) {
      t_->Pump(0);
      const auto now = Clock::now();
      if (t_->BytesReceived() != seen) {
        seen = t_->BytesReceived();
        last = now;
        looked = false;
      } else if (!looked && now - last >= std::chrono::milliseconds(kQuietMs)) {
        looked = true;
        // Example: the last byte comes 120 ms after the key, the condition is asked at about 420
        // ms and holds, and 120 ms is returned. If it does not hold, the loop goes on until more
        // bytes come or the deadline passes.
        if (done()) return {true, Ms(last - from)};
      }
      if (now > deadline) return {false, Ms(last - from)};
      // A short sleep keeps the loop from taking a whole processor from the program being timed,
      // while the time noted for a byte stays close to its arrival.
      std::this_thread::sleep_for(std::chrono::microseconds(25));
    }
  }
  Clock::time_point start_;
  std::unique_ptr<PtyHarness> t_;
};

struct Machine {
  // Declared first, so the directory exists before the paths under it are built, and it is removed
  // after the other members are gone.
  Scratch s{"molvek-scale"};
  fs::path bin, work, home, d, huge, cfg, mctmp;
  std::vector<std::string> env;
  // An empty string means that mc is not installed; OpenHuge then leaves its part out.
  std::string mc = Which("mc");

  explicit Machine(const fs::path& bin_dir) : bin(bin_dir) {
    work = s.root / "c";
    home = s.root / "home";
    d = s.root / "d";
    huge = d / "huge";
    cfg = s.root / "cfg";
    mctmp = s.root / "mctmp";
    for (const fs::path& p : {work, home, huge, cfg, mctmp}) fs::create_directories(p);
    molvek::bench::WriteConfig(cfg);
    molvek::bench::WriteMcSettings(home);
    const char* path = std::getenv("PATH");
    // Home, settings and temporary files all lie under the scratch directory, so the user's own mc
    // settings play no part and nothing is left behind. The directory of the built programs comes
    // before the user's PATH, so a built program is found before an installed one of the same
    // name.
    env = {"TERM=xterm-256color",
           "LANG=C.UTF-8",
           "HOME=" + home.string(),
           "XDG_CONFIG_HOME=" + (home / ".config").string(),
           "XDG_DATA_HOME=" + (home / ".local/share").string(),
           "XDG_CACHE_HOME=" + (home / ".cache").string(),
           "MC_TMPDIR=" + mctmp.string(),
           "TMPDIR=" + mctmp.string(),
           "SHELL=/bin/sh",
           Drives(),
           "PATH=" + cfg.string() + ":" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")};
  }
  // Drive D: is the directory d, which makes D:\HUGE the host directory huge. Extraction relies on
  // this when it names D:\HUGE\OUT to molvek-arj and clears huge/out itself.
  std::string Drives() const { return "MOLVEK_DRIVES=C=" + work.string() + ";D=" + d.string(); }
};

// An archive made by the real arj from `count` files written by `make`.
bool MakeArchive(const fs::path& dir, const std::string& archive, int count,
                 const std::function<void(const fs::path&, int)>& make, const std::string& method = "-m1") {
  const fs::path src = dir / "src";
  fs::create_directories(src);
  std::string list;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Each file has its number in six digits, so the names are of one length and sort in the order
    // they were made.
    std::snprintf(name, sizeof name, "f%06d.txt", i);
    make(src / name, i);
    list += std::string(name) + "\n";
  }
  WriteText(dir / "src.lst", list);
  // arj runs inside src, where the bare names of the list are found, and so the archive and the
  // list are given with their full paths. The "!" hands over the names in a file, which keeps
  // 10,000 of them off the command line.
  const bool ok = TimedRun({"arj", "a", "-y", method, (dir / archive).string(), "!" + (dir / "src.lst").string()}, src) >= 0;
  fs::remove_all(src);
  fs::remove(dir / "src.lst");
  return ok;
}

// An archive of `count` entries of one small file each, f000000.txt on: the
// real arj makes the first, and its header is repeated with each name (of
// the same length) and its CRC made again. The real arj adding 100,000 files
// itself takes the better part of an hour.
bool MakeManyEntryArchive(const fs::path& dir, const std::string& archive, int count) {
  const fs::path src = dir / "one";
  fs::create_directories(src);
  WriteText(src / "f000000.txt", "one small file\n");
  const bool made = TimedRun({"arj", "a", "-y", "-m1", (dir / "seed.arj").string(), "f000000.txt"}, src) >= 0;
  fs::remove_all(src);
  if (!made) return false;
  std::ifstream in(dir / "seed.arj", std::ios::binary);
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(dir / "seed.arj");
  // ARJ stores its numbers with the low byte first. The casts to uint8_t matter: a plain char of
  // 0x80 or more may be negative and would spoil the upper bits.
  auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(seed[at]) | static_cast<uint8_t>(seed[at + 1]) << 8); };
  auto u32 = [&](size_t at) {
    return static_cast<size_t>(u16(at)) | static_cast<size_t>(u16(at + 2)) << 16;
  };
  // A block: id, size, basic header, its CRC, the extended headers (none here).
  auto block_end = [&](size_t at) { return at + 4 + u16(at + 2) + 4 + 2; };
  if (seed.size() < 8) return false;
  const size_t file_at = block_end(0);
  // A basic header of size zero is the mark that ends an archive, so finding it here means that
  // the seed holds no file to repeat.
  if (file_at + 4 > seed.size() || u16(file_at + 2) == 0) return false;
  const size_t basic = file_at + 4, basic_size = u16(file_at + 2);
  // The packed data follows the file's header block directly, and its length stands 12 bytes into
  // the basic header.
  const size_t data_at = block_end(file_at), data_size = u32(basic + 12);
  const size_t name_at = seed.find("f000000.txt", basic);
  // The name has to lie within the basic header, because only those bytes are covered by the CRC
  // made again below. A match further on, in the packed data, is refused.
  if (name_at == std::string::npos || name_at >= basic + basic_size || data_at + data_size > seed.size()) return false;
  std::ofstream out(dir / archive, std::ios::binary);
  out << seed.substr(0, file_at);
  // One whole entry, header block and packed data together. Positions in the seed become positions
  // in the entry by taking file_at away.
  std::string entry = seed.substr(file_at, data_at + data_size - file_at);
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "f%06d.txt", i);
    // Eleven characters replace eleven, so the sizes in the header and the place of the CRC stay
    // right. This holds up to f999999.txt; a seventh digit would shift everything after the name.
    entry.replace(name_at - file_at, 11, name);
    const uint32_t crc = molvek::arj::Crc32(entry.data() + 4, basic_size);
    // The header's CRC follows the basic header, low byte first: 0x12345678 is written as 78 56 34
    // 12. The CRC of the file's contents needs no change, as the data is the same in each entry.
    for (int k = 0; k < 4; ++k) entry[4 + basic_size + static_cast<size_t>(k)] = static_cast<char>(crc >> (8 * k));
    out << entry;
  }
  out << seed.substr(data_at + data_size);  // the end of the archive
  return static_cast<bool>(out);
}

// ---- 1. an archive of 100,000 entries ----------------------------------------------

void OpenHuge(Machine& m, Verdict& v) {
  if (!MakeManyEntryArchive(m.huge, "huge.arj", kHugeEntries)) {
    std::printf("1 open 100,000  the archive could not be made\n");
    ++v.unmeasured;
    return;
  }
  std::vector<double> molvek, arj, mc;
  // The end of the panel's row counter, "/100000]". It is not on the screen before the archive is
  // opened, so it can tell the new panel from the old one.
  const std::string total = "/" + std::to_string(kHugeEntries) + "]";
  for (int run = 0; run <= kRuns; ++run) {  // the first round warms the caches
    {
      // The braces end this session before arj is timed, so the two do not compete for the
      // machine.
      Session s((m.bin / "molvek").string(), {}, m.env, m.huge);
      if (s.Started([&] { return s.Has("[DISK INFO]") && s.Has("HUGE"); }).ok) {
        // A fixed number of keys brings the bar to the archive, here and in mc below. That works
        // because huge.arj is the only thing in the directory; another file there could put the
        // bar on the wrong row.
        s.t().Key("Down");
        s.t().Key("Down");
        s.t().WaitForQuiet(200, 3000);
        const Wait w = s.AfterKey("Enter", [&] { return s.Has(total) && s.t().RowText(24).rfind("F1=HELP", 0) == 0; });
        if (w.ok && run > 0) molvek.push_back(w.ms);
      }
      s.t().Key("Esc");
      s.t().WaitForQuiet(200, 5000);
      s.t().Key("Alt-Q");
      s.t().WaitForExit(3000);
    }
    const double a = TimedRun({"arj", "l", "huge.arj"}, m.huge, m.s.root / "side.l");
    if (a >= 0 && run > 0) arj.push_back(a);
    if (!m.mc.empty()) {
      // The option -u starts mc without its subshell, so no shell has to start behind the panel.
      Session s(m.mc, {"-u"}, m.env, m.huge);
      if (s.Started([&] { return s.Has("huge.arj"); }).ok) {
        s.t().Key("Down");
        s.t().WaitForQuiet(200, 3000);
        const Wait w = s.AfterKey("Enter", [&] { return s.Has("uarj://") && s.Has("f000000.txt"); });
        if (w.ok && run > 0) mc.push_back(w.ms);
      }
      s.t().Key("F10");
      s.t().WaitForExit(5000);
    }
  }
  if (molvek.empty() || arj.empty()) {
    std::printf("1 open 100,000  molvek: the panel did not appear (arj l %.0f ms)\n", Median(arj));
    ++v.unmeasured;
    return;
  }
  const double ratio = Median(molvek) / Median(arj);
  // Two verdicts can come from this one figure, against arj and against mc. Without mc it adds one
  // verdict and one unmeasured, so the three totals may exceed the number of figures.
  std::printf("1 open 100,000  Enter to the complete panel %.0f ms | arj l > file %.0f ms | ratio %.2f (target <= 0.20) %s",
              Median(molvek), Median(arj), ratio, v.Mark(ratio <= 0.20));
  if (m.mc.empty()) {
    std::printf(" | mc not installed: not judged\n");
    ++v.unmeasured;
  } else if (mc.empty()) {
    // mc's browser took longer than the wait of 120 s.
    std::printf(" | mc did not show it within 120 s (target: faster) %s\n", v.Mark(Median(molvek) < 120000));
  } else {
    std::printf(" | mc entering it %.0f ms (target: faster) %s\n", Median(mc), v.Mark(Median(molvek) < Median(mc)));
  }
}

// ---- 2. tag all in 200,000 rows and write the list file --------------------------------

void TagAllAndList(Machine& m, Verdict& v) {
  molvek::dos::DriveMap map;
  // The index is the drive's letter counted from A: as 0, so 2 is C: and 3 is D:. The scenarios
  // that run in this process set the map directly, where the started programs get MOLVEK_DRIVES.
  map.root[2] = m.work.string();
  map.root[3] = m.d.string();
  molvek::dos::InitializeWith(map, m.d.string());
  molvek::con::InstallScripted();
  molvek::Program().WorkRoot = "C:\\";
  std::string listing = "banner\n\nProcessing archive: BIG.ARJ\nArchive date      : 2026-12-22 10:00:00\n"
                        "Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n"
                        "------------ ---------- ---------- ----- ----------------- -------- -----------\n";
  char line[128];
  for (int i = 0; i < kTaggedRows; ++i) {
    char name[16];
    // "F0000000.TXT" is 12 characters and fills the name column exactly, so the columns after it
    // stay in line with the heading.
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    std::snprintf(line, sizeof line, "%-12s %10d %10d 1.000 26-12-22 10:00:00 00000000 A--W  B 1\n", name, 10, 10);
    listing += line;
  }
  listing += "------------ ---------- ---------- -----\n";
  std::snprintf(line, sizeof line, "%5d files %11d %11d 1.000\n", kTaggedRows, 10 * kTaggedRows, 10 * kTaggedRows);
  listing += line;
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    // Read afresh for each run, because the loop below overwrites the rows. The clock starts after
    // it, so parsing is not in the figure.
    molvek::ReadArchiveListingText(listing);
    molvek::FileList& f = molvek::Files();
    // Rows are counted from 1. The tag goes into the flag and into the first character of the
    // row's text, and an empty text is left alone because it has no first character.
    const auto at = Clock::now();
    // What "+" does to every row, then the list file Ctrl-E hands over.
    for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
      f.RowTagged[i] = 1;
      std::string text = f.RowLine[i].str();
      if (!text.empty()) text[0] = static_cast<char>(molvek::kTagChar);
      f.RowLine[i] = text;
    }
    f.TaggedCount = f.RowCount;
    const bool written = molvek::WriteTaggedList();
    // A run counts only if all 200,000 rows were read; a shorter list would be tagged and written
    // faster and flatter the median.
    if (written && f.RowCount == kTaggedRows) runs.push_back(Ms(Clock::now() - at));
  }
  if (runs.empty()) {
    std::printf("2 tag all       the list file of %d rows was not written\n", kTaggedRows);
    ++v.unmeasured;
    return;
  }
  std::printf("2 tag all       %d rows tagged and L.L written in %.0f ms, in process (target < 300 ms) %s\n",
              kTaggedRows, Median(runs), v.Mark(Median(runs) < 300));
}

// ---- 3. the ARJ file search ------------------------------------------------------------

void Search(Machine& m, Verdict& v) {
  const fs::path tree = m.s.root / "tree";
  // 20,000 directories: 20 areas of 10 parts of 100 leaves (and the areas
  // and parts themselves), one archive in 40 leaves, and plain files.
  int leaves = 0, archives = 0;
  for (int a = 0; a < 20; ++a) {
    for (int p = 0; p < 10; ++p) {
      // By this loop there are 20 x 10 x 99 = 19,800 leaves, and with 200 parts and 20 areas that
      // makes 20,020 directories below the root.
      for (int l = 0; l < 99; ++l) {
        const fs::path leaf = tree / ("area" + std::to_string(a)) / ("part" + std::to_string(p)) / ("leaf" + std::to_string(l));
        fs::create_directories(leaf);
        WriteText(leaf / "readme.txt", "x");
        // The count goes up for every leaf, also once the cap is reached. The first archive,
        // pack0.arj, falls in the 39th leaf and the last is pack499.arj.
        if (++leaves % 39 == 0 && archives < kSearchArchives) {
          WriteText(leaf / ("pack" + std::to_string(archives++) + ".arj"), "x");
        }
      }
    }
  }
  molvek::dos::DriveMap map;
  map.root[2] = m.work.string();
  // WalkDrive takes no arguments, so the tree to search is set here, as drive E: and as the
  // starting directory.
  map.root[4] = tree.string();
  molvek::dos::InitializeWith(map, tree.string());
  molvek::con::InstallScripted();
  std::vector<double> walk, find;
  int64_t walked = 0;
  size_t found = 0;
  for (int run = 0; run <= kRuns; ++run) {
    const auto at = Clock::now();
    const molvek::SearchResult r = molvek::WalkDrive();
    const double ms = Ms(Clock::now() - at);
    // find runs straight after the walk in each round, over the same tree. Its time includes
    // starting a process, while the walk is a plain call in this one. -iname is used because DOS
    // names ignore case.
    const double f = TimedRun({"find", tree.string(), "-iname", "*.arj"}, tree);
    if (run == 0) continue;
    walk.push_back(ms);
    walked = r.directories;
    found = r.archives.size();
    if (f >= 0) find.push_back(f);
  }
  fs::remove_all(tree);
  if (find.empty()) {
    std::printf("3 ARJ search    %lld directories, %zu archives: %.0f ms | find not measured\n",
                static_cast<long long>(walked), found, Median(walk));
    ++v.unmeasured;
    return;
  }
  const double ratio = Median(walk) / Median(find);
  std::printf("3 ARJ search    %lld directories, %zu archives: the walk %.0f ms | find -iname '*.arj' %.0f ms | "
              "ratio %.2f (target <= 1.5) %s\n",
              static_cast<long long>(walked), found, Median(walk), Median(find), ratio, v.Mark(ratio <= 1.5));
}

// ---- 4. extraction at scale -----------------------------------------------------------------

// archive: its host name, which the real arj takes; molvek-arj gets its DOS name.
void Extraction(Machine& m, Verdict& v, const char* what, const std::string& archive, double target) {
  // The archive is made under its lower-case host name, and molvek-arj is given the same name in
  // capitals: "small.arj" becomes "SMALL.ARJ".
  std::string dos_name = archive;
  for (char& c : dos_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<double> layer, arj, ratios;
  const fs::path out = m.huge / "out";
  for (int run = 0; run <= kRuns; ++run) {
    // The directory is emptied before each program, and outside the timed part, so both create new
    // files and neither has to overwrite the other's.
    fs::remove_all(out);
    fs::create_directories(out);
    const double l = TimedRun({(m.bin / "molvek-arj").string(), "x", "-y", dos_name, "D:\\HUGE\\OUT"}, m.huge,
                              m.s.root / "side.l", {m.Drives()});
    fs::remove_all(out);
    fs::create_directories(out);
    const double a = TimedRun({"arj", "x", "-y", archive, "out/"}, m.huge, m.s.root / "side.l");
    if (run == 0) continue;
    if (l >= 0) layer.push_back(l);
    if (a >= 0) arj.push_back(a);
    // Example: pairs of 120/100, 260/200 and 150/100 ms give 1.2, 1.3 and 1.5, so 1.3 is judged.
    // The medians alone, 150 and 100, would give 1.5.
    if (l >= 0 && a > 0) ratios.push_back(l / a);
  }
  fs::remove_all(out);
  if (layer.empty() || arj.empty()) {
    std::printf("4 extraction    %s: not measured (molvek-arj %.0f ms, arj %.0f ms)\n", what, Median(layer), Median(arj));
    ++v.unmeasured;
    return;
  }
  // The median of each pair's ratio: the two runs of a pair share the
  // machine's load of the moment, which on a shared machine drifts.
  const double ratio = Median(ratios);
  std::printf("4 extraction    %s: molvek-arj x %.0f ms | arj x %.0f ms | ratio %.2f (median of %zu pairs; "
              "target <= %.2f) %s\n",
              what, Median(layer), Median(arj), ratio, ratios.size(), target, v.Mark(ratio <= target));
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the programs are started from the scratch directories.
  const fs::path bin = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(MOLVEK_BIN_DIR));
  // Without this, output sent to a file or a pipe would be held back in large blocks.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is measured
  const bool extraction_only = argc > 2 && std::string(argv[2]) == "extraction";
  // A text that is not a number gives 0 from atoi and leaves the three runs as they are.
  if (extraction_only && argc > 3 && std::atoi(argv[3]) > 0) kRuns = std::atoi(argv[3]);
  std::printf("scale: molvek at 100,000 and 200,000 rows, medians of %d runs after one to warm up\n", kRuns);
  if (Which("arj").empty()) {
    std::printf("scale: the real arj is not installed; nothing measured\n");
    // The exit status is 1 only here, where nothing can be compared. Missed targets are told in
    // the last line and still end with 0.
    return 1;
  }
  if (Which("mc").empty()) std::printf("scale: mc is not installed (./setup bench installs it); its figures stay empty\n");
  Machine m(bin);
  Verdict v;
  if (!extraction_only) {
    OpenHuge(m, v);
    fs::remove(m.huge / "huge.arj");
    TagAllAndList(m, v);
    Search(m, v);
  }
  if (MakeArchive(m.huge, "small.arj", kSmallFiles,
                  [](const fs::path& p, int i) { WriteText(p, "small file " + std::to_string(i) + "\n"); })) {
    Extraction(m, v, "10,000 small files", "small.arj", 1.3);
  } else {
    std::printf("4 extraction    10,000 small files: the archive could not be made\n");
    ++v.unmeasured;
  }
  fs::remove(m.huge / "small.arj");
  if (MakeArchive(m.huge, "one.arj", 1, [](const fs::path& p, int) {
        std::string block(1 << 20, ' ');
        uint32_t x = 1;
        // The top four bits of a simple generator choose one of 16 letters, 'a' to 'p'. From x = 1
        // the first step gives 1103527590, whose top bits are 4, so the text begins with 'e'. The
        // start is fixed, so the file is the same each time.
        for (char& c : block) c = static_cast<char>('a' + ((x = x * 1103515245u + 12345u) >> 28));
        std::ofstream out(p, std::ios::binary);
        // The same block of 1 MB is written 200 times, which spares generating and holding the
        // whole file in memory.
        for (size_t n = 0; n < kBigFileBytes; n += block.size()) out << block;
      })) {
    Extraction(m, v, "one file of 200 MB", "one.arj", 1.05);
  } else {
    std::printf("4 extraction    one file of 200 MB: the archive could not be made\n");
    ++v.unmeasured;
  }
  std::printf("scale: %d targets met, %d missed, %d not judged\n", v.met, v.missed, v.unmeasured);
  return 0;
}
