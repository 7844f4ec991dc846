// The desktop on a scratch machine, for running the directory panel.
#pragma once

#include <cstdio>
#include <string>

#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "shell/shell_fixture.h"
#include "ui/colors.h"

namespace molvek::testing {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = &FreshConsole();
    Program().WorkRoot = "C:\\";
    Program().ArchiveExtension = ".ARJ";
  }
  // Starts on D: in rel (made when missing) and draws the desktop.
  void StartIn(const std::string& rel = "") {
    scratch_.Start('D', rel);
    Scratch::SetFree('C', 1'000'000);
    Scratch::SetFree('D', 123'456'789);
    Program().StartDirectory = dos::GetDir(0);
    Program().CurrentDirectory = Program().StartDirectory;
    Program().ExtractPath = Program().StartDirectory;
    DrawDesktop();
  }
  fs::path D(const std::string& rel = "") const { return rel.empty() ? scratch_.Drive('D') : scratch_.Drive('D') / rel; }
  void Dirs(const std::string& in, std::initializer_list<const char*> names) {
    for (const char* n : names) fs::create_directories(D(in) / n);
  }
  void Files(const std::string& in, std::initializer_list<const char*> names, size_t size = 1) {
    fs::create_directories(D(in));
    for (const char* n : names) WriteFile(D(in) / n, std::string(size, 'x'));
  }
  // Archives A01.ARJ .. Ann.ARJ of 100 bytes each.
  void Archives(const std::string& in, int n) {
    fs::create_directories(D(in));
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "a%02d.arj", i);
      WriteFile(D(in) / name, std::string(100, 'x'));
    }
  }
  con::ScriptedBackend& Keys() { return *script_; }
  // The main panel, interactive, until its keys run out or it returns.
  RunEnd RunPanel(std::string* result = nullptr) {
    return RunToEnd([&] {
      const ColorScheme& c = Colors();
      std::string r = DirectoryPanel(true, "*.*", 6, 5, 15, 25, c.RowText, c.HighlightBar);
      if (result) *result = r;
    });
  }
  // Text of panel line k (screen row 6 + k) of the main panel.
  static std::string Line(int k, int left = 5) { return con::TextAt(left, 6 + k, 24); }
  static bool BarOn(int k, int left = 5) { return con::AttrAt(left, 6 + k) == Colors().HighlightBar; }

  Scratch scratch_;
  con::ScriptedBackend* script_ = nullptr;
};

}  // namespace molvek::testing
