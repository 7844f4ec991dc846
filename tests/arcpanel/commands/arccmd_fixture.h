// The archive panel's commands on a scratch machine: C: is the work drive,
// the user works in D:\WORK (E: is a further drive), archives are made by the
// real arj and opened the way Enter in the directory panel opens them, and
// every command goes through the interpreter, molvek-arj and the real arj.
// For the byte checks the interpreter is a recorder (arccmd_recorder) that
// writes down the exact tail it is given and passes chosen commands on.
//
// Each test body runs in a child process without a controlling terminal, as
// in CI: the pause after a run waits for a key on the terminal, and a
// question of the archiver must never wait on the developer's one.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arcpanel/listing.h"
#include "arcpanel/panel.h"
#include "compress/compress.h"
#include "dirpanel/filelist.h"
#include "exec/exec.h"
#include "shell/shell_fixture.h"
#include "support/host.h"
#include "ui/colors.h"

namespace molvek::testing {

using test::ProgramBuilt;
using test::RealArj;
using test::ShellOutput;

// BIOS words of the archive panel's keys (scan << 8 | character).
namespace ak {
inline constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Space = 0x3920, Down = 0x5000, Up = 0x4800;
inline constexpr uint16_t CtrlE = 0x1205, CtrlP = 0x1910, CtrlR = 0x1312, CtrlV = 0x2F16;
inline constexpr uint16_t AltA = 0x1E00, AltC = 0x2E00, AltD = 0x2000, AltF = 0x2100, AltI = 0x1700;
inline constexpr uint16_t AltM = 0x3200, AltP = 0x1900, AltR = 0x1300, AltU = 0x1600, AltV = 0x2F00;
inline constexpr uint16_t AltX = 0x2D00;
inline constexpr uint16_t F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F8 = 0x4200;
inline constexpr uint16_t AltF1 = 0x6800, AltF2 = 0x6900, AltF3 = 0x6A00, AltF4 = 0x6B00;
}  // namespace ak

class ArcCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProgramBuilt("molvek-cmd") || !ProgramBuilt("molvek-arj") || !ProgramBuilt("arccmd_recorder") ||
        !ProgramBuilt("arccmd_viewer") || !ProgramBuilt("arccmd_editor")) {
      GTEST_SKIP() << "molvek-cmd, molvek-arj and the arccmd test programs are not built";
    }
    if (std::system("command -v arj >/dev/null 2>&1") != 0) GTEST_SKIP() << "the real arj is not installed";
    script_ = &FreshConsole();
    scratch_.Start('D', "work");
    fs::create_directories(Drive('D') / "out");
    drives_ = std::make_unique<EnvVar>("MOLVEK_DRIVES", "C=" + Drive('C').string() + ";D=" + Drive('D').string() +
                                                            ";E=" + Drive('E').string());
    ProgramState& p = Program();
    p.WorkRoot = "C:\\";
    p.StartDrive = 3;
    p.StartDirectory = "D:\\WORK";
    p.CurrentDirectory = "D:\\WORK";
    p.ExtractPath = "D:\\OUT";
    Configuration& c = Config();
    c.ArjProgram = "molvek-arj";
    c.ViewerProgram = "arccmd_viewer";
    c.EditorProgram = "arccmd_editor";
    c.VirusCheckProgram = "arccmd_viewer";
    c.CompressionMethod = "1";
    c.ShellProgram = "COMMAND.COM";
  }

  fs::path Drive(char letter) const { return scratch_.Drive(letter); }
  fs::path Work() const { return Drive('D') / "work"; }
  fs::path WorkDrive() const { return Drive('C'); }
  con::ScriptedBackend& Keys() { return *script_; }

  // An archive made by the real arj in dir from files written there first
  // (host names as a Linux user has them, in lower case).
  void MakeArchive(const fs::path& dir, const std::string& archive,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(dir);
    std::string names;
    for (const auto& [name, text] : files) {
      WriteFile(dir / name, text);
      names += " '" + name + "'";
    }
    std::string output;
    ASSERT_TRUE(RealArj(dir, "a -i -y '" + archive + "'" + names, &output)) << output;
    for (const auto& [name, text] : files) fs::remove(dir / name);
  }
  // X.ARJ in D:\WORK with A.TXT, B.TXT and C.TXT.
  void MakeThreeEntryArchive() {
    MakeArchive(Work(), "x.arj", {{"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}, {"c.txt", "charlie\n"}});
  }

  // The interpreter becomes the recorder; the commands whose argument text
  // begins with one of the prefixes (separated by "|") still run.
  void Record(const std::string& pass = "l ") {
    record_file_ = scratch_.Root() / "recorded.txt";
    comspec_ = std::make_unique<EnvVar>("COMSPEC", std::string(MOLVEK_BIN_DIR) + "/arccmd_recorder");
    record_ = std::make_unique<EnvVar>("ARCCMD_RECORD", record_file_.string());
    pass_ = std::make_unique<EnvVar>("ARCCMD_PASS", pass);
  }
  // The tails recorded, in order, each without its "/C ".
  std::vector<std::string> Recorded() const {
    std::vector<std::string> out;
    const std::string text = ReadFile(record_file_);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      if (line.rfind("/C ", 0) == 0) line.erase(0, 3);
      out.push_back(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }
  // The archiver's argument texts recorded after the listing that opened the
  // archive; the runs of other programs as "program arguments".
  std::vector<std::string> ArchiverLines() const {
    std::vector<std::string> all = Recorded();
    if (!all.empty() && all.front().rfind("molvek-arj l ", 0) == 0) all.erase(all.begin());
    for (std::string& line : all) {
      if (line.rfind("molvek-arj ", 0) == 0) line.erase(0, 11);
    }
    return all;
  }

  // The viewer's log: what it was given and what it read.
  void LogViewer() {
    view_log_ = scratch_.Root() / "viewer.log";
    view_env_ = std::make_unique<EnvVar>("ARCCMD_VIEW_LOG", view_log_.string());
  }
  std::string ViewerLog() const { return ReadFile(view_log_); }

  // Opens the archive in D:\WORK the way Enter in the directory panel does
  // and runs the archive panel over the keys queued before; what the runs
  // printed on the terminal ends up in output_.
  void OpenArchive(std::string_view name) {
    FileList& f = Files();
    f.RowCount = 1;
    f.CurrentRow = 1;
    f.RowLine[1] = std::string(name);
    f.RowName[1] = std::string(name);
    f.SelectMode = false;
    const fs::path capture = scratch_.Root() / "terminal.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    end_ = RunToEnd([] { OpenOrCompress(); });
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    output_ = ReadFile(capture);
  }

  // Runs body in a child process of its own session (no controlling
  // terminal, standard input the null device); its failures are the test's.
  void Detached(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      close(null);
      try {
        body();
      } catch (...) {
        ADD_FAILURE() << "an exception left the test body";
      }
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test body failed (see above)";
  }

  // The archive's entries as the real arj lists them, one name per line.
  std::string StoredNames(const fs::path& archive) const {
    return ShellOutput("arj v -i -jv -ja1 '" + archive.string() + "' 2>/dev/null");
  }
  // One entry's bytes as the real arj extracts them.
  std::string StoredText(const fs::path& archive, const std::string& entry) const {
    const fs::path out = scratch_.Root() / "check";
    fs::remove_all(out);
    fs::create_directories(out);
    if (!RealArj(out, "e -i -y '" + archive.string() + "' '" + out.string() + "/' '" + entry + "'")) {
      return "(not extracted)";
    }
    return ReadFile(out / entry);
  }

  static std::string Row(int i) { return Files().RowLine[static_cast<size_t>(i)].str(); }

  Scratch scratch_{"CDE"};
  EnvVar path_{"PATH", std::string(MOLVEK_BIN_DIR) + ":/usr/bin:/bin"};
  EnvVar arj_sw_{"ARJ_SW", std::nullopt};
  EnvVar comspec_unset_{"COMSPEC", std::nullopt};
  std::unique_ptr<EnvVar> drives_, comspec_, record_, pass_, view_env_;
  fs::path record_file_, view_log_;
  con::ScriptedBackend* script_ = nullptr;
  RunEnd end_;
  std::string output_;
};

}  // namespace molvek::testing
