// Opening an archive of 500 entries in the real program, in a terminal
// emulator: the time from Enter on its row to the complete archive panel
// (the status line, the first screenful of rows and the key bar drawn),
// next to the time of the real "arj l" on the same archive.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_harness.h"

namespace fs = std::filesystem;
using molvek::test::PtyHarness;
using molvek::test::PtyOptions;

namespace {

constexpr int kEntries = 500;
constexpr int kRuns = 9;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A list run with its output into a file; wall time in ms, -1 on failure.
double ListRun(const char* program, const char* archive, const fs::path& dir, const fs::path& out,
               const std::string& drives) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(file, 1);
    dup2(null, 2);
    setenv("MOLVEK_DRIVES", drives.c_str(), 1);
    if (std::string(program) == "arj") execlp("arj", "arj", "l", "-+", archive, static_cast<char*>(nullptr));
    else execl(program, program, "l", archive, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(std::chrono::steady_clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The time from `start` to the byte that completed the screen, -1 when it
// was not complete within 20 s. The terminal is read as bytes come (the
// harness's own waits look at the screen only every 10 ms, a step as long
// as the whole run).
double UntilShown(PtyHarness& t, std::chrono::steady_clock::time_point start, const std::function<bool()>& done) {
  const auto deadline = start + std::chrono::seconds(20);
  size_t seen = t.BytesReceived();
  for (;;) {
    t.Pump(0);
    const auto now = std::chrono::steady_clock::now();
    if (t.BytesReceived() != seen) {
      seen = t.BytesReceived();
      if (done()) return Ms(now - start);
    }
    if (now > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(25));
  }
}

bool Built(const char* name) { return fs::exists(fs::path(MOLVEK_BIN_DIR) / name); }

}  // namespace

int main() {
  for (const char* p : {"molvek", "molvek-cfg", "molvek-cmd", "molvek-arj"}) {
    if (!Built(p)) {
      std::printf("open_archive: %s is not built\n", p);
      return 1;
    }
  }
  std::string tmpl = (fs::temp_directory_path() / "molvek-bench-open-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path top = tmpl, bin = top / "bin", home = top / "home", proj = home / "proj", work = top / "work";
  const fs::path src = top / "src";
  for (const fs::path& d : {bin, proj, work, src}) fs::create_directories(d);
  for (const char* p : {"molvek", "molvek-cfg", "molvek-cmd", "molvek-arj", "MOLVEK.HLP"}) {
    fs::create_symlink(fs::path(MOLVEK_BIN_DIR) / p, bin / p);
  }
  std::string add = "cd '" + src.string() + "' && arj a -+ -y '" + (proj / "many.arj").string() + "'";
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    std::ofstream(src / name) << "entry " << i << "\n";
    add += std::string(" ") + name;
  }
  add += " >/dev/null 2>&1";
  const std::string drives = "C=" + work.string() + ";D=" + home.string();
  const char* path = std::getenv("PATH");
  const std::string path_value = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
  const std::string cfg = "cd '" + proj.string() + "' && env MOLVEK_DRIVES='" + drives + "' PATH='" + path_value +
                          "' '" + (bin / "molvek-cfg").string() + "' '" + bin.string() + "' >/dev/null";
  if (std::system(add.c_str()) != 0 || std::system(cfg.c_str()) != 0) {
    std::printf("open_archive: could not make the archive or the configuration\n");
    fs::remove_all(top);
    return 1;
  }

  // The floor and the archiver layer alone are timed right before each
  // Enter, so a quiet or a busy spell of the machine bends all three alike.
  const std::string layer_program = (bin / "molvek-arj").string();
  std::vector<double> real, layer;

  PtyOptions o;
  o.program = (bin / "molvek").string();
  o.cwd = proj.string();
  o.env = PtyHarness::DefaultEnv(home.string());
  for (std::string& e : o.env) {
    if (e.rfind("PATH=", 0) == 0) e = "PATH=" + path_value;
  }
  o.env.push_back("MOLVEK_DRIVES=" + drives);
  std::vector<double> open;
  {
    PtyHarness t(o);
    if (!t.WaitForTextAt(24, 1, "F1=HELP", 10000)) {
      std::printf("open_archive: the program did not start\n");
      fs::remove_all(top);
      return 1;
    }
    t.WaitForQuiet(200, 3000);
    for (int i = 0; i < kRuns; ++i) {
      // The bar is on "." after every fresh scan; MANY.ARJ is two rows down.
      t.Key("Down");
      t.Key("Down");
      t.WaitForQuiet(100, 2000);
      real.push_back(ListRun("arj", "many.arj", proj, top / "real.l", drives));
      layer.push_back(ListRun(layer_program.c_str(), "MANY.ARJ", proj, top / "layer.l", drives));
      const auto start = std::chrono::steady_clock::now();
      t.Key("Enter");
      const double ms = UntilShown(t, start, [&] {
        return t.RowText(23).find("[POS:  1 /500]") != std::string::npos &&
               t.RowText(22).find("F0014") != std::string::npos &&
               t.RowText(24).rfind("F1=HELP  F2=VIEW", 0) == 0;
      });
      const bool shown = ms >= 0;
      if (!shown) {
        std::printf("open_archive: the panel did not appear\n%s", t.ScreenUtf8().c_str());
        fs::remove_all(top);
        return 1;
      }
      open.push_back(ms);
      t.Key("Esc");
      t.WaitForTextAt(24, 1, "F1=HELP    F2", 5000);
      t.WaitForQuiet(100, 2000);
    }
    t.Key("Alt-Q");
    t.WaitForExit(5000);
  }
  const double r = Median(real), m = Median(open), l = Median(layer);
  std::printf("open_archive: %d entries, median of %d runs: Enter to complete panel %.2f ms, real arj l %.2f ms, "
              "ratio %.2f (target at most 0.30); molvek-arj l alone %.2f ms, ratio %.2f (target at most 0.20)\n",
              kEntries, kRuns, m, r, r > 0 ? m / r : 0.0, l, r > 0 ? l / r : 0.0);
  fs::remove_all(top);
  return 0;
}
