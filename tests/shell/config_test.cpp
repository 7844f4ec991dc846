// Finding and reading MOLVEK.CFG at start-up.
#include "shell/shell_fixture.h"

namespace molvek {
namespace {

using testing::DefaultSlots;
using testing::EnvVar;
using testing::FreshConsole;
using testing::RunEnd;
using testing::RunToEnd;
using testing::Scratch;
using testing::WriteConfig;
using testing::WriteFile;
namespace fs = std::filesystem;

// Each place that may hold a configuration is its own directory below the scratch root, and the
// viewer's name tells which file was read. Tests call SetUp again to stand for another program
// start: the console and its keys are new, while files already written stay on disk.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = &FreshConsole();
    fs::create_directories(Here());
    fs::create_directories(OnPath());
    fs::create_directories(Launch());
    scratch_.Start('D', "here");
    Program().WorkRoot = "C:\\";
    dos::SetLaunchDirectoryForTesting(Launch().string());
  }
  // The launch directory is a process-wide override, so it is taken back here or it would reach
  // into later tests.
  void TearDown() override { dos::SetLaunchDirectoryForTesting(std::nullopt); }
  fs::path Here() const { return scratch_.Drive('D') / "here"; }
  fs::path OnPath() const { return scratch_.Root() / "bin"; }
  fs::path Launch() const { return scratch_.Root() / "launch"; }
  fs::path UserDir() const { return scratch_.Root() / "config" / "molvek"; }
  // Any character other than 'Y' sends N.
  void Answer(char key) { keys_->Key(static_cast<uint16_t>(key == 'Y' ? 0x1559 : 0x314E)); }
  static std::array<std::string, kConfigSlots> WithViewer(const char* viewer) {
    auto slots = DefaultSlots();
    slots[cfgslot::kViewer] = viewer;
    return slots;
  }
  // The two ways a load can stop short are kept apart: exited means the program ended itself,
  // exhausted means it was still waiting for a key when the script ran out, which here shows that
  // the question was asked.
  RunEnd Load() { return RunToEnd([] { LoadConfiguration(); }); }

  // Must stay declared before the two variables below, whose initialisers already use its root;
  // members are built in declaration order. PATH starts with a directory that does not exist, so
  // the lookup has to get past it.
  Scratch scratch_;
  EnvVar path_{"PATH", (fs::temp_directory_path() / "no-such-dir").string() + ":" + OnPath().string()};
  EnvVar config_home_{"XDG_CONFIG_HOME", (scratch_.Root() / "config").string()};
  con::ScriptedBackend* keys_ = nullptr;
};

// A configuration names the programs it runs: one lying in the start
// directory is used only after the user agrees, once for its content.
TEST_F(ConfigFile, TheStartDirectorysFileIsUsedOnlyWhenTheUserAgreesToItsPrograms) {
  auto evil = WithViewer("CURRENT");
  evil[cfgslot::kArj] = "./evil.sh";
  WriteConfig(Here(), evil);
  WriteConfig(OnPath(), WithViewer("ONPATH"));
  // The question names the programs; a key typed before it is no answer.
  keys_->TypeAhead(0x1559);
  // The typed-ahead Y would have been enough to agree, so an exhausted run proves that it was
  // dropped and the question waits for a new key.
  ASSERT_TRUE(Load().exhausted);
  EXPECT_TRUE(testing::ScreenHas("D:\\HERE\\MOLVEK.CFG")) << con::ScreenText();
  EXPECT_TRUE(testing::ScreenHas("archiver    ./evil.sh")) << con::ScreenText();
  EXPECT_TRUE(testing::ScreenHas("viewer      CURRENT")) << con::ScreenText();
  EXPECT_TRUE(testing::ScreenHas("virus check (none)")) << con::ScreenText();
  EXPECT_TRUE(testing::ScreenHas("USE THIS CONFIGURATION (Y/N):")) << con::ScreenText();
  // Declined: the next place's file, and nothing remembered.
  SetUp();
  Answer('N');
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ViewerProgram, "ONPATH");
  EXPECT_EQ(con::ScreenText().find_first_not_of(" \n"), std::string::npos) << "the box is gone";
  SetUp();
  ASSERT_TRUE(Load().exhausted) << "asked again";
  // Agreed: used, and not asked about again.
  SetUp();
  Answer('Y');
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ArjProgram, "./evil.sh");
  SetUp();
  // No answer is scripted this time, so asking again would end as exhausted. The agreement
  // outlives the fresh SetUp and holds until the file's content changes, as the next step shows.
  const RunEnd again = Load();
  ASSERT_FALSE(again.exhausted) << "the same content is not asked about again";
  EXPECT_EQ(Config().ViewerProgram, "CURRENT");
  // A changed file asks again.
  evil[cfgslot::kEditor] = "./other.sh";
  WriteConfig(Here(), evil);
  SetUp();
  ASSERT_TRUE(Load().exhausted);
  EXPECT_TRUE(testing::ScreenHas("editor      ./other.sh")) << con::ScreenText();
  // A name too long for its row goes on in the next, under the name.
  evil[cfgslot::kEditor] = "./" + std::string(60, 'e') + ".sh";
  WriteConfig(Here(), evil);
  SetUp();
  ASSERT_TRUE(Load().exhausted);
  EXPECT_TRUE(testing::ScreenHas("editor      ./" + std::string(56, 'e') + " ")) << con::ScreenText();
  EXPECT_TRUE(testing::ScreenHas("\xBA" + std::string(1 + 14, ' ') + "eeee.sh ")) << con::ScreenText();
}

// The start directory is one of the places whose files are the user's or
// the installation's own: no question.
TEST_F(ConfigFile, AStartDirectoryThatIsATrustedPlaceAsksNothing) {
  WriteConfig(Here(), WithViewer("CURRENT"));
  EnvVar on_path("PATH", OnPath().string() + ":" + Here().string());
  ASSERT_FALSE(Load().exhausted);
  EXPECT_EQ(Config().ViewerProgram, "CURRENT");
  SetUp();
  EnvVar not_on_path("PATH", OnPath().string());
  // Has to follow SetUp, which points the launch directory back to its own place. PATH no longer
  // names the start directory here, so being the launch directory is the only reason left for not
  // asking.
  dos::SetLaunchDirectoryForTesting(Here().string());
  ASSERT_FALSE(Load().exhausted);
  EXPECT_EQ(Config().ViewerProgram, "CURRENT");
}

// The places in order: the user's own directory, the start directory (after
// the question), PATH, the directory the program was started from.
TEST_F(ConfigFile, ThePlacesInOrder) {
  fs::create_directories(UserDir());
  WriteConfig(UserDir(), WithViewer("USER"));
  WriteConfig(Here(), WithViewer("CURRENT"));
  WriteConfig(OnPath(), WithViewer("ONPATH"));
  WriteConfig(Launch(), WithViewer("LAUNCH"));
  struct Step {
    fs::path remove;  // before the load
    const char* viewer;
  } steps[] = {{"", "USER"},
               {UserDir() / "MOLVEK.CFG", "CURRENT"},
               {Here() / "MOLVEK.CFG", "ONPATH"},
               {OnPath() / "MOLVEK.CFG", "LAUNCH"}};
  // Each round deletes the file that won the round before, and the deletions add up, so the next
  // place in the order must win. The Y is scripted every time, though only the start directory's
  // file needs it.
  for (const Step& s : steps) {
    SetUp();
    if (!s.remove.empty()) fs::remove(s.remove);
    Answer('Y');
    ASSERT_FALSE(Load().exited) << s.viewer;
    EXPECT_EQ(Config().ViewerProgram, s.viewer);
  }
}

TEST_F(ConfigFile, FoundAlongPath) {
  WriteConfig(OnPath(), WithViewer("ONPATH"));
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ViewerProgram, "ONPATH");
  EXPECT_EQ(Config().ShellProgram, "COMMAND.COM");
}

// With no file in any place the program ends with code 1, and the message names the user's
// directory as it follows from XDG_CONFIG_HOME.
TEST_F(ConfigFile, MissingEndsTheProgramWithTheMessage) {
  const RunEnd end = Load();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(Hooks().output, "Can not find MOLVEK.CFG,start CFG.EXE\nWrite one with \"molvek-cfg\" (into " +
                                UserDir().string() + ") or \"molvek-cfg DIR\" (into DIR, a directory on PATH).\n");
}

TEST_F(ConfigFile, ExactlyTheRecordSizeIsAccepted) {
  struct Case {
    size_t size;
    bool accepted;
  } cases[] = {{810, true}, {811, true}, {809, false}, {0, false}};
  for (const Case& c : cases) {
    SetUp();
    const ConfigRecord r = MakeConfigRecord(WithViewer("SIZED"));
    std::string bytes(reinterpret_cast<const char*>(r.data()), r.size());
    // Cuts the 810-byte record or lengthens it with 'x'. The 811-byte file still loads with its
    // viewer intact, while 809 bytes and an empty file end the program with a one-line message
    // giving the path and the size found.
    bytes.resize(c.size, 'x');
    WriteFile(Here() / "MOLVEK.CFG", bytes);
    Answer('Y');
    const RunEnd end = Load();
    EXPECT_EQ(end.exited, !c.accepted) << c.size;
    if (c.accepted) {
      EXPECT_EQ(Config().ViewerProgram, "SIZED");
    } else {
      EXPECT_EQ(end.code, 1);
      EXPECT_NE(Hooks().output.find("MOLVEK.CFG at D:\\HERE\\MOLVEK.CFG"), std::string::npos) << Hooks().output;
      EXPECT_NE(Hooks().output.find(std::to_string(c.size) + " bytes instead of 810"), std::string::npos);
      EXPECT_EQ(std::count(Hooks().output.begin(), Hooks().output.end(), '\n'), 1);
    }
  }
}

// The configuration has to be loaded before anything is drawn, so that a failed start leaves the
// screen blank.
TEST_F(ConfigFile, StartUpWithoutConfigurationDrawsNothing) {
  const RunEnd end = RunToEnd([] { StartUp(); });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(con::ScreenText().find_first_not_of(" \n"), std::string::npos);
}

// Blanks go from inside a name as well as from its ends. For the method they must go before it is
// reduced to one character: cutting " 2 " first would keep a blank and lose the 2.
TEST_F(ConfigFile, BlanksAreRemovedAndTheMethodKeepsOneCharacter) {
  auto slots = DefaultSlots();
  slots[cfgslot::kArj] = "C:\\ARJ\\ARJ .EXE ";
  slots[cfgslot::kCompressionMethod] = " 2 ";
  WriteConfig(Here(), slots);
  Answer('Y');
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ArjProgram, "C:\\ARJ\\ARJ.EXE");
  EXPECT_EQ(Config().CompressionMethod, "2");
}

}  // namespace
}  // namespace molvek
