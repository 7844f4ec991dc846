// The extraction commands' lines, byte for byte as the interpreter is given
// them: highlighted, tagged and all entries, remove paths, with and without
// the overwrite switch and a password; and the cut at 120 characters.
#include "arccmd_fixture.h"
#include "arcpanel/extract.h"

namespace molvek {
namespace {

using testing::ak::AltX;
using testing::ak::CtrlE;
using testing::ak::Down;
using testing::ak::Enter;
using testing::ak::Esc;
using testing::ak::F8;
using testing::ArcCmdTest;
namespace fs = std::filesystem;

struct LineCase {
  const char* name;
  std::vector<uint16_t> keys;  // after the bar went to B.TXT
  std::string password;        // typed into "P" first when not empty
  std::vector<std::string> lines;
  bool pause;
  bool joined = false;  // B.TXT stored twice (a second archive joined): the rows go by number
};

class ExtractLines : public ArcCmdTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ExtractLines, ReachTheInterpreterByteForByte) {
  const LineCase& c = GetParam();
  MakeThreeEntryArchive();
  if (c.joined) {
    MakeArchive(Work(), "y.arj", {{"b.txt", "bravo again\n"}});
    ASSERT_TRUE(testing::RealArj(Work(), "j -i -y x.arj y.arj"));
  }
  Record();
  Detached([&] {
    Keys().Key(Down);
    if (!c.password.empty()) {
      Keys().Key('P').Type(c.password).Key(Enter);
    }
    for (uint16_t k : c.keys) Keys().Key(k);
    Keys().Key(Esc);
    OpenArchive("X.ARJ");
    EXPECT_EQ(ArchiverLines(), c.lines);
    EXPECT_EQ(output_.find(std::string(kPauseText)) != std::string::npos, c.pause) << output_;
  });
}

const LineCase kLineCases[] = {
    {"Highlighted", {'E'}, "", {"x -v -i1 X.ARJ D:\\OUT B.TXT"}, false},
    {"HighlightedOverwrite", {'O', 'E'}, "", {"x -v -i1 -y X.ARJ D:\\OUT B.TXT"}, false},
    {"OverwriteTwiceIsOff", {'O', 'O', 'E'}, "", {"x -v -i1 X.ARJ D:\\OUT B.TXT"}, false},
    {"Tagged", {CtrlE}, "", {"x -v -i1 X.ARJ D:\\OUT !C:\\L.L"}, false},
    {"HighlightedOneOfTwo", {'E'}, "", {"x -# -v -i1 X.ARJ D:\\OUT 2"}, false, true},
    {"TaggedOneOfTwo", {testing::ak::Space, Down, CtrlE}, "", {"x -# -v -i1 X.ARJ D:\\OUT !C:\\L.L"}, false, true},
    {"TaggedMenuCode", {0x009C}, "", {"x -v -i1 X.ARJ D:\\OUT !C:\\L.L"}, false},
    {"AllHasTwoBlanksBeforeTheMask", {AltX}, "", {"x -v -i1 X.ARJ D:\\OUT  *.*"}, false},
    {"AllOverwrite", {'O', 0x009F}, "", {"x -v -i1 -y X.ARJ D:\\OUT  *.*"}, false},
    {"RemovePathsEndsInABlankAndPauses", {F8, 'Y'}, "", {"r  X.ARJ D:\\OUT  *.* "}, true},
    {"RemovePathsOnEnter", {0x00D4, Enter}, "", {"r  X.ARJ D:\\OUT  *.* "}, true},
    {"RemovePathsAnswerNRunsNothing", {F8, 'N'}, "", {}, false},
    {"PasswordLettersThenStars", {'E'}, "ab cd", {"x -v -i1 -gab*cd************** X.ARJ D:\\OUT B.TXT"}, false},
    {"PasswordCutTo19", {CtrlE}, "abcdefghijklmnopqrstuvwxy",
     {"x -v -i1 -gabcdefghijklmnopqrs X.ARJ D:\\OUT !C:\\L.L"}, false},
    {"PasswordBeforeOverwrite", {'O', AltX}, "pw", {"x -v -i1 -gpw***************** -y X.ARJ D:\\OUT  *.*"}, false},
    {"PasswordInRemovePaths", {F8, 'Y'}, "secret", {"r  -gsecret************* X.ARJ D:\\OUT  *.* "}, true},
};

INSTANTIATE_TEST_SUITE_P(Numbers, ExtractLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// An archive without entries: E, D and R have no entry to act on (an empty
// name would make the archiver take every entry), so nothing runs.
TEST_F(ArcCmdTest, EmptyArchiveRunsNothingOnEDAndR) {
  MakeArchive(Work(), "full.arj", {{"x.txt", "x\n"}});
  // The main header of a real archive and the end marker.
  const std::string data = testing::ReadFile(Work() / "full.arj");
  const size_t size = static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8;
  testing::WriteFile(Work() / "empty.arj", data.substr(0, 4 + size + 4 + 2) + std::string("\x60\xea\0\0", 4));
  Record();
  Detached([&] {
    Keys().Keys({'E', 'D', 'Y', 'R', 'Y', Esc});
    OpenArchive("EMPTY.ARJ");
    EXPECT_EQ(Recorded().size(), 1u) << "the listing only";
    EXPECT_EQ(Archive().ListingFailed, 0);
    EXPECT_TRUE(ArchiverLines().empty()) << ArchiverLines().front();
  });
}

// A directory as deep as DOS allows and a password make the view line longer
// than 120 characters. Its first 120 would take out a cut name (or, for the
// put-back, every file of T$$), so the line is kept cut and not run.
TEST_F(ArcCmdTest, ALineBuiltLongerThan120CharactersIsCutAndRefused) {
  const std::string deep = "WORK\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF";
  fs::path dir = Drive('D');
  for (const char* part : {"work", "aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd", "eeeeeeee", "ffffffff"}) {
    dir /= part;
  }
  MakeArchive(dir, "longname.arj", {{"abcdefgh.txt", "x\n"}});
  Record();
  Detached([&] {
    ASSERT_EQ(dos::ChDir("D:\\" + deep), 0);
    Keys().Key('P').Type("password").Key(Enter).Key(testing::ak::F2).Key(Esc).Key(Esc);
    OpenArchive("LONGNAME.ARJ");
    const std::string full = "e -i1 -y  -gpassword*********** D:\\" + deep + "\\LONGNAME.ARJ C:\\T$$ ABCDEFGH.TXT";
    ASSERT_GT(full.size(), 120u);
    EXPECT_TRUE(ArchiverLines().empty());
    EXPECT_EQ(Archive().ArchiveCommandLine.str(), full.substr(0, 120));
  });
}

}  // namespace
}  // namespace molvek
