// The archive panel's extraction and maintenance commands in the real
// program, in a real terminal emulator, with the real archiver under
// molvek-cmd and molvek-arj. The archiver's questions are answered on the
// screen as a user answers them. The viewer is a program that shows the file
// and waits for Enter (and notes what it was given), the editor appends a
// line, the print spooler ("lp") keeps what it is sent. Several commands
// share one session of the program to keep the runs short; after each one
// the panel takes keys again and no list file is left on the work drive.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/molvek_install.h"

namespace {

namespace fs = std::filesystem;
using namespace molvek::test;

constexpr int kRun = 15000;  // an archiver run, generously
constexpr int kStep = 5000;  // a screen change

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

class ArchiveCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.Install({"arccmd_viewer", "arccmd_editor"}));
    ASSERT_TRUE(m_.Link("arj_fake_spooler", "lp"));
    ASSERT_TRUE(m_.Configure("--viewer=arccmd_viewer --editor=arccmd_editor"));
  }

  PtyHarness Start() const {
    return m_.Start({"ARCCMD_VIEW_WAIT=1", "ARCCMD_VIEW_LOG=" + (root_ / "viewer.log").string(),
                     "ARJ_SPOOL_OUT=" + (root_ / "printed").string()});
  }

  // An archive made by the real arj in D:\PROJ from (name, text) pairs.
  void MakeArchive(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files,
                   const std::string& options = "") {
    std::string names;
    for (const auto& [name, text] : files) {
      fs::create_directories((proj_ / name).parent_path());
      WriteFile(proj_ / name, text);
      names += " '" + name + "'";
    }
    ASSERT_TRUE(RealArj(proj_, "a -y " + options + " " + archive + names));
    for (const auto& [name, text] : files) fs::remove(proj_ / name);
  }

  static void WaitForDirectoryPanel(PtyHarness& t) { WaitForKeyBar(t, "F1=HELP    F2"); }
  // The archive panel is up and takes keys: its key bar, and quiet.
  static void WaitForArchivePanel(PtyHarness& t) { WaitForKeyBar(t, "F1=HELP  F2=VIEW", kRun); }
  // Line k of the archive panel, columns 3 to 76.
  static std::string Entry(const PtyHarness& t, int k) { return t.RowText(7 + k).substr(2, 74); }
  static std::string EntryName(const PtyHarness& t, int k) { return Entry(t, k).substr(0, 13); }

  // Opens the archive on line `line` of the directory panel.
  void Open(PtyHarness& t, int line, const std::string& name) {
    for (int i = 1; i < line; ++i) t.Key("Down");
    t.Key("Enter");
    ASSERT_TRUE(t.WaitForTextAt(4, 4, "Arj filename  : D:\\PROJ\\" + name, kRun)) << t.ScreenUtf8();
    WaitForArchivePanel(t);
  }

  // Space, and the tag seen before the next key: the move down that a tag
  // stuffs goes behind the keys already waiting.
  static void Tag(PtyHarness& t, int tagged) {
    t.Key("Space");
    char status[16];
    std::snprintf(status, sizeof status, "[TAGED:%3d]", tagged);
    ASSERT_TRUE(t.WaitForTextAt(23, 10, status, kStep)) << t.ScreenUtf8();
    t.WaitForQuiet(100, 2000);
  }

  // What every command leaves: the panel back and no list file.
  void PanelBackAndClean(PtyHarness& t) {
    WaitForArchivePanel(t);
    EXPECT_FALSE(fs::exists(work_ / "l.l"));
    EXPECT_FALSE(fs::exists(work_ / "comment.lst"));
    EXPECT_FALSE(fs::exists(work_ / "t.l"));
  }

  // Esc at level 0 leaves T$$ gone; then the program ends.
  void LeaveAndQuit(PtyHarness& t) {
    EXPECT_TRUE(fs::is_directory(work_ / "t$$"));
    t.Key("Esc");
    WaitForDirectoryPanel(t);
    EXPECT_FALSE(fs::exists(work_ / "t$$"));
    EXPECT_FALSE(fs::exists(work_ / "k.l"));
    Quit(t);
  }

  // A key for the pause after a run. The pause drops what was typed before
  // it took the terminal, so a key that came too early is typed again.
  static void AnswerPause(PtyHarness& t) {
    ASSERT_TRUE(t.WaitForText("Press any key to return to MOLVEK v 5.00", kRun)) << t.ScreenUtf8();
    for (int i = 0; i < 20; ++i) {
      t.Type("x");
      if (t.WaitForTextAt(24, 1, "F1=HELP  F2=VIEW", 500)) return;
    }
    FAIL() << "the pause took no key\n" << t.ScreenUtf8();
  }

  // The program has given the screen to `runs` programs since `mark` of
  // its output and taken it back after each: it enters its own screen
  // again once per run.
  static void WaitForScreenRuns(PtyHarness& t, size_t mark, int runs) {
    auto back = [&] {
      int n = 0;
      for (size_t at = mark; (at = t.Output().find(kEnterScreen, at)) != std::string::npos; at += kEnterScreen.size()) ++n;
      return n;
    };
    ASSERT_TRUE(t.WaitUntil([&] { return back() >= runs; }, kRun)) << back() << " runs\n" << t.ScreenUtf8();
  }
  static constexpr std::string_view kEnterScreen = "\x1b[?1049h";

  // One entry of an archive in D:\PROJ as the real archiver takes it out.
  std::string EntryOfArchive(const std::string& archive, const std::string& entry) const {
    const fs::path out = root_ / "check";
    fs::remove_all(out);
    fs::create_directories(out);
    EXPECT_TRUE(RealArj(out, "e -y '" + (proj_ / archive).string() + "' " + entry));
    return ReadFile(out / entry);
  }

  // Enter for the viewer, which shows the file and waits.
  void CloseViewer(PtyHarness& t) {
    ASSERT_TRUE(t.WaitForText("== end of view, press Enter ==", kRun)) << t.ScreenUtf8();
    t.Type("\r");
  }

  // The files under a recovery directory.
  static std::vector<fs::path> Kept(const fs::path& base) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file()) out.push_back(it->path());
    return out;
  }

  MolvekInstall m_{"molvek-arccmd-e2e"};
  const fs::path &root_ = m_.root(), &proj_ = m_.proj(), &work_ = m_.work();
};

// Extract highlighted (overwrite off: the question answered on the screen),
// tagged and all (overwrite on) into the path set by Alt-P; test; "L".
TEST_F(ArchiveCommands, ExtractionTestAndList) {
  MakeArchive("backup.arj", {{"alpha.txt", "text of alpha\n"}, {"beta.txt", "text of beta\n"},
                             {"gamma.txt", "text of gamma\n"}});
  fs::create_directories(proj_ / "out");
  WriteFile(proj_ / "out" / "beta.txt", "old beta\n");

  PtyHarness t = Start();
  WaitForDirectoryPanel(t);
  Open(t, 3, "BACKUP.ARJ");
  EXPECT_EQ(t.RowText(5).substr(55, 20), "[NOT OVERWRITE MODE]");

  t.Key("Alt-P");
  ASSERT_TRUE(t.WaitForText("[Archive Option - PATH", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "PATH: ", kStep)) << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  Slowly(t, "D:\\PROJ\\OUT");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(3, 4, "Extracted dir : D:\\PROJ\\OUT", kStep)) << t.ScreenUtf8();
  WaitForArchivePanel(t);

  // E on BETA, which lies there already: the archiver asks, the user says no.
  t.Key("Down");
  t.Key("E");
  ASSERT_TRUE(t.WaitForText("Overwrite", kRun)) << t.ScreenUtf8();
  t.Type("n\r");
  ASSERT_TRUE(t.WaitForText("new filename?", kRun)) << t.ScreenUtf8();
  t.Type("n\r");
  PanelBackAndClean(t);
  EXPECT_EQ(ReadFile(proj_ / "out" / "beta.txt"), "old beta\n");
  EXPECT_FALSE(fs::exists(proj_ / "out" / "alpha.txt"));
  EXPECT_EQ(t.Cell(4, 8).DosAttr(), 0x0F) << "the bar on the first row again";

  // Ctrl-E with ALPHA and GAMMA tagged.
  Tag(t, 1);
  t.Key("Down");
  Tag(t, 2);
  t.Key("Ctrl-E");
  ASSERT_TRUE(t.WaitUntil([&] { return fs::exists(proj_ / "out" / "gamma.txt"); }, kRun)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:  0]", kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  EXPECT_EQ(ReadFile(proj_ / "out" / "alpha.txt"), "text of alpha\n");
  EXPECT_EQ(ReadFile(proj_ / "out" / "beta.txt"), "old beta\n");
  EXPECT_EQ(t.Cell(3, 8).cp437, ' ');
  EXPECT_EQ(t.Cell(3, 10).cp437, ' ');

  // O, then Alt-X: everything, the existing file replaced without a question.
  t.Key("O");
  ASSERT_TRUE(t.WaitForTextAt(5, 58, "[OVERWRITE MODE]", kStep)) << t.ScreenUtf8();
  t.Key("Alt-X");
  ASSERT_TRUE(t.WaitUntil([&] { return ReadFile(proj_ / "out" / "beta.txt") == "text of beta\n"; }, kRun))
      << t.ScreenUtf8();
  PanelBackAndClean(t);

  // Alt-F1, overwrite mode still on: the entry stays on the screen until the
  // user answers the archiver's question after its page.
  t.Key("Alt-F1");
  ASSERT_TRUE(t.WaitForText("Scanned enough text", kRun)) << t.ScreenUtf8();
  t.Pump(500);
  EXPECT_TRUE(Contains(t.ScreenUtf8(), "Scanned enough text")) << t.ScreenUtf8();
  EXPECT_TRUE(Contains(t.ScreenUtf8(), "text of ")) << t.ScreenUtf8();
  t.Type("y\r");
  PanelBackAndClean(t);

  // T: the test, with the pause after it.
  t.Key("T");
  ASSERT_TRUE(t.WaitForText("Press any key to return to MOLVEK v 5.00", kRun)) << t.ScreenUtf8();
  EXPECT_TRUE(Contains(t.ScreenUtf8(), "OK")) << t.ScreenUtf8();
  AnswerPause(t);
  PanelBackAndClean(t);

  // L: BACKUP.LST beside the archive, shown by the viewer.
  t.Key("L");
  ASSERT_TRUE(t.WaitForText("[Create List of Archive]", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "CREATE LIST OF ARCHIVE (Y/N):", kStep)) << t.ScreenUtf8();
  t.Type("y");
  ASSERT_TRUE(t.WaitForText("== viewer: backup.lst ==", kRun)) << t.ScreenUtf8();
  EXPECT_TRUE(Contains(t.ScreenUtf8(), "GAMMA.TXT")) << t.ScreenUtf8();
  CloseViewer(t);
  PanelBackAndClean(t);
  EXPECT_TRUE(Contains(ReadFile(proj_ / "backup.lst"), "ALPHA.TXT"));

  // Still usable.
  t.Key("Down");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  2 /  3]", kStep)) << t.ScreenUtf8();
  LeaveAndQuit(t);
}

// C with the comment typed where the archiver asks for it, then Alt-V; F2
// to the viewer; F3 with the editor; F5 to the spooler.
TEST_F(ArchiveCommands, CommentViewEditAndPrint) {
  MakeArchive("backup.arj", {{"alpha.txt", "text of alpha\n"}, {"beta.txt", "text of beta\n"},
                             {"gamma.txt", "text of gamma\n"}});
  PtyHarness t = Start();
  WaitForDirectoryPanel(t);
  Open(t, 3, "BACKUP.ARJ");

  t.Key("Down");
  t.Key("C");
  ASSERT_TRUE(t.WaitForText("comment lines for backup.arj", kRun)) << t.ScreenUtf8();
  t.Type("\r");
  ASSERT_TRUE(t.WaitForText("comment lines for beta.txt", kRun)) << t.ScreenUtf8();
  Slowly(t, "a note on beta\r\r");
  PanelBackAndClean(t);

  t.Key("Alt-V");
  ASSERT_TRUE(t.WaitForText("== end of view, press Enter ==", kRun)) << t.ScreenUtf8();
  EXPECT_TRUE(Contains(t.ScreenUtf8(), "a note on beta")) << t.ScreenUtf8();
  CloseViewer(t);
  PanelBackAndClean(t);
  EXPECT_TRUE(Contains(ReadFile(root_ / "viewer.log"), "comment.lst"));

  // F2 on BETA: taken out into T$$ and shown.
  t.Key("Down");
  t.Key("F2");
  ASSERT_TRUE(t.WaitForText("text of beta", kRun)) << t.ScreenUtf8();
  CloseViewer(t);
  PanelBackAndClean(t);
  const std::string log = ReadFile(root_ / "viewer.log");
  EXPECT_TRUE(Contains(log, "ARG " + (work_ / "t$$").string() + "/")) << log;
  EXPECT_TRUE(Contains(log, "text of beta\n")) << log;

  // F3 on GAMMA: taken out, edited and put back, three runs on the screen;
  // the panel is back after the last, with the editor's line in the archive.
  t.Key("Down");
  t.Key("Down");
  const size_t before_edit = t.BytesReceived();
  t.Key("F3");
  WaitForScreenRuns(t, before_edit, 3);
  PanelBackAndClean(t);
  EXPECT_EQ(EntryOfArchive("backup.arj", "gamma.txt"), "text of gamma\nedited by arccmd_editor\n");

  // F5 with a row tagged: all entries to the spooler, nothing tagged after.
  Tag(t, 1);
  t.Key("F5");
  ASSERT_TRUE(t.WaitUntil([&] { return Contains(ReadFile(root_ / "printed"), "text of gamma"); }, kRun));
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:  0]", kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  const std::string printed = ReadFile(root_ / "printed");
  EXPECT_TRUE(Contains(printed, "text of alpha\n") && Contains(printed, "text of beta\n")) << printed;
  LeaveAndQuit(t);

  std::string verbose;
  RealArj(proj_, "v backup.arj", &verbose);
  EXPECT_TRUE(Contains(verbose, "a note on beta")) << verbose;
}

// Delete tagged and rename, the listing read again after each; add tagged
// files from the file list and all files by mask.
TEST_F(ArchiveCommands, DeleteRenameAndAdd) {
  MakeArchive("backup.arj", {{"alpha.txt", "text of alpha\n"}, {"beta.txt", "text of beta\n"},
                             {"gamma.txt", "text of gamma\n"}});
  fs::create_directories(proj_ / "src");
  WriteFile(proj_ / "src" / "new.txt", "a new file\n");
  WriteFile(proj_ / "src" / "other.txt", "another file\n");
  WriteFile(proj_ / "src" / "one.doc", "document one\n");
  WriteFile(proj_ / "src" / "two.doc", "document two\n");

  PtyHarness t = Start();
  WaitForDirectoryPanel(t);
  Open(t, 3, "BACKUP.ARJ");

  Tag(t, 1);
  t.Key("Down");
  Tag(t, 2);
  t.Key("Alt-D");
  ASSERT_TRUE(t.WaitForText("[Delete Taged File(s)]", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "DELETE TAGED FILES (Y/N) :", kStep)) << t.ScreenUtf8();
  t.Type("y");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  1 /  1]", kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  EXPECT_EQ(EntryName(t, 1), " BETA     TXT");
  EXPECT_EQ(Entry(t, 2), std::string(74, ' '));

  // R: the new name typed where the archiver asks for it.
  t.Key("R");
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "RENAME HIGHLIGHTED FILE (Y/N) :", kStep)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("Enter new filename", kRun)) << t.ScreenUtf8();
  Slowly(t, "bee.txt\r");
  ASSERT_TRUE(t.WaitUntil([&] { return EntryName(t, 1) == " BEE      TXT"; }, kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);

  // Alt-A: NEW.TXT tagged in the file list.
  t.Key("Alt-A");
  ASSERT_TRUE(t.WaitForText("[Archive Option - ADD taged file(s)]", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "PATH: ", kStep)) << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  Slowly(t, "D:\\PROJ\\SRC");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(6, 36, "[FILE LIST]", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(7, 30, "  NEW        TXT", kStep)) << t.ScreenUtf8();
  t.WaitForQuiet(150, 2000);
  EXPECT_EQ(t.Cell(31, 8).DosAttr() & 0x70, 0x70) << "the list on the dialog background";
  t.Key("Space");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Cell(31, 7).cp437 == 0xFB; }, kStep)) << t.ScreenUtf8();
  t.Key("Enter");
  ASSERT_TRUE(t.WaitUntil([&] { return EntryName(t, 2) == " NEW      TXT"; }, kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  EXPECT_EQ(t.RowText(4).substr(3, 34), "Arj filename  : D:\\PROJ\\BACKUP.ARJ");

  // A: every *.DOC of D:\PROJ\SRC.
  t.Key("A");
  ASSERT_TRUE(t.WaitForText("[Archive Option - ADD all file(s)]", kStep)) << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  Slowly(t, "D:\\PROJ\\SRC\\*.DOC");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(23, 60, "[POS:  1 /  4]", kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  EXPECT_EQ(EntryName(t, 3), " ONE      DOC");
  EXPECT_EQ(EntryName(t, 4), " TWO      DOC");
  LeaveAndQuit(t);

  std::string names;
  ASSERT_TRUE(RealArj(proj_, "v -jv -ja1 backup.arj", &names)) << names;
  EXPECT_TRUE(Contains(names, "bee.txt")) << names;
  EXPECT_TRUE(Contains(names, "new.txt")) << names;
  EXPECT_FALSE(Contains(names, "other.txt")) << names;
  EXPECT_FALSE(Contains(names, "alpha.txt")) << names;
  EXPECT_TRUE(fs::exists(proj_ / "src" / "new.txt")) << "added, not moved";
}

// A garbled archive extracted after "P"; F8 on an archive with stored paths.
TEST_F(ArchiveCommands, PasswordAndRemovePaths) {
  MakeArchive("garbled.arj", {{"secret.txt", "the secret\n"}}, "'-gkey****************'");
  MakeArchive("paths.arj", {{"top.txt", "top\n"}, {"sub/inner.txt", "inner\n"}});
  fs::remove_all(proj_ / "sub");

  PtyHarness t = Start();
  WaitForDirectoryPanel(t);
  Open(t, 3, "GARBLED.ARJ");
  t.Key("P");
  ASSERT_TRUE(t.WaitForText("[Enter Password Decompress]", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "PASSWORD    :", kStep)) << t.ScreenUtf8();
  const size_t before = t.BytesReceived();
  Slowly(t, "key");
  t.WaitForQuiet(150, 2000);
  EXPECT_FALSE(Contains(t.RowUtf8(12), "key")) << t.RowUtf8(12);
  EXPECT_FALSE(Contains(t.Output().substr(before), "key")) << "the typed password never reaches the terminal";
  t.Key("Enter");
  WaitForArchivePanel(t);
  t.Key("Alt-X");
  ASSERT_TRUE(t.WaitUntil([&] { return ReadFile(proj_ / "secret.txt") == "the secret\n"; }, kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  t.Key("Esc");
  WaitForDirectoryPanel(t);
  EXPECT_FALSE(fs::exists(work_ / "t$$"));

  Open(t, 4, "PATHS.ARJ");
  t.Key("F8");
  ASSERT_TRUE(t.WaitForText("[Remove Paths from Filenames]", kStep)) << t.ScreenUtf8();
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "DO YOU WISH REMOVE PATHS FROM FILENAMES (Y/N):", kStep)) << t.ScreenUtf8();
  t.Type("y");
  AnswerPause(t);
  PanelBackAndClean(t);
  LeaveAndQuit(t);

  std::string names;
  ASSERT_TRUE(RealArj(proj_, "v -jv -ja1 paths.arj", &names)) << names;
  EXPECT_FALSE(Contains(names, "sub/")) << names;
  EXPECT_TRUE(Contains(names, "inner.txt")) << names;
}

// F3 on an archive that cannot be written (read-only, which binds root
// too): the put-back fails, and the box says so in the archiver's words and
// where the edit is, while the program waits. First it is kept in the
// recovery directory; when that cannot be written either it stays in T$$,
// which stays too, and is named on leaving the archive, at the end and at
// the next start, until it is gone.
TEST_F(ArchiveCommands, AnEditThatCannotBePutBackIsKeptAndTheBoxSaysWhere) {
  MakeArchive("backup.arj", {{"alpha.txt", "text of alpha\n"}, {"beta.txt", "text of beta\n"},
                             {"gamma.txt", "text of gamma\n"}});
  const fs::path recover = work_ / "recover";
  fs::create_directories(recover);
  const std::string edited = "text of gamma\nedited by arccmd_editor\n";
  // The box that `marker` shows is up with these words; gone on a key.
  auto box = [&](PtyHarness& t, const char* marker, const std::vector<std::string>& words) {
    ASSERT_TRUE(t.WaitForText(marker, kRun)) << t.ScreenUtf8();
    t.WaitForQuiet(150, 3000);
    t.Pump(300);
    // The box's lines, a path wrapped over two of them read whole.
    std::string joined;
    for (int row = 1; row <= 25; ++row) {
      std::string text = t.RowText(row).substr(3, 74);
      text.erase(text.find_last_not_of(' ') + 1);
      joined += text;
    }
    for (const std::string& w : words) EXPECT_TRUE(Contains(joined, w)) << w << "\n" << t.ScreenUtf8();
    t.Key("Space");
    ASSERT_TRUE(t.WaitUntil([&] { return !Contains(t.ScreenUtf8(), marker); }, kStep)) << t.ScreenUtf8();
  };
  const std::string why = WithPrivateMounts([&] { return BindReadOnly(proj_); }, [&] {
    PtyHarness t = Start();
    WaitForDirectoryPanel(t);
    Open(t, 3, "BACKUP.ARJ");
    t.Key("Down");
    t.Key("Down");
    t.WaitForQuiet(100, 2000);
    t.Key("F3");
    ASSERT_TRUE(t.WaitUntil([&] { return !Kept(recover).empty(); }, kRun)) << t.ScreenUtf8();
    const std::vector<fs::path> kept = Kept(recover);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), edited);
    box(t, "[ERROR MESSAGE]", {"Read-only file system", "Changed files from T$$ kept in " + kept[0].parent_path().string(),
                               "Press any key"});
    PanelBackAndClean(t);
    EXPECT_EQ(EntryOfArchive("backup.arj", "gamma.txt"), "text of gamma\n");

    // Nowhere to keep it: it stays where the editor left it.
    ASSERT_TRUE(BindReadOnly(recover));
    const fs::path left = work_ / "t$$" / "gamma.txt";
    const std::string line = "Changed, not put back, could not be kept elsewhere; left in " + left.string();
    t.Key("F3");
    box(t, "[ERROR MESSAGE]", {"Read-only file system", line, "Press any key"});
    EXPECT_EQ(ReadFile(left), edited);
    PanelBackAndClean(t);
    t.Key("Esc");
    box(t, "could not be kept elsewhere", {line});
    WaitForDirectoryPanel(t);
    EXPECT_EQ(ReadFile(left), edited);
    Quit(t);
    const std::string& said = t.Output();
    const size_t at = said.find(line + "\r\n");
    EXPECT_NE(at, std::string::npos) << "the last words of the program";
    EXPECT_EQ(said.find(line + "\r\n", at + 1), std::string::npos) << "said once";

    PtyHarness next = Start();
    box(next, "could not be kept elsewhere", {line});
    WaitForDirectoryPanel(next);
    EXPECT_EQ(ReadFile(left), edited);
    Quit(next);
    // Taken away by the user: the next start says nothing, T$$ is gone.
    fs::remove(left);
    PtyHarness last = Start();
    WaitForDirectoryPanel(last);
    last.Pump(300);
    EXPECT_FALSE(Contains(last.ScreenUtf8(), "could not be kept elsewhere")) << last.ScreenUtf8();
    EXPECT_FALSE(fs::exists(work_ / "t$$"));
    Quit(last);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

// The work drive and the archive's directory on one small file system: F2
// on an entry too big for it says why; F3 on a small one, whose put-back the
// edit makes fail for want of space, says so and where the edit went, and
// nothing of it is lost on leaving (Esc).
TEST_F(ArchiveCommands, AnEditOnAFullDiskIsKeptAndTheBoxSaysWhere) {
  std::string noise;
  for (int i = 0; i < 150000; ++i) noise += static_cast<char>((i * 7919 + i / 13) % 251);
  MakeArchive("backup.arj", {{"big.bin", noise}, {"gamma.txt", "text of gamma\n"}}, "-m0");
  const fs::path archive = root_ / "backup.arj";
  fs::rename(proj_ / "backup.arj", archive);
  const fs::path shared = work_ / "d";
  const std::string why = WithPrivateMounts(
      [&] {
        if (!MountSmallTmpfs(work_, "1m")) return false;
        fs::create_directories(shared);
        return mount(shared.c_str(), proj_.c_str(), nullptr, MS_BIND, nullptr) == 0;
      },
      [&] {
        fs::copy_file(archive, proj_ / "backup.arj");
        // What is left: room for the program's work drive (more than 70000
        // bytes) and the edit, not for the archive written anew.
        struct statvfs v {};
        ASSERT_EQ(statvfs(work_.c_str(), &v), 0);
        const long long free_bytes = static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
        WriteFile(work_ / "filler", std::string(static_cast<size_t>(free_bytes - 100000), 'f'));
        PtyHarness t = Start();
        WaitForDirectoryPanel(t);
        Open(t, 3, "BACKUP.ARJ");
        // F2 on BIG.BIN, which does not fit: the take-out says why, nothing is viewed.
        t.Key("F2");
        ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", kRun)) << t.ScreenUtf8();
        t.WaitForQuiet(150, 3000);
        EXPECT_TRUE(Contains(t.ScreenUtf8(), "Disk full")) << t.ScreenUtf8();
        EXPECT_TRUE(Contains(t.ScreenUtf8(), "Not extracted")) << t.ScreenUtf8();
        t.Key("Space");
        ASSERT_TRUE(t.WaitUntil([&] { return !Contains(t.ScreenUtf8(), "[ERROR MESSAGE]"); }, kStep));
        PanelBackAndClean(t);
        EXPECT_FALSE(Contains(ReadFile(root_ / "viewer.log"), "big.bin"));
        t.Key("Down");
        t.WaitForQuiet(100, 2000);
        t.Key("F3");
        ASSERT_TRUE(t.WaitForText("[ERROR MESSAGE]", kRun)) << t.ScreenUtf8();
        t.WaitForQuiet(150, 3000);
        const std::vector<fs::path> kept = Kept(work_ / "recover");
        ASSERT_EQ(kept.size(), 1u) << t.ScreenUtf8();
        EXPECT_EQ(ReadFile(kept[0]), "text of gamma\nedited by arccmd_editor\n");
        const std::string screen = t.ScreenUtf8();
        EXPECT_TRUE(Contains(screen, "Disk full")) << screen;
        EXPECT_TRUE(Contains(screen, "Changed files from T$$ kept in ")) << screen;
        t.Key("Space");
        ASSERT_TRUE(t.WaitUntil([&] { return !Contains(t.ScreenUtf8(), "[ERROR MESSAGE]"); }, kStep));
        WaitForArchivePanel(t);
        t.Key("Esc");
        WaitForDirectoryPanel(t);
        EXPECT_FALSE(fs::exists(work_ / "t$$"));
        EXPECT_EQ(Kept(work_ / "recover"), kept);
        Quit(t);
      });
  if (!why.empty()) GTEST_SKIP() << why;
}

// An archive of thousands of entries, all by keys: End reaches the last
// entry, "+" tags every one, Ctrl-E extracts them all.
TEST_F(ArchiveCommands, ThousandsOfEntriesEndTagAllAndExtract) {
  constexpr int kEntries = 3000;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= kEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    files.emplace_back(name, std::string(name) + "\n");
  }
  MakeArchive("many.arj", files);
  fs::create_directories(proj_ / "out");

  PtyHarness t = Start();
  WaitForDirectoryPanel(t);
  Open(t, 3, "MANY.ARJ");
  ASSERT_TRUE(t.WaitForTextAt(23, 58, "[POS:   1 /3000]", kStep)) << t.ScreenUtf8();

  t.Key("End");
  ASSERT_TRUE(t.WaitForTextAt(23, 58, "[POS:3000 /3000]", kStep)) << t.ScreenUtf8();
  EXPECT_EQ(EntryName(t, 15), " F3000    TXT") << t.ScreenUtf8();
  t.Type("+");
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:3000]", kStep)) << t.ScreenUtf8();

  t.Key("Alt-P");
  ASSERT_TRUE(t.WaitForTextAt(12, 12, "PATH: ", kStep)) << t.ScreenUtf8();
  t.Key("Ctrl-Backspace");
  Slowly(t, "D:\\PROJ\\OUT");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForTextAt(3, 4, "Extracted dir : D:\\PROJ\\OUT", kStep)) << t.ScreenUtf8();
  WaitForArchivePanel(t);
  t.Key("Ctrl-E");
  ASSERT_TRUE(t.WaitForTextAt(23, 10, "[TAGED:   0]", kRun)) << t.ScreenUtf8();
  PanelBackAndClean(t);
  int extracted = 0;
  for (const auto& entry : fs::directory_iterator(proj_ / "out")) extracted += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(extracted, kEntries);
  EXPECT_EQ(ReadFile(proj_ / "out" / "f3000.txt"), "f3000.txt\n");
  LeaveAndQuit(t);
}

}  // namespace
