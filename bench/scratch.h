// What the benchmarks share: a scratch directory that goes with its object,
// and a configuration record that names the built programs.
#pragma once

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "program/config.h"

namespace molvek::bench {

// A fresh "<prefix>-XXXXXX" in the temporary directory, removed whole at the end.
struct Scratch {
  std::filesystem::path root;
  explicit Scratch(std::string_view prefix = "molvek-bench") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    root = mkdtemp(tmpl.data());
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// MOLVEK.CFG in `dir`: molvek-arj, less, vi and molvek-convert.
inline void WriteConfig(const std::filesystem::path& dir) {
  std::array<std::string, kConfigSlots> slots{"molvek-arj", "less", "vi", "", "", "",
                                              "molvek-convert", "", "1", ""};
  const ConfigRecord r = MakeConfigRecord(slots);
  std::ofstream(dir / "MOLVEK.CFG", std::ios::binary)
      .write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
}

// mc's settings in `home`: no hint line, no questions on the way out,
// nothing saved.
inline void WriteMcSettings(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / ".config" / "mc");
  std::ofstream(home / ".config" / "mc" / "ini", std::ios::binary)
      << "[Midnight-Commander]\nconfirm_exit=false\nauto_save_setup=false\nsafe_delete=false\n"
         "[Layout]\nmessage_visible=false\nxterm_title=false\n";
}

}  // namespace molvek::bench
