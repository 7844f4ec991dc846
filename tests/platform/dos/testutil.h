// Scratch directories and the fake interpreter's record, shared by the
// tests of this directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace molvek::dos::testing {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed again.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "molvek-dos-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? fs::path(made) : fs::path();
  }
  ~ScratchDir() {
    std::error_code ec;
    // Read-only directories made by a test would stop the removal.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// What the fake interpreter recorded.
struct FakeRecord {
  std::string cwd;
  bool stdin_null = false, var_left = true, fd_left = true, got_tail = false;
  std::string tail;
  bool valid = false;
};

inline FakeRecord ReadRecord(const fs::path& p) {
  FakeRecord r;
  std::string s = ReadFile(p);
  size_t at = s.find("tail:");
  if (at == std::string::npos) return r;
  std::string head = s.substr(0, at);
  r.tail = s.substr(at + 5);
  std::string lines[5];
  size_t pos = 0;
  for (std::string& l : lines) {
    size_t nl = head.find('\n', pos);
    if (nl == std::string::npos) return r;
    l = head.substr(pos, nl - pos);
    pos = nl + 1;
  }
  r.cwd = lines[0];
  r.stdin_null = lines[1] == "1";
  r.var_left = lines[2] == "1";
  r.fd_left = lines[3] == "1";
  r.got_tail = lines[4] == "1";
  r.valid = true;
  return r;
}

inline std::string FakeCmdPath() { return std::string(MOLVEK_BIN_DIR) + "/fakecmd"; }

}  // namespace molvek::dos::testing
