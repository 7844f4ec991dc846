/*
 * Reads the headers of ARJ archives into lists of volumes and entries, passing over the packed
 * data. ReadArchive and ReadArchiveBytes hand a Source to ReadVolume, which finds the main header
 * and then walks from entry to entry; the helpers below it report a Step, which becomes a
 * VolumeResult, and Settle puts that into the reading and decides what is kept. File bytes are
 * reached through Source::View, whose pointer lasts only until the next call, so values are copied
 * out before reading on. A sound header with values not known here ends in kFallback, with empty
 * lists.
 */
#include "platform/arj/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace molvek::arj {

namespace {

constexpr uint8_t kId0 = 0x60, kId1 = 0xEA;
using layout::kFixedSize;                // the fixed part that every header has
constexpr uint8_t kMainHeaderType = 2;
// A header with a bit outside this set is not called damaged: DecodeCommon answers kFallback for
// it.
constexpr uint8_t kKnownFlags = flags::kGarbled | flags::kVolume | flags::kExtFile | flags::kPathSymbols | flags::kBackup;
constexpr uint8_t kNewestMethod = 4;
// Counts the first file too, so ReadArchive goes no further than k = 998.
constexpr size_t kMaxVolumes = 999;

constexpr const char* kTruncatedText = "Can't read file or unexpected end of file";
constexpr const char* kBadHeaderText = "Bad header";
constexpr const char* kHeaderCrcText = "Header CRC error!";

// Eight tables for the CRC taken eight bytes at a step (slicing-by-8): the
// check of every extracted file reads it back through here, several times
// faster than a byte at a time. Kept here rather than a static zlib, which
// would come into every statically linked program for one function.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
// The tables are built once, on the first call, and shared from then on.
const CrcTables& CrcTable() {
  static const CrcTables tables = [] {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // One byte's CRC, low bit first. For i = 128, seven plain shifts bring the bit down to 1 and
      // the eighth step gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      // t[k][i] is the effect of byte i with k zero bytes after it, made from t[k - 1] by feeding
      // in one more zero byte. t[0] must therefore be complete before this loop starts.
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
  }();
  return tables;
}

// Low byte first, whatever the machine's own order or the pointer's alignment: the bytes 60 EA
// give 0xEA60.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as a plain
  // int would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The bytes of one archive file, looked at through short windows.
class Source {
 public:
  virtual ~Source() = default;
  uint64_t size() const { return size_; }
  // [offset, offset + n) when all of it lies in the file, else null; valid
  // until the next call.
  virtual const uint8_t* View(uint64_t offset, size_t n) = 0;

 protected:
  // Set by the derived class before the first View; every bounds check here rests on it.
  uint64_t size_ = 0;
};

// Hands out pointers straight into the caller's bytes without copying, so those bytes must outlive
// the source.
class MemorySource : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) { size_ = bytes.size(); }
  const uint8_t* View(uint64_t offset, size_t n) override {
    // Written as a subtraction after the offset check, since offset + n could wrap around for a
    // huge offset.
    if (offset > size_ || n > size_ - offset) return nullptr;
    return reinterpret_cast<const uint8_t*>(bytes_.data()) + offset;
  }

 private:
  std::string_view bytes_;
};

// Headers lie close together in an archive of small files, so one read
// brings in a window of many of them.
class FileSource : public Source {
 public:
  static constexpr size_t kWindow = 64 * 1024;

  ~FileSource() override {
    if (fd_ >= 0) close(fd_);
  }
  bool Open(const std::string& path, bool follow_link) {
    fd_ = OpenArchiveFile(path, /*inheritable=*/false, follow_link);
    if (fd_ < 0) return false;
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    // The size is taken once. If the file shrinks later, View still passes its bounds check, but
    // the read comes up short and gives null.
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  const uint8_t* View(uint64_t offset, size_t n) override {
    if (offset > size_ || n > size_ - offset) return nullptr;
    // Served from the window already in memory only when the whole range lies in it; otherwise a
    // new window starts exactly at `offset`.
    if (offset >= start_ && offset - start_ + n <= length_) return buffer_.data() + (offset - start_);
    // Reads at least a full window, or n bytes if that is more, but not past the end: 4 bytes
    // asked for at offset 100000 of a 120000-byte file bring in 20000.
    size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kWindow), size_ - offset));
    // The buffer only grows, and growing may move it, which is one reason why an earlier pointer
    // must not be used after a new call.
    if (buffer_.size() < want) buffer_.resize(want);
    size_t got = 0;
    while (got < want) {
      ssize_t r = pread(fd_, buffer_.data() + got, want - got, static_cast<off_t>(offset + got));
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    // The window is recorded as what was really read, even after a short read, so a later hit
    // cannot reach stale bytes behind it.
    start_ = offset;
    length_ = got;
    return got >= n ? buffer_.data() : nullptr;
  }

 private:
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
  size_t length_ = 0;
};

// kEnd is the zero-size header that closes an archive. kFallback means the header is sound but
// holds a value this reader does not handle.
enum class Step { kOk, kEnd, kTruncated, kBadHeader, kCrc, kFallback };

struct Basic {
  uint64_t offset = 0;  // of the id
  uint16_t size = 0;
  uint8_t bytes[kMaxBasicHeaderSize];
};

// The basic header at `offset`: its id, size, bytes and CRC.
Step ReadBasic(Source& src, uint64_t offset, Basic& b) {
  const uint8_t* p = src.View(offset, layout::kBasicStart);
  if (!p) return Step::kTruncated;
  if (p[0] != kId0 || p[1] != kId1) return Step::kBadHeader;
  b.offset = offset;
  b.size = U16(p + layout::kBasicSize);
  // The end mark is an id with a zero size. It is recognised before the CRC is looked for, so none
  // is needed after it.
  if (b.size == 0) return Step::kEnd;
  // Must come before the copy below: it keeps the size within b.bytes.
  if (b.size > kMaxBasicHeaderSize) return Step::kBadHeader;
  p = src.View(offset + layout::kBasicStart, size_t{b.size} + layout::kCrcSize);
  if (!p) return Step::kTruncated;
  std::memcpy(b.bytes, p, b.size);
  return Crc32(p, b.size) == U32(p + b.size) ? Step::kOk : Step::kCrc;
}

// Skips the extended headers after a basic header; `offset` ends after them.
Step SkipExtended(Source& src, uint64_t& offset) {
  // Each extended header is a size, that many bytes and a CRC; a zero size ends the chain. The
  // offset moves forward on every turn, so a chain without an end runs into the end of the file
  // and gives kTruncated.
  for (;;) {
    const uint8_t* p = src.View(offset, layout::kExtendedStart);
    if (!p) return Step::kTruncated;
    uint16_t size = U16(p);
    offset += layout::kExtendedStart;
    if (size == 0) return Step::kOk;
    p = src.View(offset, size_t{size} + layout::kCrcSize);
    if (!p) return Step::kTruncated;
    // A wrong CRC here gives kBadHeader, not the kCrc of a basic header, so the message is "Bad
    // header".
    if (Crc32(p, size) != U32(p + size)) return Step::kBadHeader;
    offset += size_t{size} + layout::kCrcSize;
  }
}

bool KnownHost(uint8_t h) { return IsDosFamilyHost(h) || h == host::kUnix; }

bool HasControl(std::string_view s) {
  // Taken as unsigned, so bytes from 0x80 up pass; as negative chars they would count as below
  // 0x20.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// The fields every header shares, and its name and comment.
struct Common {
  uint8_t first_size, version, min_version, host_os, flags, method, type;
  std::string name, comment;
};

// Splits a basic header that ReadBasic has accepted. `why` is set only with kFallback, and names
// the first unknown value in the order version, flags, host.
Step DecodeCommon(const Basic& b, Common& c, std::string& why) {
  // The 2 is for the zero bytes that end the name and the comment, present even when both are
  // empty. It also keeps b.size - 2 below from going negative.
  if (b.size < kFixedSize + 2) return Step::kBadHeader;
  const uint8_t* p = b.bytes;
  c.first_size = p[layout::kFirstSize];
  // first_size is the length of the part before the name. It may exceed the fixed size, when extra
  // fields follow, but must leave room for the two zero bytes.
  if (c.first_size < kFixedSize || c.first_size > b.size - 2) return Step::kBadHeader;
  const char* text = reinterpret_cast<const char*>(p) + c.first_size;
  size_t room = b.size - c.first_size;
  const void* z1 = std::memchr(text, 0, room);
  if (!z1) return Step::kBadHeader;
  size_t name_len = static_cast<size_t>(static_cast<const char*>(z1) - text);
  // When the name's zero byte is the last byte of the header, the length here is 0, nothing is
  // found and the header is bad.
  const void* z2 = std::memchr(text + name_len + 1, 0, room - name_len - 1);
  if (!z2) return Step::kBadHeader;
  size_t comment_len = static_cast<size_t>(static_cast<const char*>(z2) - (text + name_len + 1));
  c.name.assign(text, name_len);
  c.comment.assign(text + name_len + 1, comment_len);
  c.version = p[layout::kVersion];
  c.min_version = p[layout::kMinVersion];
  c.host_os = p[layout::kHostOs];
  c.flags = p[layout::kFlags];
  c.method = p[layout::kMethod];
  c.type = p[layout::kType];
  char buf[96];
  if (c.version > kNewestHeaderVersion || c.min_version > kNewestHeaderVersion) {
    std::snprintf(buf, sizeof buf, "header version %u (to extract %u)", c.version, c.min_version);
  } else if (c.flags & ~kKnownFlags) {
    std::snprintf(buf, sizeof buf, "flags 0x%02X", c.flags);
  } else if (!KnownHost(c.host_os)) {
    std::snprintf(buf, sizeof buf, "host OS %u", c.host_os);
  } else {
    return Step::kOk;
  }
  why = std::string(buf) + " at offset " + std::to_string(b.offset);
  return Step::kFallback;
}

struct VolumeResult {
  ReadStatus status = ReadStatus::kOk;
  std::string message;
};

VolumeResult Fail(ReadStatus s, std::string message = "") { return {s, std::move(message)}; }

VolumeResult FromStep(Step s) {
  switch (s) {
    case Step::kTruncated: return Fail(ReadStatus::kTruncated, kTruncatedText);
    case Step::kCrc: return Fail(ReadStatus::kDamaged, kHeaderCrcText);
    // Callers deal with kOk, kEnd and kFallback before they come here, so this stands for
    // kBadHeader.
    default: return Fail(ReadStatus::kDamaged, kBadHeaderText);
  }
}

// The main header: the first id whose header is within bounds and sound.
// A header cut off by the end of the file ends the search, as it ends the
// real archiver's, and so does the archiver's own limit: an id from
// kMaxArchiveStart on is never found, so a large file that is no archive is
// refused without reading it through.
Step FindMainHeader(Source& src, Basic& b) {
  const uint64_t size = src.size();
  // One byte beyond the last allowed start, so that the second id byte of a header at
  // kMaxArchiveStart - 1 can still be seen.
  const uint64_t search_end = std::min<uint64_t>(size, kMaxArchiveStart + 1);
  uint64_t pos = 0;
  while (pos + 2 <= size && pos < kMaxArchiveStart) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(FileSource::kWindow, search_end - pos));
    const uint8_t* p = src.View(pos, chunk);
    if (!p) return Step::kTruncated;
    const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(p, kId0, chunk));
    if (!hit) {
      pos += chunk;
      continue;
    }
    uint64_t at = pos + static_cast<uint64_t>(hit - p);
    if (at + 1 >= size || at >= kMaxArchiveStart) break;
    if (static_cast<size_t>(hit - p) + 1 >= chunk) {  // the second byte lies in the next window
      // Starts the next window at the first id byte, so that both bytes lie in it: a hit at 65535
      // in the first window is looked at again with pos = 65535.
      pos = at;
      if (chunk == 1) break;
      continue;
    }
    if (hit[1] != kId1) {
      pos = at + 1;
      continue;
    }
    // An id in the file's last two bytes has nothing after it and counts as no archive, not as a
    // truncated one.
    if (at + 2 == size) break;
    Step s = ReadBasic(src, at, b);
    if (s == Step::kOk || s == Step::kTruncated) return s;
    // A bad size, a wrong CRC or an end mark shows that the two bytes were an id by chance. The
    // search goes on one byte later, since a real header may begin inside the false one.
    pos = at + 1;
  }
  return Step::kBadHeader;  // no archive in this file
}

VolumeResult ReadVolume(Source& src, std::string host_path, size_t index, ArchiveReading& out,
                        bool control_names = false) {
  // One heap buffer serves every header of the volume; each ReadBasic overwrites it, so fields are
  // taken out before the next call.
  auto basic = std::make_unique<Basic>();
  Basic& b = *basic;
  Step s = FindMainHeader(src, b);
  if (s == Step::kBadHeader) return Fail(ReadStatus::kNotArchive, "is not an ARJ archive");
  if (s != Step::kOk) return FromStep(s);
  Common c;
  std::string why;
  s = DecodeCommon(b, c, why);
  if (s == Step::kFallback) return Fail(ReadStatus::kFallback, "main header: " + why);
  if (s != Step::kOk) return FromStep(s);
  // An entry's header where the main header should be: the real archiver
  // takes it for one and then finds no header after it.
  if (c.type != kMainHeaderType) return Fail(ReadStatus::kDamaged, kBadHeaderText);
  ArchiveVolume v;
  v.host_path = std::move(host_path);
  v.stored_name = std::move(c.name);
  v.comment = std::move(c.comment);
  v.archive_offset = b.offset;
  v.created = U32(b.bytes + layout::kCreated);
  v.modified = U32(b.bytes + layout::kModified);
  v.version = c.version;
  v.min_version = c.min_version;
  v.host_os = c.host_os;
  v.flags = c.flags;
  v.encryption_version = b.bytes[layout::kEncryptionVersion];
  v.last_chapter = b.bytes[layout::kLastChapter];
  // Entries of all volumes share one list; a volume is the range from first_entry, entry_count
  // long.
  v.first_entry = out.entries.size();
  uint64_t pos = b.offset + layout::kBasicStart + b.size + layout::kCrcSize;
  s = SkipExtended(src, pos);
  if (s != Step::kOk) return FromStep(s);
  // The volume is added only once its main header and extended headers have proved sound. A
  // failure before this leaves `out` as it was.
  out.volumes.push_back(std::move(v));

  ArchiveVolume& vol = out.volumes.back();
  // Every exit from here on goes through this, so that entry_count is right for a partly read
  // volume too.
  auto finish = [&](VolumeResult r) {
    vol.entry_count = out.entries.size() - vol.first_entry;
    return r;
  };
  for (;;) {
    s = ReadBasic(src, pos, b);
    if (s == Step::kEnd) return finish({});
    if (s != Step::kOk) return finish(FromStep(s));
    s = DecodeCommon(b, c, why);
    if (s == Step::kFallback) return finish(Fail(ReadStatus::kFallback, why));
    if (s != Step::kOk) return finish(FromStep(s));
    // An unknown type or method leads to kFallback instead of kDamaged, because the header itself
    // has passed its checks.
    switch (static_cast<EntryType>(c.type)) {
      case EntryType::kBinary: case EntryType::kText: case EntryType::kDirectory:
      case EntryType::kVolumeLabel: case EntryType::kChapterLabel: case EntryType::kUnixSpecial:
        break;
      default:
        return finish(Fail(ReadStatus::kFallback, "file type " + std::to_string(c.type) + " at offset " +
                                                      std::to_string(b.offset)));
    }
    if (c.method > kNewestMethod)
      return finish(Fail(ReadStatus::kFallback, "method " + std::to_string(c.method) + " at offset " +
                                                    std::to_string(b.offset)));
    ArchiveEntry e;
    e.name_position = U16(b.bytes + layout::kNamePosition);
    // A position equal to the name's length is accepted; only one beyond it is bad.
    if (c.name.empty() || (!control_names && HasControl(c.name)) || e.name_position > c.name.size())
      return finish(Fail(ReadStatus::kDamaged, kBadHeaderText));
    e.path = std::move(c.name);
    e.comment = std::move(c.comment);
    e.version = c.version;
    e.min_version = c.min_version;
    e.host_os = c.host_os;
    e.flags = c.flags;
    e.method = c.method;
    e.type = static_cast<EntryType>(c.type);
    e.stamp = U32(b.bytes + layout::kStamp);
    e.compressed = U32(b.bytes + layout::kCompressed);
    e.original = U32(b.bytes + layout::kOriginal);
    e.crc32 = U32(b.bytes + layout::kCrc32);
    e.access_mode = U16(b.bytes + layout::kAccessMode);
    e.first_chapter = b.bytes[layout::kFirstChapter];
    e.last_chapter = b.bytes[layout::kLastChapter];
    // The four bytes after the fixed part are read only if first_size covers them; in a shorter
    // header they would belong to the name.
    if (c.first_size >= kFixedSize + 4) e.start_position = U32(b.bytes + kFixedSize);
    e.volume = index;
    e.header_offset = b.offset;
    pos = b.offset + layout::kBasicStart + b.size + layout::kCrcSize;
    s = SkipExtended(src, pos);
    if (s != Step::kOk) return finish(FromStep(s));
    e.data_offset = pos;
    const uint32_t compressed = e.compressed;
    out.entries.push_back(std::move(e));
    // The entry stands, as in the real archiver's listing; what follows it does not.
    if (compressed > src.size() - pos) return finish(FromStep(Step::kTruncated));
    pos += compressed;
  }
}

// Empties both lists, with anything earlier volumes gave, for kFallback, kNotArchive and kMissing.
// After kTruncated, kDamaged or kMissingVolume, what was read so far stays for the caller.
void Settle(ArchiveReading& r, VolumeResult v) {
  r.status = v.status;
  r.message = std::move(v.message);
  if (r.status == ReadStatus::kFallback || r.status == ReadStatus::kNotArchive || r.status == ReadStatus::kMissing) {
    r.volumes.clear();
    r.entries.clear();
  }
}

std::string_view LastPathPart(std::string_view p) {
  size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

}  // namespace

int OpenArchiveFile(const std::string& path, bool inheritable, bool follow_link) {
  // Never blocking: a pipe or a device in the archive's place is refused,
  // not waited on.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | (follow_link ? 0 : O_NOFOLLOW) |
                                  (inheritable ? 0 : O_CLOEXEC));
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool IsDosFamilyHost(uint8_t h) {
  return h == host::kMsDos || h == host::kOs2 || h == host::kWin95 || h == host::kWin32;
}

// The value is inverted on the way in and out, so the result for one piece can be passed as `crc`
// for the next. Starting from 0, "123456789" gives 0xCBF43926: eight bytes through the tables at
// once, the ninth through the last loop.
uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
  const CrcTables& t = CrcTable();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (; size >= 8; size -= 8, p += 8) {
    const uint32_t lo = crc ^ U32(p);
    const uint32_t hi = U32(p + 4);
    // The first of the eight bytes has seven after it and so uses t[7]; the last has none and uses
    // t[0]. The running CRC only mixes into the first four.
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; size > 0; --size, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// A DOS stamp is local time packed into bits: 0x586F6DAF gives 2024-03-15 13:45:30, with seconds
// kept in steps of two. Its fields are not normalised, so stamp 0 gives tm_mon -1 and tm_mday 0.
// For other hosts the stamp is seconds since 1970, turned into local time.
std::tm StampTime(uint32_t stamp, uint8_t host_os) {
  std::tm tm{};
  if (IsDosFamilyHost(host_os)) {
    uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
    tm.tm_year = 80 + static_cast<int>(date >> 9);
    tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    tm.tm_sec = static_cast<int>(time & 31) * 2;
    return tm;
  }
  time_t t = static_cast<time_t>(stamp);
  localtime_r(&t, &tm);
  return tm;
}

// "DOC.ARJ" gives "DOC.A01" for k = 1 and "DOC.A100" for k = 100; "doc." gives "doc.A01" and "doc"
// gives "doc.01". A dot in a directory name does not count, so "a.b/doc" gives "a.b/doc.01".
std::string VolumeHostPath(std::string_view first, size_t k) {
  std::string out(first);
  size_t slash = out.rfind('/');
  size_t dot = out.rfind('.');
  char digits[24];
  std::snprintf(digits, sizeof digits, "%02zu", k);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return out + "." + digits;
  // The extension's first character stays; the number takes the rest.
  out.resize(std::min(out.size(), dot + 2));
  if (out.size() == dot + 1) out += 'A';
  out += digits;
  return out;
}

std::string ComplaintText(const ArchiveReading& r, std::string_view name) {
  switch (r.status) {
    case ReadStatus::kOk:
    case ReadStatus::kFallback: return "";
    case ReadStatus::kMissing: return "Can't find " + std::string(name);
    case ReadStatus::kNotArchive: return std::string(name) + " is not an ARJ archive";
    // The volumes read so far number exactly the k of the missing one: with the first file and
    // .A01 read, size() is 2 and the text names .A02.
    case ReadStatus::kMissingVolume: return "Can't find " + VolumeHostPath(name, r.volumes.size());
    case ReadStatus::kTruncated:
    case ReadStatus::kDamaged: return r.message;
  }
  return r.message;
}

// Reads one volume only, even if it says that another follows, and refuses names with control
// characters. `name` serves only as the volume's host path.
ArchiveReading ReadArchiveBytes(std::string_view bytes, std::string_view name) {
  ArchiveReading r;
  MemorySource src(bytes);
  Settle(r, ReadVolume(src, std::string(name), 0, r));
  return r;
}

ArchiveReading ReadArchive(const std::string& host_path, const ReadOptions& options) {
  ArchiveReading r;
  for (size_t k = 0;; ++k) {
    // The first volume keeps the path as given; VolumeHostPath would put a number into it even for
    // 0.
    std::string path = k == 0 ? host_path : VolumeHostPath(host_path, k);
    // A new source for each volume, so the previous file is closed before the next one is opened.
    FileSource src;
    if (!src.Open(path, options.follow_link)) {
      if (k == 0) {
        Settle(r, Fail(ReadStatus::kMissing, std::string(LastPathPart(path))));
      } else {
        Settle(r, Fail(ReadStatus::kMissingVolume, std::string(LastPathPart(path))));
      }
      return r;
    }
    VolumeResult v = ReadVolume(src, path, k, r, options.control_names);
    if (v.status != ReadStatus::kOk) {
      // A failure in a later volume settles the whole reading: one that is no archive drops the
      // good volumes before it as well.
      Settle(r, std::move(v));
      return r;
    }
    if (!options.all_volumes || !r.volumes.back().HasNextVolume() || k + 1 >= kMaxVolumes) return r;
  }
}

}  // namespace molvek::arj
