// The work area of a running program in a real terminal emulator, with the
// real archiver: a work drive of its own per program, a mapped one that
// another program holds refused, a signal while the editor runs, and the
// end of the program at a nested level.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

class WorkAreaRoad : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_.Install()); }

  static std::string DirLine(const PtyHarness& t, int k) { return t.RowText(6 + k).substr(4, 24); }
  static std::string EntryLine(const PtyHarness& t, int k) { return t.RowText(7 + k).substr(2, 74); }

  // The environment without a drive map: C: is a work drive of the
  // program's own under the cache directory.
  PtyOptions DefaultMap() const {
    PtyOptions o = m_.Options({"XDG_CACHE_HOME=" + (m_.root() / "cache").string()});
    std::erase_if(o.env, [](const std::string& e) { return e.rfind("MOLVEK_DRIVES=", 0) == 0; });
    return o;
  }
  std::vector<fs::path> WorkDrives() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(m_.root() / "cache" / "molvek", ec))
      if (e.path().filename().string().rfind("work-", 0) == 0) out.push_back(e.path());
    return out;
  }
  // Enter on the archive on line k of the directory panel.
  void OpenArchive(PtyHarness& t, int line, const std::string& shown) {
    WaitForPanel(t);
    for (int i = 1; i < line; ++i) t.Key("Down");
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : D:\\PROJ\\" + shown, 10000)) << t.ScreenUtf8();
    ASSERT_TRUE(t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 5000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
  }
  std::vector<fs::path> Kept(const fs::path& base) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file()) out.push_back(it->path());
    return out;
  }

  MolvekInstall m_{"molvek-work-e2e"};
  const fs::path &root_ = m_.root(), &proj_ = m_.proj(), &work_ = m_.work();
};

// A second start neither shares nor empties the first one's T$$; programs
// that ended leave no work drive behind.
TEST_F(WorkAreaRoad, EveryRunningProgramHasAWorkDriveOfItsOwn) {
  ASSERT_TRUE(m_.Configure());
  WriteFile(proj_ / "a.txt", "alpha\n");
  ASSERT_TRUE(RealArj(proj_, "a -y backup.arj a.txt"));
  fs::remove(proj_ / "a.txt");

  PtyHarness first(DefaultMap());
  OpenArchive(first, 3, "BACKUP.ARJ");
  ASSERT_EQ(WorkDrives().size(), 1u);
  const fs::path first_drive = WorkDrives()[0];
  EXPECT_TRUE(fs::is_directory(first_drive / "t$$"));

  PtyHarness second(DefaultMap());
  WaitForPanel(second);
  EXPECT_EQ(WorkDrives().size(), 2u);
  Quit(second);
  EXPECT_TRUE(fs::is_directory(first_drive / "t$$")) << "the second start emptied the first one's work area";
  EXPECT_EQ(WorkDrives(), std::vector<fs::path>{first_drive});

  first.Key("Esc");
  ASSERT_TRUE(first.WaitForTextAt(24, 1, "F1=HELP    F2", 5000)) << first.ScreenUtf8();
  Quit(first);
  EXPECT_TRUE(WorkDrives().empty());

  // One killed without a word: the next start clears its work drive away.
  PtyHarness killed(DefaultMap());
  WaitForPanel(killed);
  ASSERT_EQ(WorkDrives().size(), 1u);
  const fs::path left = WorkDrives()[0];
  killed.Signal(SIGKILL);
  ASSERT_TRUE(killed.WaitForExit(5000));
  // Beside it, one a start killed before its rename left half made two
  // minutes ago (cleared), and one a start is making now (kept).
  const fs::path half = m_.root() / "cache" / "molvek" / "new-HaLfMd";
  const fs::path making = m_.root() / "cache" / "molvek" / "new-MaKiNg";
  fs::create_directories(half / "t$$");
  fs::create_directories(making);
  fs::last_write_time(half, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  PtyHarness next(DefaultMap());
  WaitForPanel(next);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(half));
  EXPECT_TRUE(fs::is_directory(making));
  Quit(next);
}

TEST_F(WorkAreaRoad, AMappedWorkDriveThatAnotherProgramHoldsIsRefused) {
  ASSERT_TRUE(m_.Configure());
  PtyHarness first = m_.Start();
  WaitForPanel(first);
  PtyHarness second = m_.Start();
  ASSERT_TRUE(second.WaitForExit(10000)) << second.ScreenUtf8();
  EXPECT_EQ(second.ExitCode(), 1);
  second.Pump(100);
  EXPECT_FALSE(second.AltScreen());
  const std::string line = "The work drive C: (" + work_.string() + ") is in use by another running MOLVEK";
  EXPECT_NE(second.Output().find(line + "\r\n"), std::string::npos) << second.ScreenUtf8();
  Quit(first);
  PtyHarness third = m_.Start();
  WaitForPanel(third);
  Quit(third);
}

// SIGTERM while the editor runs: the editor's process group gets it, the
// program waits for it and shuts down; the edit, never put back, is kept and
// the user is told where; no list file stays.
TEST_F(WorkAreaRoad, ASignalWhileTheEditorRunsReachesItAndKeepsTheEdit) {
  const fs::path started = root_ / "editor-started", ended = root_ / "editor-ended";
  WriteFile(m_.bin() / "slowedit",
            "#!/bin/sh\n"
            "echo 'my edit' >> \"$1\"\n"
            "trap 'echo got-term > " + ended.string() + "; exit 0' TERM\n"
            "echo started > " + started.string() + "\n"
            "sleep 30 &\nwait\n");
  fs::permissions(m_.bin() / "slowedit", fs::perms::owner_all);
  ASSERT_TRUE(m_.Configure("--editor=slowedit"));
  WriteFile(proj_ / "a.txt", "alpha\n");
  ASSERT_TRUE(RealArj(proj_, "a -y backup.arj a.txt"));
  fs::remove(proj_ / "a.txt");

  PtyHarness t = m_.Start();
  OpenArchive(t, 3, "BACKUP.ARJ");
  t.Key("F3");
  ASSERT_TRUE(t.WaitUntil([&] { return fs::exists(started); }, 10000)) << t.ScreenUtf8();
  t.Signal(SIGTERM);
  ASSERT_TRUE(t.WaitForExit(10000)) << t.ScreenUtf8();
  EXPECT_EQ(t.TermSignal(), SIGTERM);
  EXPECT_EQ(ReadFile(ended), "got-term\n") << "the editor was not told";
  t.Pump(100);
  EXPECT_FALSE(t.AltScreen());
  const std::vector<fs::path> kept = Kept(work_ / "recover");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(kept[0]), "alpha\nmy edit\n");
  EXPECT_NE(t.Output().find("Changed files from T$$ kept in " + kept[0].parent_path().string() + "\r\n"),
            std::string::npos)
      << t.ScreenUtf8();
  for (const char* f : {"t$$", "l.l", "k.l", "y.l", "t.l", "comment.lst"}) EXPECT_FALSE(fs::exists(work_ / f)) << f;
}

// At a nested level Alt-Q, Ctrl-Q and a signal put the changed inner archive
// back first; nothing stays among the user's files.
TEST_F(WorkAreaRoad, TheEndAtANestedLevelPutsTheInnerArchiveBackFirst) {
  ASSERT_TRUE(m_.Configure());
  const fs::path build = root_ / "build";
  fs::create_directories(build);
  WriteFile(build / "deep.txt", "deep inside\n");
  WriteFile(build / "keep.txt", "kept inside\n");
  ASSERT_TRUE(RealArj(build, "a -y inner.arj deep.txt keep.txt"));
  // Stored with a time well before the change, which the archiver's update
  // (two-second steps) must see as newer.
  fs::last_write_time(build / "inner.arj", fs::file_time_type::clock::now() - std::chrono::hours(24));
  WriteFile(build / "note.txt", "outer note\n");
  ASSERT_TRUE(RealArj(build, "a -y outer.arj inner.arj note.txt"));
  fs::create_directories(proj_ / "sub");

  for (const char* end : {"Alt-Q", "Ctrl-Q", "SIGTERM"}) {
    fs::copy_file(build / "outer.arj", proj_ / "outer.arj", fs::copy_options::overwrite_existing);
    PtyHarness t = m_.Start();
    OpenArchive(t, 3, "OUTER.ARJ");
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : INNER.ARJ", 10000)) << t.ScreenUtf8();
    ASSERT_TRUE(t.WaitUntil([&] { return EntryLine(t, 2).substr(0, 13) == " KEEP     TXT"; }, 5000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    t.Key("D");
    ASSERT_TRUE(t.WaitForText("(Y/N)", 5000)) << t.ScreenUtf8();
    t.Key("Y");
    ASSERT_TRUE(t.WaitUntil([&] { return t.RowText(23).substr(59, 14) == "[POS:  1 /  1]"; }, 10000)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    if (std::string(end) == "SIGTERM") {
      t.Signal(SIGTERM);
    } else {
      t.Key(end);
    }
    ASSERT_TRUE(t.WaitForExit(15000)) << end << t.ScreenUtf8();
    EXPECT_FALSE(fs::exists(proj_ / "inner.arj")) << end << ": left among the user's files";

    const fs::path look = root_ / (std::string("look-") + end);
    fs::create_directories(look);
    ASSERT_TRUE(RealArj(look, "e -y '" + (proj_ / "outer.arj").string() + "' inner.arj")) << end;
    std::string listing;
    ASSERT_TRUE(RealArj(look, "l inner.arj", &listing)) << end << listing;
    EXPECT_EQ(listing.find("deep.txt"), std::string::npos) << end << ": the delete was lost\n" << listing;
    EXPECT_NE(listing.find("keep.txt"), std::string::npos) << end << listing;
    EXPECT_TRUE(Kept(work_ / "recover").empty()) << end;
  }
}

}  // namespace
