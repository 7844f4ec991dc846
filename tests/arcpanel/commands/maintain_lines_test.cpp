// The maintenance commands' lines, byte for byte as the interpreter is given
// them: the runner's numbers with their blanks and pauses, delete and rename
// with the fresh listing, the entries taken out into T$$ for the viewer, the
// editor, a run and the virus checker, the text list, and the add family.
#include "arccmd_fixture.h"
#include "arcpanel/maintain.h"

namespace molvek {
namespace {

namespace ak = testing::ak;
namespace fs = std::filesystem;
using testing::ArcCmdTest;

struct LineCase {
  const char* name;
  std::vector<uint16_t> keys;  // after the bar went to B.TXT
  std::vector<std::string> lines;
  bool pause;
  // B.TXT and RUN.BAT stored twice (a second archive joined): the
  // highlighted row goes by its number.
  bool joined = false;
};

constexpr const char* kReread = "l X.ARJ > C:\\K.L";

class MaintainLines : public ArcCmdTest, public ::testing::WithParamInterface<LineCase> {};

// X.ARJ holds A.TXT, B.TXT, C.TXT, RUN.BAT and V.EXE; listings and the
// extractions into T$$ really run.
TEST_P(MaintainLines, ReachTheInterpreterByteForByte) {
  const LineCase& c = GetParam();
  MakeArchive(Work(), "x.arj",
              {{"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}, {"c.txt", "charlie\n"}, {"run.bat", "true\n"},
               {"v.exe", "MZ\n"}});
  if (c.joined) {
    MakeArchive(Work(), "y.arj", {{"b.txt", "bravo again\n"}, {"run.bat", "false\n"}});
    ASSERT_TRUE(testing::RealArj(Work(), "j -i -y x.arj y.arj"));
  }
  Record("l |e ");
  Detached([&] {
    Keys().Key(ak::Down);
    for (uint16_t k : c.keys) Keys().Key(k);
    Keys().Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(ArchiverLines(), c.lines);
    EXPECT_EQ(output_.find(std::string(kPauseText)) != std::string::npos, c.pause) << output_;
  });
}

const LineCase kLineCases[] = {
    {"CommentHighlighted", {'C'}, {"c -v -y -i1 X.ARJ D:\\OUT B.TXT"}, false},
    {"CommentTagged", {ak::AltC}, {"c -v -y -i1 X.ARJ D:\\OUT !C:\\L.L"}, false},
    {"CommentAll", {ak::AltF4}, {"c -v -y -i1 X.ARJ D:\\OUT  *.*"}, false},
    {"ViewCommentsThenTheViewer", {ak::AltV},
     {"v -v -y -i1 X.ARJ > C:\\COMMENT.LST", "arccmd_viewer C:\\comment.lst"}, false},
    {"TestPauses", {'T'}, {"t -v -y -i1 X.ARJ"}, true},
    {"PrintHighlighted", {ak::F4}, {"p  X.ARJ D:\\OUT B.TXT > LPT1"}, false},
    {"PrintHighlightedOverwrite", {'O', 0x00C9}, {"p  -y X.ARJ D:\\OUT B.TXT > LPT1"}, false},
    {"PrintTagged", {'O', ak::CtrlP}, {"p  -y X.ARJ D:\\OUT !C:\\L.L > LPT1"}, false},
    {"PrintAllTwoBlanksBeforeTheRedirection", {'O', ak::F5}, {"p  X.ARJ D:\\OUT  *.*  > LPT1"}, false},
    {"ShowHighlighted", {ak::AltF1}, {"s  X.ARJ D:\\OUT B.TXT"}, false},
    // The user answers the pages, also in overwrite mode.
    {"ShowHighlightedOverwrite", {'O', ak::AltF1}, {"s  X.ARJ D:\\OUT B.TXT"}, false},
    {"ShowTagged", {'O', ak::AltF2}, {"s  X.ARJ D:\\OUT !C:\\L.L"}, false},
    {"ShowAllEndsInABlank", {'O', ak::AltF3}, {"s  X.ARJ D:\\OUT  *.* "}, false},
    {"CheckTheArchiver", {ak::AltI}, {"i "}, true},
    {"WhereAreStrings", {'W'}, {"w  X.ARJ D:\\OUT  *.* "}, true},
    {"DeleteHighlighted", {'D', 'Y'}, {"d X.ARJ B.TXT", kReread}, false},
    {"DeleteHighlightedN", {'D', 'N'}, {}, false},
    {"DeleteTagged", {ak::AltD, ak::Enter}, {"d X.ARJ !C:\\L.L", kReread}, false},
    {"RenameHighlighted", {'R', 'Y'}, {"n X.ARJ B.TXT", kReread}, false},
    {"RenameTagged", {0x0099, 'Y'}, {"n X.ARJ !C:\\L.L", kReread}, false},
    {"RenameTaggedN", {ak::AltR, ak::Esc}, {}, false},
    {"View", {ak::F2}, {"e -i1 -y  D:\\WORK\\X.ARJ C:\\T$$ B.TXT", "arccmd_viewer C:\\T$$\\B.TXT"}, false},
    {"ViewByV", {'V'}, {"e -i1 -y  D:\\WORK\\X.ARJ C:\\T$$ B.TXT", "arccmd_viewer C:\\T$$\\B.TXT"}, false},
    {"Edit", {ak::F3},
     {"e -i1 -y  D:\\WORK\\X.ARJ C:\\T$$ B.TXT", "arccmd_editor C:\\T$$\\B.TXT",
      "m -i1 -y -e D:\\WORK\\X.ARJ C:\\T$$\\B.TXT", kReread},
     false},
    // The edited file goes back garbled with the word as typed.
    {"EditWithAPassword", {'P', 'p', 'w', ak::Enter, ak::F3},
     {"e -i1 -y  -gpw***************** D:\\WORK\\X.ARJ C:\\T$$ B.TXT", "arccmd_editor C:\\T$$\\B.TXT",
      "m -i1 -y -e -gpw D:\\WORK\\X.ARJ C:\\T$$\\B.TXT", kReread},
     false},
    {"RunBatchFile", {ak::Down, ak::Down, ak::CtrlR},
     {"e -i1 -y   D:\\WORK\\X.ARJ C:\\T$$ RUN.BAT", "C:\\T$$\\RUN.BAT "}, true},
    {"RunOverwrite", {'O', ak::Down, ak::Down, 0x00A7},
     {"e -i1 -y   -y D:\\WORK\\X.ARJ C:\\T$$ RUN.BAT", "C:\\T$$\\RUN.BAT "}, true},
    {"RunNeedsAProgramName", {ak::CtrlR}, {}, false},
    {"VirusCheck", {ak::CtrlV},
     {"e -i1 -y   D:\\WORK\\X.ARJ C:\\T$$ *.exe *.com *.ovl", "arccmd_viewer C:\\T$$\\*.*"}, true},
    {"CreateList", {'L', 'Y'}, {"l -v -y X.ARJ > X.LST", "arccmd_viewer X.LST"}, false},
    {"CreateListN", {'L', 'N'}, {}, false},
    {"CommentOneOfTwo", {'C'}, {"c -# -v -y -i1 X.ARJ D:\\OUT 2"}, false, true},
    {"PrintOneOfTwo", {ak::F4}, {"p -#  X.ARJ D:\\OUT 2 > LPT1"}, false, true},
    {"ShowOneOfTwo", {ak::AltF1}, {"s -#  X.ARJ D:\\OUT 2"}, false, true},
    {"DeleteOneOfTwo", {'D', 'Y'}, {"d -# X.ARJ 2", kReread}, false, true},
    {"RenameOneOfTwo", {'R', 'Y'}, {"n -# X.ARJ 2", kReread}, false, true},
    {"ViewOneOfTwo", {ak::F2}, {"e -# -i1 -y  D:\\WORK\\X.ARJ C:\\T$$ 2", "arccmd_viewer C:\\T$$\\B.TXT"}, false, true},
    // The first of the name: the put-back replaces it.
    {"EditTheFirstOfTwo", {ak::F3},
     {"e -# -i1 -y  D:\\WORK\\X.ARJ C:\\T$$ 2", "arccmd_editor C:\\T$$\\B.TXT",
      "m -i1 -y -e D:\\WORK\\X.ARJ C:\\T$$\\B.TXT", kReread},
     false, true},
    {"EditTheLaterOfTwo", {ak::Down, ak::Down, ak::Down, ak::Down, ak::F3, ak::Esc}, {}, false, true},
    {"CommentTaggedOneOfTwo", {ak::Space, ak::AltC}, {"c -# -v -y -i1 X.ARJ D:\\OUT !C:\\L.L"}, false, true},
    {"PrintTaggedOneOfTwo", {ak::Space, 'O', ak::CtrlP}, {"p -#  -y X.ARJ D:\\OUT !C:\\L.L > LPT1"}, false, true},
    {"ShowTaggedOneOfTwo", {ak::Space, 'O', ak::AltF2}, {"s -#  X.ARJ D:\\OUT !C:\\L.L"}, false, true},
    {"DeleteTaggedOneOfTwo", {ak::Space, ak::AltD, ak::Enter}, {"d -# X.ARJ !C:\\L.L", kReread}, false, true},
    {"RunOneOfTwo", {ak::Down, ak::Down, ak::CtrlR},
     {"e -# -i1 -y   D:\\WORK\\X.ARJ C:\\T$$ 4", "C:\\T$$\\RUN.BAT "}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Commands, MaintainLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// The add family: the path dialog, the file list for the tagged forms, the
// line, the fresh listing. E:\SRC holds ONE.TXT and TWO.DOC.
struct AddCase {
  const char* name;
  uint16_t key;
  const char* answer;          // typed into "PATH: "
  std::vector<uint16_t> list;  // keys in the file list (tagged forms)
  std::vector<std::string> lines;
};

class AddLines : public ArcCmdTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddLines, ReachTheInterpreterByteForByte) {
  const AddCase& c = GetParam();
  MakeThreeEntryArchive();
  fs::create_directories(Drive('E') / "src");
  testing::WriteFile(Drive('E') / "src" / "one.txt", "one\n");
  testing::WriteFile(Drive('E') / "src" / "two.doc", "two\n");
  testing::WriteFile(Drive('E') / "root.txt", "root\n");
  Record();
  Detached([&] {
    Keys().Key(c.key).Type(c.answer).Key(ak::Enter);
    for (uint16_t k : c.list) Keys().Key(k);
    Keys().Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(ArchiverLines(), c.lines);
    EXPECT_EQ(dos::GetDir(0), "D:\\WORK");
    EXPECT_EQ(dos::GetDir(5), "E:\\") << "the drive of the files has its directory back";
    EXPECT_EQ(Files().PendingAdd, 0);
    EXPECT_FALSE(Files().SelectMode);
    EXPECT_FALSE(Files().FileListMode);
    EXPECT_EQ(Files().CompressKind, 0);
    EXPECT_FALSE(fs::exists(WorkDrive() / "l.l"));
  });
}

const AddCase kAddCases[] = {
    {"AddAll", 'A', "E:\\SRC", {}, {"a -i1 -va -e -m1 D:\\WORK\\X.ARJ *.*", kReread}},
    {"MoveAll", 'M', "E:\\SRC", {}, {"m -i1 -va -e -m1 D:\\WORK\\X.ARJ *.*", kReread}},
    {"UpdateAllByMask", 'U', "E:\\SRC\\*.TXT", {}, {"u -i1 -va -e -m1 D:\\WORK\\X.ARJ *.TXT", kReread}},
    {"FreshenAll", 'F', "E:\\SRC", {}, {"f -i1 -va -e -m1 D:\\WORK\\X.ARJ *.*", kReread}},
    {"MaskInARoot", 'A', "E:\\*.TXT", {}, {"a -i1 -va -e -m1 D:\\WORK\\X.ARJ E:\\*.TXT", kReread}},
    {"AddTagged", ak::AltA, "E:\\SRC", {ak::Space, ak::Enter},
     {"a -i1 -va -e -m1 D:\\WORK\\X.ARJ !C:\\L.L", kReread}},
    {"MoveTagged", ak::AltM, "E:\\SRC", {ak::Space, ak::Enter},
     {"m -i1 -va -e -m1 D:\\WORK\\X.ARJ !C:\\L.L", kReread}},
    {"UpdateTagged", 0x00A2, "E:\\SRC", {ak::Space, ak::Enter},
     {"u -i1 -va -e -m1 D:\\WORK\\X.ARJ !C:\\L.L", kReread}},
    {"FreshenTagged", ak::AltF, "E:\\SRC", {ak::Space, ak::Enter},
     {"f -i1 -va -e -m1 D:\\WORK\\X.ARJ !C:\\L.L", kReread}},
    {"NothingTaggedRunsNothingButRereads", ak::AltA, "E:\\SRC", {ak::Enter}, {kReread}},
    {"EscInTheFileListRunsNothing", ak::AltA, "E:\\SRC", {ak::Space, ak::Esc}, {}},
};

INSTANTIATE_TEST_SUITE_P(Family, AddLines, ::testing::ValuesIn(kAddCases),
                         [](const ::testing::TestParamInfo<AddCase>& i) { return std::string(i.param.name); });

TEST_F(ArcCmdTest, AddLineCarriesThePasswordAndAnArchiveInARoot) {
  MakeArchive(Drive('D'), "x.arj", {{"a.txt", "alpha\n"}});
  fs::create_directories(Drive('E') / "src");
  testing::WriteFile(Drive('E') / "src" / "one.txt", "one\n");
  Record();
  Detached([&] {
    ASSERT_EQ(dos::ChDir("D:\\"), 0);
    // A password, then the dialog left with Esc: no password any more.
    // New entries are garbled with the word as typed.
    Keys().Key('P').Type("pw").Key(ak::Enter);
    Keys().Key('A').Type("E:\\SRC").Key(ak::Enter);
    Keys().Key('P').Key(ak::Esc);
    // The dialog offers the path of the last time.
    Keys().Key('U').Key(ak::Enter);
    Keys().Key(ak::Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(ArchiverLines(), (std::vector<std::string>{"a -i1 -va -e -m1 -gpw D:\\X.ARJ *.*",
                                                         kReread, "u -i1 -va -e -m1 D:\\X.ARJ *.*", kReread}));
  });
}

TEST_F(ArcCmdTest, ListNameOfAnArchive) {
  EXPECT_EQ(ArchiveListName("BACKUP.ARJ"), "BACKUP.LST");
  EXPECT_EQ(ArchiveListName("X.A01"), "X.LST");
  EXPECT_EQ(ArchiveListName("NOEXT"), "NOEXT.LST");
  EXPECT_EQ(ArchiveListName("A.ARJ.A01"), "A.LST");
}

}  // namespace
}  // namespace molvek
