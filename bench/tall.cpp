// The terminal's height: what the program sends for a bar move and for a
// page, and its time to the first complete screen, at 80 x 50 beside
// 80 x 25 (molvek in a pseudo-terminal read back by a terminal emulator).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program/config.h"
#include "support/pty_harness.h"

#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using molvek::test::PtyHarness;
using molvek::test::PtyOptions;

using molvek::bench::Scratch;
using molvek::bench::WriteConfig;

// What Measure finds for one height. The time is a mean of five starts, while the byte counts come
// from the first start only.
struct Figures {
  double startup_ms = 0;
  double bar_bytes = 0;
  double page_bytes = 0;
  int page_rows = 0;
};

Figures Measure(int rows) {
  Scratch s;
  const fs::path work = s.root / "c", home = s.root / "d", proj = home / "proj";
  fs::create_directories(work);
  fs::create_directories(proj);
  // Enough files for three full pages on the taller screen: the third page begins at FILE118 and
  // shows 40 rows.
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%03d.arj", i);
    std::ofstream(proj / name) << "x";
  }
  fs::create_directories(home / ".config" / "molvek");
  WriteConfig(home / ".config" / "molvek");
  PtyOptions o;
  o.program = std::string(MOLVEK_BIN_DIR) + "/molvek";
  o.cwd = proj.string();
  o.env = PtyHarness::DefaultEnv(home.string());
  o.env.push_back("MOLVEK_DRIVES=C=" + work.string() + ";D=" + home.string() + ";E=/");
  o.rows = rows;
  // The rows added to the usual 25. Places counted from the bottom move down by this much, and
  // places near the top, such as row 9, stay. At 50 rows, extra is 25 and a page has 40 rows in
  // place of 15.
  const int extra = rows - 25;
  Figures f;
  f.page_rows = 15 + extra;
  constexpr int kRuns = 5;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    PtyHarness t(o);
    const bool done = t.WaitUntil(
        [&] {
          // The last condition looks at the panel's lowest row, 21 or 46, so a panel that has not
          // been filled to its full height does not count as complete.
          return t.RowText(25 + extra).rfind("MOLVEK v 5.0", 0) == 0 && t.RowText(24 + extra).rfind("F1=HELP", 0) == 0 &&
                 t.RowText(9).find("[DISK INFO]") != std::string::npos && t.RowText(6 + f.page_rows).find("FILE") != std::string::npos;
        },
        10000);
    f.startup_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!done) {
      std::printf("tall: the first screen did not appear at 80 x %d\n", rows);
      return f;
    }
    // Lets the rest of the start-up output arrive, so that it is not counted as part of the first
    // bar move.
    t.WaitForQuiet(150, 3000);
    if (run == 0) {
      constexpr int kMoves = 10;
      const size_t before = t.BytesReceived();
      for (int k = 1; k <= kMoves; ++k) {
        t.Key("Down");
        // Waits until the bar's colour, bright white on black, has reached the next row before
        // sending another key, so that moves are not merged. Ten moves end on row 17, above the
        // panel's last row at either height, so nothing scrolls.
        t.WaitUntil([&] { return t.Cell(7, 7 + k).DosAttr() == 0x0F; }, 3000);
      }
      t.WaitForQuiet(100, 3000);
      f.bar_bytes = static_cast<double>(t.BytesReceived() - before) / kMoves;
      constexpr int kPages = 3;
      const size_t before_pages = t.BytesReceived();
      for (int k = 1; k <= kPages; ++k) {
        char first[16];
        // The name expected in the top row after k pages. Two rows come before the first file,
        // hence the -2: with 15 rows a page the first page down starts at FILE013, with 40 rows at
        // FILE038.
        std::snprintf(first, sizeof first, "FILE%03d", k * f.page_rows - 2);
        t.Key("PgDn");
        t.WaitUntil([&] { return t.RowText(7).find(first) != std::string::npos; }, 3000);
        // The top row can be right while the lower ones are still coming, so the page is counted
        // only after a silence.
        t.WaitForQuiet(100, 3000);
      }
      f.page_bytes = static_cast<double>(t.BytesReceived() - before_pages) / kPages;
    }
    t.Key("Alt-Q");
    t.WaitForExit(3000);
  }
  f.startup_ms /= kRuns;
  return f;
}

}  // namespace

int main() {
  const Figures a = Measure(25), b = Measure(50);
  // Gives 0 when there is nothing to divide by, for example when no bytes were measured at 80 x
  // 25.
  auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
  std::printf("tall: bar move  80x25 %6.0f bytes, 80x50 %6.0f bytes: %.2fx (target at most 1.5x)\n", a.bar_bytes,
              b.bar_bytes, ratio(b.bar_bytes, a.bar_bytes));
  // A taller page must send more in total, so the cost of a row is shown too: 3000 bytes for 15
  // rows and 6000 for 40 are 2.00x a page but 0.75x a row.
  std::printf("tall: page      80x25 %6.0f bytes (%d rows), 80x50 %6.0f bytes (%d rows): %.2fx; per row shown %.2fx "
              "(target at most 1.5x)\n",
              a.page_bytes, a.page_rows, b.page_bytes, b.page_rows, ratio(b.page_bytes, a.page_bytes),
              ratio(b.page_bytes / b.page_rows, a.page_bytes / a.page_rows));
  std::printf("tall: start-up  80x25 %6.1f ms, 80x50 %6.1f ms: %.2fx (target at most 1.2x)\n", a.startup_ms,
              b.startup_ms, ratio(b.startup_ms, a.startup_ms));
  return 0;
}
