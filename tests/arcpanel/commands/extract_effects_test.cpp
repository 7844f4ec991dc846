// Extraction through the interpreter, molvek-arj and the real arj: what
// lands in the extraction path with the overwrite switch off and on, with a
// password, after the runner the rows untagged and L.L gone; the overwrite
// label, the password dialog and the extraction path dialog on the screen.
#include "arccmd_fixture.h"
#include "arcpanel/extract.h"
#include "platform/dos/dos.h"

namespace molvek {
namespace {

namespace ak = testing::ak;
namespace fs = std::filesystem;
using testing::ArcCmdTest;
using testing::ReadFile;
using testing::WriteFile;

TEST_F(ArcCmdTest, ExtractTaggedThenEveryRowIsUntaggedFromTheFirstRow) {
  MakeThreeEntryArchive();
  Detached([&] {
    // Tags A.TXT and C.TXT; the bar ends on C.TXT.
    Keys().Keys({ak::Space, ak::Down, ak::Space, ak::CtrlE});
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    EXPECT_EQ(ReadFile(Drive('D') / "out" / "a.txt"), "alpha\n");
    EXPECT_EQ(ReadFile(Drive('D') / "out" / "c.txt"), "charlie\n");
    EXPECT_FALSE(fs::exists(Drive('D') / "out" / "b.txt"));
    EXPECT_FALSE(fs::exists(WorkDrive() / "l.l"));
    const FileList& f = Files();
    EXPECT_EQ(f.TaggedCount, 0);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(f.RowTagged[static_cast<size_t>(i)], 0) << i;
      EXPECT_EQ(Row(i)[0], ' ') << i;
    }
    EXPECT_EQ(f.CurrentRow, 1);
    EXPECT_EQ(f.BarRow, 1);
    EXPECT_EQ(Archive().PendingCommand, 0);
    // The panel again, the bar on its first line, no mark left.
    EXPECT_EQ(con::TextAt(4, 8, 6), "A     ");
    EXPECT_EQ(con::AttrAt(4, 8), Colors().HighlightBar);
    EXPECT_EQ(con::CharAt(3, 10), ' ');
    EXPECT_EQ(con::TextAt(10, 23, 11), "[TAGED:  0]");
    // A success shows no error, neither the program's window nor the layer's refusal.
    EXPECT_FALSE(testing::ScreenHas("[ERROR MESSAGE]"));
    EXPECT_EQ(output_.find("Not extracted"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("rror"), std::string::npos) << output_;
  });
}

TEST_F(ArcCmdTest, OverwriteOffKeepsAnExistingFileAndOnReplacesIt) {
  MakeThreeEntryArchive();
  WriteFile(Drive('D') / "out" / "b.txt", "kept\n");
  Detached([&] {
    // Off: the archiver's question meets the end of its input and nothing
    // is replaced.
    Keys().Keys({ak::Down, 'E', ak::Esc});
    OpenArchive("X.ARJ");
    EXPECT_EQ(ReadFile(Drive('D') / "out" / "b.txt"), "kept\n");
    EXPECT_NE(output_.find("Overwrite"), std::string::npos) << output_;

    Keys().Keys({ak::Down, 'O', 'E', ak::Esc});
    OpenArchive("X.ARJ");
    EXPECT_EQ(ReadFile(Drive('D') / "out" / "b.txt"), "bravo\n");
    EXPECT_TRUE(Archive().OverwriteMode) << "the switch stays for the next archive";
  });
}

// The extraction path is kept as a DOS path; a sibling directory with the
// same leading characters that appears meanwhile must not move it.
TEST_F(ArcCmdTest, ExtractionPathHeldAcrossANewSiblingStaysTheSameDirectory) {
  MakeThreeEntryArchive();
  const fs::path target = Drive('D') / "molvek-target-b";
  fs::create_directories(target);
  Detached([&] {
    Program().ExtractPath = dos::DosPathOf(target.string());
    ASSERT_EQ(Program().ExtractPath.str(), "D:\\MOLV~60U");
    fs::create_directories(Drive('D') / "molvek-target-a");  // from outside, sorting first
    fs::create_directories(Drive('D') / "molvek-target-0");
    Keys().Keys({'E', ak::Esc});
    OpenArchive("X.ARJ");
    EXPECT_EQ(ReadFile(target / "a.txt"), "alpha\n");
    EXPECT_TRUE(fs::is_empty(Drive('D') / "molvek-target-a"));
    EXPECT_TRUE(fs::is_empty(Drive('D') / "molvek-target-0"));
  });
}

TEST_F(ArcCmdTest, OverwriteLabelFollowsTheSwitch) {
  MakeThreeEntryArchive();
  Detached([&] {
    OpenArchive("X.ARJ");
    EXPECT_EQ(con::TextAt(56, 5, 20), "[NOT OVERWRITE MODE]");
    Keys().Key('O');
    OpenArchive("X.ARJ");
    EXPECT_EQ(con::TextAt(56, 5, 21), "--[OVERWRITE MODE]---");
    EXPECT_EQ(con::AttrAt(58, 5), Colors().TagMark);
    EXPECT_EQ(con::AttrAt(56, 5), Colors().RowText);
    EXPECT_EQ(Archive().OverwriteOption.str(), " -y");
    Keys().Key('O');
    OpenArchive("X.ARJ");
    EXPECT_EQ(con::TextAt(56, 5, 20), "[NOT OVERWRITE MODE]");
    EXPECT_EQ(con::TextAt(3, 5, 53), std::string(53, '-'));
    EXPECT_EQ(Archive().OverwriteOption.str(), "");
  });
}

TEST_F(ArcCmdTest, PasswordFieldShowsNothingAndABlankAnswerAsksAgain) {
  MakeThreeEntryArchive();
  Detached([&] {
    Keys().Key('P').Key(ak::Enter).Type("se");
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    // Still asking, the typed letters black on black.
    EXPECT_NE(con::ScreenText().find("[Enter Password Decompress]"), std::string::npos);
    EXPECT_EQ(con::TextAt(12, 12, 15), "PASSWORD    :se");
    EXPECT_EQ(con::AttrAt(24, 12), Colors().PromptText);
    EXPECT_EQ(con::AttrAt(25, 12), 0x00);
    EXPECT_EQ(con::AttrAt(26, 12), 0x00);
    EXPECT_EQ(con::AttrAt(70, 12), 0x00);
    EXPECT_EQ(Archive().PasswordOption.str(), "");
  });
}

TEST_F(ArcCmdTest, PasswordIsEncodedAndEscTakesItAway) {
  MakeThreeEntryArchive();
  Detached([&] {
    Keys().Key('P').Type("a b").Key(ak::Enter);
    OpenArchive("X.ARJ");
    EXPECT_EQ(Archive().PasswordText.str(), "a*b****************");
    EXPECT_EQ(Archive().PasswordOption.str(), " -ga*b****************");
    // The dialog's rows are given back.
    EXPECT_EQ(con::TextAt(4, 8, 6), "A     ");
    EXPECT_EQ(con::ScreenText().find("[Enter Password Decompress]"), std::string::npos);

    Keys().Key(0x009B).Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(Archive().PasswordOption.str(), "");
  });
}

TEST_F(ArcCmdTest, GarbledArchiveIsExtractedWithThePasswordTypedAfterP) {
  // Garbled with the password as MOLVEK hands it over: padded with "*".
  WriteFile(Work() / "s.txt", "secret text\n");
  ASSERT_EQ(std::system(("cd '" + Work().string() +
                         "' && arj a -i -y '-gkey****************' g.arj s.txt </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  fs::remove(Work() / "s.txt");
  Detached([&] {
    Keys().Keys({'E', ak::Esc});
    OpenArchive("G.ARJ");
    EXPECT_FALSE(fs::exists(Drive('D') / "out" / "s.txt")) << "no password, nothing comes out";

    Keys().Key('P').Type("key").Key(ak::Enter).Keys({ak::AltX, ak::Esc});
    OpenArchive("G.ARJ");
    EXPECT_EQ(ReadFile(Drive('D') / "out" / "s.txt"), "secret text\n");
    EXPECT_EQ(Archive().Summary.ArchiveEncrypted.str(), "Encrypted");
  });
}

TEST_F(ArcCmdTest, ExtractionPathDialogSetsThePathAndRow3) {
  MakeThreeEntryArchive();
  fs::create_directories(Drive('E') / "target");
  Detached([&] {
    // A long path first: the new row 3 must not keep its end.
    Program().ExtractPath = "D:\\WORK\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";
    Keys().Key(ak::AltP).Type("e:\\target").Key(ak::Enter);
    Keys().Keys({ak::Down, 'E'});
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    EXPECT_EQ(Program().ExtractPath.str(), "E:\\TARGET");
    EXPECT_EQ(con::TextAt(4, 3, 73), "Extracted dir : E:\\TARGET" + std::string(48, ' '));
    EXPECT_EQ(con::AttrAt(4, 3), Colors().RowText);
    EXPECT_EQ(ReadFile(Drive('E') / "target" / "b.txt"), "bravo\n");
  });
}

TEST_F(ArcCmdTest, AWholeCurrentDirectoryIsTheExtractionPathAndRow3ShowsItsEnd) {
  // A DOS current directory runs to 66 characters: the extraction path set
  // from it must hold it whole, or E would write into a cut path.
  MakeThreeEntryArchive();
  const std::string parts[] = {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF", "GGGGGGGG"};
  std::string dos = "E:";
  fs::path host = Drive('E');
  for (const std::string& part : parts) {
    dos += "\\" + part;
    host /= part;
  }
  ASSERT_EQ(dos.size(), 65u);
  fs::create_directories(host);
  Detached([&] {
    Program().ExtractPath = dos;
    Keys().Keys({ak::Down, 'E'});
    OpenArchive("X.ARJ");
    ASSERT_TRUE(end_.exhausted);
    EXPECT_EQ(Program().ExtractPath.str(), dos);
    EXPECT_EQ(con::TextAt(4, 3, 74), "Extracted dir : E:\\...\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG" +
                                         std::string(6, ' ') + std::string(1, static_cast<char>(0xBA)));
    EXPECT_EQ(ReadFile(host / "b.txt"), "bravo\n");
  });
}

TEST_F(ArcCmdTest, RemovePathsAsksFirstAndTakesThePathsOut) {
  fs::create_directories(Work() / "sub");
  WriteFile(Work() / "sub" / "inner.txt", "inner\n");
  WriteFile(Work() / "top.txt", "top\n");
  ASSERT_EQ(std::system(("cd '" + Work().string() +
                         "' && arj a -i -y p.arj top.txt sub/inner.txt </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  Detached([&] {
    Keys().Keys({ak::F8});
    OpenArchive("P.ARJ");
    ASSERT_TRUE(end_.exhausted);
    EXPECT_NE(con::ScreenText().find("[Remove Paths from Filenames]"), std::string::npos);
    EXPECT_EQ(con::TextAt(12, 12, 46), "DO YOU WISH REMOVE PATHS FROM FILENAMES (Y/N):");
    EXPECT_NE(StoredNames(Work() / "p.arj").find("sub/inner.txt"), std::string::npos);

    Keys().Keys({ak::F8, 'Y', ak::Esc});
    OpenArchive("P.ARJ");
    const std::string names = StoredNames(Work() / "p.arj");
    EXPECT_EQ(names.find("sub/inner.txt"), std::string::npos) << names;
    EXPECT_NE(names.find("inner.txt"), std::string::npos) << names;
    EXPECT_NE(output_.find(std::string(kPauseText)), std::string::npos) << "the run pauses";
  });
}

}  // namespace
}  // namespace molvek
