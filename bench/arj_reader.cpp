// The header reader against the real archiver on a 500-entry archive (short
// names, and names too long for a line of the real listing): reading the
// headers, naming the entries and making the DOS listing, written into a
// listing file, beside the real "arj l" into a listing file. The runs take
// turns, so that a noisy machine bends both alike; medians of many runs.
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

#include "platform/arj/dos_listing.h"
#include "platform/arj/reader.h"
#include "platform/arj/runner.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 500;
constexpr int kRuns = 41;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// argv in dir, its standard output into `out`; the wall time in ms, or -1.
double TimedRun(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out) {
  std::vector<std::string> a = argv;
  std::vector<char*> av;
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(file, 1);
    dup2(null, 2);
    execv(a[0].c_str(), av.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = Ms(start, Clock::now());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The reader's whole part of a listing: open, read, name, format, write.
double TimedRead(const fs::path& archive, const std::string& dos_name, const fs::path& out, size_t& lines) {
  auto start = Clock::now();
  molvek::arj::ArchiveReading r = molvek::arj::ReadArchive(archive.string(), {.all_volumes = true});
  if (!r.ok()) return -1;
  molvek::arj::ArchiveNames names = molvek::arj::AssignArchiveNames(r);
  std::string text = molvek::arj::FormatDosListing(r, names, {molvek::arj::kDosBanner, dos_name, false});
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) close(fd);
  double ms = Ms(start, Clock::now());
  lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  return ok ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "molvek-bench-reader-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path top = tmpl;
  const std::string arj = molvek::arj::FindRealArj();
  if (arj.empty()) {
    std::printf("arj_reader: the real arj is not on PATH\n");
    return 1;
  }
  struct Archive {
    const char* label;
    const char* name;
    const char* dos;
    const char* stem;
  };
  const Archive archives[] = {
      {"short names", "short.arj", "SHORT.ARJ", "f"},
      {"long names", "long.arj", "LONG.ARJ", "file-with-a-longer-name-"},
  };
  for (const Archive& ar : archives) {
    const fs::path src = top / "src" / ar.name;
    fs::create_directories(src);
    std::vector<std::string> add = {arj, "a", "-+", "-y", "-i", (top / ar.name).string()};
    for (int i = 0; i < kEntries; ++i) {
      char num[16];
      std::snprintf(num, sizeof num, "%04d", i);
      std::string name = std::string(ar.stem) + num + ".txt";
      std::ofstream(src / name) << "entry " << i << "\n";
      add.push_back(name);
    }
    if (TimedRun(add, src, top / "add.log") < 0) {
      std::printf("arj_reader: could not build the archive\n");
      fs::remove_all(top);
      return 1;
    }
  }
  for (const Archive& ar : archives) {
    std::vector<double> real, reader;
    size_t lines = 0;
    for (int i = 0; i < kRuns; ++i) {
      real.push_back(TimedRun({arj, "l", "-+", ar.name}, top, top / "real.l"));
      reader.push_back(TimedRead(top / ar.name, ar.dos, top / "k.l", lines));
    }
    for (auto* v : {&real, &reader})
      if (std::find(v->begin(), v->end(), -1.0) != v->end() || lines != kEntries + 8) {
        std::printf("arj_reader: a run failed (%s; %zu lines)\n", ar.label, lines);
        fs::remove_all(top);
        return 1;
      }
    const double r = Median(real), d = Median(reader);
    std::printf("arj_reader: %d entries, %s, median of %d runs: real arj l into a file %.2f ms; reading the "
                "headers and writing the DOS listing %.3f ms (%.3f x)\n",
                kEntries, ar.label, kRuns, r, d, d / r);
  }
  fs::remove_all(top);
  return 0;
}
