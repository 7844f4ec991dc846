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

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshConsole();
    fs::create_directories(Here());
    fs::create_directories(OnPath());
    scratch_.Start('D', "here");
    Program().WorkRoot = "C:\\";
  }
  fs::path Here() const { return scratch_.Drive('D') / "here"; }
  fs::path OnPath() const { return scratch_.Root() / "bin"; }
  static std::array<std::string, kConfigSlots> WithViewer(const char* viewer) {
    auto slots = DefaultSlots();
    slots[cfgslot::kViewer] = viewer;
    return slots;
  }
  RunEnd Load() { return RunToEnd([] { LoadConfiguration(); }); }

  Scratch scratch_;
  EnvVar path_{"PATH", (fs::temp_directory_path() / "no-such-dir").string() + ":" + OnPath().string()};
};

TEST_F(ConfigFile, TheCurrentDirectoryWinsOverPath) {
  WriteConfig(Here(), WithViewer("CURRENT"));
  WriteConfig(OnPath(), WithViewer("ONPATH"));
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ViewerProgram, "CURRENT");
}

TEST_F(ConfigFile, FoundAlongPath) {
  WriteConfig(OnPath(), WithViewer("ONPATH"));
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ViewerProgram, "ONPATH");
  EXPECT_EQ(Config().ShellProgram, "COMMAND.COM");
}

TEST_F(ConfigFile, MissingEndsTheProgramWithTheMessage) {
  const RunEnd end = Load();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(Hooks().output, "Can not find MOLVEK.CFG,start CFG.EXE\n");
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
    bytes.resize(c.size, 'x');
    WriteFile(Here() / "MOLVEK.CFG", bytes);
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

TEST_F(ConfigFile, StartUpWithoutConfigurationDrawsNothing) {
  const RunEnd end = RunToEnd([] { StartUp(); });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(con::ScreenText().find_first_not_of(" \n"), std::string::npos);
}

TEST_F(ConfigFile, BlanksAreRemovedAndTheMethodKeepsOneCharacter) {
  auto slots = DefaultSlots();
  slots[cfgslot::kArj] = "C:\\ARJ\\ARJ .EXE ";
  slots[cfgslot::kCompressionMethod] = " 2 ";
  WriteConfig(Here(), slots);
  ASSERT_FALSE(Load().exited);
  EXPECT_EQ(Config().ArjProgram, "C:\\ARJ\\ARJ.EXE");
  EXPECT_EQ(Config().CompressionMethod, "2");
}

}  // namespace
}  // namespace molvek
