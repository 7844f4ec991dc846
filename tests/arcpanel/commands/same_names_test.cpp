// One row, one entry: an archive that holds the same file name in several
// stored directories shows a row for each under a name of its own, and
// every command on a highlighted or tagged row acts on that entry alone,
// through the interpreter, molvek-arj and the real arj.
#include <algorithm>

#include "arccmd_fixture.h"
#include "arcpanel/samenames.h"
#include "platform/dos/dos.h"

namespace molvek {
namespace {

namespace ak = testing::ak;
namespace fs = std::filesystem;
using testing::ArcCmdTest;
using testing::ReadFile;
using testing::RealArj;

enum class Command { kDelete, kDeleteTagged, kExtract, kExtractTagged, kRename, kView, kEdit };

const char* NameOf(Command c) {
  switch (c) {
    case Command::kDelete: return "D";
    case Command::kDeleteTagged: return "Alt-D";
    case Command::kExtract: return "E";
    case Command::kExtractTagged: return "Ctrl-E";
    case Command::kRename: return "R";
    case Command::kView: return "F2";
    case Command::kEdit: return "F3";
  }
  return "";
}

struct Layout {
  int directories;
  int row;     // the row the command is given on, 1-based
  bool root;   // the first of the directories is the archive's top level
};

class SameNames : public ArcCmdTest {
 protected:
  static std::string Dir(int k) { return "d" + std::to_string(k); }
  static std::string Text(int k) { return "in " + Dir(k) + "\n"; }
  std::string Path(int k) const { return k == 1 && layout_.root ? "readme.txt" : Dir(k) + "/readme.txt"; }

  // X.ARJ with readme.txt in each directory, each of its own text.
  void MakeSameNames() {
    fs::remove(Work() / "x.arj");
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 1; k <= layout_.directories; ++k) {
      fs::create_directories(Work() / Dir(k));
      files.emplace_back(Path(k), Text(k));
    }
    MakeArchive(Work(), "x.arj", files);
  }
  // The stored paths, one per line.
  std::vector<std::string> Stored() const {
    std::vector<std::string> out;
    const std::string text = StoredNames(Work() / "x.arj");
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      std::string line = text.substr(at, nl - at);
      if (line.ends_with("readme.txt")) out.push_back(line);
      at = nl + 1;
    }
    return out;
  }
  // One stored path's bytes, matched on the whole path.
  std::string Entry(const std::string& path) const {
    const fs::path out = Drive('E') / "check";
    fs::remove_all(out);
    fs::create_directories(out);
    if (!RealArj(out, "e -i -y -p '" + (Work() / "x.arj").string() + "' '" + out.string() + "/' '" + path + "'")) {
      return "(not extracted)";
    }
    return ReadFile(out / "readme.txt");
  }
  // The files extracted into D:\OUT, each as its text.
  std::vector<std::string> Extracted() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Drive('D') / "out"))
      if (e.is_regular_file()) out.push_back(ReadFile(e.path()));
    return out;
  }

  Layout layout_{};

  void Run(const Layout& l, Command c) {
    SCOPED_TRACE(std::string(NameOf(c)) + " on row " + std::to_string(l.row) + " of " +
                 std::to_string(l.directories) + (l.root ? ", the first at the top" : ""));
    layout_ = l;
    MakeSameNames();
    fs::remove_all(Drive('D') / "out");
    // Extraction with paths asks before it makes a directory.
    for (int k = 1; k <= l.directories; ++k) fs::create_directories(Drive('D') / "out" / Dir(k));
    fs::remove(scratch_.Root() / "viewer.log");
    for (int i = 1; i < l.row; ++i) Keys().Key(ak::Down);
    switch (c) {
      case Command::kDelete: Keys().Keys({'D', 'Y'}); break;
      case Command::kDeleteTagged: Keys().Keys({ak::Space, ak::AltD, 'Y'}); break;
      case Command::kExtract: Keys().Key('E'); break;
      case Command::kExtractTagged: Keys().Keys({ak::Space, ak::CtrlE}); break;
      case Command::kRename: Keys().Keys({'R', 'Y'}); break;
      case Command::kView: Keys().Key(ak::F2); break;
      case Command::kEdit: Keys().Key(ak::F3); break;
    }
    Keys().Key(ak::Esc);
    OpenArchive("X.ARJ");

    // The rows: one per entry, no name twice.
    std::vector<std::string> names;
    for (size_t i = 1; i <= static_cast<size_t>(Files().RowCount); ++i) names.push_back(Files().RowName[i].str());
    std::vector<std::string> unique = names;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << ::testing::PrintToString(names);

    const std::string mine = Path(l.row);
    std::vector<std::string> all;
    for (int k = 1; k <= l.directories; ++k) all.push_back(Path(k));
    std::vector<std::string> others = all;
    others.erase(others.begin() + (l.row - 1));
    switch (c) {
      case Command::kDelete:
      case Command::kDeleteTagged:
        EXPECT_EQ(Stored(), others);
        EXPECT_EQ(Files().RowCount, static_cast<size_t>(l.directories - 1));
        break;
      case Command::kExtract:
      case Command::kExtractTagged:
        EXPECT_EQ(Extracted(), std::vector<std::string>{Text(l.row)}) << output_;
        EXPECT_EQ(Stored(), all);
        break;
      case Command::kRename: {
        // The archiver asks for the new name of that entry alone (and meets
        // the end of its input).
        EXPECT_NE(output_.find("Current filename: " + mine), std::string::npos) << output_;
        size_t count = 0;
        for (size_t at = output_.find("Current filename:"); at != std::string::npos;
             at = output_.find("Current filename:", at + 1))
          ++count;
        EXPECT_EQ(count, 1u) << output_;
        break;
      }
      case Command::kView: {
        const std::string log = ViewerLog();
        EXPECT_NE(log.find(Text(l.row)), std::string::npos) << log;
        for (int k = 1; k <= l.directories; ++k) {
          if (k == l.row) continue;
          EXPECT_EQ(log.find(Text(k)), std::string::npos) << log;
        }
        break;
      }
      case Command::kEdit:
        EXPECT_EQ(Stored(), all);
        for (int k = 1; k <= l.directories; ++k)
          EXPECT_EQ(Entry(Path(k)), k == l.row ? Text(k) + "edited by arccmd_editor\n" : Text(k));
        break;
    }
  }
};

TEST_F(SameNames, EachCommandActsOnTheHighlightedOrTaggedEntryAlone) {
  const Layout layouts[] = {{2, 2, false}, {5, 4, false}, {5, 1, true}, {2, 2, true}};
  const Command commands[] = {Command::kDelete, Command::kDeleteTagged,  Command::kExtract, Command::kExtractTagged,
                              Command::kRename, Command::kView, Command::kEdit};
  LogViewer();
  Detached([&] {
    for (const Layout& l : layouts)
      for (Command c : commands) Run(l, c);
  });
}

// Entries stored under one path (a join of two archives that both hold
// notes.txt) are rows of one name.
class SharedPaths : public ArcCmdTest {
 protected:
  // X.ARJ: notes.txt ("first"), o.txt, notes.txt ("second").
  void MakeJoined() {
    fs::remove(Work() / "x.arj");
    MakeArchive(Work(), "x.arj", {{"notes.txt", "first\n"}, {"o.txt", "other\n"}});
    MakeArchive(Work(), "y.arj", {{"notes.txt", "second\n"}});
    std::string output;
    ASSERT_TRUE(RealArj(Work(), "j -i -y x.arj y.arj", &output)) << output;
    fs::remove(Work() / "y.arj");
  }
  std::string Entries() const { return fs::exists(Work() / "x.arj") ? StoredNames(Work() / "x.arj") : "(gone)"; }
  // The stored paths, one per line.
  std::string Paths() const {
    std::string out;
    const std::string text = Entries();
    for (size_t at = 0; at < text.size();) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      const std::string line = text.substr(at, nl - at);
      if (line.ends_with(".txt")) out += line + "\n";
      at = nl + 1;
    }
    return out;
  }
  static bool Shows(std::string_view text) { return con::ScreenText().find(text) != std::string::npos; }
};

// A command on one row acts on that entry alone: the archiver is given its
// number in the listing.
TEST_F(SharedPaths, EachCommandOnARowActsOnItsEntryAlone) {
  LogViewer();
  // The n-th entry's bytes as the real arj numbers them.
  auto entry = [&](int n) {
    const fs::path out = Drive('E') / "check";
    fs::remove_all(out);
    fs::create_directories(out);
    const bool ran = RealArj(out, "e -i -y -# '" + (Work() / "x.arj").string() + "' '" + out.string() + "/' " +
                                      std::to_string(n));
    return ran && fs::exists(out / "notes.txt") ? ReadFile(out / "notes.txt") : std::string("(not extracted)");
  };
  struct Case {
    const char* what;
    int row;
    std::vector<uint16_t> keys;
  };
  // E and the views give the row's own content.
  for (const Case& c : {Case{"E", 1, {'E'}}, Case{"E", 3, {'E'}}, Case{"F2", 1, {ak::F2}}, Case{"F2", 3, {ak::F2}}}) {
    SCOPED_TRACE(std::string(c.what) + " on row " + std::to_string(c.row));
    MakeJoined();
    fs::remove_all(Drive('D') / "out");
    fs::create_directories(Drive('D') / "out");
    fs::remove(scratch_.Root() / "viewer.log");
    const std::string text = c.row == 1 ? "first\n" : "second\n";
    Detached([&] {
      for (int i = 1; i < c.row; ++i) Keys().Key(ak::Down);
      for (uint16_t k : c.keys) Keys().Key(k);
      Keys().Key(ak::Esc);
      OpenArchive("X.ARJ");
    });
    if (c.keys[0] == 'E') {
      EXPECT_EQ(ReadFile(Drive('D') / "out" / "notes.txt"), text) << output_;
    } else {
      EXPECT_NE(ViewerLog().find(text), std::string::npos) << ViewerLog();
      EXPECT_EQ(ViewerLog().find(c.row == 1 ? "second" : "first"), std::string::npos) << ViewerLog();
    }
  }
  // D on the first row, with the usual question: the second stays, and the archive.
  MakeJoined();
  Detached([&] {
    Keys().Key('D');
    OpenArchive("X.ARJ");
    EXPECT_TRUE(Shows("DELETE HIGHLIGHTED FILE (Y/N) :")) << con::ScreenText();
  });
  Detached([&] {
    Keys().Keys({'D', 'Y', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Paths(), "o.txt\nnotes.txt\n");
  EXPECT_EQ(entry(2), "second\n");
  // D on the last row leaves the first.
  MakeJoined();
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, 'D', 'Y', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Paths(), "notes.txt\no.txt\n");
  EXPECT_EQ(entry(1), "first\n");
  // The same after a sort by size: O.TXT, the second, the first.
  fs::remove(Work() / "x.arj");
  MakeArchive(Work(), "x.arj", {{"notes.txt", "the first, longer\n"}, {"o.txt", "o\n"}});
  MakeArchive(Work(), "y.arj", {{"notes.txt", "second\n"}});
  ASSERT_TRUE(RealArj(Work(), "j -i -y x.arj y.arj"));
  Detached([&] {
    Keys().Keys({'S', 'S', ak::Down, 'D', 'Y', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Paths(), "notes.txt\no.txt\n");
  EXPECT_EQ(entry(1), "the first, longer\n");
  // One entry of two, the only other one gone: the archive stays.
  fs::remove(Work() / "x.arj");
  MakeArchive(Work(), "x.arj", {{"notes.txt", "first\n"}});
  MakeArchive(Work(), "y.arj", {{"notes.txt", "second\n"}});
  ASSERT_TRUE(RealArj(Work(), "j -i -y x.arj y.arj"));
  Detached([&] {
    Keys().Keys({'D', 'Y', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Paths(), "notes.txt\n");
  EXPECT_EQ(entry(1), "second\n");
  // R asks for the new name of that entry alone.
  MakeJoined();
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, 'R', 'Y', ak::Esc});
    OpenArchive("X.ARJ");
    EXPECT_EQ(output_.find("Current filename:"), output_.rfind("Current filename:")) << output_;
    EXPECT_NE(output_.find("Current filename: notes.txt"), std::string::npos) << output_;
  });
  // F3 on the first row: the edit goes back over that entry, the other stays.
  MakeJoined();
  Detached([&] {
    Keys().Keys({ak::F3, ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Paths(), "notes.txt\no.txt\nnotes.txt\n");
  EXPECT_EQ(entry(1), "first\nedited by arccmd_editor\n");
  EXPECT_EQ(entry(3), "second\n");
  // On the last row the put-back would replace the first: said, and nothing done.
  MakeJoined();
  const std::string before = ReadFile(Work() / "x.arj");
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, ak::F3});
    OpenArchive("X.ARJ");
    EXPECT_TRUE(Shows("F3 would store it back over the first one")) << con::ScreenText();
  });
  EXPECT_EQ(ReadFile(Work() / "x.arj"), before);
}

// Enter on the first of two stored archives of one name opens that one, and
// the put-back replaces it; on the later one it says why it does not.
TEST_F(SharedPaths, EnterOpensTheStoredArchiveOfItsRow) {
  fs::remove(Work() / "x.arj");
  MakeArchive(Work() / "i1", "in.arj", {{"a.txt", "in the first\n"}});
  MakeArchive(Work() / "i2", "in.arj", {{"b.txt", "in the second\n"}});
  fs::rename(Work() / "i1" / "in.arj", Work() / "in.arj");
  MakeArchive(Work(), "x.arj", {{"o.txt", "other\n"}});
  ASSERT_TRUE(RealArj(Work(), "a -i -y x.arj in.arj"));
  fs::remove(Work() / "in.arj");
  fs::rename(Work() / "i2" / "in.arj", Work() / "in.arj");
  ASSERT_TRUE(RealArj(Work(), "a -i -y y.arj in.arj"));
  fs::remove(Work() / "in.arj");
  ASSERT_TRUE(RealArj(Work(), "j -i -y x.arj y.arj"));
  Record("l |e |u ");
  Detached([&] {
    Keys().Keys({ak::Down, ak::Enter, ak::Esc, ak::Esc});
    OpenArchive("X.ARJ");
    const std::vector<std::string> lines = ArchiverLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "e -# X.ARJ 2 > C:\\K.L") << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "l IN.ARJ > C:\\K.L"), lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "u -e -d -y X.ARJ IN.ARJ > C:\\K.L"), lines.end())
        << ::testing::PrintToString(lines);
  });
  EXPECT_NE(Entries().find("o.txt\nin.arj\nin.arj\n"), std::string::npos) << Entries();
  const std::string before = ReadFile(Work() / "x.arj");
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, ak::Enter});
    OpenArchive("X.ARJ");
    EXPECT_TRUE(Shows("Enter would store it back over the first one")) << con::ScreenText();
  });
  EXPECT_EQ(ReadFile(Work() / "x.arj"), before);
}

// The tagged rows go by their numbers too: each command acts on the tagged
// entries alone, with its usual question.
TEST_F(SharedPaths, TaggedCommandsActOnTheTaggedEntriesAlone) {
  auto entry = [&](int n) {
    const fs::path out = Drive('E') / "check";
    fs::remove_all(out);
    fs::create_directories(out);
    const bool ran = RealArj(out, "e -i -y -# '" + (Work() / "x.arj").string() + "' '" + out.string() + "/' " +
                                      std::to_string(n));
    return ran && fs::exists(out / "notes.txt") ? ReadFile(out / "notes.txt") : std::string("(not extracted)");
  };
  MakeJoined();
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, ak::Space, ak::AltD});
    OpenArchive("X.ARJ");
    EXPECT_TRUE(Shows("DELETE TAGED FILES (Y/N) :")) << con::ScreenText();
  });
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, ak::Space, ak::AltD, 'Y', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Paths(), "notes.txt\no.txt\n");
  EXPECT_EQ(entry(1), "first\n");
  // Ctrl-E on the last row: its own content.
  MakeJoined();
  Detached([&] {
    Keys().Keys({ak::Down, ak::Down, ak::Space, ak::CtrlE, ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(ReadFile(Drive('D') / "out" / "notes.txt"), "second\n");
  // Both rows of the name: they would be one file; the first comes out, and the other is said.
  fs::remove(Drive('D') / "out" / "notes.txt");
  Detached([&] {
    Keys().Keys({ak::Space, ak::Down, ak::Down, ak::Space, ak::CtrlE, ak::Esc});
    OpenArchive("X.ARJ");
    EXPECT_NE(output_.find("another entry of the name is extracted in this run: notes.txt"), std::string::npos)
        << output_;
  });
  EXPECT_EQ(ReadFile(Drive('D') / "out" / "notes.txt"), "first\n");
  EXPECT_EQ(Paths(), "notes.txt\no.txt\nnotes.txt\n");
}

// Where the archive's rows cannot be told by number (here it cannot be
// read), a command on a row of a shared name says what it does with every
// entry of the name.
TEST_F(SharedPaths, WithoutNumbersEachRowCommandSaysWhatItDoes) {
  struct Case {
    SharedUse use;
    const char* key;
    const char* question;
  } cases[] = {
      {SharedUse::kDelete, "D", "2 ENTRIES ARE STORED AS NOTES.TXT: D deletes both (Y/N)"},
      {SharedUse::kRename, "R", "2 ENTRIES ARE STORED AS NOTES.TXT: R asks for each in turn (Y/N)"},
      {SharedUse::kRename, "C", "2 ENTRIES ARE STORED AS NOTES.TXT: C asks for each in turn (Y/N)"},
      {SharedUse::kTakeOut, "E", "2 ENTRIES ARE STORED AS NOTES.TXT: E gives the last one (Y/N)"},
      {SharedUse::kTakeOut, "Ctrl-R", "2 ENTRIES ARE STORED AS NOTES.TXT: Ctrl-R gives the last one (Y/N)"},
      {SharedUse::kEvery, "F4", "2 ENTRIES ARE STORED AS NOTES.TXT: F4 takes both (Y/N)"},
      {SharedUse::kEvery, "Alt-F1", "2 ENTRIES ARE STORED AS NOTES.TXT: Alt-F1 takes both (Y/N)"},
      {SharedUse::kChange, "F3", "2 ENTRIES ARE STORED AS NOTES.TXT: F3 cannot tell them apart"},
  };
  Detached([&] {
    FileList& f = Files();
    f.RowCount = 3;
    const char* names[] = {"", "NOTES.TXT", "O.TXT", "NOTES.TXT"};
    for (size_t i = 1; i <= 3; ++i) {
      f.RowName[i] = names[i];
      f.RowEntry[i] = static_cast<uint32_t>(i);
      f.RowTagged[i] = 0;
    }
    f.CurrentRow = 1;
    Archive().ArchiveLevel = 0;
    Archive().ArchiveNameStack[0] = "GONE.ARJ";
    for (const Case& c : cases) EXPECT_EQ(SharedNameQuestion(c.use, c.key, false), c.question) << c.key;
    // Tagged: the same, unless every row of the name is tagged.
    f.RowTagged[3] = 1;
    EXPECT_EQ(SharedNameQuestion(SharedUse::kDelete, "Alt-D", true),
              "2 ENTRIES ARE STORED AS NOTES.TXT: Alt-D deletes both (Y/N)");
    EXPECT_EQ(SharedNameQuestion(SharedUse::kRename, "Alt-R", true),
              "2 ENTRIES ARE STORED AS NOTES.TXT: Alt-R asks for each in turn (Y/N)");
    EXPECT_EQ(SharedNameQuestion(SharedUse::kTakeOut, "Ctrl-E", true),
              "2 ENTRIES ARE STORED AS NOTES.TXT: Ctrl-E gives the last one (Y/N)");
    f.RowTagged[1] = 1;
    EXPECT_EQ(SharedNameQuestion(SharedUse::kDelete, "Alt-D", true), "");
    // With no other entry, the archive goes too: the question says so.
    f.RowName[2] = "NOTES.TXT";
    f.RowTagged[1] = 0;
    EXPECT_EQ(SharedNameQuestion(SharedUse::kDelete, "Alt-D", true),
              "3 ENTRIES ARE STORED AS NOTES.TXT: Alt-D deletes all 3 and the archive (Y/N)");
    f.RowName[2] = "O.TXT";
    // The same rows of a real archive: nothing to ask.
    MakeJoined();
    ASSERT_EQ(dos::ChDir("D:\\WORK"), 0);
    Archive().ArchiveNameStack[0] = "X.ARJ";
    for (const Case& c : cases) EXPECT_EQ(SharedNameQuestion(c.use, c.key, false), "") << c.key;
    EXPECT_EQ(SharedNameQuestion(SharedUse::kDelete, "Alt-D", true), "");
  });
}

// F8 on entries of one name in two directories: it says which names would
// become one before it asks.
TEST_F(SharedPaths, RemovingPathsSaysWhichNamesItWouldMerge) {
  fs::create_directories(Work() / "d1");
  fs::create_directories(Work() / "d2");
  MakeArchive(Work(), "x.arj",
              {{"d1/changelog.gz", "one\n"}, {"d2/changelog.gz", "two\n"}, {"d1/readme.txt", "read\n"}});
  const std::string before = Entries();
  Detached([&] {
    Keys().Key(ak::F8);
    OpenArchive("X.ARJ");
    EXPECT_TRUE(Shows("F8 STORES ENTRIES OF SEVERAL DIRECTORIES AS ONE NAME:")) << con::ScreenText();
    EXPECT_TRUE(Shows("changelog.gz (Y/N)")) << con::ScreenText();
    EXPECT_FALSE(Shows("readme.txt"));
  });
  Detached([&] {
    Keys().Keys({ak::F8, 'N', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_EQ(Entries(), before);
  Detached([&] {
    Keys().Keys({ak::F8, 'Y', ak::Esc});
    OpenArchive("X.ARJ");
  });
  EXPECT_NE(Entries(), before);
  EXPECT_EQ(Entries().find("d1/"), std::string::npos) << Entries();
}

}  // namespace
}  // namespace molvek
