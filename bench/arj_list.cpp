// The cost of the archiver layer on a listing, on archives of 500 entries
// (short names, and names too long for a line of the real listing): the
// real "arj l" into a listing file, as the floor (also with TZ set to the
// zone file, as the layer runs it, which spares the real arj a check of
// that file for every date); "molvek-arj l" into the file; and the whole
// run as the program starts it, "molvek-cmd" with the tail
// "/C molvek-arj l NAME > C:\K.L". The runs take turns, so that a noisy
// machine bends all of them alike; medians of many runs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/arj/runner.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 500;
constexpr int kRuns = 41;
constexpr double kTarget = 1.3;  // at most this many times the real arj l

// Runs argv in dir with the environment given, its output into `out` (a
// listing file such as K.L; /dev/null when empty) and, when `tail` is set,
// that tail handed over as the programs of this system hand it; the wall
// time in milliseconds, or -1.
double TimedRun(const std::vector<std::string>& argv, const fs::path& dir, std::vector<std::string> env,
                const fs::path& out = {}, const std::string* tail = nullptr) {
  std::string out_path = out.empty() ? "/dev/null" : out.string();
  int tail_fd = -1;
  if (tail) {
    tail_fd = memfd_create("tail", 0);
    if (tail_fd < 0 || write(tail_fd, tail->data(), tail->size()) != static_cast<ssize_t>(tail->size())) return -1;
    lseek(tail_fd, 0, SEEK_SET);
    env.push_back("MOLVEK_TAIL_FD=" + std::to_string(tail_fd));
  }
  std::vector<char*> av, ev;
  std::vector<std::string> a = argv;
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  for (auto& s : env) ev.push_back(s.data());
  ev.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    int file = tail ? null : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(file, 1);
    dup2(null, 2);
    execve(a[0].c_str(), av.data(), ev.data());
    _exit(127);
  }
  if (tail_fd >= 0) close(tail_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

size_t Lines(const fs::path& p) {
  std::ifstream in(p);
  return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "molvek-bench-arj-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path top = tmpl, c = top / "c", d = top / "d";
  std::string arj = molvek::arj::FindRealArj();
  if (arj.empty()) {
    std::printf("arj_list: the real arj is not on PATH\n");
    return 1;
  }
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      "MOLVEK_DRIVES=C=" + c.string() + ";D=" + d.string(),
      "PATH=" + std::string(MOLVEK_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin"),
      "HOME=" + c.string(),
      "TMPDIR=" + c.string(),
      "XDG_RUNTIME_DIR=" + c.string(),
  };
  if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
  struct Archive {
    const char* label;
    const char* name;   // on the host
    const char* dos;    // as the program names it
    const char* stem;   // of the entry names
  };
  const Archive archives[] = {
      {"short names", "short.arj", "SHORT.ARJ", "f"},
      {"long names", "long.arj", "LONG.ARJ", "file-with-a-longer-name-"},
  };
  for (const Archive& ar : archives) {
    const fs::path src = top / "src" / ar.name;
    fs::create_directories(src);
    fs::create_directories(c);
    fs::create_directories(d);
    std::vector<std::string> add = {arj, "a", "-+", "-y", "-i", (d / ar.name).string()};
    for (int i = 0; i < kEntries; ++i) {
      char num[16];
      std::snprintf(num, sizeof num, "%04d", i);
      std::string name = std::string(ar.stem) + num + ".txt";
      std::ofstream(src / name) << "entry " << i << "\n";
      add.push_back(name);
    }
    if (TimedRun(add, src, env) < 0) {
      std::printf("arj_list: could not build the archive\n");
      fs::remove_all(top);
      return 1;
    }
  }
  const std::string layer = std::string(MOLVEK_BIN_DIR) + "/molvek-arj";
  const std::string cmd = std::string(MOLVEK_BIN_DIR) + "/molvek-cmd";
  bool all_met = true;
  for (const Archive& ar : archives) {
    const std::string tail = std::string("/C molvek-arj l ") + ar.dos + " > C:\\K.L";
    std::vector<double> real, pinned, alone, chain;
    std::vector<std::string> pinned_env = env;
    if (!std::getenv("TZ")) pinned_env.push_back("TZ=:/etc/localtime");
    for (int i = 0; i < kRuns; ++i) {
      real.push_back(TimedRun({arj, "l", "-+", ar.name}, d, env, c / "k.l"));
      pinned.push_back(TimedRun({arj, "l", "-+", ar.name}, d, pinned_env, c / "k.l"));
      alone.push_back(TimedRun({layer, "l", ar.dos}, d, env, c / "k.l"));
      chain.push_back(TimedRun({cmd}, d, env, {}, &tail));
    }
    const size_t lines = Lines(c / "k.l");
    for (auto* v : {&real, &pinned, &alone, &chain})
      if (std::find(v->begin(), v->end(), -1.0) != v->end() || lines != kEntries + 8) {
        std::printf("arj_list: a run failed (%s; %zu lines in K.L)\n", ar.label, lines);
        fs::remove_all(top);
        return 1;
      }
    const double r = Median(real), l = Median(alone), k = Median(chain);
    const bool met = k <= kTarget * r;
    all_met = all_met && met;
    std::printf("arj_list: %d entries, %s, median of %d runs: real arj l %.2f ms (with the zone pinned as the layer "
                "runs it %.2f ms); molvek-arj l %.2f ms (%.2f x); molvek-cmd /C molvek-arj l %.2f ms (%.2f x, "
                "target at most %.1f x: %s)\n",
                kEntries, ar.label, kRuns, r, Median(pinned), l, l / r, k, k / r, kTarget, met ? "met" : "MISSED");
  }
  fs::remove_all(top);
  std::printf("arj_list: %s\n", all_met ? "every target met" : "a target missed");
  return 0;
}
