// A scratch machine for the archiver layer's tests: drives C: (the work
// drive) and D: in a temporary directory, a private home, runtime and
// temporary directory, and a PATH of a private bin directory, the build's
// bin directory and the system's. Every child runs with a deadline and is
// killed with its whole process group when it passes it, so no test can
// hang on the real arj.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/arj/runner.h"

namespace molvek::arj::testing {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string BinPath(const std::string& name) { return std::string(MOLVEK_BIN_DIR) + "/" + name; }

struct ProcessResult {
  int status = -1;  // exit status, 128 + signal
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input;           // standard input; empty: the null device
  bool hold_input = false;     // standard input a pipe that stays open until the child ends
  fs::path cwd;                // empty: drive D:'s root
  fs::path stdout_file;        // standard output into this file instead of a pipe
  int timeout_seconds = 60;
  std::vector<std::string> extra_env;  // NAME=value
  std::string tail;            // handed over as the interpreter's tail (MOLVEK_TAIL_FD)
  bool use_tail = false;
  // Once this file exists (or signal_if says so), the signal goes to the
  // child's process group, or with signal_child_only to the child alone.
  fs::path signal_when;
  std::function<bool()> signal_if;
  int signal = 0;
  bool signal_child_only = false;
};

class ArjMachine {
 public:
  ArjMachine() {
    signal(SIGPIPE, SIG_IGN);  // a child that ends before reading all its input
    std::string tmpl = (fs::temp_directory_path() / "molvek-arj-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    top_ = made ? fs::path(made) : fs::path();
    for (const char* d : {"c", "d", "bin", "home", "run", "tmp"}) fs::create_directory(top_ / d);
    fs::permissions(top_ / "run", fs::perms::owner_all);
  }
  ~ArjMachine() {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  ArjMachine(const ArjMachine&) = delete;
  ArjMachine& operator=(const ArjMachine&) = delete;

  fs::path top() const { return top_; }
  fs::path C() const { return top_ / "c"; }
  fs::path D() const { return top_ / "d"; }
  fs::path bin() const { return top_ / "bin"; }
  fs::path tmp() const { return top_ / "tmp"; }

  std::vector<std::string> Environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = {
        "MOLVEK_DRIVES=C=" + C().string() + ";D=" + D().string(),
        "PATH=" + bin().string() + ":" + MOLVEK_BIN_DIR + ":/usr/bin:/bin",
        "HOME=" + (top_ / "home").string(),
        "XDG_RUNTIME_DIR=" + (top_ / "run").string(),
        "TMPDIR=" + tmp().string(),
        "TZ=UTC",
        "LANG=C.UTF-8",
        "MOLVEK_WORK_ROOT=C:\\",
    };
    // An extra variable replaces the one of the same name.
    for (const std::string& e : extra) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size(), name) == 0; });
      env.push_back(e);
    }
    return env;
  }

  // Runs a program with an argument list, or with a tail handed over the
  // way the interpreter hands it to the programs of this system.
  ProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                const RunOptions& o = {}) const {
    ProcessResult r;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return r;
    int tail_fd = -1;
    if (o.use_tail) {
      tail_fd = memfd_create("tail", 0);
      if (write(tail_fd, o.tail.data(), o.tail.size()) != static_cast<ssize_t>(o.tail.size())) return r;
      lseek(tail_fd, 0, SEEK_SET);
    }
    std::vector<std::string> env = Environment(o.extra_env);
    if (o.use_tail) env.push_back("MOLVEK_TAIL_FD=" + std::to_string(tail_fd));
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av, ev;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    std::string cwd = (o.cwd.empty() ? D() : o.cwd).string();
    std::string out_file = o.stdout_file.string();
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      if (o.input.empty() && !o.hold_input) {
        int n = open("/dev/null", O_RDONLY);
        dup2(n, 0);
      } else {
        dup2(in[0], 0);
      }
      if (!out_file.empty()) {
        int f = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(f, 1);
      } else {
        dup2(out[1], 1);
      }
      dup2(err[1], 2);
      execve(argv[0].c_str(), av.data(), ev.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (tail_fd >= 0) close(tail_fd);
    std::atomic<bool> ended{false};
    std::thread feeder([&] {
      size_t done = 0;
      while (done < o.input.size()) {
        ssize_t n = write(in[1], o.input.data() + done, o.input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      while (o.hold_input && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      close(in[1]);
    });
    auto drain = [](int fd, std::string* into) {
      char buf[65536];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) into->append(buf, static_cast<size_t>(n));
      close(fd);
    };
    std::thread o_reader(drain, out[0], &r.out), e_reader(drain, err[0], &r.err);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_seconds);
    int status = 0;
    bool signalled = false;
    for (;;) {
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) break;
      if (o.signal != 0 && !signalled && (o.signal_if ? o.signal_if() : fs::exists(o.signal_when))) {
        kill(o.signal_child_only ? pid : -pid, o.signal);
        signalled = true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        r.timed_out = true;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Whatever the child's children still hold open ends with them.
    ended = true;
    kill(-pid, SIGKILL);
    feeder.join();
    o_reader.join();
    e_reader.join();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

  // "/C molvek-arj ARGS" through the interpreter.
  ProcessResult Arj(const std::string& args, RunOptions o = {}) const {
    o.use_tail = true;
    o.tail = "/C molvek-arj " + args;
    return Run(BinPath("molvek-cmd"), {}, o);
  }

  // The real archiver, directly, for making archives to test with.
  ProcessResult RealArj(const std::vector<std::string>& args, const fs::path& cwd = {}) const {
    RunOptions o;
    o.cwd = cwd;
    std::vector<std::string> a = args;
    if (!a.empty()) a.insert(a.begin() + 1, "-+");
    return Run(FindRealArj(), a, o);
  }

 private:
  fs::path top_;
};

}  // namespace molvek::arj::testing
