// Maintenance through the interpreter, molvek-arj and the real arj: delete
// with the fresh listing, the comments view through COMMENT.LST, view and
// edit through T$$, running an entry, the virus check, the text list,
// printing to a spooler, and the add family from a file list and by mask.
#include <sys/stat.h>

#include "arccmd_fixture.h"
#include "arcpanel/maintain.h"

namespace molvek {
namespace {

namespace ak = testing::ak;
namespace fs = std::filesystem;
using testing::ArcCmdTest;
using testing::EnvVar;
using testing::ReadFile;
using testing::WriteFile;

// An empty part is found at position 0, so a check for it passes on every text.
bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// Three runs on one archive: the question left open, then answered with N, then with Y. The order
// matters, because only the last run changes X.ARJ and the earlier ones need all three entries.
TEST_F(ArcCmdTest, DeleteTaggedReadsTheListingAgain) {
  MakeThreeEntryArchive();
  Detached([&] {
    Keys().Keys({ak::Space, ak::Down, ak::Space, ak::AltD});
    OpenArchive("X.ARJ");
    // The keys end at the question, so the run stops with the box still drawn and the screen can
    // be read.
    ASSERT_TRUE(end_.exhausted);
    EXPECT_EQ(con::TextAt(12, 12, 26), "DELETE TAGED FILES (Y/N) :");
    EXPECT_TRUE(Contains(con::ScreenText(), "[Delete Taged File(s)]"));

    // N: archive and rows as they were.
    Keys().Keys({ak::Space, ak::AltD, 'N'});
    OpenArchive("X.ARJ");
    EXPECT_EQ(Files().RowCount, 3);
    // The run before tagged two rows. The 1 comes from this run's single Space, so opening the
    // archive starts without tags and answering N keeps the new one.
    EXPECT_EQ(Files().TaggedCount, 1);
    EXPECT_TRUE(Contains(StoredNames(Work() / "x.arj"), "a.txt"));

    // Space tags the row and also steps the bar down: from row 1 to 2, Down goes on to 3, and the
    // second Space tags C.TXT. That is why A and C go and B stays.
    Keys().Keys({ak::Space, ak::Down, ak::Space, ak::AltD, 'Y'});
    OpenArchive("X.ARJ");
    const std::string names = StoredNames(Work() / "x.arj");
    EXPECT_FALSE(Contains(names, "a.txt")) << names;
    EXPECT_FALSE(Contains(names, "c.txt")) << names;
    EXPECT_TRUE(Contains(names, "b.txt")) << names;
    ASSERT_EQ(Files().RowCount, 1);
    // Rows count from 1. B.TXT was row 2 and moves up once the fresh listing is in.
    EXPECT_EQ(Files().RowName[1].str(), "B.TXT");
    EXPECT_EQ(Files().CurrentRow, 1);
    EXPECT_EQ(Files().TaggedCount, 0);
    // Screen row 8 is the first row of the list. Row 9 must be blank, or leftovers of the longer
    // list would still stand under the only entry.
    EXPECT_EQ(con::TextAt(4, 8, 6), "B     ");
    EXPECT_EQ(con::TextAt(4, 9, 6), "      ");
    // The names of the tagged rows go to the archiver through this list file, which must not
    // outlive the command.
    EXPECT_FALSE(fs::exists(WorkDrive() / "l.l"));
  });
}

TEST_F(ArcCmdTest, DeleteHighlightedOnEnter) {
  MakeThreeEntryArchive();
  Detached([&] {
    // Enter at the question counts as Y. The Esc after it leaves the archive.
    Keys().Keys({ak::Down, 'D', ak::Enter, ak::Esc});
    OpenArchive("X.ARJ");
    EXPECT_FALSE(Contains(StoredNames(Work() / "x.arj"), "b.txt"));
    EXPECT_EQ(Files().RowCount, 2);
  });
}

TEST_F(ArcCmdTest, ViewCommentsShowsTheVerboseListingAndRemovesCommentLst) {
  MakeThreeEntryArchive();
  LogViewer();
  Detached([&] {
    Keys().Keys({ak::AltV, ak::Esc});
    OpenArchive("X.ARJ");
    // The list file is already removed when OpenArchive returns, so its content can be checked
    // only through what the viewer logged while the file existed.
    const std::string log = ViewerLog();
    EXPECT_TRUE(Contains(log, "ARG " + (WorkDrive() / "comment.lst").string() + "\n")) << log;
    EXPECT_TRUE(Contains(log, "Processing archive")) << log;
    EXPECT_TRUE(Contains(log, "b.txt")) << log;
    EXPECT_FALSE(fs::exists(WorkDrive() / "comment.lst"));
  });
}

TEST_F(ArcCmdTest, ViewTakesTheEntryIntoTheTempDirUntilTheArchiveIsLeft) {
  MakeThreeEntryArchive();
  LogViewer();
  Detached([&] {
    Keys().Keys({ak::Down, ak::F2});
    OpenArchive("X.ARJ");
    // This run ends because the keys run out, not through Esc, so the clean-up on leaving has not
    // happened and T$$ can still be looked at.
    ASSERT_TRUE(end_.exhausted);
    EXPECT_TRUE(Contains(ViewerLog(), "bravo\n")) << ViewerLog();
    EXPECT_TRUE(fs::exists(WorkDrive() / "t$$"));
    EXPECT_FALSE(fs::is_empty(WorkDrive() / "t$$"));
    // The panel is back.
    EXPECT_EQ(con::TextAt(4, 9, 6), "B     ");
    EXPECT_EQ(con::AttrAt(4, 9), Colors().HighlightBar);

    // A run of its own with nothing but Esc: whatever is gone afterwards was removed by leaving
    // the archive, not by the view command.
    Keys().Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_FALSE(fs::exists(WorkDrive() / "t$$")) << "Esc at level 0 empties and removes T$$";
    EXPECT_FALSE(fs::exists(WorkDrive() / "k.l"));
  });
}

TEST_F(ArcCmdTest, ViewOfAnEntryThatDidNotComeOutStartsNoViewer) {
  // Garbled, and no password given: the entry cannot be taken out.
  WriteFile(Work() / "s.txt", "secret text\n");
  // The word is filled up with stars to 19 characters, the form the panel uses when it takes
  // entries out. The quotes keep the shell from reading the stars as a pattern, and /dev/null
  // keeps arj from waiting for an answer.
  ASSERT_EQ(std::system(("cd '" + Work().string() +
                         "' && arj a -i -y '-gkey****************' g.arj s.txt </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  // With the source gone, the text is left only inside the garbled entry.
  fs::remove(Work() / "s.txt");
  LogViewer();
  Detached([&] {
    Keys().Keys({ak::F2, ak::Esc});
    OpenArchive("G.ARJ");
    EXPECT_EQ(ViewerLog(), "");
    EXPECT_FALSE(fs::exists(WorkDrive() / "t$$" / "s.txt"));
  });
}

TEST_F(ArcCmdTest, AnAddWithAPasswordOpensWithTheWordAsTyped) {
  MakeThreeEntryArchive();
  fs::create_directories(Drive('E') / "src");
  WriteFile(Drive('E') / "src" / "one.txt", "one\n");
  Detached([&] {
    Keys().Key('P').Type("pw").Key(ak::Enter);
    Keys().Key('A').Type("E:\\SRC").Key(ak::Enter);
    Keys().Key(ak::Esc);
    OpenArchive("X.ARJ");
    std::string output;
    // Here the real arj gets the bare word, without the stars that fill it up for taking out. Only
    // one.txt is named, because the three older entries were stored without a password.
    EXPECT_TRUE(testing::RealArj(Work(), "t -i -y -gpw x.arj one.txt", &output)) << output;
  });
}

TEST_F(ArcCmdTest, EditStoresTheChangedFileBackInTheArchive) {
  MakeThreeEntryArchive();
  Detached([&] {
    Keys().Keys({ak::Down, ak::F3});
    OpenArchive("X.ARJ");
    // The 6 bytes of the old text and the 24 of the editor's line give the size of 30 that the row
    // must show.
    EXPECT_EQ(StoredText(Work() / "x.arj", "b.txt"), "bravo\nedited by arccmd_editor\n");
    // The listing is read again: the row shows the new size.
    EXPECT_EQ(Row(2).substr(13, 9), "       30");
    const std::string names = StoredNames(Work() / "x.arj");
    EXPECT_TRUE(Contains(names, "a.txt") && Contains(names, "c.txt")) << names;
  });
}

// After the put-back's reread the bar stays on the edited row, on its page.
TEST_F(ArcCmdTest, AfterAnEditTheBarStaysOnTheEditedRow) {
  // A page holds 15 rows, so 17 entries leave two on the second page: the edited one and a
  // neighbour to compare its colour with.
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 17; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    files.emplace_back(name, std::string("text of ") + name + "\n");
  }
  MakeArchive(Work(), "x.arj", files);
  Detached([&] {
    // The bar starts on row 1, so 15 steps bring it to row 16, the first row of page 2.
    for (int i = 0; i < 15; ++i) Keys().Keys({ak::Down});
    Keys().Keys({ak::F3});
    OpenArchive("X.ARJ");
    EXPECT_EQ(StoredText(Work() / "x.arj", "f16.txt"), "text of f16.txt\nedited by arccmd_editor\n");
    EXPECT_EQ(Files().CurrentRow, 16);
    EXPECT_EQ(Files().BarRow, 1);
    EXPECT_EQ(Files().CurrentPage, 2);
    EXPECT_EQ(con::TextAt(4, 8, 6), "F16   ");
    EXPECT_EQ(con::TextAt(4, 9, 6), "F17   ");
    EXPECT_EQ(con::AttrAt(4, 8), Colors().HighlightBar);
    EXPECT_EQ(con::AttrAt(4, 9), Colors().RowText);
  });
}

// The put-back's line is two characters longer than the take-out's: with
// the longest directory, a 19-character password and these names the
// take-out's is 120 characters and runs, the put-back's is 122 and cannot.
// The edit is not lost: after the line's own box, the box of that error
// says where the changed file went, and the archive keeps the old entry.
TEST_F(ArcCmdTest, AnEditWhosePutBackLineIsTooLongIsKeptAndTheBoxSaysWhere) {
  const fs::path deep = Work() / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "dddddddd" / "eeeeeeee" / "ffffffff" / "gggg";
  const std::string dos_deep = "D:\\WORK\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGG";
  ASSERT_EQ(dos_deep.size(), 66u);  // as long as a DOS directory path can be
  MakeArchive(deep, "x.arj", {{"note.txt", "a note\n"}});
  const std::string word = "abcdefghijklmnopqrs";  // the 19 characters a password keeps
  Detached([&] {
    ASSERT_EQ(dos::ChDir(dos_deep), 0);
    Keys().Key('P').Type(word).Key(ak::Enter);
    Keys().Key(ak::F3).Key(ak::Enter);  // the Enter ends the line's box
    OpenArchive("X.ARJ");
    EXPECT_TRUE(end_.exhausted);
    // Take-out: 12 characters up to -g, 19 for the word, a blank, 66 for the directory, 6 for
    // \X.ARJ, 7 for the blank and C:\T$$, 9 for the blank and the name, 120 in all. The put-back
    // has 14 up to -g and a backslash instead of the blank before the name, but no other
    // difference, so it reaches 122 and the cut at 120 drops the last two letters of NOTE.TXT.
    EXPECT_EQ(Archive().ArchiveCommandLine.str(),
              "m -i1 -y -e -g" + word + " " + dos_deep + "\\X.ARJ C:\\T$$\\NOTE.T");
    const fs::path recover = WorkDrive() / "recover";
    std::vector<fs::path> kept;
    // The search goes through all levels because the test does not fix where below recover the
    // file lands. If the directory is absent, the list stays empty and the size check reports it.
    if (fs::is_directory(recover))
      for (const auto& e : fs::recursive_directory_iterator(recover))
        if (e.is_regular_file()) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename(), "note.txt");
    EXPECT_EQ(ReadFile(kept[0]), "a note\nedited by arccmd_editor\n");
    // The changed file is moved, not copied: it must not be left in T$$ as well.
    EXPECT_FALSE(fs::exists(WorkDrive() / "t$$" / "note.txt"));
    // The box, waiting for its key: the title over the first of its lines.
    const std::string line = "Changed files from T$$ kept in " + kept[0].parent_path().string();
    // 0 means not found. Only the first 31 characters are compared, the fixed words before the
    // path, so the path's length and any wrapping do not matter. The search starts at row 2 so
    // that the title row above it exists.
    int first = 0;
    for (int row = 2; row <= 24 && first == 0; ++row)
      if (con::TextAt(4, row, 31) == line.substr(0, 31)) first = row;
    ASSERT_NE(first, 0) << con::ScreenText();
    EXPECT_EQ(con::TextAt(33, first - 1, 15), "[ERROR MESSAGE]") << con::ScreenText();
    EXPECT_EQ(StoredText(deep / "x.arj", "note.txt"), "a note\n");
  });
}

// What the user did to the archive in the shell (F10) or through Alt-E is in
// the panel when it comes back: the listing is read again.
TEST_F(ArcCmdTest, AfterTheShellOrAltETheArchiveIsReadAgain) {
  MakeThreeEntryArchive();
  const fs::path shell = scratch_.Root() / "shell.sh";
  // The script takes the place of the user's shell. It names x.arj without a directory, so it
  // works only when started in the archive's directory. The time limit keeps a stuck arj from
  // holding up the test.
  WriteFile(shell, "#!/bin/sh\ntimeout -s KILL 30 arj d -y x.arj a.txt </dev/null >/dev/null 2>&1\n");
  fs::permissions(shell, fs::perms::owner_all);
  EnvVar user_shell("SHELL", shell.string());
  Detached([&] {
    Keys().Keys({0x4400 /* F10 */});
    OpenArchive("X.ARJ");
    EXPECT_EQ(Files().RowCount, 2);
    EXPECT_EQ(Row(1).substr(0, 13), " B        TXT");
    EXPECT_EQ(Row(2).substr(0, 13), " C        TXT");
  });
  // The same after a program run by Alt-E.
  fs::remove(Work() / "x.arj");
  // The first half deleted A.TXT, so the archive is built anew. Now B.TXT is the entry that goes,
  // and A.TXT must be back in row 1.
  MakeThreeEntryArchive();
  Detached([&] {
    Keys().Keys({0x1200 /* Alt-E */}).Type("molvek-arj d x.arj b.txt").Keys({ak::Enter});
    OpenArchive("X.ARJ");
    EXPECT_EQ(Files().RowCount, 2);
    EXPECT_EQ(Row(1).substr(0, 13), " A        TXT");
    EXPECT_EQ(Row(2).substr(0, 13), " C        TXT");
  });
}

TEST_F(ArcCmdTest, RunTakesOutAProgramAndRunsIt) {
  const fs::path marker = scratch_.Root() / "ran";
  // The batch file writes to a path outside the archive's directory, so the marker exists only if
  // the entry was really run.
  MakeArchive(Work(), "r.arj", {{"a.txt", "a\n"}, {"go.bat", "echo ran > '" + marker.string() + "'\n"}});
  Detached([&] {
    Keys().Keys({ak::CtrlR});
    OpenArchive("R.ARJ");
    EXPECT_FALSE(fs::exists(marker)) << "A.TXT is no program";
    Keys().Keys({ak::Down, ak::CtrlR, ak::Esc});
    OpenArchive("R.ARJ");
    EXPECT_EQ(ReadFile(marker), "ran\n");
    EXPECT_TRUE(Contains(output_, std::string(kPauseText)));
  });
}

TEST_F(ArcCmdTest, VirusCheckRunsOnlyWhenProgramsCameOut) {
  LogViewer();
  MakeArchive(Work(), "t.arj", {{"a.txt", "a\n"}});
  MakeArchive(Work(), "p.arj", {{"a.txt", "a\n"}, {"tool.exe", "MZ\n"}});
  Detached([&] {
    Keys().Keys({ak::CtrlV, ak::Esc});
    OpenArchive("T.ARJ");
    // Nothing in T.ARJ has a program's extension, so nothing comes out and the checker, here the
    // logging viewer, must not be started.
    EXPECT_EQ(ViewerLog(), "");
    // No Esc this time: leaving the archive would remove T$$ before the checks below look into it.
    Keys().Keys({ak::CtrlV});
    OpenArchive("P.ARJ");
    EXPECT_TRUE(Contains(ViewerLog(), "ARG ")) << ViewerLog();
    EXPECT_TRUE(fs::exists(WorkDrive() / "t$$" / "tool.exe") || fs::exists(WorkDrive() / "t$$" / "TOOL.EXE"));
    EXPECT_FALSE(fs::exists(WorkDrive() / "t$$" / "a.txt"));
  });
}

TEST_F(ArcCmdTest, CreateListWritesTheListBesideTheArchiveAndShowsIt) {
  MakeArchive(Work(), "backup.arj", {{"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}});
  LogViewer();
  Detached([&] {
    Keys().Keys({'L'});
    OpenArchive("BACKUP.ARJ");
    ASSERT_TRUE(end_.exhausted);
    EXPECT_TRUE(Contains(con::ScreenText(), "[Create List of Archive]"));
    EXPECT_EQ(con::TextAt(12, 12, 29), "CREATE LIST OF ARCHIVE (Y/N):");

    Keys().Keys({'L', 'Y', ak::Esc});
    OpenArchive("BACKUP.ARJ");
    // Unlike COMMENT.LST, this list stays on disk after the viewer ends, because the file itself
    // is what the command is for.
    const fs::path list = Work() / "backup.lst";
    ASSERT_TRUE(fs::exists(list));
    EXPECT_TRUE(Contains(ReadFile(list), "B.TXT")) << ReadFile(list);
    // The viewer gets the name without a directory, so it has to be started in the archive's
    // directory to find the file.
    EXPECT_TRUE(Contains(ViewerLog(), "ARG backup.lst\n")) << ViewerLog();
    EXPECT_TRUE(Contains(ViewerLog(), "B.TXT"));
  });
}

TEST_F(ArcCmdTest, PrintAllGoesToTheSpoolerWhateverWasTagged) {
  MakeThreeEntryArchive();
  const fs::path spool_bin = scratch_.Root() / "spool";
  fs::create_directories(spool_bin);
  fs::create_symlink(fs::path(MOLVEK_BIN_DIR) / "arj_fake_spooler", spool_bin / "lp");
  const fs::path spooled = scratch_.Root() / "printed";
  // The directory with the lp link comes first, so the fake spooler is found before a real one in
  // /usr/bin. The project's own programs follow, as the panel still needs them.
  EnvVar path("PATH", spool_bin.string() + ":" + std::string(MOLVEK_BIN_DIR) + ":/usr/bin:/bin");
  EnvVar out("ARJ_SPOOL_OUT", spooled.string());
  Detached([&] {
    // Only B.TXT is tagged, yet all three texts must reach the spooler, and the tag must be gone
    // afterwards.
    Keys().Keys({ak::Down, ak::Space, ak::F5});
    OpenArchive("X.ARJ");
    const std::string printed = ReadFile(spooled);
    EXPECT_TRUE(Contains(printed, "alpha\n") && Contains(printed, "bravo\n") && Contains(printed, "charlie\n"))
        << printed;
    EXPECT_EQ(Files().TaggedCount, 0);
    EXPECT_EQ(Files().RowTagged[2], 0);
  });
}

class AddFamily : public ArcCmdTest {
 protected:
  void SetUp() override {
    ArcCmdTest::SetUp();
    // A skip in the base SetUp returns only from that function. Without this check the lines below
    // would go on without a ready fixture.
    if (IsSkipped()) return;
    MakeThreeEntryArchive();
    fs::create_directories(Drive('E') / "src");
    WriteFile(Drive('E') / "src" / "one.txt", "one\n");
    // The two extensions differ so that a mask can take one file and leave the other.
    WriteFile(Drive('E') / "src" / "two.doc", "two\n");
  }
};

TEST_F(AddFamily, TaggedFilesFromTheFileList) {
  Detached([&] {
    Keys().Key(ak::AltA).Type("E:\\SRC").Key(ak::Enter);
    // The bar moves to the second file, so row 7 shows the plain colour and row 8 the bar's.
    Keys().Keys({ak::Down});
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    // The file list in the dialog colours.
    EXPECT_EQ(con::TextAt(36, 6, 11), "[FILE LIST]");
    EXPECT_EQ(con::AttrAt(36, 6), Colors().MessageText);
    EXPECT_EQ(con::TextAt(32, 7, 12), "ONE        T");
    EXPECT_EQ(con::AttrAt(32, 7), Colors().PromptText);
    EXPECT_EQ(con::AttrAt(32, 8), Colors().InputField);
    // Bits 4 to 6 of a screen attribute hold the background, so the colour's low three bits are
    // shifted there before comparing.
    EXPECT_EQ(con::AttrAt(29, 6) & 0x70, (Colors().DialogBackground & 7) << 4);
    EXPECT_EQ(Files().CompressKind, 7);
    EXPECT_TRUE(Files().FileListMode && Files().SelectMode);
  });
  Detached([&] {
    Keys().Key(ak::AltA).Type("E:\\SRC").Key(ak::Enter);
    // Down then Space tags TWO.DOC alone; Enter ends the file list and starts the add.
    Keys().Keys({ak::Down, ak::Space, ak::Enter});
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    const std::string names = StoredNames(Work() / "x.arj");
    EXPECT_TRUE(Contains(names, "two.doc")) << names;
    EXPECT_FALSE(Contains(names, "one.txt")) << names;
    EXPECT_EQ(Files().RowCount, 4);
    EXPECT_EQ(Files().RowName[4].str(), "TWO.DOC");
    // The files came from E:, but the panel must return to the archive's drive and directory, and
    // to its own colours after the file list's.
    EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
    EXPECT_EQ(Colors().PanelBackground, kColourScheme.PanelBackground);
    EXPECT_EQ(con::TextAt(4, 11, 6), "TWO   ");
    EXPECT_FALSE(fs::exists(WorkDrive() / "l.l"));
  });
}

TEST_F(AddFamily, NothingTaggedAddsNothing) {
  Detached([&] {
    // The first Enter accepts the path, the second closes the file list with no file tagged.
    Keys().Key(ak::AltA).Type("E:\\SRC").Key(ak::Enter).Key(ak::Enter).Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(Files().RowCount, 3);
    EXPECT_FALSE(Contains(StoredNames(Work() / "x.arj"), "one.txt"));
  });
}

TEST_F(AddFamily, MoveAllByMask) {
  Detached([&] {
    // The typed path is split into the directory and the mask, so only ONE.TXT matches. Moving
    // also deletes the source file once it is stored.
    Keys().Key('M').Type("E:\\SRC\\*.TXT").Key(ak::Enter).Key(ak::Esc);
    OpenArchive("X.ARJ");
    const std::string names = StoredNames(Work() / "x.arj");
    EXPECT_TRUE(Contains(names, "one.txt")) << names;
    EXPECT_FALSE(Contains(names, "two.doc")) << names;
    EXPECT_FALSE(fs::exists(Drive('E') / "src" / "one.txt")) << "moved";
    EXPECT_TRUE(fs::exists(Drive('E') / "src" / "two.doc"));
    EXPECT_EQ(Files().RowCount, 4);
    EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
  });
}

TEST_F(AddFamily, CancelledPathDialogDoesNothing) {
  Detached([&] {
    // Esc closes only the dialog. The Down after it must reach the panel and move the bar from row
    // 1 to 2, which shows that the archive was not left.
    Keys().Keys({'A', ak::Esc, ak::Down});
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    // Both must be back at 0, or an add that was called off would still count as under way.
    EXPECT_EQ(Files().PendingAdd, 0);
    EXPECT_EQ(Files().CompressKind, 0);
    EXPECT_EQ(Files().CurrentRow, 2) << "the panel goes on";
    EXPECT_EQ(Files().RowCount, 3);
  });
}

}  // namespace
}  // namespace molvek
