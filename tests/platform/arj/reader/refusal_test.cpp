// Hostile and damaged archives, made from an honest one that the real arj
// wrote: each is refused with the real archiver's words, the entries read
// before the damage kept; what the reader has no meaning for asks for the
// real archiver instead.
#include <sys/time.h>

#include <cstring>
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/arj/arj_fixture.h"
#include "platform/arj/reader.h"

namespace molvek::arj::testing {
namespace {

// Tests how ReadArchiveBytes judges an archive's bytes, by patching copies of two archives that
// the fixture makes once. Walk finds the headers of an undamaged archive, and the Put helpers,
// SetByte and FixCrc then change a copy at those offsets. A change meant to reach a check behind
// the header CRC has to end with FixCrc, or the reader would stop at the CRC instead. Walk and the
// helpers check no bounds, so offsets are taken before the damage. The table test covers refusals
// and fallbacks, the later tests extended headers, a start behind other bytes and the largest
// basic header.
uint16_t Get16(const std::string& d, size_t at) {
  // Each byte goes through unsigned char because a plain char may be signed: 0xEA would otherwise
  // widen to a negative int and set the high bits. Bytes 0x28 0x0A give 0x0A28, which is 2600.
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}
// The high half is widened before the shift, since a uint16_t promotes to int and a set top bit
// would be shifted into the sign.
uint32_t Get32(const std::string& d, size_t at) { return Get16(d, at) | static_cast<uint32_t>(Get16(d, at + 2)) << 16; }
// Overwrites two bytes in place, low byte first; the string does not grow, so both must exist
// already.
void Put16(std::string& d, size_t at, uint16_t v) {
  d[at] = static_cast<char>(v & 0xFF);
  d[at + 1] = static_cast<char>(v >> 8);
}
// Low half first: 1000000000 is 0x3B9ACA00, so 0xCA00 goes to at and 0x3B9A to at + 2.
void Put32(std::string& d, size_t at, uint32_t v) {
  Put16(d, at, static_cast<uint16_t>(v));
  Put16(d, at + 2, static_cast<uint16_t>(v >> 16));
}

// The headers of an archive: where each one's id is.
struct Layout {
  std::vector<size_t> headers;  // [0] the main header, then the entries
  size_t end = 0;               // the end marker
};

// Follows the sizes from header to header, from offset 0 until a basic header size of zero. The
// input has to be a whole archive with its end marker and with nothing before the main header.
Layout Walk(const std::string& d) {
  Layout l;
  size_t pos = 0;
  for (bool first = true;; first = false) {
    uint16_t size = Get16(d, pos + 2);
    if (size == 0) {
      l.end = pos;
      return l;
    }
    l.headers.push_back(pos);
    // Two bytes of id, two of size, the basic header and its four-byte CRC: a 60-byte header at
    // offset 100 puts next at 168.
    size_t next = pos + 8 + size;
    // Each extended header is a two-byte size, that many bytes and a four-byte CRC; a size of zero
    // ends the chain and is itself stepped over after the loop.
    for (uint16_t ext; (ext = Get16(d, next)) != 0;) next += 2 + ext + 4;
    next += 2;
    // An entry's data follows its headers, as long as the compressed size 12 bytes into the basic
    // header says. The main header has no data, so adding that field there would send the walk
    // astray.
    if (!first) next += Get32(d, pos + 4 + 12);
    pos = next;
  }
}

// The basic header CRC made right again after a change.
void FixCrc(std::string& d, size_t header) {
  // The size comes from the header itself, so a changed size has to be written before this runs.
  // The CRC covers that many bytes after the id and the size, and lies right behind them.
  uint16_t size = Get16(d, header + 2);
  Put32(d, header + 4 + size, Crc32(d.data() + header + 4, size));
}

// Both archives are made once for the suite, since each takes a run of the real arj, and are kept
// as bytes. The tests share them and so change copies only.
class Refusals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ArjMachine m;
    const std::string text = "an entry of plain text\n";
    // Each text ends with its own file's name and -m0 stores it unpacked, so a name stands in the
    // archive twice: in the header, then in the data. The searches for a name below hit the
    // header's copy because it comes first.
    for (const char* n : {"one.txt", "twotwo.txt", "three.txt"}) WriteFile(m.D() / n, text + n);
    ProcessResult r = m.RealArj({"a", "-y", "-i", "-m0", "honest.arj", "one.txt", "twotwo.txt", "three.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    WriteFile(m.D() / "link-target", "x");
    fs::create_symlink("link-target", m.D() / "link");
    // The link's entry brings an extended header, which the test of extended headers asserts to be
    // there.
    r = m.RealArj({"a", "-y", "-i", "-a1", "ext.arj", "link"});
    ASSERT_EQ(r.status, 0) << r.out;
    honest_ = new std::string(ReadFile(m.D() / "honest.arj"));
    with_ext_ = new std::string(ReadFile(m.D() / "ext.arj"));
  }
  static void TearDownTestSuite() {
    delete honest_;
    delete with_ext_;
  }
  static std::string* honest_;
  static std::string* with_ext_;
};
std::string* Refusals::honest_ = nullptr;
std::string* Refusals::with_ext_ = nullptr;

struct Case {
  const char* label;
  std::function<void(std::string&, const Layout&)> damage;
  ReadStatus status;
  const char* complaint;  // ComplaintText for "X.ARJ"
  // An entry counts once its header has been read, even if its data is cut: losing the last five
  // bytes of the second entry's data still keeps 2. A fallback keeps 0, even when the odd byte is
  // in the third entry's header.
  size_t entries_kept;
};

// Byte offsets from a header's id.
constexpr size_t kBasic = layout::kBasicStart;
// The layout constants count from the start of the basic header; with kBasic added, each can be
// added straight to a position in Layout::headers.
constexpr size_t kVersion = kBasic + layout::kVersion, kMinVersion = kBasic + layout::kMinVersion,
                 kHost = kBasic + layout::kHostOs, kFlags = kBasic + layout::kFlags, kMethod = kBasic + layout::kMethod,
                 kType = kBasic + layout::kType, kCompressed = kBasic + layout::kCompressed,
                 kNamePos = kBasic + layout::kNamePosition;

// Renews the CRC after the change, so that the reader gets as far as judging the field itself.
void SetByte(std::string& d, size_t header, size_t field, uint8_t v) {
  d[header + field] = static_cast<char>(v);
  FixCrc(d, header);
}

// Rows that change a size without FixCrc expect the size to be judged first: 2601 gives "Bad
// header" and not a CRC error, while 2600, still allowed, runs past the end of this small file and
// gives kTruncated.
TEST_F(Refusals, EachAsTheRealArchiverSaysIt) {
  // Has to outlive the table, whose rows keep the pointer from c_str().
  const std::string trunc = "Can't read file or unexpected end of file";
  const Case cases[] = {
      {"plain text", [](std::string& d, const Layout&) { d = "this is plain text, not an archive\n"; },
       ReadStatus::kNotArchive, "X.ARJ is not an ARJ archive", 0},
      {"empty file", [](std::string& d, const Layout&) { d.clear(); }, ReadStatus::kNotArchive,
       "X.ARJ is not an ARJ archive", 0},
      // The real archiver looks no further for the archive's start.
      {"archive from 16 MiB on", [](std::string& d, const Layout&) { d = std::string(kMaxArchiveStart, 'z') + d; },
       ReadStatus::kNotArchive, "X.ARJ is not an ARJ archive", 0},
      {"main header over 2600 bytes",
       [](std::string& d, const Layout& l) { Put16(d, l.headers[0] + 2, 2601); }, ReadStatus::kDamaged,
       "Bad header", 0},
      {"cut in the middle of the second entry's data",
       [](std::string& d, const Layout& l) { d.resize(l.headers[3] - 5); }, ReadStatus::kTruncated,
       trunc.c_str(), 2},
      {"cut inside the main header", [](std::string& d, const Layout&) { d.resize(20); },
       ReadStatus::kTruncated, trunc.c_str(), 0},
      {"id and one byte of the size", [](std::string& d, const Layout&) { d.resize(3); },
       ReadStatus::kTruncated, trunc.c_str(), 0},
      {"no end marker", [](std::string& d, const Layout& l) { d.resize(l.end); }, ReadStatus::kTruncated,
       trunc.c_str(), 3},
      {"compressed size beyond the end of the file",
       [](std::string& d, const Layout& l) {
         Put32(d, l.headers[2] + kCompressed, 1000000000);
         // Without this the row would end in the CRC error and never reach the compressed size.
         FixCrc(d, l.headers[2]);
       },
       ReadStatus::kTruncated, trunc.c_str(), 2},
      {"entry header over 2600 bytes", [](std::string& d, const Layout& l) { Put16(d, l.headers[2] + 2, 2601); },
       ReadStatus::kDamaged, "Bad header", 1},
      {"entry header size beyond the end of the file",
       [](std::string& d, const Layout& l) { Put16(d, l.headers[3] + 2, 2600); }, ReadStatus::kTruncated,
       trunc.c_str(), 2},
      {"header CRC", [](std::string& d, const Layout& l) { d[l.headers[2] + kBasic + 35] ^= 1; },
       ReadStatus::kDamaged, "Header CRC error!", 1},
      {"not a header where one should be", [](std::string& d, const Layout& l) { d[l.headers[3]] = 'x'; },
       ReadStatus::kDamaged, "Bad header", 2},
      {"escape in a name",
       [](std::string& d, const Layout& l) {
         d[d.find("twotwo.txt")] = '\x1b';
         FixCrc(d, l.headers[2]);
       },
       ReadStatus::kDamaged, "Bad header", 1},
      {"newline in a name",
       [](std::string& d, const Layout& l) {
         // The name becomes thr, a newline and e.txt; its length stays, so no later offset moves.
         d[d.find("three.txt") + 3] = '\n';
         FixCrc(d, l.headers[3]);
       },
       ReadStatus::kDamaged, "Bad header", 2},
      {"first header size past the name", [](std::string& d, const Layout& l) { SetByte(d, l.headers[1], kBasic, 200); },
       ReadStatus::kDamaged, "Bad header", 0},
      {"first header size below the fixed part",
       [](std::string& d, const Layout& l) { SetByte(d, l.headers[1], kBasic, 20); }, ReadStatus::kDamaged,
       "Bad header", 0},
      {"name without its zero byte",
       [](std::string& d, const Layout& l) {
         size_t size = Get16(d, l.headers[1] + 2);
         // Overwrites the basic header behind its first 46 bytes, so the zero bytes of both the
         // name and the comment are gone and nothing in the header ends the name.
         std::memset(d.data() + l.headers[1] + kBasic + 46, 'a', size - 46);
         FixCrc(d, l.headers[1]);
       },
       ReadStatus::kDamaged, "Bad header", 0},
      {"name position past the name",
       [](std::string& d, const Layout& l) {
         Put16(d, l.headers[1] + kNamePos, 500);
         FixCrc(d, l.headers[1]);
       },
       ReadStatus::kDamaged, "Bad header", 0},
      // Not damage: the real archiver lists these.
      {"newer header version", [](std::string& d, const Layout& l) { SetByte(d, l.headers[2], kVersion, 12); },
       ReadStatus::kFallback, "", 0},
      {"newer version to extract", [](std::string& d, const Layout& l) { SetByte(d, l.headers[0], kMinVersion, 12); },
       ReadStatus::kFallback, "", 0},
      {"unknown entry flag", [](std::string& d, const Layout& l) { SetByte(d, l.headers[3], kFlags, 0x40); },
       ReadStatus::kFallback, "", 0},
      {"unknown archive flag", [](std::string& d, const Layout& l) { SetByte(d, l.headers[0], kFlags, 0x12); },
       ReadStatus::kFallback, "", 0},
      {"unknown host", [](std::string& d, const Layout& l) { SetByte(d, l.headers[1], kHost, 3); },
       ReadStatus::kFallback, "", 0},
      {"unknown file type", [](std::string& d, const Layout& l) { SetByte(d, l.headers[1], kType, 7); },
       ReadStatus::kFallback, "", 0},
      {"unknown method", [](std::string& d, const Layout& l) { SetByte(d, l.headers[2], kMethod, 5); },
       ReadStatus::kFallback, "", 0},
      // The newest method the reader knows is read as the others.
      {"method 4", [](std::string& d, const Layout& l) { SetByte(d, l.headers[2], kMethod, 4); }, ReadStatus::kOk, "",
       3},
  };
  const Layout honest = Walk(*honest_);
  ASSERT_EQ(honest.headers.size(), 4u);
  {
    // The untouched archive has to read well first, or a refusal below would show nothing about
    // its damage.
    ArchiveReading r = ReadArchiveBytes(*honest_);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(r.entries.size(), 3u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string d = *honest_;
    c.damage(d, honest);
    ArchiveReading r = ReadArchiveBytes(d);
    EXPECT_EQ(r.status, c.status) << r.message;
    EXPECT_EQ(ComplaintText(r, "X.ARJ"), c.complaint);
    EXPECT_EQ(r.entries.size(), c.entries_kept);
    // A fallback's complaint is empty, but its message must still give a reason.
    if (c.status == ReadStatus::kFallback) {
      EXPECT_FALSE(r.message.empty());
    }
  }
  // What a refusing extraction says after "the archive's headers cannot be checked: ".
  for (const auto& [at, field, value, why] :
       {std::tuple{honest.headers[2], kMethod, 5, std::string("method 5")},
        std::tuple{honest.headers[1], kType, 7, std::string("file type 7")}}) {
    std::string d = *honest_;
    SetByte(d, at, field, static_cast<uint8_t>(value));
    // The offset reported is that of the header's id, not of the field that was changed.
    EXPECT_EQ(ReadArchiveBytes(d).message, why + " at offset " + std::to_string(at));
  }
}

TEST_F(Refusals, ExtendedHeadersSkippedByTheirSizesAndChecked) {
  const Layout l = Walk(*with_ext_);
  ASSERT_EQ(l.headers.size(), 2u);
  // The same sum as in Walk: the size word of the first extended header, right behind the basic
  // header's CRC.
  const size_t ext = l.headers[1] + 8 + Get16(*with_ext_, l.headers[1] + 2);
  ASSERT_GT(Get16(*with_ext_, ext), 0u) << "the link's target is in an extended header";
  ArchiveReading r = ReadArchiveBytes(*with_ext_);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].type, EntryType::kUnixSpecial);
  std::string bad = *with_ext_;
  // The second byte of the extended header's contents, as its size takes the first two. Its CRC
  // stays as it was, and the text expected is "Bad header", not the "Header CRC error!" of a basic
  // header.
  bad[ext + 3] ^= 1;
  r = ReadArchiveBytes(bad);
  EXPECT_EQ(r.status, ReadStatus::kDamaged);
  EXPECT_EQ(r.message, "Bad header");
  bad = *with_ext_;
  Put16(bad, ext, 60000);
  EXPECT_EQ(ReadArchiveBytes(bad).status, ReadStatus::kTruncated);
}

TEST_F(Refusals, ArchiveAfterAStubIsFound) {
  // A stub holding ids whose headers are out of bounds or unsound.
  std::string stub = "MZ stub \x60\xea\x10\x00 not a header, \x60\xea\xff\xff, \x60\xea";
  stub += std::string(50, '\0');
  stub += *honest_;
  ArchiveReading r = ReadArchiveBytes(stub);
  ASSERT_TRUE(r.ok()) << r.message;
  // honest_ is the tail of stub, so the difference is the offset of its main header.
  EXPECT_EQ(r.volumes[0].archive_offset, stub.size() - honest_->size());
  EXPECT_EQ(r.entries.size(), 3u);
  // The last place where the real archiver still finds it.
  r = ReadArchiveBytes(std::string(kMaxArchiveStart - 1, 'z') + *honest_);
  ASSERT_TRUE(r.ok()) << r.message;
  // The limit is exclusive: a start at kMaxArchiveStart - 1 is found, while the table's row with
  // kMaxArchiveStart bytes in front is refused.
  EXPECT_EQ(r.volumes[0].archive_offset, kMaxArchiveStart - 1);
}

TEST_F(Refusals, BasicHeaderOfExactly2600BytesIsRead) {
  // The first entry's comment grown until the basic header is 2600 bytes.
  const Layout l = Walk(*honest_);
  const size_t h = l.headers[1];
  const uint16_t size = Get16(*honest_, h + 2);
  std::string d = honest_->substr(0, h + 4 + size - 1);  // up to the comment's zero byte
  // The size - 1 bytes kept, 2600 - size added and one zero byte make 2600: from a size of 60, 59
  // + 2540 + 1.
  d += std::string(kMaxBasicHeaderSize - size, 'c');
  d += '\0';
  d += std::string(4, '\0');  // the CRC, put right below
  d += honest_->substr(h + 4 + size + 4);
  // Has to come before FixCrc, which reads this field to find the bytes to sum and the place of
  // the CRC; with the old size it would write into the added comment.
  Put16(d, h + 2, static_cast<uint16_t>(kMaxBasicHeaderSize));
  FixCrc(d, h);
  ArchiveReading r = ReadArchiveBytes(d);
  ASSERT_TRUE(r.ok()) << r.message;
  // The entry had no comment of its own, so its comment is just the bytes added.
  EXPECT_EQ(r.entries[0].comment.size(), kMaxBasicHeaderSize - size);
}

}  // namespace
}  // namespace molvek::arj::testing
