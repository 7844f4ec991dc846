// A scratch machine for component tests: temporary directories as drives,
// the scripted console, a configuration file, the program's state reset.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "dirpanel/filelist.h"
#include "platform/console/scripted.h"
#include "platform/dos/dos.h"
#include "program/config.h"
#include "shell/shell.h"
#include "ui/colors.h"

namespace molvek::testing {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline std::array<std::string, kConfigSlots> DefaultSlots() {
  return {"molvek-arj", "less", "nano", "", "", "", "molvek-convert", "", "1", ""};
}

inline void WriteConfig(const fs::path& dir, const std::array<std::string, kConfigSlots>& slots = DefaultSlots()) {
  const ConfigRecord r = MakeConfigRecord(slots);
  WriteFile(dir / "MOLVEK.CFG", std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
}

// Drives on temporary directories: drive letter X is <scratch>/x.
class Scratch {
 public:
  explicit Scratch(std::string_view letters = "CD") {
    std::string tmpl = (fs::temp_directory_path() / "molvek-shell-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    root_ = made ? fs::path(made) : fs::path();
    for (char l : letters) {
      const fs::path d = root_ / std::string(1, static_cast<char>(l - 'A' + 'a'));
      fs::create_directories(d);
      map_.root[static_cast<size_t>(l - 'A')] = d.string();
    }
  }
  ~Scratch() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path Drive(char letter) const { return root_ / std::string(1, static_cast<char>(letter - 'A' + 'a')); }
  const fs::path& Root() const { return root_; }
  // Makes the DOS layer start in the drive's directory rel.
  void Start(char letter, const std::string& rel = "") {
    fs::path dir = Drive(letter);
    if (!rel.empty()) dir /= rel;
    fs::create_directories(dir);
    dos::InitializeWith(map_, dir.string());
  }
  static void SetFree(char letter, int64_t bytes) { dos::SetFreeSpaceForTesting(letter - 'A', bytes); }

 private:
  fs::path root_;
  dos::DriveMap map_;
};

// Every owner of state reset (ResetOwners) on a fresh scripted console.
inline con::ScriptedBackend& FreshConsole() {
  con::ScriptedBackend& s = con::InstallScripted();
  ResetOwners();
  Colors() = kColourScheme;
  Hooks().output.clear();
  return s;
}

// How a run of the program ended.
struct RunEnd {
  bool exited = false;  // through EndProcess
  int code = 0;
  bool exhausted = false;  // the scripted keys ran out first
};

template <class F>
RunEnd RunToEnd(F&& body) {
  RunEnd end;
  try {
    body();
  } catch (const ProgramExit& e) {
    end.exited = true;
    end.code = e.code;
  } catch (const con::ScriptExhausted&) {
    end.exhausted = true;
  }
  return end;
}

inline bool ScreenHas(std::string_view text) {
  return con::ScreenText().find(text) != std::string::npos;
}

// BIOS words of the keys the tests type.
namespace kw {
inline constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Tab = 0x0F09, Space = 0x3920;
inline constexpr uint16_t Up = 0x4800, Down = 0x5000, PgUp = 0x4900, PgDn = 0x5100, Home = 0x4700, End = 0x4F00;
inline constexpr uint16_t F1 = 0x3B00, F6 = 0x4000, F7 = 0x4100, F10 = 0x4400, AltQ = 0x1000, CtrlQ = 0x1011;
}  // namespace kw

}  // namespace molvek::testing
