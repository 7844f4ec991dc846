// The cost of the archiver layer on a listing: the time of "molvek-arj l"
// (which runs the real arj's verbose listing and prints the DOS layout)
// against the real "arj l", on an archive of 500 entries.
#include <fcntl.h>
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

// Runs argv in dir with the environment given, its output into `out` (a
// listing file such as K.L; /dev/null when empty); the wall time in
// milliseconds, or -1.
double TimedRun(const std::vector<std::string>& argv, const fs::path& dir, const std::vector<std::string>& env,
                const fs::path& out = {}) {
  std::string out_path = out.empty() ? "/dev/null" : out.string();
  std::vector<char*> av, ev;
  std::vector<std::string> a = argv, e = env;
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  for (auto& s : e) ev.push_back(s.data());
  ev.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    int file = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(file, 1);
    dup2(null, 2);
    execve(a[0].c_str(), av.data(), ev.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "molvek-bench-arj-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  fs::path top = tmpl;
  fs::create_directories(top / "c");
  fs::create_directories(top / "d" / "src");
  std::string arj = molvek::arj::FindRealArj();
  if (arj.empty()) {
    std::printf("arj_list: the real arj is not on PATH\n");
    return 1;
  }
  std::vector<std::string> env = {
      "MOLVEK_DRIVES=C=" + (top / "c").string() + ";D=" + (top / "d").string(),
      "PATH=" + std::string(MOLVEK_BIN_DIR) + ":/usr/bin:/bin",
      "HOME=" + (top / "c").string(),
      "TMPDIR=" + (top / "c").string(),
      "XDG_RUNTIME_DIR=" + (top / "c").string(),
  };
  std::vector<std::string> add = {arj, "a", "-+", "-y", "-i", "../many.arj"};
  for (int i = 0; i < 500; ++i) {
    std::string name = "file-with-a-longer-name-" + std::to_string(i) + ".txt";
    std::ofstream(top / "d" / "src" / name) << "entry " << i << "\n";
    add.push_back(name);
  }
  if (TimedRun(add, top / "d" / "src", env) < 0) {
    std::printf("arj_list: could not build the archive\n");
    return 1;
  }
  const int kRuns = 21;
  std::vector<double> real, layer;
  for (int i = 0; i < kRuns; ++i) {
    real.push_back(TimedRun({arj, "l", "-+", "many.arj"}, top / "d", env, top / "c" / "k.l"));
    layer.push_back(TimedRun({std::string(MOLVEK_BIN_DIR) + "/molvek-arj", "l", "MANY.ARJ"}, top / "d", env,
                             top / "c" / "k.l"));
  }
  double r = Median(real), l = Median(layer);
  std::printf("arj_list: 500 entries into a listing file, median of %d runs: real arj l %.2f ms, "
              "molvek-arj l %.2f ms, layer adds %.2f ms\n",
              kRuns, r, l, l - r);
  fs::remove_all(top);
  return 0;
}
