// The header reader and the DOS listing made from it, against archives the
// real arj writes: the listing equals the one made from the real
// archiver's own listing in every column that one fills, and the CRC-32
// column is the CRC of the data the real arj extracts.
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"
#include "platform/arj/dos_listing.h"
#include "platform/arj/listing.h"
#include "platform/arj/reader.h"
#include "platform/dos/names.h"
#include "support/host.h"

namespace molvek::arj::testing {
namespace {

// The CRC taken eight bytes at a step gives the bitwise CRC-32 for every
// length and start, and in pieces as in one run.
TEST(Crc, EightBytesAtAStepAgreeWithTheBitwiseCrc) {
  auto bitwise = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  std::vector<uint8_t> data(300);
  uint32_t x = 7;
  for (uint8_t& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (size_t start = 0; start < 9; ++start) {
    for (size_t n = 0; n + start <= data.size(); n += 13) {
      EXPECT_EQ(Crc32(data.data() + start, n), bitwise(data.data() + start, n)) << start << " " << n;
      EXPECT_EQ(Crc32(data.data() + start + n / 3, n - n / 3, Crc32(data.data() + start, n / 3)),
                bitwise(data.data() + start, n));
    }
  }
}

constexpr time_t kStamp = 1709647629;  // 2024-03-05 14:07:09 UTC

void MakeFile(const fs::path& p, const std::string& text, time_t t = kStamp) {
  WriteFile(p, text);
  timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes(p.c_str(), tv), 0) << p;
}

std::string Noise(size_t n, uint32_t seed) {
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  return s;
}

// The program's dates are those of the zone the real arj ran in.
class ZoneUtc : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new ZoneUtc);

void Arj(const ArjMachine& m, const std::vector<std::string>& args, const fs::path& cwd = {}) {
  ProcessResult r = m.RealArj(args, cwd);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.status, 0) << r.out;
}

// What molvek-arj l printed before it read the headers: the real
// archiver's verbose listing, in the DOS layout.
std::string OldListing(const ArjMachine& m, const std::string& host, const std::string& dos_name,
                       bool all_volumes = false) {
  std::vector<std::string> args = {"v", "-y", "-ja1"};
  if (all_volumes) args.push_back("-v");
  args.push_back(host);
  ProcessResult r = m.RealArj(args);
  EXPECT_FALSE(r.timed_out);
  RealListing l = ParseVerboseListing(r.out);
  EXPECT_EQ(l.error, ListingError::kNone) << r.out;
  RealListing every = l;
  if (!all_volumes && l.MultiVolume()) {
    ProcessResult all = m.RealArj({"v", "-y", "-ja1", "-v", host});
    every = ParseVerboseListing(all.out);
  }
  return FormatDosListing(l, AssignEntryNames(every), dos_name, all_volumes);
}

std::string NewListing(const ArchiveReading& r, const std::string& dos_name, bool all_volumes = false) {
  return FormatDosListing(r, AssignArchiveNames(r), {kDosBanner, dos_name, all_volumes});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return out;
}

bool IsEntryLine(const std::string& l) { return l.size() == 78 && l[12] == ' ' && l[58] == ' ' && l[67] == ' '; }

// The columns the old listing left blank or guessed: the CRC-32 (blank), the
// type (always "B") and, for archives made on DOS-family hosts, whose
// attributes the real arj does not show, the attributes ("---A").
std::string AsOldLayout(const std::string& text, bool guessed_attributes = false) {
  std::string out;
  for (std::string l : Lines(text)) {
    if (IsEntryLine(l)) {
      l.replace(59, 8, 8, ' ');
      l[73] = 'B';
      if (guessed_attributes) l.replace(68, 4, "---A");
    }
    out += l + "\n";
  }
  return out;
}

std::string Crc32Of(const fs::path& p) {
  int status = 0;
  std::string out = test::ShellOutput(
      "python3 -c 'import sys,zlib; d=open(sys.argv[1],\"rb\").read(); o=int(sys.argv[2]); n=int(sys.argv[3]); "
      "print(\"%08X\" % (zlib.crc32(d[o:o+n] if n >= 0 else d) & 0xffffffff))' '" +
          p.string() + "' 0 -1",
      &status);
  EXPECT_EQ(status, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Crc32OfPiece(const fs::path& p, uint32_t offset, uint32_t size) {
  std::string out = test::ShellOutput(
      "python3 -c 'import sys,zlib; d=open(sys.argv[1],\"rb\").read(); o=int(sys.argv[2]); n=int(sys.argv[3]); "
      "print(\"%08X\" % (zlib.crc32(d[o:o+n]) & 0xffffffff))' '" +
      p.string() + "' " + std::to_string(offset) + " " + std::to_string(size));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Hex8(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

// ---- golden archives ----------------------------------------------------------

// 1998-07-31 13:45:58 as a DOS date (high half) and time.
constexpr const char* kDosStamp = "24FF6DBD";

void Craft(const ArjMachine& m, const char* from, const char* to, const std::vector<std::string>& options) {
  std::string line = "python3 '" + std::string(MOLVEK_SOURCE_DIR) + "/tests/platform/arj/craft-arj.py' '" +
                     (m.D() / from).string() + "' '" + (m.D() / to).string() + "'";
  for (const std::string& o : options) line += " " + o;
  int status = 0;
  std::string out = test::ShellOutput(line + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
}

struct Golden {
  const char* label;
  const char* host;  // archive file on drive D:
  const char* dos;   // as the program names it
  bool dos_host = false;
};

class GoldenArchives : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    m_ = new ArjMachine;
    const ArjMachine& m = *m_;
    fs::path src = m.D() / "src";
    MakeFile(src / "readme.txt", "hello\n");
    MakeFile(src / "README", "R\n");
    MakeFile(src / "GAME.EXE", "game\n");
    MakeFile(src / "bin.dat", Noise(3000, 1));
    MakeFile(src / "numbers.txt", [] {
      std::string s;
      for (int i = 0; i < 20000; ++i) s += std::to_string(i) + "\n";
      return s;
    }());
    MakeFile(src / "a-very-long-filename-here.txt", "long\n");
    MakeFile(src / "a b.txt", "ab\n");
    MakeFile(src / "future.txt", "later\n", 4116744000);  // 2100-06-15 12:00:00 UTC
    MakeFile(src / "notes.txt", "text mode\r\nlines\r\n");
    MakeFile(src / "sub" / "deep" / "inner.txt", "inner\n");
    MakeFile(src / "sub" / "other.txt", "other\n");
    fs::permissions(src / "readme.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("readme.txt", src / "link.txt");

    Arj(m, {"a", "-y", "-i", "../plain.arj", "readme.txt", "README", "GAME.EXE", "bin.dat", "numbers.txt",
            "a-very-long-filename-here.txt", "a b.txt", "future.txt"},
        src);
    Arj(m, {"a", "-y", "-i", "-t1", "../plain.arj", "notes.txt"}, src);
    Arj(m, {"a", "-y", "-i", "-gSECRET", "../garbled.arj", "readme.txt", "numbers.txt", "bin.dat"}, src);
    Arj(m, {"a", "-y", "-i", "../paths.arj", "sub/deep/inner.txt", "sub/other.txt", "readme.txt"}, src);
    Arj(m, {"a", "-y", "-i", "-r", "-hbd", "../dirs.arj", "sub"}, src);
    Arj(m, {"a", "-y", "-i", "-a1", "../link.arj", "link.txt", "readme.txt"}, src);
    // A comment for the archive and one for an entry, which the DOS listing leaves out.
    fs::copy_file(m.D() / "plain.arj", m.D() / "comment.arj");
    WriteFile(m.D() / "cmt.txt", "Archive comment line\n\x1b[31mcolour\n");
    WriteFile(m.D() / "fcmt.txt", "a file comment\n");
    Arj(m, {"c", "-y", "comment.arj", "-zcmt.txt"});
    Arj(m, {"c", "-y", "comment.arj", "-jzfcmt.txt", "readme.txt"});
    // Chapters: the listing shows the last one.
    Arj(m, {"ac", "-y", "-i", "../chapters.arj", "readme.txt", "bin.dat"}, src);
    Arj(m, {"ac", "-y", "-i", "../chapters.arj", "numbers.txt"}, src);
    Arj(m, {"a", "-jc", "-y", "-i", "../chapters.arj", "README", "GAME.EXE"}, src);
    // Three volumes.
    MakeFile(src / "big.bin", Noise(120000, 2));
    Arj(m, {"a", "-y", "-i", "-v50K", "../mv.arj", "big.bin", "readme.txt"}, src);
    // A self-extractor.
    fs::copy_file(m.D() / "plain.arj", m.D() / "sfx.arj");
    Arj(m, {"f", "-je", "-y", "sfx.arj"});
    // Made on DOS and on Windows: the host byte, a DOS time stamp and the DOS
    // attribute byte put into the headers of honest archives.
    Craft(m, "paths.arj", "dos.arj", {"--host=0", "--stamp=" + std::string(kDosStamp), "--mode=0x21"});
    Craft(m, "plain.arj", "win.arj", {"--host=11", "--stamp=" + std::string(kDosStamp), "--mode=0x06"});
    // No entries: the main header of a real archive and the end marker.
    std::string data = ReadFile(m.D() / "plain.arj");
    size_t size = static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8;
    WriteFile(m.D() / "empty.arj", data.substr(0, 4 + size + 4 + 2) + std::string("\x60\xea\0\0", 4));
  }
  static void TearDownTestSuite() {
    delete m_;
    m_ = nullptr;
  }
  static ArjMachine* m_;
};
ArjMachine* GoldenArchives::m_ = nullptr;

const Golden kGolden[] = {
    {"text, binary, long names, a read-only file, the year 2100", "plain.arj", "PLAIN.ARJ"},
    {"garbled", "garbled.arj", "GARBLED.ARJ"},
    {"stored paths", "paths.arj", "PATHS.ARJ"},
    {"directory entries", "dirs.arj", "DIRS.ARJ"},
    {"a link stored as a link", "link.arj", "LINK.ARJ"},
    {"comments", "comment.arj", "COMMENT.ARJ"},
    {"chapters", "chapters.arj", "CHAPTERS.ARJ"},
    {"first of three volumes", "mv.arj", "MV.ARJ"},
    {"self-extractor", "sfx.arj", "SFX.ARJ"},
    {"no entries", "empty.arj", "EMPTY.ARJ"},
    {"made on DOS", "dos.arj", "DOS.ARJ", true},
    {"made on Windows", "win.arj", "WIN.ARJ", true},
};

TEST_F(GoldenArchives, SameListingAsTheRealArchiversInEveryColumnItFilled) {
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(g.label);
    ArchiveReading r = ReadArchive((m_->D() / g.host).string(), {.all_volumes = true});
    ASSERT_TRUE(r.ok()) << ComplaintText(r, g.dos);
    std::string text = NewListing(r, g.dos);
    EXPECT_EQ(AsOldLayout(text, g.dos_host), OldListing(*m_, g.host, g.dos)) << text;
  }
}

TEST_F(GoldenArchives, MadeOnDosAndWindowsTheirTimesAndAttributes) {
  struct Case {
    const char* host;
    const char* dos;
    const char* stored;
    const char* line;
  };
  for (const Case& c :
       {Case{"dos.arj", "DOS.ARJ", "sub/deep/inner.txt",
             "INNER.TXT             6          6 1.000 98-07-31 13:45:58 D0024D8C R--A B+0  "},
        Case{"win.arj", "WIN.ARJ", "readme.txt",
             "README.TXT            6          6 1.000 98-07-31 13:45:58 363A3020 -HS- B 0  "}}) {
    SCOPED_TRACE(c.host);
    ArchiveReading r = ReadArchive((m_->D() / c.host).string());
    ASSERT_TRUE(r.ok()) << ComplaintText(r, c.dos);
    std::string text = NewListing(r, c.dos);
    EXPECT_NE(text.find("Archive date      : 1998-07-31 13:45:58\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
    for (const ArchiveEntry& e : r.entries) {
      if (e.path == c.stored) {
        EXPECT_EQ(Hex8(e.crc32), Crc32Of(m_->D() / "src" / c.stored));
      }
    }
  }
}

TEST_F(GoldenArchives, AllVolumesAsTheRealArchiversListing) {
  ArchiveReading r = ReadArchive((m_->D() / "mv.arj").string(), {.all_volumes = true});
  ASSERT_TRUE(r.ok()) << ComplaintText(r, "MV.ARJ");
  ASSERT_EQ(r.volumes.size(), 3u);
  std::string text = NewListing(r, "MV.ARJ", true);
  EXPECT_EQ(AsOldLayout(text), OldListing(*m_, "mv.arj", "MV.ARJ", true)) << text;
  // The pieces: V on all but the last, each with the CRC of its own bytes.
  std::vector<const ArchiveEntry*> pieces;
  for (const ArchiveEntry& e : r.entries)
    if (e.path == "big.bin") pieces.push_back(&e);
  ASSERT_EQ(pieces.size(), 3u);
  uint32_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i]->volume, i);
    EXPECT_EQ(pieces[i]->ContinuesInNextVolume(), i + 1 < pieces.size());
    EXPECT_EQ(pieces[i]->ContinuedFromPrevious(), i > 0);
    EXPECT_EQ(pieces[i]->start_position, at);
    EXPECT_EQ(Hex8(pieces[i]->crc32), Crc32OfPiece(m_->D() / "src" / "big.bin", at, pieces[i]->original));
    at += pieces[i]->original;
  }
  EXPECT_EQ(at, 120000u);
}

TEST_F(GoldenArchives, CrcTypeAndFlagColumns) {
  ArchiveReading r = ReadArchive((m_->D() / "plain.arj").string());
  ASSERT_TRUE(r.ok());
  fs::path out = m_->D() / "x-plain";
  fs::create_directories(out);
  Arj(*m_, {"e", "-y", "-i", "plain.arj", out.string() + "/"});
  ProcessResult t = m_->RealArj({"t", "-i", "plain.arj"});
  EXPECT_EQ(t.status, 0) << t.out;
  std::map<std::string, std::string> line_of;
  for (const std::string& l : Lines(NewListing(r, "PLAIN.ARJ")))
    if (IsEntryLine(l)) line_of[l.substr(0, 12)] = l;
  ASSERT_EQ(r.entries.size(), 9u);
  ArchiveNames names = AssignArchiveNames(r);
  for (const ArchiveEntry& e : r.entries) {
    SCOPED_TRACE(e.path);
    std::string name = names.dos_names[names.index.at(e.path)];
    name.resize(12, ' ');
    ASSERT_TRUE(line_of.count(name));
    const std::string& l = line_of[name];
    EXPECT_EQ(l.substr(59, 8), Crc32Of(out / e.path));
    EXPECT_EQ(l[73], e.path == "notes.txt" ? 'T' : 'B');
    EXPECT_EQ(l.substr(68, 4), e.path == "readme.txt" ? "R--A" : "---A");
    EXPECT_EQ(l[75], e.path == "numbers.txt" ? '1' : '0');
  }
  // Garbled entries: "G" in column 77 only.
  ArchiveReading g = ReadArchive((m_->D() / "garbled.arj").string());
  ASSERT_TRUE(g.ok());
  for (const std::string& l : Lines(NewListing(g, "GARBLED.ARJ")))
    if (IsEntryLine(l)) {
      EXPECT_EQ(l.substr(72), " B 1G ") << l;
    }
}

TEST_F(GoldenArchives, ChaptersAndDirectoriesAreRecognised) {
  ArchiveReading c = ReadArchive((m_->D() / "chapters.arj").string());
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.volumes[0].last_chapter, 3);
  std::vector<std::string> labels, shown;
  for (const ArchiveEntry& e : c.entries) {
    if (e.type == EntryType::kChapterLabel) labels.push_back(e.path);
    if (e.IsFile() && e.InChapter(3)) shown.push_back(e.path);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"<<<001>>>", "<<<002>>>", "<<<003>>>"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"README", "GAME.EXE"}));
  // The listing: the entries of the last chapter, each once, with their totals.
  std::vector<std::string> rows;
  std::string totals;
  for (const std::string& l : Lines(NewListing(c, "CHAPTERS.ARJ"))) {
    if (IsEntryLine(l)) rows.push_back(l.substr(0, 12));
    if (l.find(" files ") != std::string::npos) totals = l;
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"README      ", "GAME.EXE    "}));
  EXPECT_EQ(totals, "    2 files           7           7 1.000");

  ArchiveReading d = ReadArchive((m_->D() / "dirs.arj").string());
  ASSERT_TRUE(d.ok());
  size_t directories = 0;
  for (const ArchiveEntry& e : d.entries) directories += e.type == EntryType::kDirectory;
  EXPECT_GE(directories, 1u);
}

TEST_F(GoldenArchives, CommentsAndTheSelfExtractorsStub) {
  ArchiveReading c = ReadArchive((m_->D() / "comment.arj").string());
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.volumes[0].comment, "Archive comment line\n\x1b[31mcolour\n");
  EXPECT_EQ(c.entries[0].comment, "a file comment\n");
  ArchiveReading s = ReadArchive((m_->D() / "sfx.arj").string());
  ASSERT_TRUE(s.ok());
  EXPECT_GT(s.volumes[0].archive_offset, 1000u);
  EXPECT_EQ(s.entries.size(), 9u);
}

TEST_F(GoldenArchives, MissingFileAndMissingVolume) {
  ArchiveReading r = ReadArchive((m_->D() / "nothere.arj").string());
  EXPECT_EQ(r.status, ReadStatus::kMissing);
  EXPECT_EQ(ComplaintText(r, "NOTHERE.ARJ"), "Can't find NOTHERE.ARJ");
  fs::path dir = m_->D() / "lost";
  fs::create_directories(dir);
  fs::copy_file(m_->D() / "mv.arj", dir / "mv.arj");
  fs::copy_file(m_->D() / "mv.a01", dir / "mv.a01");
  ArchiveReading v = ReadArchive((dir / "mv.arj").string(), {.all_volumes = true});
  EXPECT_EQ(v.status, ReadStatus::kMissingVolume);
  EXPECT_EQ(v.volumes.size(), 2u);
  EXPECT_EQ(ComplaintText(v, "MV.ARJ"), "Can't find MV.A02");
  // Without the other volumes asked for, the first one alone is a sound reading.
  EXPECT_TRUE(ReadArchive((dir / "mv.arj").string()).ok());
  // The names (row 25's stored paths): those of the volumes found; none of
  // a damaged archive.
  const auto names = ReadArchiveNames((dir / "mv.arj").string());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->paths, (std::vector<std::string>{"big.bin"}));
  std::string damaged = ReadFile(m_->D() / "paths.arj");
  damaged[damaged.size() / 2] ^= 0x55;  // in an entry's header or data: either way not sound
  WriteFile(dir / "bad.arj", damaged);
  ASSERT_FALSE(ReadArchive((dir / "bad.arj").string()).ok());
  EXPECT_FALSE(ReadArchiveNames((dir / "bad.arj").string()).has_value());
}

// Started with standard input closed, the archive gets descriptor 0: it is
// read as any other.
TEST_F(GoldenArchives, ReadWithStandardInputClosed) {
  const std::string path = (m_->D() / "plain.arj").string();
  const size_t entries = ReadArchive(path).entries.size();
  ASSERT_GT(entries, 0u);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(0);
    const ArchiveReading r = ReadArchive(path);
    _exit(r.ok() && r.entries.size() == entries ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not read with descriptor 0";
}

// A chain of volumes each saying another follows ends after 999 of them
// (X.ARJ, X.A01 to X.A998): the reading is sound, and a file X.A999 is
// never opened.
TEST_F(GoldenArchives, AtMost999VolumesAreRead) {
  // The main header of a middle volume (continued in the next) and the end.
  std::string data = ReadFile(m_->D() / "mv.a01");
  size_t size = static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8;
  const std::string volume = data.substr(0, 4 + size + 4 + 2) + std::string("\x60\xea\0\0", 4);
  fs::path dir = m_->D() / "chain";
  fs::create_directories(dir);
  const std::string first = (dir / "long.arj").string();
  for (size_t k = 0; k < 999; ++k) WriteFile(k == 0 ? first : VolumeHostPath(first, k), volume);
  ArchiveReading r = ReadArchive(first, {.all_volumes = true});
  EXPECT_EQ(r.status, ReadStatus::kOk) << ComplaintText(r, "LONG.ARJ");
  ASSERT_EQ(r.volumes.size(), 999u);
  EXPECT_EQ(r.volumes.back().host_path, (dir / "long.a998").string());
  EXPECT_TRUE(r.volumes.back().HasNextVolume());
  fs::copy_file(m_->D() / "mv.a02", dir / "long.a999");
  r = ReadArchive(first, {.all_volumes = true});
  EXPECT_EQ(r.volumes.size(), 999u);
  EXPECT_TRUE(r.entries.empty());
}

TEST(VolumeNames, ExtensionKeepsItsFirstLetterAndCase) {
  EXPECT_EQ(VolumeHostPath("d/mv.arj", 1), "d/mv.a01");
  EXPECT_EQ(VolumeHostPath("MV.ARJ", 12), "MV.A12");
  EXPECT_EQ(VolumeHostPath("x.y/mv", 2), "x.y/mv.02");
}

// ---- one name per path --------------------------------------------------------

TEST(ArchiveNamesAcrossDirectories, NoTwoPathsShareAName) {
  ArjMachine m;
  fs::path src = m.D() / "src";
  std::vector<std::string> paths;
  for (const char* d : {"a", "b", "c", "d", "e"}) {
    MakeFile(src / d / "readme.txt", d);
    MakeFile(src / d / "a-very-long-name.txt", d);
    paths.push_back(std::string(d) + "/readme.txt");
    paths.push_back(std::string(d) + "/a-very-long-name.txt");
  }
  MakeFile(src / "f" / "read~wn4.txt", "taken");  // a plain name that an alias would otherwise repeat
  paths.push_back("f/read~wn4.txt");
  MakeFile(src / "g" / "README.TXT", "upper");
  paths.push_back("g/README.TXT");
  std::vector<std::string> args = {"a", "-y", "-i", "../same.arj"};
  args.insert(args.end(), paths.begin(), paths.end());
  Arj(m, args, src);
  ArchiveReading r = ReadArchive((m.D() / "same.arj").string());
  ASSERT_TRUE(r.ok());
  ArchiveNames n = AssignArchiveNames(r);
  ASSERT_EQ(n.paths, paths);
  std::set<std::string> seen;
  for (size_t i = 0; i < n.paths.size(); ++i) {
    EXPECT_TRUE(seen.insert(n.dos_names[i]).second) << n.paths[i] << " repeats " << n.dos_names[i];
    EXPECT_TRUE(dos::IsValid83(n.dos_names[i])) << n.dos_names[i];
  }
  // The first of each keeps the name it shows today; the plain name that
  // an alias would repeat keeps it too.
  EXPECT_EQ(n.dos_names[0], "README.TXT");
  EXPECT_EQ(n.dos_names[1], "A-VE~BZT.TXT");
  EXPECT_EQ(n.dos_names[10], "READ~WN4.TXT");
  EXPECT_NE(n.dos_names[2].find('~'), std::string::npos);
  // The listing shows each entry under its own name.
  std::set<std::string> rows;
  for (const std::string& l : Lines(NewListing(r, "SAME.ARJ")))
    if (IsEntryLine(l)) {
      EXPECT_TRUE(rows.insert(l.substr(0, 12)).second) << l;
    }
  EXPECT_EQ(rows.size(), paths.size());
}

TEST(ArchiveNamesAcrossDirectories, SameDirectoryNamesAsToday) {
  ArjMachine m;
  fs::path src = m.D() / "src";
  for (const char* p : {"x/longname-one.txt", "x/longname-two.txt", "y/other.txt", "README.TXT", "readme.txt"})
    MakeFile(src / p, p);
  Arj(m, {"a", "-y", "-i", "../n.arj", "x/longname-one.txt", "x/longname-two.txt", "y/other.txt", "README.TXT",
          "readme.txt"},
      src);
  ArchiveReading r = ReadArchive((m.D() / "n.arj").string());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(AsOldLayout(NewListing(r, "N.ARJ")), OldListing(m, "n.arj", "N.ARJ"));
}

// Of paths in two directories with one DOS name, the first in byte order
// keeps it, whichever was stored first.
TEST(ArchiveNamesAcrossDirectories, TheFirstPathInByteOrderKeepsTheName) {
  ArchiveReading r;
  r.volumes.emplace_back();
  for (const char* path : {"b/README.TXT", "a/README.TXT"}) {
    ArchiveEntry e;
    e.path = path;
    r.entries.push_back(e);
  }
  const ArchiveNames n = AssignArchiveNames(r);
  ASSERT_EQ(n.paths, (std::vector<std::string>{"b/README.TXT", "a/README.TXT"}));
  EXPECT_EQ(n.dos_names[1], "README.TXT");
  EXPECT_NE(n.dos_names[0].find('~'), std::string::npos) << n.dos_names[0];
}

// A stored path whose last part is "." (only a crafted archive has one)
// keeps no meaning as an entry name: it shows as "_".
TEST(ArchiveNamesAcrossDirectories, ADotAsTheLastPartShowsAsAnUnderscore) {
  for (const char* path : {"sub/.", "sub/.."}) {
    ArchiveReading r;
    r.volumes.emplace_back();
    ArchiveEntry e;
    e.path = path;
    r.entries.push_back(e);
    const ArchiveNames n = AssignArchiveNames(r);
    ASSERT_EQ(n.dos_names.size(), 1u) << path;
    EXPECT_EQ(n.dos_names[0], "_") << path;
  }
}

// ---- the ratio ---------------------------------------------------------------

TEST(ArjRatio, AsTheRealArchiverPrintsIt) {
  struct Case {
    uint64_t original, compressed;
    const char* text;
  };
  for (const Case& c : {Case{0, 0, "0.000"}, Case{1, 1, "0.000"}, Case{1, 7, "0.000"}, Case{2, 2, "1.000"},
                        Case{2, 9, "4.500"}, Case{108894, 40344, "0.370"}, Case{111908, 43358, "0.387"},
                        Case{19, 28, "1.474"}, Case{3, 16, "5.333"},
                        // Compressed sizes past 0x19999999: arj 3.10 lists headers of these sizes so.
                        Case{4'000'000'000, 3'000'000'000, "0.750"}, Case{3'000'000'000, 500'000'000, "0.167"},
                        Case{1000, 4'294'967'295, "0.000"},
                        // At 0x19999999 the compressed size is still scaled up once, as arj 3.10 lists it.
                        Case{1000, 429'496'729, "429496.729"}, Case{100000, 429'496'729, "4294.967"},
                        Case{1000, 429'496'730, "0.000"}})
    EXPECT_EQ(ArjRatioText(c.original, c.compressed), c.text) << c.original << "/" << c.compressed;
}

TEST(DosAttributeColumn, ByHost) {
  ArchiveEntry e;
  e.path = "sub/.hidden";
  e.host_os = host::kUnix;
  e.access_mode = 010444;
  EXPECT_EQ(DosAttributes(e), "RH-A");
  e.path = "x";
  e.access_mode = 010644;
  EXPECT_EQ(DosAttributes(e), "---A");
  e.access_mode = 010555;  // only the owner's write bit tells
  EXPECT_EQ(DosAttributes(e), "R--A");
  e.access_mode = 010200;
  EXPECT_EQ(DosAttributes(e), "---A");
  e.type = EntryType::kUnixSpecial;
  e.access_mode = 040777;
  EXPECT_EQ(DosAttributes(e), "--SA");
  e.type = EntryType::kBinary;
  e.access_mode = 0120777;  // a link's mode: neither no type nor a regular file
  EXPECT_EQ(DosAttributes(e), "--SA");
  e.access_mode = 0644;  // no type bits: an ordinary file
  EXPECT_EQ(DosAttributes(e), "---A");
  for (uint8_t h : {host::kMsDos, host::kOs2, host::kWin95, host::kWin32}) {
    e.host_os = h;
    e.access_mode = 0x27;
    EXPECT_EQ(DosAttributes(e), "RHSA");
    e.access_mode = 0x20;
    EXPECT_EQ(DosAttributes(e), "---A");
  }
}

TEST(StampTimes, DosTimesOnDosFamilyHostsUnixTimesElsewhere) {
  setenv("TZ", "UTC", 1);
  tzset();
  // 1998-07-31 13:45:58 as a DOS stamp; 0x24FF6DBD seconds after 1970 as a Unix one.
  for (uint8_t h : {host::kMsDos, host::kOs2, host::kWin95, host::kWin32}) {
    std::tm t = StampTime(0x24FF6DBD, h);
    EXPECT_EQ(std::vector<int>({t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}),
              std::vector<int>({98, 6, 31, 13, 45, 58}))
        << int(h);
  }
  std::tm u = StampTime(0x24FF6DBD, host::kUnix);
  EXPECT_EQ(std::vector<int>({u.tm_year, u.tm_mon, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec}),
            std::vector<int>({89, 8, 2, 6, 5, 49}));
}

}  // namespace
}  // namespace molvek::arj::testing
