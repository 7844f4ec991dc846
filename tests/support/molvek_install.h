// A scratch installation of the built programs for end-to-end runs, laid
// out as `setup run` leaves one: <root>/bin holds links to molvek and its
// helper programs and a copy of MOLVEK.HLP, and comes first on PATH; the
// drive map makes C: <root>/work (the work drive), D: <root>/home (also
// HOME) and E: the host's root; the user works in D:\PROJ. The whole root
// goes with the object. Also the steps every terminal run of molvek takes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/host.h"
#include "support/pty_harness.h"

namespace molvek::test {

class MolvekInstall {
 public:
  // The root is a fresh "<prefix>-XXXXXX" in the temporary directory.
  explicit MolvekInstall(std::string_view prefix);
  ~MolvekInstall();
  MolvekInstall(const MolvekInstall&) = delete;
  MolvekInstall& operator=(const MolvekInstall&) = delete;

  // molvek, molvek-cfg, molvek-cmd, molvek-arj and the test programs
  // `extra` linked into bin, MOLVEK.HLP copied there.
  ::testing::AssertionResult Install(std::initializer_list<std::string_view> extra = {});
  // One built program linked into bin, under the name `as` when given.
  ::testing::AssertionResult Link(std::string_view program, std::string_view as = {});
  // MOLVEK.CFG written into bin by molvek-cfg run in D:\PROJ; `options` go
  // before the directory argument.
  ::testing::AssertionResult Configure(std::string_view options = {});
  // Install() and then Configure(): what most terminal runs start from.
  ::testing::AssertionResult InstallAndConfigure() {
    if (::testing::AssertionResult installed = Install(); !installed) return installed;
    return Configure();
  }
  // molvek in D:\PROJ, the test environment with this PATH and drive map,
  // and `env` ("NAME=value") after them.
  PtyOptions Options(const std::vector<std::string>& env = {}) const;
  PtyHarness Start(const std::vector<std::string>& env = {}) const { return PtyHarness(Options(env)); }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& bin() const { return bin_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& proj() const { return proj_; }
  const std::filesystem::path& work() const { return work_; }
  const std::string& drives() const { return drives_; }  // MOLVEK_DRIVES
  const std::string& path() const { return path_; }      // PATH

 private:
  std::filesystem::path root_, bin_, home_, proj_, work_;
  std::string drives_, path_;
};

// Row 24 begins with key_bar within timeout_ms; then the screen is left to
// settle (quiet for 150 ms, 3 s at the most).
void WaitForKeyBar(PtyHarness& t, std::string_view key_bar, int timeout_ms = 10000);
// Started, with the directory panel up and quiet.
inline void WaitForPanel(PtyHarness& t) { WaitForKeyBar(t, "F1=HELP"); }
// One key at a time, as a person types, each given pause_ms to arrive on its
// own (keys sent in one write keep their order too: keys_e2e_test).
void Slowly(PtyHarness& t, std::string_view text, int pause_ms = 20);
// Alt-Q: the program ends within 5 s with exit code 1.
void Quit(PtyHarness& t);

}  // namespace molvek::test
