// Side by side with a peer and with the archiver itself, in one run, on the
// same files, in the same 80 x 25 pseudo-terminal read back through a
// terminal emulator: molvek against Midnight Commander (mc -u, no subshell,
// its own scratch home) and against the real "arj l". One line per figure,
// the median of several runs interleaved program by program, the target
// beside it and whether it is met.
//
// Every measured wait ends at the last byte the program sent once the screen
// shows what is waited for and nothing more has come for a quiet period; the
// time is taken to that last byte, so the quiet period itself is not counted.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dirpanel/search.h"
#include "platform/console/scripted.h"
#include "platform/dos/dos.h"
#include "program/config.h"
#include "support/pty_harness.h"

#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using molvek::test::PtyHarness;
using molvek::test::PtyOptions;

constexpr int kRuns = 11;          // sessions per program for figures 1, 2 and 5
constexpr int kStartOnlyRuns = 10; // and as many more for figure 1 alone
constexpr int kBarSamples = 15;    // per kind of bar move
constexpr int kIdleWindows = 3;    // of kIdleMs each
constexpr int kIdleMs = 10000;
constexpr int kSearchSamples = 7;
constexpr int kQuietMs = 300;      // after a screen is complete
constexpr int kKeyQuietMs = 120;   // after a bar move

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Thousands(long long n) {
  std::string s = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i && (s.size() - i) % 3 == 0) out += ',';
    out += s[i];
  }
  return (n < 0 ? "-" : "") + out;
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// ---- outside programs ---------------------------------------------------------

// argv run in dir (output into out, or /dev/null), its wall time in ms; -1
// when it failed.
// With pin_zone, TZ=:/etc/localtime (the zone glibc reads when TZ is unset,
// read once instead of looked up at every time conversion).
double TimedRun(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out = {},
                bool pin_zone = false) {
  std::vector<std::string> a = argv;
  std::vector<char*> av;
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  const std::string out_path = out.empty() ? "/dev/null" : out.string();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    const int file = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(file, 1);
    dup2(null, 2);
    if (pin_zone) setenv("TZ", ":/etc/localtime", 1);
    execvp(a[0].c_str(), av.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The program's path along PATH, or "".
std::string Which(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const fs::path p = fs::path(dirs.substr(at, end - at)) / program;
    if (access(p.c_str(), X_OK) == 0) return p.string();
    at = end + 1;
  }
  return "";
}

// ---- /proc ----------------------------------------------------------------------

long PeakResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Time the process has run on a processor, in nanoseconds.
long long CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

// ---- the scratch machine --------------------------------------------------------

struct Scratch {
  fs::path root;
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "molvek-peer-XXXXXX").string();
    root = mkdtemp(tmpl.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Deterministic text and names.
struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  std::string Word(int min, int max) {
    const int n = min + static_cast<int>(Next() % static_cast<uint32_t>(max - min + 1));
    std::string w;
    for (int i = 0; i < n; ++i) w += static_cast<char>('a' + Next() % 26);
    return w;
  }
};

struct Machine {
  Scratch s;
  fs::path bin, work, home, d, proj, many, tree, cfg, mctmp;
  std::vector<std::string> env;
  std::string first_entry;  // the archive's first member, as arj stored it
  std::string mc = Which("mc");

  explicit Machine(const fs::path& bin_dir) : bin(bin_dir) {
    work = s.root / "c";
    home = s.root / "home";
    d = s.root / "d";
    proj = d / "proj";
    many = d / "many";
    tree = s.root / "tree";
    cfg = s.root / "cfg";
    mctmp = s.root / "mctmp";
    for (const fs::path& p : {work, home, proj, many, tree, cfg, mctmp, d / "src"}) fs::create_directories(p);
  }

  // Where the listings timed beside molvek go: off its work drive, so that
  // no session finds a K.L it did not write and has to delete it first.
  fs::path SideListing() const { return s.root / "side.l"; }

  bool Build() {
    // The 500 members: text files of 200 bytes to 8 KB, added in name order.
    Rng rng{12345};
    std::string list;
    for (int i = 1; i <= 500; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "file%03d.txt", i);
      std::string text;
      const size_t size = 200 + rng.Next() % 8000;
      while (text.size() < size) text += rng.Word(2, 9) + (rng.Next() % 9 ? " " : "\n");
      WriteText(d / "src" / name, text);
      list += std::string(name) + "\n";
    }
    WriteText(d / "src.lst", list);
    first_entry = "file001.txt";
    if (TimedRun({"arj", "a", (proj / "big.arj").string(), "-y", "!" + (d / "src.lst").string()}, d / "src") < 0) {
      return false;
    }
    fs::remove_all(d / "src");
    fs::remove(d / "src.lst");
    // Around the archive, an ordinary project directory.
    for (int i = 0; i < 6; ++i) fs::create_directories(proj / ("dir" + std::to_string(i)));
    for (int i = 0; i < 30; ++i) WriteText(proj / (rng.Word(3, 8) + ".txt"), rng.Word(20, 200));

    // 60 archives with names of every kind of letters, for the bar moves.
    for (int i = 0; i < 60; ++i) WriteText(many / (rng.Word(3, 8) + ".arj"), "x");

    // The search tree: 9 directories of 10 each, 99 in all; 1000 files, one in
    // ten an archive, spread over them and the root.
    std::vector<fs::path> dirs;
    for (int t = 1; t <= 9; ++t) {
      const fs::path top = tree / ("area" + std::to_string(t));
      dirs.push_back(top);
      for (int k = 0; k < 10; ++k) dirs.push_back(top / ("part" + std::to_string(k)));
    }
    for (const fs::path& p : dirs) fs::create_directories(p);
    for (int i = 0; i < 1000; ++i) {
      const fs::path& where = i < 10 ? tree : dirs[static_cast<size_t>(i) % dirs.size()];
      char name[32];
      std::snprintf(name, sizeof name, i % 10 == 0 ? "pack%04d.arj" : "doc%04d.txt", i);
      WriteText(where / name, "x");
    }

    molvek::bench::WriteConfig(cfg);
    molvek::bench::WriteMcSettings(home);

    const char* path = std::getenv("PATH");
    env = {"TERM=xterm-256color",
           "LANG=C.UTF-8",
           "HOME=" + home.string(),
           "XDG_CONFIG_HOME=" + (home / ".config").string(),
           "XDG_DATA_HOME=" + (home / ".local/share").string(),
           "XDG_CACHE_HOME=" + (home / ".cache").string(),
           "MC_TMPDIR=" + mctmp.string(),
           "TMPDIR=" + mctmp.string(),
           "SHELL=/bin/sh",
           "MOLVEK_DRIVES=C=" + work.string() + ";D=" + d.string() + ";E=" + tree.string(),
           "PATH=" + cfg.string() + ":" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")};
    return true;
  }
};

// ---- a program in the pseudo-terminal ------------------------------------------------

struct Wait {
  bool ok = false;
  double ms = 0;     // from the trigger to the last byte
  size_t bytes = 0;  // sent since the trigger
};

class Session {
 public:
  Session(const Machine& m, const std::string& program, std::vector<std::string> args, const fs::path& cwd) {
    PtyOptions o;
    o.program = program;
    o.args = std::move(args);
    o.env = m.env;
    o.cwd = cwd.string();
    start_ = Clock::now();
    t_ = std::make_unique<PtyHarness>(o);
  }

  PtyHarness& t() { return *t_; }

  // From the start of the program.
  Wait Started(const std::function<bool()>& complete, int timeout_ms = 10000) {
    return Settle(start_, 0, complete, kQuietMs, timeout_ms);
  }
  // Types a key and waits for its screen.
  Wait AfterKey(const std::string& key, const std::function<bool()>& shown, int quiet_ms = kQuietMs,
                int timeout_ms = 10000) {
    const size_t before = t_->BytesReceived();
    const std::string bytes = KeyBytes(key);
    const auto at = Clock::now();
    t_->Type(bytes);
    return Settle(at, before, shown, quiet_ms, timeout_ms);
  }

  bool Has(const std::string& utf8) const { return t_->ScreenUtf8().find(utf8) != std::string::npos; }

  // The key as an xterm sends it: the cursor keys in their application form
  // when the program has asked for that mode.
  std::string KeyBytes(const std::string& key) const {
    std::string b = PtyHarness::KeyBytes(key);
    const std::string& out = t_->Output();
    const size_t on = out.rfind("\x1b[?1h"), off = out.rfind("\x1b[?1l");
    const bool application = on != std::string::npos && (off == std::string::npos || off < on);
    if (application && b.size() == 3 && b[0] == '\x1b' && b[1] == '[' && std::string_view("ABCDHF").find(b[2]) != std::string_view::npos) {
      b[1] = 'O';
    }
    return b;
  }

 private:
  // Reads until nothing has come for quiet_ms and `done` then holds. The
  // screen is looked at only in the quiet, so that every byte is taken the
  // moment it is there and the time of the last one is exact.
  Wait Settle(Clock::time_point from, size_t bytes_from, const std::function<bool()>& done, int quiet_ms,
              int timeout_ms) {
    const auto deadline = from + std::chrono::milliseconds(timeout_ms);
    const auto quiet = std::chrono::milliseconds(quiet_ms);
    size_t seen = t_->BytesReceived();
    Clock::time_point last = from;
    bool looked = false;
    for (;;) {
      t_->Pump(0);
      const auto now = Clock::now();
      if (t_->BytesReceived() != seen) {
        seen = t_->BytesReceived();
        last = now;
        looked = false;
      } else if (!looked && seen > bytes_from && now - last >= quiet) {
        looked = true;
        if (done()) return {true, Ms(last - from), seen - bytes_from};
      }
      if (now > deadline) {
        if (std::getenv("PEER_DEBUG")) std::fprintf(stderr, "---- timed out; the screen:\n%s", t_->ScreenUtf8().c_str());
        return {false, Ms(last - from), seen - bytes_from};
      }
      std::this_thread::sleep_for(std::chrono::microseconds(25));
    }
  }

  Clock::time_point start_;
  std::unique_ptr<PtyHarness> t_;
};

// ---- what each program shows ------------------------------------------------------

std::string Molvek(const Machine& m) { return (m.bin / "molvek").string(); }

bool MolvekPanel(Session& s) {
  PtyHarness& t = s.t();
  return t.RowText(25).rfind("MOLVEK v 5.0", 0) == 0 && t.RowText(24).rfind("F1=HELP", 0) == 0 &&
         s.Has("[DISK INFO]") && s.Has("<..>");
}
bool McPanel(Session& s) { return s.t().RowUtf8(25).find("Quit") != std::string::npos && s.Has("big.arj"); }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The text of the panel row under the bar: molvek's bar is white on black
// (DOS 0x0F) in the main panel, mc's is black on cyan in the left panel.
std::string MolvekBarText(Session& s) {
  for (int row = 7; row <= 21; ++row) {
    if (s.t().Cell(8, row).DosAttr() == 0x0F) return s.t().RowUtf8(row).substr(0, 40);
  }
  return "";
}
std::string McBarText(Session& s) {
  for (int row = 3; row <= 22; ++row) {
    const molvek::test::TermCell c = s.t().Cell(3, row);
    if (!c.bg_rgb && c.bg == 6) return s.t().RowUtf8(row).substr(0, 60);
  }
  return "";
}

// Moves the bar down until its row names the file (not measured).
bool BarOnto(Session& s, const std::function<std::string()>& bar_text, const std::string& name) {
  for (int i = 0; i < 60; ++i) {
    if (bar_text().find(name) != std::string::npos) return true;
    const std::string before = bar_text();
    s.AfterKey("Down", [&] { return bar_text() != before; }, 30, 3000);
  }
  if (std::getenv("PEER_DEBUG")) std::fprintf(stderr, "---- the bar did not reach %s:\n%s", name.c_str(), s.t().ScreenUtf8().c_str());
  return false;
}

struct OpenRun {
  Wait start, open;
  long peak_kb = -1;
};

// Start, bar onto the archive, Enter, the listing; then out.
OpenRun MolvekOpen(const Machine& m) {
  OpenRun r;
  Session s(m, Molvek(m), {}, m.proj);
  r.start = s.Started([&] { return MolvekPanel(s); });
  if (!r.start.ok) return r;
  if (!BarOnto(s, [&] { return MolvekBarText(s); }, "BIG")) return r;
  // FILE001  TXT on the first line, and the entry count in the frame.
  const std::string first = Upper(m.first_entry.substr(0, m.first_entry.find('.')));
  r.open = s.AfterKey("Enter", [&] { return s.Has(first) && s.Has("/500]"); });
  r.peak_kb = PeakResidentKb(s.t().pid());
  s.t().Key("Esc");
  s.t().WaitForQuiet(100, 2000);
  s.t().Key("Alt-Q");
  s.t().WaitForExit(2000);
  return r;
}

// Start and out: more samples of figure 1, which is short and noisy.
Wait MolvekStart(const Machine& m) {
  Session s(m, Molvek(m), {}, m.proj);
  const Wait w = s.Started([&] { return MolvekPanel(s); });
  s.t().Key("Alt-Q");
  s.t().WaitForExit(2000);
  return w;
}

Wait McStart(const Machine& m) {
  Session s(m, m.mc, {"-u"}, m.proj);
  const Wait w = s.Started([&] { return McPanel(s); });
  s.t().Key("F10");
  s.t().WaitForExit(2000);
  return w;
}

OpenRun McOpen(const Machine& m) {
  OpenRun r;
  Session s(m, m.mc, {"-u"}, m.proj);
  r.start = s.Started([&] { return McPanel(s); });
  if (!r.start.ok) return r;
  if (!BarOnto(s, [&] { return McBarText(s); }, "big.arj")) return r;
  r.open = s.AfterKey("Enter", [&] { return s.Has("uarj://") && s.Has(m.first_entry); });
  r.peak_kb = PeakResidentKb(s.t().pid());
  s.t().Key("F10");
  s.t().WaitForExit(2000);
  return r;
}

// molvek-arj l of the same archive into a file, on the session's drives.
double LayerList(const Machine& m) {
  for (const std::string& e : m.env)
    if (e.rfind("MOLVEK_DRIVES=", 0) == 0) setenv("MOLVEK_DRIVES", e.c_str() + 14, 1);
  const double ms = TimedRun({(m.bin / "molvek-arj").string(), "l", "BIG.ARJ"}, m.proj, m.SideListing());
  unsetenv("MOLVEK_DRIVES");
  return ms;
}

// ---- the figures -------------------------------------------------------------------

// PEER_ONLY=2,7 measures only the figures named (all when unset): one
// figure again after a change, under the same load as its peer.
bool Wanted(int figure) {
  const char* only = std::getenv("PEER_ONLY");
  if (only == nullptr || *only == '\0') return true;
  const std::string list = std::string(",") + only + ",";
  return list.find("," + std::to_string(figure) + ",") != std::string::npos;
}

struct Verdict {
  int met = 0, missed = 0, unmeasured = 0;
  const char* Mark(bool ok) {
    ++(ok ? met : missed);
    return ok ? "MET" : "MISSED";
  }
};

struct Samples {
  std::vector<double> start_ms, start_bytes, open_ms, open_bytes, peak_kb;
  void Add(const OpenRun& r) {
    if (r.start.ok) {
      start_ms.push_back(r.start.ms);
      start_bytes.push_back(static_cast<double>(r.start.bytes));
    }
    if (r.open.ok) {
      open_ms.push_back(r.open.ms);
      open_bytes.push_back(static_cast<double>(r.open.bytes));
    }
    if (r.peak_kb > 0) peak_kb.push_back(static_cast<double>(r.peak_kb));
  }
};

struct BarFigures {
  std::vector<double> row_bytes, row_ms, page_bytes, page_ms;
  double idle_percent = -1;
  std::vector<double> idle;
};

// Bar moves and idle time in the directory of 60 archives. For molvek the
// bar is checked on the screen: DOS attribute 0x0F on the expected panel line.
BarFigures MolvekBar(const Machine& m) {
  BarFigures f;
  Session s(m, Molvek(m), {}, m.many);
  if (!s.Started([&] { return s.t().RowText(24).rfind("F1=HELP", 0) == 0 && s.Has("[DISK INFO]"); }).ok) return f;
  auto bar_on = [&](int line) { return s.t().Cell(8, 6 + line).DosAttr() == 0x0F; };
  for (int i = 1; i <= kBarSamples; ++i) {
    // Lines 1 to 15 and back: every move stays on the page.
    const bool down = i <= 14;
    const int line = down ? i + 1 : 14;
    const Wait w = s.AfterKey(down ? "Down" : "Up", [&] { return bar_on(line); }, kKeyQuietMs, 3000);
    if (!w.ok) break;
    f.row_bytes.push_back(static_cast<double>(w.bytes));
    f.row_ms.push_back(w.ms);
  }
  // PgDn from the first page, PgUp back.
  for (int i = 0; i < kBarSamples; ++i) {
    const Wait w = s.AfterKey("PgDn", [&] { return bar_on(1); }, kKeyQuietMs, 3000);
    if (!w.ok) break;
    f.page_bytes.push_back(static_cast<double>(w.bytes));
    f.page_ms.push_back(w.ms);
    s.AfterKey("PgUp", [&] { return bar_on(1); }, kKeyQuietMs, 3000);
  }
  for (int i = 0; i < kIdleWindows; ++i) {
    const pid_t pid = s.t().pid();
    const long long before = CpuNs(pid);
    const auto at = Clock::now();
    s.t().Pump(kIdleMs);
    const long long after = CpuNs(pid);
    if (before >= 0 && after >= 0) {
      f.idle.push_back(100.0 * static_cast<double>(after - before) / 1e6 / Ms(Clock::now() - at));
    }
  }
  f.idle_percent = Median(f.idle);
  s.t().Key("Alt-Q");
  s.t().WaitForExit(2000);
  return f;
}

BarFigures McBar(const Machine& m) {
  BarFigures f;
  Session s(m, m.mc, {"-u"}, m.many);
  if (!s.Started([&] { return s.t().RowUtf8(25).find("Quit") != std::string::npos; }).ok) return f;
  for (int i = 1; i <= kBarSamples; ++i) {
    const Wait w = s.AfterKey(i <= 14 ? "Down" : "Up", [] { return true; }, kKeyQuietMs, 3000);
    if (!w.ok) break;
    f.row_bytes.push_back(static_cast<double>(w.bytes));
    f.row_ms.push_back(w.ms);
  }
  s.AfterKey("Home", [] { return true; }, kKeyQuietMs, 3000);
  for (int i = 0; i < kBarSamples; ++i) {
    const Wait w = s.AfterKey("PgDn", [] { return true; }, kKeyQuietMs, 3000);
    if (!w.ok) break;
    f.page_bytes.push_back(static_cast<double>(w.bytes));
    f.page_ms.push_back(w.ms);
    s.AfterKey("PgUp", [] { return true; }, kKeyQuietMs, 3000);
  }
  const pid_t pid = s.t().pid();
  const long long before = CpuNs(pid);
  const auto at = Clock::now();
  s.t().Pump(kIdleMs);
  const long long after = CpuNs(pid);
  if (before >= 0 && after >= 0) {
    f.idle.push_back(100.0 * static_cast<double>(after - before) / 1e6 / Ms(Clock::now() - at));
  }
  f.idle_percent = Median(f.idle);
  s.t().Key("F10");
  s.t().WaitForExit(2000);
  return f;
}

struct SearchFigures {
  std::vector<double> ms;
  bool key_works = false;
  double in_process_ms = -1;
  int directories = 0, archives = 0;
};

SearchFigures MolvekSearch(const Machine& m) {
  SearchFigures f;
  {
    Session s(m, Molvek(m), {}, m.tree);
    if (!s.Started([&] { return s.t().RowText(24).rfind("F1=HELP", 0) == 0 && s.Has("[DISK INFO]"); }).ok) return f;
    for (int i = 0; i < kSearchSamples; ++i) {
      const Wait w = s.AfterKey("F", [&] { return s.Has("[ARJ FILE LIST]") && s.Has("PACK"); }, kQuietMs,
                                i == 0 ? 3000 : 10000);
      if (!w.ok) break;
      f.key_works = true;
      f.ms.push_back(w.ms);
      s.t().Key("Esc");
      s.t().WaitForQuiet(150, 3000);
    }
    s.t().Key("Alt-Q");
    s.t().WaitForExit(2000);
  }
  // The walk and the collection alone, in this process over the same drive.
  molvek::dos::DriveMap map;
  map.root[2] = m.work.string();
  map.root[4] = m.tree.string();
  molvek::dos::InitializeWith(map, m.tree.string());
  molvek::con::InstallScripted();
  std::vector<double> runs;
  for (int i = 0; i < kSearchSamples; ++i) {
    const auto at = Clock::now();
    const molvek::SearchResult r = molvek::WalkDrive();
    f.directories = static_cast<int>(r.directories);
    f.archives = static_cast<int>(r.archives.size());
    runs.push_back(Ms(Clock::now() - at));
  }
  f.in_process_ms = Median(runs);
  return f;
}

// ---- a big directory -----------------------------------------------------------------

// 200,000 entries in all; the file list of the small directory, 500 rows,
// is the measure of a page and of the memory of an ordinary panel.
constexpr int kBigFiles = 199700, kBigArchives = 300, kSmallFiles = 500;
// Rounds of figure 7 after the warm one (PEER_BIG_RUNS sets another number).
int BigRuns() {
  const char* n = std::getenv("PEER_BIG_RUNS");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 3;
}

struct BigDirFigures {
  std::vector<double> start_ms, tab_ms, peak_kb, mc_start_ms, mc_peak_kb;
  std::vector<double> end_ms, end_bytes, pgup_ms, pgup_bytes;  // in the file list of every entry
  std::vector<double> small_page_bytes, small_peak_kb;         // PgDn in a 500-row file list
  std::vector<double> small_end_bytes, small_pgup_bytes;       // Home, then End and PgUp there
};

// PEER_DUMP=1: the bytes a key made the program send, escaped, on stderr.
void DumpBytes(const char* what, const std::string& out, size_t from, size_t to) {
  if (std::getenv("PEER_DUMP") == nullptr) return;
  std::string text;
  for (size_t i = from; i < to && i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) text += "\\e";
    else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    } else text += static_cast<char>(c);
  }
  std::fprintf(stderr, "---- %s, %zu bytes:\n%s\n", what, to - from, text.c_str());
}

void MakeBigDirectory(const fs::path& dir) {
  fs::create_directories(dir);
  char name[64];
  for (int i = 0; i < kBigFiles; ++i) {
    std::snprintf(name, sizeof name, "quarterly-report-%05d.txt", i);
    WriteText(dir / name, "");
  }
  for (int i = 0; i < kBigArchives; ++i) {
    std::snprintf(name, sizeof name, "nightly-backup-%03d.arj", i);
    WriteText(dir / name, "x");
  }
}

// The first complete screen in the big directory, then Tab to the list of
// every file, and the peak memory of that session; mc's first screen beside.
BigDirFigures BigDirectory(const Machine& m, bool have_mc) {
  BigDirFigures f;
  const fs::path big = m.d / "big";
  MakeBigDirectory(big);
  fs::create_directories(m.d / "small");
  // Names of the same kind as the big directory's, so that a page of rows
  // costs the terminal the same.
  char name[64];
  for (int i = 0; i < kSmallFiles; ++i) {
    std::snprintf(name, sizeof name, "quarterly-report-%05d.txt", i);
    WriteText(m.d / "small" / name, "");
  }
  for (int i = 0; i < BigRuns() + 1; ++i) {  // the first round warms the caches
    {
      Session s(m, Molvek(m), {}, big);
      const Wait w = s.Started([&] { return MolvekPanel(s) && s.Has("ARJ"); });
      if (!w.ok) break;
      const Wait tab = s.AfterKey("Tab", [&] { return s.Has("[FILE LIST]"); });
      if (i > 0 && tab.ok) {
        f.start_ms.push_back(w.ms);
        f.tab_ms.push_back(tab.ms);
        f.peak_kb.push_back(static_cast<double>(PeakResidentKb(s.t().pid())));
        const size_t before_end = s.t().BytesReceived();
        const Wait end = s.AfterKey("End", [] { return true; }, kKeyQuietMs);
        const size_t before_up = s.t().BytesReceived();
        const Wait up = s.AfterKey("PgUp", [] { return true; }, kKeyQuietMs);
        DumpBytes("End", s.t().Output(), before_end, before_up);
        DumpBytes("PgUp", s.t().Output(), before_up, s.t().BytesReceived());
        if (end.ok && up.ok) {
          f.end_ms.push_back(end.ms);
          f.end_bytes.push_back(static_cast<double>(end.bytes));
          f.pgup_ms.push_back(up.ms);
          f.pgup_bytes.push_back(static_cast<double>(up.bytes));
        }
      }
      s.t().Key("Esc");
      s.t().WaitForQuiet(100, 2000);
      s.t().Key("Alt-Q");
      s.t().WaitForExit(3000);
    }
    if (i > 0) {
      Session s(m, Molvek(m), {}, m.d / "small");
      if (s.Started([&] { return MolvekPanel(s); }).ok && s.AfterKey("Tab", [&] { return s.Has("[FILE LIST]"); }).ok) {
        f.small_peak_kb.push_back(static_cast<double>(PeakResidentKb(s.t().pid())));
        const size_t before_page = s.t().BytesReceived();
        const Wait page = s.AfterKey("PgDn", [] { return true; }, kKeyQuietMs);
        DumpBytes("PgDn in 500 rows", s.t().Output(), before_page, s.t().BytesReceived());
        if (page.ok) f.small_page_bytes.push_back(static_cast<double>(page.bytes));
        // The same keys as in the big panel, from its first page.
        s.AfterKey("Home", [] { return true; }, kKeyQuietMs);
        const Wait end = s.AfterKey("End", [] { return true; }, kKeyQuietMs);
        const Wait up = s.AfterKey("PgUp", [] { return true; }, kKeyQuietMs);
        if (end.ok && up.ok) {
          f.small_end_bytes.push_back(static_cast<double>(end.bytes));
          f.small_pgup_bytes.push_back(static_cast<double>(up.bytes));
        }
      }
      s.t().Key("Esc");
      s.t().WaitForQuiet(100, 2000);
      s.t().Key("Alt-Q");
      s.t().WaitForExit(3000);
    }
    if (have_mc) {
      Session s(m, m.mc, {"-u"}, big);
      const Wait w = s.Started([&] {
        return s.t().RowUtf8(25).find("Quit") != std::string::npos && s.Has("nightly-~");
      });
      if (w.ok && i > 0) {
        f.mc_start_ms.push_back(w.ms);
        f.mc_peak_kb.push_back(static_cast<double>(PeakResidentKb(s.t().pid())));
      }
      s.t().Key("F10");
      s.t().WaitForExit(3000);
    }
  }
  std::error_code ec;
  fs::remove_all(big, ec);
  fs::remove_all(m.d / "small", ec);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(MOLVEK_BIN_DIR);
  std::printf("peer: molvek against Midnight Commander (mc -u) and the real arj, 80 x 25 pseudo-terminal, "
              "medians of %d interleaved sessions (%d for the start-up)\n",
              kRuns, kRuns + kStartOnlyRuns);
  if (Which("arj").empty()) {
    std::printf("peer: the real arj is not installed; nothing measured\n");
    return 1;
  }
  const bool have_mc = !Which("mc").empty();
  if (!have_mc) std::printf("peer: mc is not installed (./setup bench installs it); its columns stay empty\n");
  Machine m(bin);
  if (!m.Build()) {
    std::printf("peer: the 500-entry archive could not be made\n");
    return 1;
  }

  // Warm-up of every program and of the files, then the interleaved runs.
  Samples mol, mc;
  std::vector<double> arj, arj_pinned, layer_l;
  if (Wanted(1) || Wanted(2) || Wanted(5)) {
    MolvekOpen(m);
    if (have_mc) McOpen(m);
    TimedRun({"arj", "l", "big.arj"}, m.proj, m.SideListing());
    for (int i = 0; i < kRuns; ++i) {
      const double l = LayerList(m);
      if (l >= 0) layer_l.push_back(l);
      mol.Add(MolvekOpen(m));
      if (have_mc) mc.Add(McOpen(m));
      const double a = TimedRun({"arj", "l", "big.arj"}, m.proj, m.SideListing());
      if (a >= 0) arj.push_back(a);
      const double p = TimedRun({"arj", "l", "big.arj"}, m.proj, m.SideListing(), true);
      if (p >= 0) arj_pinned.push_back(p);
    }
    for (int i = 0; i < kStartOnlyRuns; ++i) {
      OpenRun r;
      r.start = MolvekStart(m);
      mol.Add(r);
      if (have_mc) {
        r.start = McStart(m);
        mc.Add(r);
      }
    }
  }
  const bool mc_browses = have_mc && !mc.open_ms.empty();

  Verdict v;
  // 1. Start-up.
  if (Wanted(1)) {
    const double mt = Median(mol.start_ms), ct = Median(mc.start_ms);
    if (mol.start_ms.empty()) {
      std::printf("1 start-up      molvek: the first screen did not appear\n");
      ++v.unmeasured;
    } else if (mc.start_ms.empty()) {
      std::printf("1 start-up      molvek %.1f ms, %s bytes | mc not measured | target <= 1/5 of mc's: not judged\n",
                  mt, Thousands(static_cast<long long>(Median(mol.start_bytes))).c_str());
      ++v.unmeasured;
    } else {
      const double ratio = mt / ct;
      std::printf("1 start-up      molvek %.1f ms, %s bytes | mc %.1f ms, %s bytes | ratio %.2f "
                  "(target <= 0.20) %s\n",
                  mt, Thousands(static_cast<long long>(Median(mol.start_bytes))).c_str(), ct,
                  Thousands(static_cast<long long>(Median(mc.start_bytes))).c_str(), ratio, v.Mark(ratio <= 0.20));
    }
  }
  // 2. Opening the 500-entry archive.
  if (Wanted(2)) {
    const double mo = Median(mol.open_ms), a = Median(arj);
    std::string mc_part = !have_mc     ? "mc not installed"
                          : mc_browses ? ""
                                       : "mc did not show the archive through its uarj browser";
    if (mc_browses) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "mc (uarj browser) %.1f ms, %s bytes, molvek/mc %.2f", Median(mc.open_ms),
                    Thousands(static_cast<long long>(Median(mc.open_bytes))).c_str(), mo / Median(mc.open_ms));
      mc_part = buf;
    }
    if (mol.open_ms.empty() || arj.empty()) {
      std::printf("2 open 500      molvek: the listing did not appear | arj l %.1f ms | %s\n", a, mc_part.c_str());
      ++v.unmeasured;
    } else {
      const double ratio = mo / a;
      const double pinned = Median(arj_pinned);
      std::printf("2 open 500      molvek %.1f ms, %s bytes | arj l > file alone %.1f ms | molvek/arj %.2f "
                  "(target <= 0.30) %s | %s | (arj l with TZ pinned %.1f ms, molvek/that %.2f)\n",
                  mo, Thousands(static_cast<long long>(Median(mol.open_bytes))).c_str(), a, ratio,
                  v.Mark(ratio <= 0.30), mc_part.c_str(), pinned, mo / pinned);
    }
    if (layer_l.empty() || arj.empty()) {
      std::printf("2 molvek-arj l  not measured\n");
      ++v.unmeasured;
    } else {
      const double ratio = Median(layer_l) / a;
      std::printf("2 molvek-arj l  500 entries > file %.2f ms | arj l > file %.2f ms | ratio %.2f (target <= 0.20) %s\n",
                  Median(layer_l), a, ratio, v.Mark(ratio <= 0.20));
    }
  }
  // 3 and 4. Bar moves, idle.
  const bool bars = Wanted(3) || Wanted(4);
  const BarFigures mb = bars ? MolvekBar(m) : BarFigures{};
  const BarFigures cb = bars && have_mc ? McBar(m) : BarFigures{};
  if (bars) {
    if (mb.row_bytes.empty()) {
      std::printf("3 bar move      molvek: the bar did not move\n");
      ++v.unmeasured;
    } else {
      const double rb = Median(mb.row_bytes);
      char mc_part[120] = "mc not measured";
      if (!cb.row_bytes.empty()) {
        std::snprintf(mc_part, sizeof mc_part, "mc row %.0f bytes %.2f ms, page %.0f bytes %.2f ms",
                      Median(cb.row_bytes), Median(cb.row_ms), Median(cb.page_bytes), Median(cb.page_ms));
      }
      std::printf("3 bar move      molvek row %.0f bytes %.2f ms (target < 200 bytes) %s; page %.0f bytes %.2f ms "
                  "(target < 200 bytes) %s | %s\n",
                  rb, Median(mb.row_ms), v.Mark(rb < 200), Median(mb.page_bytes), Median(mb.page_ms),
                  v.Mark(!mb.page_bytes.empty() && Median(mb.page_bytes) < 200), mc_part);
    }
    if (mb.idle.empty()) {
      std::printf("4 idle CPU      molvek: not measured\n");
      ++v.unmeasured;
    } else {
      char mc_part[80] = "mc not measured";
      if (!cb.idle.empty()) std::snprintf(mc_part, sizeof mc_part, "mc %.3f %%", cb.idle_percent);
      std::printf("4 idle CPU      molvek %.3f %% of one processor over %d s in the directory panel "
                  "(target < 0.05 %%) %s | %s\n",
                  mb.idle_percent, kIdleMs / 1000, v.Mark(mb.idle_percent < 0.05), mc_part);
    }
  }
  // 5. Peak memory over the session that opened the archive.
  if (Wanted(5)) {
    const double mk = Median(mol.peak_kb), ck = Median(mc.peak_kb);
    if (mol.peak_kb.empty() || mc.peak_kb.empty() || !mc_browses) {
      std::printf("5 peak memory   molvek %s KB | mc %s | target <= 1/2 of mc's: not judged\n",
                  Thousands(static_cast<long long>(mk)).c_str(),
                  mc.peak_kb.empty() ? "not measured" : (Thousands(static_cast<long long>(ck)) + " KB").c_str());
      ++v.unmeasured;
    } else {
      const double ratio = mk / ck;
      std::printf("5 peak memory   molvek %s KB | mc %s KB | ratio %.2f (target <= 0.50) %s  "
                  "(VmHWM of the process, session opening the archive)\n",
                  Thousands(static_cast<long long>(mk)).c_str(), Thousands(static_cast<long long>(ck)).c_str(),
                  ratio, v.Mark(ratio <= 0.50));
    }
  }
  // 6. The ARJ file search.
  if (Wanted(6)) {
    const SearchFigures s = MolvekSearch(m);
    char alone[120];
    std::snprintf(alone, sizeof alone, "the walk and the list alone, in this process: %.2f ms (%d directories, %d archives)",
                  s.in_process_ms, s.directories, s.archives);
    if (!s.key_works) {
      std::printf("6 ARJ search    99 directories, 1000 files: F in the panel did not show the list | %s "
                  "(no target)\n",
                  alone);
      ++v.unmeasured;
    } else {
      std::printf("6 ARJ search    99 directories, 1000 files: %.1f ms from F to the list | %s (no target)\n",
                  Median(s.ms), alone);
    }
  }
  // 7. A directory of 200,000 long-named files and archives.
  if (Wanted(7)) {
    const BigDirFigures b = BigDirectory(m, have_mc);
    if (b.start_ms.empty()) {
      std::printf("7 big directory molvek: the first screen or the file list did not appear\n");
      ++v.unmeasured;
    } else if (b.mc_start_ms.empty()) {
      std::printf("7 big directory molvek first screen %.1f ms, Tab %.1f ms, peak %s KB | mc not measured: "
                  "not judged\n",
                  Median(b.start_ms), Median(b.tab_ms), Thousands(static_cast<long long>(Median(b.peak_kb))).c_str());
      ++v.unmeasured;
    } else {
      const double ms = Median(b.start_ms), tab = Median(b.tab_ms), mc_ms = Median(b.mc_start_ms);
      const double kb = Median(b.peak_kb), mc_kb = Median(b.mc_peak_kb);
      std::printf("7 big directory %d files: molvek first screen %.1f ms, mc %.1f ms, ratio %.2f (target <= 0.50) %s; "
                  "Tab to the file list %.1f ms, %.2f of mc's first screen (target <= 0.10) %s; peak memory "
                  "molvek %s KB, mc %s KB (target: no more than mc) %s\n",
                  kBigFiles + kBigArchives, ms, mc_ms, ms / mc_ms, v.Mark(ms <= 0.5 * mc_ms), tab, tab / mc_ms,
                  v.Mark(tab <= 0.1 * mc_ms), Thousands(static_cast<long long>(kb)).c_str(),
                  Thousands(static_cast<long long>(mc_kb)).c_str(), v.Mark(kb <= mc_kb));
    }
    if (b.end_ms.empty() || b.small_page_bytes.empty()) {
      std::printf("7 big panel     End and PgUp in the file list of %d rows: not measured\n", kBigFiles + kBigArchives);
      ++v.unmeasured;
    } else {
      const double page = Median(b.small_page_bytes);
      const double em = Median(b.end_ms), eb = Median(b.end_bytes), um = Median(b.pgup_ms), ub = Median(b.pgup_bytes);
      std::printf("7 big panel     %d rows: End %.2f ms (target < 5 ms) %s, %.0f bytes; PgUp %.2f ms (target < 5 ms) %s, "
                  "%.0f bytes; a page of a %d-row panel %.0f bytes (target: no more) %s\n",
                  kBigFiles + kBigArchives, em, v.Mark(em < 5), eb, um, v.Mark(um < 5), ub, kSmallFiles, page,
                  v.Mark(eb <= page * 1.1 && ub <= page * 1.1));
      if (!b.small_end_bytes.empty()) {
        // Not judged: the rows a key brings differ from the rows it replaces
        // in as many characters as their names do, and the last rows of the
        // big directory have aliases with six hash characters (Q~XXXXXX),
        // the 500-row panel's three (QUAR~XXX).
        std::printf("7 big panel     the same keys in the %d-row panel: End %.0f bytes, PgUp %.0f bytes (no target)\n",
                    kSmallFiles, Median(b.small_end_bytes), Median(b.small_pgup_bytes));
      }
      const double per_row =
          (Median(b.peak_kb) - Median(b.small_peak_kb)) * 1024 / (kBigFiles + kBigArchives - kSmallFiles);
      std::printf("7 memory a row  %.0f bytes a row above the %d-row figure (%s KB against %s KB) (target <= 300) %s\n",
                  per_row, kSmallFiles, Thousands(static_cast<long long>(Median(b.peak_kb))).c_str(),
                  Thousands(static_cast<long long>(Median(b.small_peak_kb))).c_str(), v.Mark(per_row <= 300));
    }
  }
  std::printf("peer: %d targets met, %d missed, %d not judged\n", v.met, v.missed, v.unmeasured);
  return 0;
}
