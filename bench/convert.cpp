// molvek-convert on a 50 MB ZIP of 1,000 files (half text, half
// incompressible) beside the same work by hand: "bsdtar -x" into a
// directory, then "arj a" of the unpacked files. Target: the converter
// takes at most 1.2 times the sum of the two. The runs take turns, so a
// noisy machine bends both alike; medians of a few runs.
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

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;
constexpr size_t kFileBytes = 50 * 1000 * 1000 / kFiles;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

// argv in dir with output discarded; the wall time in ms, or -1.
double TimedRun(const std::vector<std::string>& argv, const fs::path& dir) {
  std::vector<std::string> a = argv;
  std::vector<char*> av;
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(127);
    execvp(av[0], av.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  if (std::system("command -v bsdtar >/dev/null && command -v arj >/dev/null") != 0) {
    std::printf("bench-convert: bsdtar or arj is not installed\n");
    return 0;
  }
  const fs::path top = fs::temp_directory_path() / ("molvek-bench-convert-" + std::to_string(getpid()));
  const fs::path src = top / "src", zip = top / "pack.zip";
  fs::create_directories(src / "docs");
  fs::create_directories(src / "data");
  uint32_t seed = 12345;
  for (int i = 0; i < kFiles; ++i) {
    const bool text = i % 2 == 0;
    const fs::path p = src / (text ? "docs" : "data") / ("file" + std::to_string(i) + (text ? ".txt" : ".bin"));
    std::string bytes(kFileBytes, '\0');
    for (size_t k = 0; k < bytes.size(); ++k) {
      seed = seed * 1664525u + 1013904223u;
      bytes[k] = text ? static_cast<char>('a' + (seed >> 27) % 16 + (k % 61 == 0 ? -87 : 0)) : static_cast<char>(seed >> 24);
    }
    std::ofstream(p, std::ios::binary) << bytes;
  }
  if (std::system(("cd '" + src.string() + "' && bsdtar -a -cf '" + zip.string() + "' docs data").c_str()) != 0) {
    std::printf("bench-convert: the ZIP could not be made\n");
    fs::remove_all(top);
    return 1;
  }
  const std::string converter = std::string(MOLVEK_BIN_DIR) + "/molvek-convert";
  std::vector<double> ours, by_hand;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path a = top / "a", b = top / "b";
    fs::remove_all(a);
    fs::remove_all(b);
    fs::create_directories(a);
    fs::create_directories(b / "x");
    const double c = TimedRun({converter, zip.string()}, a);
    const double x = TimedRun({"bsdtar", "-x", "-f", zip.string()}, b / "x");
    const double y = TimedRun({"arj", "a", "-+", "-y", "-i", "-r", "../pack.arj", "*"}, b / "x");
    if (c < 0 || x < 0 || y < 0) {
      std::printf("bench-convert: a run failed (%.0f %.0f %.0f)\n", c, x, y);
      fs::remove_all(top);
      return 1;
    }
    ours.push_back(c);
    by_hand.push_back(x + y);
  }
  const double o = Median(ours), h = Median(by_hand);
  std::printf("convert a 50 MB ZIP of %d files: molvek-convert %.0f ms, bsdtar -x + arj a %.0f ms, ratio %.2f (target <= 1.20)\n",
              kFiles, o, h, o / h);
  fs::remove_all(top);
  return 0;
}
