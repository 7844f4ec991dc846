// The directory scan of a directory of 200,000 long-named entries in this
// process, step by step: the DOS view (names read, aliases made, sorted),
// the browse scan and the size total of the first screen, the file list's scan of every entry,
// and the heap each holds. No targets here: bench-peer's figure 7 judges the
// whole program; these figures say where its time and memory go.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dirpanel/filelist.h"
#include "dirpanel/scan.h"
#include "platform/console/scripted.h"
#include "platform/dos/dos.h"
#include "program/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 199700, kArchives = 300, kRuns = 5;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

size_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "molvek-dirscan-XXXXXX").string();
  const fs::path root = mkdtemp(tmpl.data());
  const fs::path big = root / "d" / "big";
  fs::create_directories(big);
  fs::create_directories(root / "c");
  char name[64];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "quarterly-report-%05d.txt", i);
    std::ofstream(big / name);
  }
  for (int i = 0; i < kArchives; ++i) {
    std::snprintf(name, sizeof name, "nightly-backup-%03d.arj", i);
    std::ofstream(big / name) << "x";
  }
  molvek::dos::DriveMap map;
  map.root[2] = (root / "c").string();
  map.root[3] = (root / "d").string();
  molvek::con::InstallScripted();
  std::vector<double> first, list, view_kb, rows_kb;
  int browse_rows = 0, list_rows = 0;
  for (int run = 0; run <= kRuns; ++run) {
    // A fresh DOS layer each round: no view kept from the round before.
    molvek::dos::InitializeWith(map, big.string());
    molvek::FileList& f = molvek::Files();
    f.ClearRows();
    const size_t heap0 = HeapBytes();
    const auto at = Clock::now();
    browse_rows = molvek::BrowseScan(f);
    const int64_t bytes = molvek::dos::FileBytes("*.*");  // the first screen's "Dir Size"
    const double browse_ms = Ms(Clock::now() - at);
    const size_t heap1 = HeapBytes();
    f.ClearRows();
    const auto at2 = Clock::now();
    list_rows = molvek::MaskScan(f, "*.*");
    const double list_ms = Ms(Clock::now() - at2);
    const size_t heap2 = HeapBytes();
    if (run == 0 || bytes != kArchives) continue;
    first.push_back(browse_ms);
    list.push_back(list_ms);
    view_kb.push_back(static_cast<double>(heap1 - heap0) / 1024);
    rows_kb.push_back(static_cast<double>(heap2 - heap1) / 1024);
    f.ClearRows();
  }
  const int entries = kFiles + kArchives;
  std::printf("dirscan: %d entries, medians of %d rounds\n", entries, kRuns);
  std::printf("dirscan: browse scan and the directory's size (view made, %d rows) %.1f ms, heap +%.0f KB (%.0f bytes an entry)\n", browse_rows,
              Median(first), Median(view_kb), Median(view_kb) * 1024 / entries);
  std::printf("dirscan: file list scan (%d rows, view kept) %.1f ms, heap +%.0f KB (%.0f bytes a row)\n", list_rows,
              Median(list), Median(rows_kb), Median(rows_kb) * 1024 / entries);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
