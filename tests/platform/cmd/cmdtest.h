// A scratch machine for the interpreter's tests: drive C: (the work drive)
// and D: in a temporary directory, a private bin directory for PATH, and a
// way to run molvek-cmd with a tail and read back what happened.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/tail.h"

extern char** environ;

namespace molvek::cmd::testing {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline void MakeExecutable(const fs::path& p, const std::string& text) {
  WriteFile(p, text);
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

inline std::string BinPath(const std::string& name) {
  return std::string(MOLVEK_BIN_DIR) + "/" + name;
}

// What cmd_record wrote.
struct Record {
  bool valid = false;
  std::string cwd;
  bool got_tail = false;
  std::string tail;
  bool stdin_null = false;
  std::vector<std::string> argv;
};

inline Record ReadRecord(const fs::path& p) {
  Record r;
  std::string s = ReadFile(p);
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      fields.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() < 5) return r;
  r.valid = true;
  r.cwd = fields[0];
  r.got_tail = fields[1] == "1";
  r.tail = fields[2];
  r.stdin_null = fields[3] == "1";
  r.argv.assign(fields.begin() + 4, fields.end());
  return r;
}

class Machine {
 public:
  Machine() {
    std::string tmpl = (fs::temp_directory_path() / "molvek-cmd-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    top_ = made ? fs::path(made) : fs::path();
    for (const char* d : {"c", "d", "bin", "home"}) fs::create_directory(top_ / d);
    path_ = (top_ / "bin").string();
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  fs::path C() const { return top_ / "c"; }
  fs::path D() const { return top_ / "d"; }
  fs::path Bin() const { return top_ / "bin"; }
  fs::path Top() const { return top_; }
  fs::path Record() const { return top_ / "record"; }

  // molvek-cmd runs from a copy in dir (made when missing), which it takes
  // for its own directory, where the programs of this system come from.
  void UseInterpreterIn(const fs::path& dir) {
    fs::create_directories(dir);
    interpreter_ = (dir / "molvek-cmd").string();
    if (!fs::exists(interpreter_)) fs::copy_file(BinPath("molvek-cmd"), interpreter_);
  }

  // PATH for the run: the private bin directory, then these.
  void AddToPath(const std::string& dir) { path_ += ":" + dir; }
  void SetEnv(const std::string& entry) { extra_.push_back(entry); }

  struct Result {
    int status;
    std::string output;  // standard output and standard error
  };

  // molvek-cmd with the tail, handed over the way molvek hands it, started
  // in cwd; with a deadline (runs of the real arj), under timeout(1).
  Result Run(const std::string& tail, const fs::path& cwd, int deadline_seconds = 0) const {
    dos::SpawnOptions o;
    o.working_directory = cwd.string();
    o.stdin_null = true;
    o.stdout_path = (top_ / "output").string();
    o.stderr_to = dos::SpawnOptions::Stderr::kStdout;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view v = *e;
      if (v.starts_with("PATH=") || v.starts_with("MOLVEK_") || v.starts_with("HOME=") ||
          v.starts_with("SHELL=") || v.starts_with("PWD=")) {
        continue;
      }
      env.emplace_back(v);
    }
    env.push_back("PATH=" + path_);
    env.push_back("HOME=" + (top_ / "home").string());
    env.push_back("MOLVEK_DRIVES=C=" + C().string() + ";D=" + D().string());
    env.push_back("CMD_RECORD=" + Record().string());
    env.insert(env.end(), extra_.begin(), extra_.end());
    o.environment = env;
    int status = deadline_seconds > 0
                     ? dos::SpawnWithTail("/usr/bin/timeout",
                                          {"timeout", "-s", "KILL", std::to_string(deadline_seconds),
                                           interpreter_},
                                          tail, o)
                     : dos::SpawnWithTail(interpreter_, {"molvek-cmd"}, tail, o);
    return {status, ReadFile(top_ / "output")};
  }

 private:
  fs::path top_;
  std::string path_;
  std::vector<std::string> extra_;
  std::string interpreter_ = BinPath("molvek-cmd");
};

}  // namespace molvek::cmd::testing
