// Start-up figures: the time and the terminal bytes from the start of molvek
// to its first complete screen (in a pseudo-terminal read back by a terminal
// emulator), its resident memory then, and the time to scan a directory of
// 500 entries into the panel.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "dirpanel/scan.h"
#include "platform/console/scripted.h"
#include "platform/dos/dos.h"
#include "program/config.h"
#include "shell/shell.h"
#include "support/pty_harness.h"
#include "ui/colors.h"

#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using molvek::bench::Scratch;
using molvek::bench::WriteConfig;

// Reads the peak that Linux keeps for a process, in KB. The label "VmHWM:" is six characters long;
// strtol skips the blanks after it and stops at the unit. Without such a line the result is -1.
long PeakResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Starts the program anew for each run in one prepared directory and averages the time over the
// runs that reached the full screen.
void FirstScreen(int runs) {
  Scratch s;
  const fs::path work = s.root / "c", home = s.root / "d", proj = home / "proj";
  fs::create_directories(work);
  fs::create_directories(proj);
  for (int i = 0; i < 40; ++i) std::ofstream(proj / ("file" + std::to_string(i) + ".arj")) << "x";
  // The user's own configuration: one in the start directory would ask first.
  fs::create_directories(home / ".config" / "molvek");
  WriteConfig(home / ".config" / "molvek");
  std::vector<std::string> env = molvek::test::PtyHarness::DefaultEnv(home.string());
  env.push_back("MOLVEK_DRIVES=C=" + work.string() + ";D=" + home.string() + ";E=/");

  double total_ms = 0;
  size_t bytes = 0;
  long rss = -1;
  int ok = 0;
  for (int i = 0; i < runs; ++i) {
    molvek::test::PtyOptions o;
    o.program = std::string(MOLVEK_BIN_DIR) + "/molvek";
    o.cwd = proj.string();
    o.env = env;
    // Read before the harness is made, so starting the process is part of the time.
    const auto start = Clock::now();
    molvek::test::PtyHarness t(o);
    // Complete: the panel's last row drawn and the key bar on row 24.
    const bool done = t.WaitUntil(
        [&] {
          // Three places must be right together: the bottom row, the key bar above it and the disk
          // information in row 9. A screen drawn only in part fails at least one of them.
          return t.RowText(25).rfind("MOLVEK v 5.0", 0) == 0 && t.RowText(24).rfind("F1=HELP", 0) == 0 &&
                 t.RowText(9).find("[DISK INFO]") != std::string::npos;
        },
        10000);
    const auto end = Clock::now();
    // A run without a complete screen is left out of both the sum and the count, so it does not
    // distort the mean.
    if (!done) continue;
    ++ok;
    total_ms += Ms(end - start);
    // Bytes and memory are those of the last good run, not means. The memory must be read before
    // Alt-Q, as the entry in /proc goes with the process.
    bytes = t.BytesReceived();
    rss = PeakResidentKb(t.pid());
    t.Key("Alt-Q");
    t.WaitForExit(3000);
  }
  if (ok == 0) {
    std::printf("startup: the first screen did not appear\n");
    return;
  }
  std::printf("startup: first complete screen %.1f ms (mean of %d), %zu bytes to the terminal, peak resident %ld KB\n",
              total_ms / ok, ok, bytes, rss);
}

// Calls the scan and the panel inside this process, without a terminal, so only their own work is
// timed.
void Scan500() {
  Scratch s;
  const fs::path d = s.root / "d";
  fs::create_directories(d / "big");
  // These names are longer than the 8.3 form of DOS allows. With the 48 directories below, 498
  // entries are made here.
  for (int i = 0; i < 450; ++i) std::ofstream(d / "big" / ("archive-number-" + std::to_string(i) + ".arj")) << "x";
  for (int i = 0; i < 48; ++i) fs::create_directories(d / "big" / ("dir" + std::to_string(i)));
  molvek::dos::DriveMap map;
  map.root[2] = (s.root / "c").string();
  // The directory for C: is made before the map is handed over, so the drive points at something
  // that exists.
  fs::create_directories(map.root[2]);
  map.root[3] = d.string();
  molvek::dos::InitializeWith(map, (d / "big").string());
  molvek::con::InstallScripted();
  molvek::Program().WorkRoot = "C:\\";

  // "First" means the first scan in this process. The files were written a moment ago, so it does
  // not stand for a disk that has not been read yet.
  const auto cold_start = Clock::now();
  const int cold_rows = molvek::BrowseScan(molvek::Files());
  const double cold = Ms(Clock::now() - cold_start);

  constexpr int kRepeats = 50;
  // One clock reading spans all 50 scans and is divided by 50, so the cost of reading the clock
  // hardly counts.
  const auto warm_start = Clock::now();
  for (int i = 0; i < kRepeats; ++i) molvek::BrowseScan(molvek::Files());
  const double warm = Ms(Clock::now() - warm_start) / kRepeats;

  // The colours are fetched before the clock starts; the loop below times the panel alone.
  const molvek::ColorScheme& c = molvek::Colors();
  const auto panel_start = Clock::now();
  for (int i = 0; i < kRepeats; ++i) {
    molvek::DirectoryPanel(false, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
  }
  const double panel = Ms(Clock::now() - panel_start) / kRepeats;
  std::printf("startup: scan of a directory of %d entries: first %.2f ms, then %.2f ms; "
              "with the panel drawn and the disk info %.2f ms\n",
              cold_rows, cold, warm, panel);
}

}  // namespace

int main() {
  FirstScreen(5);
  Scan500();
  return 0;
}
