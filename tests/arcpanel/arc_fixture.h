// Archive tests on a scratch machine: C: is the work drive, the user works
// in D:\WORK, A: is an empty diskette and E: another drive; listings in the
// layout molvek-arj prints, and real archives made by the real arj and
// listed through molvek-cmd and molvek-arj.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arcpanel/listing.h"
#include "compress/compress.h"
#include "dirpanel/filelist.h"
#include "shell/shell_fixture.h"
#include "support/host.h"

namespace molvek::testing {

// One entry line as molvek-arj l prints it: name 1-12, sizes 14-23 and
// 25-34, ratio 36-40, date 42-58, CRC 60-67, attributes 69-72, flags 73-78
// (77 "G" garbled, 78 "V" continued).
inline std::string EntryLine(std::string_view name, uint64_t original = 100, uint64_t compressed = 60,
                             bool garbled = false, bool continued = false) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-12.12s %10" PRIu64 " %10" PRIu64 " %-5.5s %-17.17s %8s %-4.4s%c%c%c%c%c%c",
                std::string(name).c_str(), original, compressed, "0.600", "26-12-22 10:00:00", "", "---A", ' ', 'B',
                ' ', '1', garbled ? 'G' : ' ', continued ? 'V' : ' ');
  return buf;
}

inline std::string TotalsLine(size_t count, uint64_t original, uint64_t compressed) {
  char buf[100];
  std::snprintf(buf, sizeof buf, "%5zu files %11" PRIu64 " %11" PRIu64 " %s", count, original, compressed, "0.600");
  return buf;
}

// A whole listing: banner, empty line, archive, date, header, rule, the
// entries, the closing rule and the totals: entries + 8 lines.
inline std::string Listing(const std::vector<std::string>& entries, std::string totals = "") {
  if (totals.empty()) totals = TotalsLine(entries.size(), 100 * entries.size(), 60 * entries.size());
  std::string out = "ARJ.EXE command lines over the Linux arj (molvek-arj)\n\n";
  out += "Processing archive: BACKUP.ARJ\n";
  out += "Archive date      : 2026-12-22 10:00:00\n";
  out += "Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n";
  out += "------------ ---------- ---------- ----- ----------------- -------- -----------\n";
  for (const std::string& e : entries) out += e + "\n";
  out += "------------ ---------- ---------- -----\n";
  out += totals + "\n";
  return out;
}

inline std::vector<std::string> NumberedEntries(int n) {
  std::vector<std::string> entries;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    entries.push_back(EntryLine(name));
  }
  return entries;
}

using test::ProgramBuilt;
using test::RealArj;
using test::ShellOutput;
inline bool HaveArchiver() { return ProgramBuilt("molvek-arj") && ProgramBuilt("molvek-cmd"); }

class ArcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = &FreshConsole();
    std::filesystem::create_directories(Work());
    scratch_.Start('D', "work");
    // The interpreter and the archiver started for the tests see the same drives.
    std::string drives;
    for (char l : std::string_view(kLetters)) {
      drives += std::string(drives.empty() ? "" : ";") + l + "=" + scratch_.Drive(l).string();
    }
    if (!drives_) drives_ = std::make_unique<EnvVar>("MOLVEK_DRIVES", drives);
    ProgramState& p = Program();
    p.WorkRoot = "C:\\";
    p.StartDirectory = "D:\\WORK";
    p.CurrentDirectory = "D:\\WORK";
    p.ExtractPath = "D:\\WORK";
    p.CopyTargetPath = "D:\\WORK";
    p.StartDrive = 3;
    Config().ArjProgram = "molvek-arj";
    Config().CompressionMethod = "1";
    Config().ShellProgram = "COMMAND.COM";
  }

  std::filesystem::path Work() const { return scratch_.Drive('D') / "work"; }
  std::filesystem::path WorkDrive() const { return scratch_.Drive('C'); }
  void WriteK(std::string_view text) { WriteFile(WorkDrive() / "k.l", text); }
  con::ScriptedBackend& Keys() { return *script_; }

  // A: is an empty diskette, E: another drive with files of its own.
  static constexpr const char* kLetters = "ACDE";
  Scratch scratch_{kLetters};
  EnvVar comspec_{"COMSPEC", std::nullopt};
  EnvVar path_{"PATH", std::string(MOLVEK_BIN_DIR) + ":/usr/bin:/bin"};
  EnvVar arj_sw_{"ARJ_SW", std::nullopt};
  std::unique_ptr<EnvVar> drives_;
  con::ScriptedBackend* script_ = nullptr;
};

}  // namespace molvek::testing
