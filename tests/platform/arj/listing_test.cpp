// The DOS listing: molvek-arj's "l" over archives made by the real arj, read
// back by a reader built by the listing reader's column rules.
#include <sys/time.h>

#include <optional>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"
#include "platform/arj/dos_reader.h"
#include "platform/arj/listing.h"
#include "platform/arj/runner.h"
#include "platform/dos/names.h"

namespace molvek::arj::testing {
namespace {

// Packs small files with the real arj, lists the archives and checks what the readers make of the
// listings. In the DOS tests, files with fixed times go into the machine's D: directory, ListingOf
// runs "l" and fetches the output from C:, and ReadDosListing turns it into rows and totals. The
// plain listing tests run the real arj twice through ReadBoth and compare the two parses as text
// from Describe. The remaining tests hand fixed texts or hand-built entries straight to the
// parsers, the alias code and the line formatter. Files must be written and stamped before they
// are packed, since the expected rows hold their times.
constexpr time_t kStamp = 1709647629;  // 2024-03-05 14:07:09 UTC

// Sets access and modification time alike, with zero microseconds. ASSERT_EQ needs a function
// returning void, and a failure here leaves only Stamp: the caller runs on, with the test already
// marked as failed.
void Stamp(const fs::path& p, time_t t) {
  timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes(p.c_str(), tv), 0) << p;
}

void MakeFile(const fs::path& p, const std::string& text, time_t t = kStamp) {
  WriteFile(p, text);
  Stamp(p, t);
}

// The listing as the program gets it: "l NAME > C:\K.L" through the interpreter.
std::string ListingOf(const ArjMachine& m, const std::string& name, const std::string& switches = "") {
  // The doubled backslash reaches the command line as one: "l G1.ARJ > C:\K.L".
  ProcessResult r = m.Arj("l " + switches + name + " > C:\\K.L");
  EXPECT_FALSE(r.timed_out);
  // Both spellings are tried because the case of the name made on the host is not fixed, and a
  // host file system may tell them apart.
  for (const char* n : {"k.l", "K.L"})
    if (fs::exists(m.C() / n)) return ReadFile(m.C() / n);
  // The function returns a string, so the fatal ASSERT macros cannot be used here. The failure is
  // recorded and an empty text handed back, which the caller's own checks then have to cope with.
  ADD_FAILURE() << "no K.L; out: " << r.out << r.err;
  return "";
}

// Builds the expected line by columns: a blank, the base name in 1 to 9, the extension in 10 to
// 12, sizes of 9 and 7 places, the ratio from 30, the date from 36, the CRC from 54, the
// attributes from 63 and six flags in 67 to 72, with a final blank making 74. The numbers must
// come in already padded to their widths.
std::string Row(const std::string& base, const std::string& ext, const std::string& orig9,
                const std::string& comp7, const std::string& ratio, const std::string& date, const std::string& crc,
                const std::string& flags6) {
  // A base over 9 or an extension over 3 characters would make the unsigned subtraction wrap round
  // to a huge count, so the names given must fit.
  return " " + base + std::string(9 - base.size(), ' ') + ext + std::string(3 - ext.size(), ' ') + orig9 +
         comp7 + " " + ratio + " " + date + " " + crc + " " + "---A" + flags6 + " ";
}

// Builds G1.ARJ in D: afresh for each test, as googletest makes a new fixture object every time.
// Its eight entries stand in the order of the two "a" commands, and the tests rely on that order
// when they index rows.
class GoldenListing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path src = m_.D() / "src";
    MakeFile(src / "readme.txt", "hello\n");
    MakeFile(src / "README", "R\n");
    MakeFile(src / "GAME.EXE", "game\n");
    MakeFile(src / "a-very-long-filename-here.txt", "long\n");
    MakeFile(src / "a b.txt", "ab\n");
    MakeFile(src / "sub" / "inner.txt", "inner\n");
    MakeFile(src / "future.txt", "later\n", 4116744000);  // 2100-06-15 12:00:00 UTC
    MakeFile(src / "secret.txt", "a secret text\n");
    // Comes after the files are written, because creating inner.txt changes the modification time
    // of the directory that holds it.
    Stamp(src / "sub", kStamp);
    ASSERT_EQ(m_.RealArj({"a", "-y", "-i", "../g1.arj", "readme.txt", "README", "GAME.EXE",
                          "a-very-long-filename-here.txt", "a b.txt", "sub/inner.txt", "future.txt"},
                         src)
                  .status,
              0);
    // A run of its own, so that the password applies to secret.txt alone and the other seven
    // entries stay readable without it. The entry is appended, which makes it row 7.
    ASSERT_EQ(m_.RealArj({"a", "-y", "-i", "-gSECRET", "../g1.arj", "secret.txt"}, src).status, 0);
    // Comments, which the DOS listing leaves out.
    WriteFile(m_.D() / "cmt.txt", "Archive comment line\n\x1b[31mcolour\n");
    WriteFile(m_.D() / "fcmt.txt", "a file comment\n");
    ASSERT_EQ(m_.RealArj({"c", "-y", "g1.arj", "-zcmt.txt"}).status, 0);
    ASSERT_EQ(m_.RealArj({"c", "-y", "g1.arj", "-jzfcmt.txt", "readme.txt"}).status, 0);
  }
  ArjMachine m_;
};

// The entry names of G1.ARJ: the aliases come from the host names alone.
const std::vector<std::string> kG1Names = {"README.TXT", "README",     "GAME.EXE",   "A-VE~6U6.TXT",
                                           "AB~Y3F.TXT", "INNER.TXT", "FUTURE.TXT", "SECRET.TXT"};

// Checks whole rows for the simple names and single columns for the special ones. The uncompressed
// total is the sum of the file lengths: 6 + 2 + 5 + 5 + 3 + 6 + 6 + 14 = 47.
TEST_F(GoldenListing, GoldenArchive) {
  std::string text = ListingOf(m_, "G1.ARJ");
  DosReading r = ReadDosListing(text);
  // The row checks below index into row_line, so a failed reading or a wrong number of rows has to
  // end the test here rather than read past the end.
  ASSERT_FALSE(r.failed) << r.message << "\n" << text;
  EXPECT_EQ(r.row_name, kG1Names) << text;
  ASSERT_EQ(r.row_line.size(), 8u);
  EXPECT_EQ(r.row_line[0], Row("README", "TXT", "        6", "      6", "1.000", "24-03-05 14:07:09", "363A3020", " B 0  "));
  EXPECT_EQ(r.row_line[1], Row("README", "", "        2", "      2", "1.000", "24-03-05 14:07:09", "2981C437", " B 0  "));
  // The path flag for sub/inner.txt; the year 2100 as two digits in place.
  EXPECT_EQ(r.row_line[5].substr(67, 6), " B+0  ");
  EXPECT_EQ(r.row_line[6].substr(36, 17), "00-06-15 12:00:00");
  // The width stays at 74 although the year is 2100, so the columns after the date have not moved.
  EXPECT_EQ(r.row_line[6].size(), 74u);
  // The garbled entry: "G" in the flag column, nowhere else in its line.
  EXPECT_EQ(r.row_line[7][71], 'G');
  // find gives the first match, so 71 means that no "G" stands earlier in the line, in the name
  // for instance.
  EXPECT_EQ(r.row_line[7].find('G'), 71u);
  EXPECT_EQ(r.encrypted, "Encrypted");
  EXPECT_EQ(r.multi_volume, "No");
  EXPECT_EQ(r.file_count, "8");
  EXPECT_EQ(r.uncompressed, "47");
  EXPECT_EQ(r.ratio.size(), 5u);
  EXPECT_EQ(r.date.size(), 10u);
  EXPECT_EQ(r.time.size(), 8u);
  // No archive comment, no line beyond the totals: entries + 8 lines.
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 8u + 8u);
}

// Asks for entries by alias, wildcard and DOS path. The first case names README.TXT last, yet its
// row comes first, as in the archive, and the totals cover the chosen rows only: 6 + 5 = 11. A
// name that matches nothing gives a good listing with no rows and zero totals, not an error.
TEST_F(GoldenListing, NamedEntriesOnlyInArchiveOrderWithTheirTotals) {
  struct Case {
    const char* names;
    std::vector<std::string> rows;
    const char* count;
    const char* uncompressed;
  };
  for (const Case& c : {Case{"A-VE~6U6.TXT README.TXT", {"README.TXT", "A-VE~6U6.TXT"}, "2", "11"},
                        Case{"*.EXE", {"GAME.EXE"}, "1", "5"},
                        Case{"SUB\\INNER.TXT README", {"README", "INNER.TXT"}, "2", "8"},
                        Case{"NOTHERE.TXT", {}, "0", "0"}}) {
    SCOPED_TRACE(c.names);
    std::string text = ListingOf(m_, std::string("G1.ARJ ") + c.names);
    DosReading r = ReadDosListing(text);
    ASSERT_FALSE(r.failed) << r.message << "\n" << text;
    EXPECT_EQ(r.row_name, c.rows) << text;
    EXPECT_EQ(r.file_count, c.count) << text;
    EXPECT_EQ(r.uncompressed, c.uncompressed) << text;
  }
  // A named row is the row of the whole listing.
  DosReading all = ReadDosListing(ListingOf(m_, "G1.ARJ"));
  DosReading one = ReadDosListing(ListingOf(m_, "G1.ARJ GAME.EXE"));
  ASSERT_EQ(one.row_line.size(), 1u);
  // GAME.EXE was the third file added, so its row in the full listing has index 2.
  EXPECT_EQ(one.row_line[0], all.row_line[2]);
}

TEST_F(GoldenListing, SameAliasesOnEveryRun) {
  for (int run = 1; run <= 3; ++run) EXPECT_EQ(ReadDosListing(ListingOf(m_, "G1.ARJ")).row_name, kG1Names) << run;
}

// Lists only the first volume of a split archive. Part of big.bin fills it, so small.txt does not
// show up there and the file count is 1 although two files were packed.
TEST(ArjListing, FirstVolumeOfMultiVolumeArchive) {
  ArjMachine m;
  std::string random;
  uint32_t x = 12345;
  // A linear congruential generator with a fixed seed: the same bytes on every run, and noisy
  // enough that packing cannot bring 150000 of them under the 50K volume size. The arithmetic is
  // unsigned, so it wraps by definition, and the top byte is kept because the low bits of such a
  // generator repeat quickly.
  for (int i = 0; i < 150000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  MakeFile(m.D() / "big.bin", random);
  MakeFile(m.D() / "small.txt", "small\n");
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "-v50K", "mv.arj", "big.bin", "small.txt"}).status, 0);
  // Proves that the archive was really split, without which the volume checks below would mean
  // nothing.
  ASSERT_TRUE(fs::exists(m.D() / "mv.a01"));
  DosReading r = ReadDosListing(ListingOf(m, "MV.ARJ"));
  ASSERT_FALSE(r.failed) << r.message;
  ASSERT_EQ(r.row_name, std::vector<std::string>{"BIG.BIN"});
  EXPECT_EQ(r.row_line[0][72], 'V');
  EXPECT_EQ(r.multi_volume, "Yes");
  EXPECT_EQ(r.encrypted, "NotEncrypted");
  EXPECT_EQ(r.file_count, "1");
}

TEST(ArjListing, EmptyArchiveHasNoRows) {
  ArjMachine m;
  MakeFile(m.D() / "x.txt", "x\n");
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "full.arj", "x.txt"}).status, 0);
  // The main header of a real archive and the end marker.
  std::string data = ReadFile(m.D() / "full.arj");
  // The header size is a little-endian 16-bit number at offset 2. The casts to unsigned char keep
  // bytes of 0x80 and above from turning negative where char is signed.
  size_t size = static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8;
  // Keeps 4 bytes of mark and size, the header itself, 4 bytes of CRC and the 2-byte zero that
  // says no extended header follows. The end marker is the header mark with size zero. Its length
  // is passed explicitly, because a plain C string would stop at the first zero byte and lose the
  // last two.
  WriteFile(m.D() / "empty.arj", data.substr(0, 4 + size + 4 + 2) + std::string("\x60\xea\0\0", 4));
  std::string text = ListingOf(m, "EMPTY.ARJ");
  DosReading r = ReadDosListing(text);
  EXPECT_FALSE(r.failed) << r.message << "\n" << text;
  EXPECT_TRUE(r.row_name.empty());
  EXPECT_EQ(r.file_count, "0");
}

// Each bad archive must come out as a failed reading with exactly the message given. The strings
// are compared whole, so their spelling and the blank before the exclamation mark matter.
TEST(ArjListing, ErrorsReachTheReader) {
  struct Case {
    const char* name;
    const char* message;
  };
  ArjMachine m;
  MakeFile(m.D() / "notarj.arj", "this is plain text, not an archive\n");
  std::string noise;
  uint32_t x = 7;
  for (int i = 0; i < 60000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  // The files get shorter by 1000 bytes each, from 59000 for f1.bin down to 54000 for f6.bin.
  // Stored without compression by -m0, they make 339000 bytes of data.
  for (int i = 1; i <= 6; ++i) MakeFile(m.D() / ("f" + std::to_string(i) + ".bin"), noise.substr(i * 1000));
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "-m0", "whole.arj", "f1.bin", "f2.bin", "f3.bin", "f4.bin", "f5.bin",
                       "f6.bin"})
                .status,
            0);
  // The first two files take 117000 bytes and the first three 174000, so a cut at 150000 falls
  // inside the data of f3.bin, after some good entries.
  WriteFile(m.D() / "trunc.arj", ReadFile(m.D() / "whole.arj").substr(0, 150000));
  for (const Case& c : {Case{"NOTARJ.ARJ", "File is not an ARJ file !"},
                        Case{"TRUNC.ARJ", "Cannot read file or unexpected and of file!"},
                        Case{"MISSING.ARJ", "No more files !"}}) {
    std::string text = ListingOf(m, c.name);
    DosReading r = ReadDosListing(text);
    EXPECT_TRUE(r.failed) << c.name << "\n" << text;
    EXPECT_EQ(r.message, c.message) << c.name << "\n" << text;
  }
}

TEST(ArjListing, ThousandsOfEntriesFitTheReader) {
  ArjMachine m;
  std::vector<std::string> args = {"a", "-y", "-i", "many.arj"};
  for (int i = 0; i < 2000; ++i) {
    std::string n = "f" + std::to_string(i) + ".txt";
    MakeFile(m.D() / n, n);
    args.push_back(n);
  }
  ASSERT_EQ(m.RealArj(args).status, 0);
  DosReading r = ReadDosListing(ListingOf(m, "MANY.ARJ"));
  EXPECT_FALSE(r.failed) << r.message;
  EXPECT_EQ(r.row_name.size(), 2000u);
  EXPECT_EQ(r.file_count, "2000");
}

// Runs the alias code on a listing built by hand, without arj. Two dots, a non-ASCII letter and a
// blank each force an alias, and readme.txt needs one because DOS ignores case and README.TXT came
// before it. The order of the paths matters, as the checks refer to them by index.
TEST(ArjEntryNames, AliasesPerStoredDirectory) {
  RealListing l;
  l.volumes.emplace_back();
  for (const char* p : {"x.tar.gz", "h\xc3\xa9llo.txt", "a b.txt", "a/longname-one.txt", "b/longname-one.txt",
                        "b/longname-two.txt", "README.TXT", "readme.txt", "sub/"}) {
    RealEntry e;
    e.path = p;
    e.unix_attributes = "-rw-r--r--";
    l.volumes[0].entries.push_back(e);
  }
  ArchiveNames n = AssignEntryNames(l);
  ASSERT_EQ(n.paths.size(), 9u);
  for (size_t i = 0; i < n.paths.size(); ++i) {
    EXPECT_TRUE(dos::IsValid83(n.dos_names[i])) << n.paths[i] << " -> " << n.dos_names[i];
    EXPECT_EQ(n.dos_names[i], dos::UpperAscii(n.dos_names[i]));
  }
  for (size_t i : {0, 1, 2, 7}) EXPECT_TRUE(n.IsAlias(i)) << n.paths[i];
  // Entries 3 and 4 share a file name but lie in a/ and b/, so the same alias causes no clash.
  // Entries 4 and 5 lie together in b/ and must differ.
  EXPECT_EQ(n.dos_names[3], n.dos_names[4]);  // one alias per directory
  EXPECT_NE(n.dos_names[4], n.dos_names[5]);
  EXPECT_EQ(n.dos_names[6], "README.TXT");
  EXPECT_NE(n.dos_names[7], "README.TXT");
  // "*.*" takes in every entry, also those without a dot such as "sub/", as DOS has it.
  EXPECT_EQ(MatchEntries(n, "*.*").size(), 9u);
  EXPECT_EQ(MatchEntries(n, n.dos_names[7]), std::vector<size_t>{7});
  // Entry 3 has the same alias, so the directory part has to decide, and the upper-case B must
  // match the stored b/.
  EXPECT_EQ(MatchEntries(n, "B\\" + n.dos_names[4]), std::vector<size_t>{4});
}

// An archive as DOS made it: the host byte of every header set to MS-DOS,
// the header CRCs made good again.
uint32_t Crc32(const std::string& s) {
  // The common reflected CRC-32, one bit at a time. 0u - (c & 1u) is all ones when the low bit is
  // set and zero otherwise, so the polynomial is applied without a branch. An empty string gives
  // 0.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Walks the archive header by header and patches a copy, changing bytes in place so that no offset
// moves. The data must be a well-formed archive: sizes read from it are followed without checks
// against the end, apart from the test at the top of the loop.
std::string AsMadeOnDos(std::string data) {
  auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(data[at]) |
                                                         static_cast<unsigned char>(data[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t pos = 0;
  bool first = true;
  // Stops at the end marker, whose header size is zero, or when fewer than four bytes remain to
  // hold a mark and a size.
  while (pos + 4 <= data.size() && u16(pos + 2) != 0) {
    size_t size = u16(pos + 2);
    data[pos + 4 + 3] = 0;  // host OS: MS-DOS
    // Computed after the host byte is changed and over the header alone, without mark and size.
    // The result goes back in little-endian order right behind the header.
    uint32_t crc = Crc32(data.substr(pos + 4, size));
    for (int k = 0; k < 4; ++k) data[pos + 4 + size + k] = static_cast<char>(crc >> (8 * k));
    // Steps over mark, size, header and CRC. With a 40-byte header that is pos + 48. The 2-byte
    // zero ending the extended headers makes it pos + 50, and 6 bytes of packed data put the next
    // header at pos + 56.
    size_t next = pos + 8 + size;
    // Each extended header is a 2-byte size, that many bytes and a 4-byte CRC, and a size of zero
    // ends the list.
    for (size_t ext; (ext = u16(next)) != 0;) next += 2 + ext + 4;
    next += 2;
    // The packed size stands at offset 12 of a file's header. The first header describes the
    // archive and has no file data behind it, so its bytes there must not be added.
    if (!first) next += u32(pos + 4 + 12);
    first = false;
    pos = next;
  }
  return data;
}

TEST(ArjListing, ArchiveMadeOnDos) {
  ArjMachine m;
  MakeFile(m.D() / "readme.txt", "hello\n");
  MakeFile(m.D() / "sub" / "inner.txt", "inner\n");
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "unix.arj", "readme.txt", "sub/inner.txt"}).status, 0);
  WriteFile(m.D() / "dos.arj", AsMadeOnDos(ReadFile(m.D() / "unix.arj")));
  std::string text = ListingOf(m, "DOS.ARJ");
  DosReading r = ReadDosListing(text);
  ASSERT_FALSE(r.failed) << r.message << "\n" << text;
  EXPECT_EQ(r.row_name, (std::vector<std::string>{"README.TXT", "INNER.TXT"})) << text;
  EXPECT_EQ(r.file_count, "2");
}

// ---- the plain listing with its index, read as the verbose listing ------------------

// Every field the layer uses, one line per entry, for comparisons that show
// what differs.
std::string Describe(const RealListing& l) {
  // Brackets around path and attributes make blanks at the ends visible in a failure message. Each
  // volume gets its own line, so an entry moved to another volume also shows as a difference.
  std::string out;
  for (const auto& v : l.volumes) {
    out += "volume " + v.modified + "\n";
    for (const auto& e : v.entries) {
      out += "[" + e.path + "] " + std::to_string(e.original) + " " + std::to_string(e.compressed) + " " +
             e.ratio + " " + e.date_time + " [" + e.unix_attributes + "] " + (e.backup ? "B" : "-") +
             (e.has_path ? "+" : "-") + e.method + (e.garbled ? "G" : "-") + e.volume_mark + "\n";
    }
  }
  return out;
}

struct Readings {
  std::optional<RealListing> plain;
  RealListing verbose;
  std::string plain_text;
};

// The two listings of an archive in D:, as the layer asks the real arj for them.
Readings ReadBoth(const ArjMachine& m, const std::string& archive, bool all_volumes = false) {
  // With null input a question from arj meets end of file instead of waiting, and the timeout ends
  // a run that hangs all the same.
  RunSpec spec;
  spec.working_directory = m.D().string();
  spec.capture = true;
  spec.stdin_null = true;
  spec.timeout_seconds = 60;
  spec.args = {"l", "-+", "-y", "-ja1"};
  if (all_volumes) spec.args.push_back("-v");
  spec.args.push_back(archive);
  spec.file_switch = "-ji";
  RunResult l = RunRealArj(spec);
  Readings r;
  // Only for failure messages: both texts in one string. The parser below gets them separately.
  r.plain_text = l.output + "--- index\n" + l.file_output;
  r.plain = ParseListWithIndex(l.output, l.file_output);
  // The second run reuses the settings with the command changed, which works only while the
  // command is the first argument. The index switch is cleared because the verbose listing carries
  // the full paths itself.
  spec.args[0] = "v";
  spec.file_switch.clear();
  r.verbose = ParseVerboseListing(RunRealArj(spec).output);
  return r;
}

// Holds the plain reader to the verbose one over archives with awkward contents: both must
// describe every entry alike. The entry counts in the cases are needed as well, since two readers
// that both lost an entry would still agree.
TEST(ArjPlainListing, ReadsAsTheVerboseListing) {
  ArjMachine m;
  const fs::path d = m.D();
  MakeFile(d / "readme.txt", "hello\n");
  MakeFile(d / "README", "R\n");
  MakeFile(d / "GAME.EXE", "game\n");
  MakeFile(d / "a-very-long-filename-here.txt", "long\n");
  MakeFile(d / "a b.txt", "ab\n");
  MakeFile(d / "sub" / "inner.txt", "inner\n");
  MakeFile(d / "future.txt", "later\n", 4116744000);  // 2100: the year runs into column 41
  MakeFile(d / "secret.txt", "a secret text\n");
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "golden.arj", "readme.txt", "README", "GAME.EXE",
                       "a-very-long-filename-here.txt", "a b.txt", "sub/inner.txt", "future.txt"})
                .status,
            0);
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "-gSECRET", "golden.arj", "secret.txt"}).status, 0);
  WriteFile(d / "cmt.txt", "Archive comment line\n\x1b[31mcolour\n");
  WriteFile(d / "fcmt.txt", "a file comment\n");
  ASSERT_EQ(m.RealArj({"c", "-y", "golden.arj", "-zcmt.txt"}).status, 0);
  ASSERT_EQ(m.RealArj({"c", "-y", "golden.arj", "-jzfcmt.txt", "readme.txt"}).status, 0);

  // Names at the edges of the plain layout: blanks at either end, exactly
  // 12 bytes, 12 bytes ending in a blank, UTF-8 inline and on a line of its own.
  const std::vector<std::string> edge = {" lead.txt", "trail ", "abcdefgh.txt", "abcdefghijk ",
                                         "ends-in-blank-long ", "h\xc3\xa9llo.txt",
                                         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "deep/er/x.tar.gz"};
  std::vector<std::string> args = {"a", "-y", "-i", "../names.arj", "--"};
  for (const auto& n : edge) {
    MakeFile(d / "edge" / n, n);
    args.push_back(n);
  }
  // Run from inside edge, so that the names are stored without that directory in front and keep
  // the exact lengths the cases need.
  ASSERT_EQ(m.RealArj(args, d / "edge").status, 0);

  // Directories and a symbolic link stored as entries.
  MakeFile(d / "tree" / "d1" / "d2" / "f.txt", "f\n");
  // The directory exists by now because f.txt was written below it, and the link could not be made
  // without it.
  fs::create_symlink("../readme.txt", d / "tree" / "link");
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "-a1", "-r", "dirs.arj", "tree"}).status, 0);

  // A chapter archive: three chapters, a label entry.
  MakeFile(d / "ch.txt", "one\n");
  ASSERT_EQ(m.RealArj({"ac", "-y", "-i", "chapters.arj", "ch.txt"}).status, 0);
  // Eight bytes instead of four, and a time one minute later, 14:08:09, so the two states of
  // ch.txt differ in size and date when the readings are compared.
  MakeFile(d / "ch.txt", "two two\n", kStamp + 60);
  ASSERT_EQ(m.RealArj({"ac", "-y", "-i", "chapters.arj", "ch.txt", "readme.txt"}).status, 0);
  ASSERT_EQ(m.RealArj({"c", "-y", "chapters.arj", "-jzfcmt.txt", "ch.txt"}).status, 0);

  // Volumes, and an archive whose headers say MS-DOS.
  std::string random;
  uint32_t x = 99;
  for (int i = 0; i < 120000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  MakeFile(d / "big.bin", random);
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "-v50K", "mv.arj", "big.bin", "readme.txt"}).status, 0);
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "unix.arj", "readme.txt", "sub/inner.txt"}).status, 0);
  WriteFile(d / "dos.arj", AsMadeOnDos(ReadFile(d / "unix.arj")));

  struct Case {
    const char* archive;
    bool all_volumes;
    size_t entries;
  };
  // mv.arj appears twice: its first volume holds one part of big.bin, while all volumes together
  // hold three parts, as 120000 bytes need three volumes of 50K, and readme.txt, which makes 4.
  for (const Case& c : {Case{"golden.arj", false, 8}, Case{"names.arj", false, 8}, Case{"dirs.arj", false, 4},
                        Case{"chapters.arj", false, 3}, Case{"mv.arj", false, 1}, Case{"mv.arj", true, 4},
                        Case{"dos.arj", false, 2}}) {
    Readings r = ReadBoth(m, c.archive, c.all_volumes);
    ASSERT_TRUE(r.plain.has_value()) << c.archive << "\n" << r.plain_text;
    EXPECT_EQ(Describe(*r.plain), Describe(r.verbose)) << c.archive;
    size_t n = 0;
    for (const auto& v : r.plain->volumes) n += v.entries.size();
    EXPECT_EQ(n, c.entries) << c.archive << "\n" << Describe(*r.plain);
  }
}

// The plain reader must give no result when names could be mistaken for listing lines, rather than
// return a wrong list. The verbose reader must still return the single entry with its name intact.
TEST(ArjPlainListing, AmbiguousListingsAreNotRead) {
  ArjMachine m;
  const fs::path d = m.D();
  // A name that breaks the line, one with a tab, and one that carries a
  // whole entry line of its own before a second long name.
  const std::string forged = std::string("fake.txt") + std::string(4, ' ') +
                             "          5          5 1.000 24-03-05 14:07:09 -rw-r--r-- ---   0  \n"
                             "second-long-name.txt";
  struct Case {
    const char* archive;
    std::string name;
  };
  for (const Case& c : {Case{"nl.arj", "two\nlines.txt"}, Case{"tab.arj", "tab\tx"}, Case{"forged.arj", forged}}) {
    MakeFile(d / "src" / c.name, "x");
    ASSERT_EQ(m.RealArj({"a", "-y", "-i", std::string("../") + c.archive, "--", c.name}, d / "src").status, 0)
        << c.archive;
    Readings r = ReadBoth(m, c.archive);
    EXPECT_FALSE(r.plain.has_value()) << c.archive << "\n" << r.plain_text;
    ASSERT_EQ(r.verbose.volumes.size(), 1u) << c.archive;
    ASSERT_EQ(r.verbose.volumes[0].entries.size(), 1u) << c.archive;
    EXPECT_EQ(r.verbose.volumes[0].entries[0].path, c.name) << c.archive;
    fs::remove_all(d / "src");
  }
  // What is no clean listing at all.
  MakeFile(d / "notarj.arj", "plain text\n");
  EXPECT_FALSE(ReadBoth(m, "notarj.arj").plain.has_value());
  MakeFile(d / "x.txt", "x\n");
  ASSERT_EQ(m.RealArj({"a", "-y", "-i", "full.arj", "x.txt"}).status, 0);
  std::string data = ReadFile(d / "full.arj");
  size_t size = static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8;
  WriteFile(d / "empty.arj", data.substr(0, 4 + size + 4 + 2) + std::string("\x60\xea\0\0", 4));
  // An archive without entries gives no result here, although the DOS listing of such an archive
  // is read as a good one with zero files.
  EXPECT_FALSE(ReadBoth(m, "empty.arj").plain.has_value());
}

// The texts alone: one good pair, and every way of spoiling it.
TEST(ArjPlainListing, EveryLineMustAgree) {
  const std::string head =
      "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n"
      "\n"
      "Processing archive: t.arj\n"
      "Archive created: 2026-12-22 02:30:45, modified: 2026-12-22 02:31:00\n"
      "Filename       Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
      "------------ ---------- ---------- ----- ----------------- -------------- -----\n";
  const std::string readme = "readme.txt           19         19 1.000 24-03-05 14:07:09 -rw-r--r-- ---   0  \n";
  const std::string long_name = "longfilename_more_than_12.txt \n";
  const std::string long_data = "                     18         18 1.000 24-03-05 14:07:09 -rw-r--r-- ---  +1  \n";
  const std::string tail =
      "------------ ---------- ---------- -----\n"
      "     2 files         37         37 1.000 \n";
  const std::string index =
      "File Date  Time       Position Filename\n"
      "2026-12-22 04:16:24          0 t.arj\n"
      "readme.txt\n"
      "sub/longfilename_more_than_12.txt\n";
  const std::string list = head + readme + long_name + long_data + tail;
  std::optional<RealListing> good = ParseListWithIndex(list, index);
  ASSERT_TRUE(good.has_value());
  ASSERT_EQ(good->volumes.size(), 1u);
  EXPECT_EQ(Describe(*good),
            "volume 2026-12-22 02:31:00\n"
            "[readme.txt] 19 19 1.000 24-03-05 14:07:09 [-rw-r--r--] --0- \n"
            "[sub/longfilename_more_than_12.txt] 18 18 1.000 24-03-05 14:07:09 [-rw-r--r--] -+1- \n");

  // Changes the first occurrence only. When the text is not there it returns a marker, which the
  // loop below looks for: without that, a mistyped case would be refused for being nonsense and
  // pass without testing anything.
  auto replaced = [](std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    return at == std::string::npos ? std::string("<no such text>") : s.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string list, index;
  };
  // The replacements inside lines mostly keep the width, as in "readme.txt\r " for "readme.txt  ",
  // both 12 bytes, so the refusal is not merely due to shifted columns.
  const Case cases[] = {
      {"a count the totals line does not give", replaced(list, "     2 files", "     3 files"), index},
      {"a sum the totals line does not give", replaced(list, "        37         37", "        38         37"),
       index},
      {"a name line without its data line", head + long_name + readme + tail, index},
      {"a data line without a name", head + readme + long_data + tail, index},
      {"a line of its own of 12 bytes or less", replaced(list, long_name, "short.txt \n"), index},
      {"a control character", replaced(list, "readme.txt  ", "readme.txt\r "), index},
      {"a comment line", replaced(list, "Filename", "A comment\nFilename"), index},
      {"an error after the totals", list + "Can't read file or unexpected end of file\n", index},
      {"no line end at the end", list.substr(0, list.size() - 1), index},
      {"an index line too many", list, index + "extra\n"},
      {"an index line too few", list, index.substr(0, index.rfind("sub/"))},
      {"a last part that is not the name shown", list, replaced(index, "readme.txt", "sub/readme.txt")},
      {"a path without the path flag", list, replaced(index, "sub/longfilename", "longfilename")},
      {"a path that breaks a line", list, replaced(index, "readme.txt", "x\nreadme.txt")},
      {"an index of another archive", list, replaced(index, " t.arj", " u.arj")},
      {"an index without its heading", list, index.substr(index.find('\n') + 1)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.list.find("<no such text>"), std::string::npos) << c.what;
    ASSERT_EQ(c.index.find("<no such text>"), std::string::npos) << c.what;
    EXPECT_FALSE(ParseListWithIndex(c.list, c.index).has_value()) << c.what;
  }
}

// ---- the parser alone, on texts of the real archiver ------------------------------

TEST(ArjVerboseParser, CommentsAndLineBreaksInNames) {
  const char* text =
      "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n"
      "\n"
      "Processing archive: c.arj\n"
      "Archive created: 2026-12-22 03:24:26, modified: 2026-12-22 03:25:02\n"
      "Sequence/Pathname/Comment/Chapters\n"
      "Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
      "------------ ---------- ---------- ----- ----------------- -------------- -----\n"
      "001) readme.txt\n"
      "002) looks like a path line\n"
      "\n"
      " 11 UNIX              6          6 1.000 26-12-22 03:24:26 -rw-r--r-- ---   0  \n"
      "                                   DTA   26-12-22 03:24:26\n"
      "002) two\n"
      "lines\n"
      " 11 UNIX             12         10 0.833 26-12-22 03:24:26 -rw-r--r-- ---  +11>\n"
      "------------ ---------- ---------- -----\n"
      "     2 files         18         16 0.889 \n";
  RealListing l = ParseVerboseListing(text);
  ASSERT_EQ(l.error, ListingError::kNone);
  ASSERT_EQ(l.volumes.size(), 1u);
  ASSERT_EQ(l.volumes[0].entries.size(), 2u);
  EXPECT_EQ(l.volumes[0].entries[0].path, "readme.txt");
  EXPECT_EQ(l.volumes[0].entries[1].path, "two\nlines");
  // The last five columns of the data line read " +11>": no backup mark, a path, method 1, a
  // garbled mark of "1" and ">" for a file that goes on in the next volume.
  EXPECT_TRUE(l.volumes[0].entries[1].garbled);
  EXPECT_TRUE(l.volumes[0].entries[1].has_path);
  EXPECT_TRUE(l.volumes[0].entries[1].ContinuesInNextVolume());
  // The second of the two times on the "Archive created" line.
  EXPECT_EQ(l.volumes[0].modified, "2026-12-22 03:25:02");
}

// Pins the columns of one formatted line: the name padded to 12, each size right-aligned in 10,
// and the ratio, date and flags at fixed places, 78 characters in all.
TEST(ArjVerboseParser, DosEntryLineColumns) {
  RealEntry e;
  e.path = "sub/a.txt";
  e.original = 1234567;
  e.compressed = 566;
  e.ratio = "0.459";
  e.date_time = "93-01-02 10:00:00";
  e.unix_attributes = "-r--r--r--";
  e.has_path = true;
  e.method = '1';
  e.garbled = true;
  e.volume_mark = '*';
  std::string line = FormatDosEntryLine(e, "A.TXT");
  ASSERT_EQ(line.size(), 78u);
  EXPECT_EQ(line.substr(0, 12), "A.TXT       ");
  EXPECT_EQ(line.substr(13, 10), "   1234567");
  EXPECT_EQ(line.substr(24, 10), "       566");
  EXPECT_EQ(line.substr(35, 5), "0.459");
  EXPECT_EQ(line.substr(41, 17), "93-01-02 10:00:00");
  EXPECT_EQ(line.substr(59, 8), "        ");
  // "R" comes from Unix attributes without any "w", "+" from has_path, "1" from the method, "G"
  // from garbled and "V" from the volume mark "*".
  EXPECT_EQ(line.substr(68, 10), "R--A B+1GV");
}

}  // namespace
}  // namespace molvek::arj::testing
