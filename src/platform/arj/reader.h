// The headers of an ARJ archive, read from the file itself, with no run of
// the real archiver.
//
// Layout (all numbers little-endian): every header begins with the id
// 60 EA and a 2-byte basic header size (0: the end of the archive; never
// more than 2600). The basic header is a fixed part whose first byte gives
// its own size (30 bytes, or more with extra fields), then the stored name
// and the comment, each ending with a zero byte. A 4-byte CRC-32 of the
// basic header follows, then extended headers, each a 2-byte size (0 ends
// them), its bytes and their CRC-32. The first header of a file is the
// main header; each later one is an entry, followed by its compressed data.
// A self-extracting file has its program first: the archive begins at the
// first id whose header has a size within bounds and a sound CRC, as the
// real archiver finds it.
//
// Fixed part (offsets into the basic header):
//   0 first header size   1 archiver version   2 minimum version to extract
//   3 host OS             4 flags              5 method (main: security version)
//   6 file type           7 garble modifier
//   8 time modified (main: created)   12 compressed size (main: time modified)
//  16 original size      20 CRC-32 of the original data
//  24 position of the last part in the name   26 access mode
//  28 first chapter (main: encryption version)   29 last chapter
//  30.. extra: the start offset of a piece continued from the volume before,
//       times accessed and created, ...
//
// Times are DOS date and time for DOS-family hosts and Unix time for Unix
// hosts, the way the real arj 3.10 writes and shows them.
//
// The reader refuses what the real archiver refuses, with its words, and
// keeps the entries it read before: a cut file or a size that runs past the
// end of the file ("Can't read file or unexpected end of file"), a file
// with no archive in it ("is not an ARJ archive"), a basic header over 2600
// bytes or not laid out as above ("Bad header"), a CRC that does not match
// ("Header CRC error!"). Names with control characters are refused as bad
// headers too, since no listing could show them. What the reader does not
// know (a newer header version, a flag, file type, method or host it has no
// meaning for) is not damage: the result says to ask the real archiver.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::arj {

inline constexpr size_t kMaxBasicHeaderSize = 2600;
// The real arj 3.10 looks for the archive's start (after a self-extractor's
// program) in the first 16 MiB only: a main header whose id lies at this
// offset or later is not found, and the file is no archive to it.
inline constexpr uint64_t kMaxArchiveStart = 16777216;
// The newest header version known here: the one the real arj 3.10 writes.
inline constexpr uint8_t kNewestHeaderVersion = 11;

// Where the parts of a header and the fields of its fixed part lie (the
// layout above), for the reader and for whoever crafts a header.
namespace layout {
// From a header's id (60 EA).
inline constexpr size_t kBasicSize = 2;   // the basic header's size, 2 bytes
inline constexpr size_t kBasicStart = 4;  // the basic header; its CRC-32 follows it
// After a basic or an extended header's bytes.
inline constexpr size_t kCrcSize = 4;
// From an extended header's start: its bytes, after their 2-byte size.
inline constexpr size_t kExtendedStart = 2;
// Into the basic header: the fixed part.
inline constexpr size_t kFirstSize = 0;
inline constexpr size_t kVersion = 1;
inline constexpr size_t kMinVersion = 2;
inline constexpr size_t kHostOs = 3;
inline constexpr size_t kFlags = 4;
inline constexpr size_t kMethod = 5;         // main header: security version
inline constexpr size_t kType = 6;
inline constexpr size_t kGarbleModifier = 7;
inline constexpr size_t kStamp = 8;          // time modified
inline constexpr size_t kCompressed = 12;
inline constexpr size_t kOriginal = 16;
inline constexpr size_t kCrc32 = 20;
inline constexpr size_t kNamePosition = 24;  // where the last part starts in the name
inline constexpr size_t kAccessMode = 26;
inline constexpr size_t kFirstChapter = 28;
inline constexpr size_t kLastChapter = 29;
inline constexpr size_t kFixedSize = 30;     // the extra fields from here: a continued piece's start, ...
// The main header's fields at the same places.
inline constexpr size_t kCreated = kStamp;
inline constexpr size_t kModified = kCompressed;
inline constexpr size_t kEncryptionVersion = kFirstChapter;
}  // namespace layout

enum class EntryType : uint8_t {
  kBinary = 0,
  kText = 1,
  kDirectory = 3,
  kVolumeLabel = 4,
  kChapterLabel = 5,
  kUnixSpecial = 6,  // a symbolic link or device stored as itself (-a1)
};

namespace flags {
inline constexpr uint8_t kGarbled = 0x01;
inline constexpr uint8_t kVolume = 0x04;       // continued in the next volume (main: a next volume exists)
inline constexpr uint8_t kExtFile = 0x08;      // entry: continued from the volume before; main: protection data
inline constexpr uint8_t kPathSymbols = 0x10;  // "\" was turned into "/"
inline constexpr uint8_t kBackup = 0x20;
}  // namespace flags

namespace host {
inline constexpr uint8_t kMsDos = 0;
inline constexpr uint8_t kUnix = 2;
inline constexpr uint8_t kOs2 = 5;
inline constexpr uint8_t kWin95 = 10;
inline constexpr uint8_t kWin32 = 11;
}  // namespace host

// Hosts whose access mode holds the DOS attribute byte and whose times are DOS times.
bool IsDosFamilyHost(uint8_t host_os);

struct ArchiveEntry {
  std::string path;             // the stored name, with its path ("sub/inner.txt")
  std::string comment;
  uint32_t original = 0;        // of this piece, for a file split over volumes
  uint32_t compressed = 0;
  uint32_t crc32 = 0;           // of this piece's original data
  uint32_t stamp = 0;           // time modified as stored (see StampTime)
  uint32_t start_position = 0;  // where this piece starts in the file (continued pieces)
  uint16_t name_position = 0;   // where the last part starts in `path`, as stored
  uint16_t access_mode = 0;     // DOS attributes or the Unix mode, by host
  uint8_t version = 0;
  uint8_t min_version = 0;
  uint8_t host_os = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  EntryType type = EntryType::kBinary;
  uint8_t first_chapter = 0;
  uint8_t last_chapter = 0;
  size_t volume = 0;            // index into ArchiveReading::volumes
  uint64_t header_offset = 0;   // of its 60 EA, in its volume's file
  uint64_t data_offset = 0;     // of its compressed data

  bool Garbled() const { return flags & flags::kGarbled; }
  bool ContinuesInNextVolume() const { return flags & flags::kVolume; }
  bool ContinuedFromPrevious() const { return flags & flags::kExtFile; }
  bool Backup() const { return flags & flags::kBackup; }
  bool HasPath() const { return path.find('/') != std::string::npos; }
  // Entries that are files to the DOS view: data, text and special files
  // (not directories, volume or chapter labels).
  bool IsFile() const {
    return type == EntryType::kBinary || type == EntryType::kText || type == EntryType::kUnixSpecial;
  }
  // In the chapter the archive shows: every entry of an archive without
  // chapters, else those whose chapter range holds the archive's last one.
  bool InChapter(uint8_t archive_chapter) const {
    return archive_chapter == 0 || (first_chapter <= archive_chapter && archive_chapter <= last_chapter);
  }
};

struct ArchiveVolume {
  std::string host_path;         // as opened
  std::string stored_name;       // the archive's name in its main header
  std::string comment;           // the archive comment
  uint64_t archive_offset = 0;   // of the main header (after a self-extractor's program)
  uint32_t created = 0;          // as stored (see StampTime)
  uint32_t modified = 0;
  uint8_t version = 0;
  uint8_t min_version = 0;
  uint8_t host_os = 0;
  uint8_t flags = 0;
  uint8_t encryption_version = 0;
  uint8_t last_chapter = 0;      // 0: no chapters
  size_t first_entry = 0;        // this volume's entries: [first_entry, first_entry + entry_count)
  size_t entry_count = 0;

  bool HasNextVolume() const { return flags & flags::kVolume; }
};

enum class ReadStatus {
  kOk,
  kFallback,       // a header this reader has no meaning for: list with the real archiver instead
  kMissing,        // the file cannot be opened: "Can't find NAME"
  kNotArchive,     // "NAME is not an ARJ archive"
  kTruncated,      // "Can't read file or unexpected end of file"
  kDamaged,        // "Header CRC error!" or "Bad header"
  kMissingVolume,  // a next volume was asked for and cannot be opened: "Can't find NAME"
};

struct ArchiveReading {
  ReadStatus status = ReadStatus::kOk;
  // The real archiver's complaint for the status ("Header CRC error!"); for
  // kMissing, kNotArchive and kMissingVolume the name goes with it (see
  // ComplaintText). For kFallback, what was not understood, for a log.
  std::string message;
  std::vector<ArchiveVolume> volumes;  // at least one unless kMissing, kNotArchive or kFallback
  std::vector<ArchiveEntry> entries;   // every header read before a refusal, in archive order

  bool ok() const { return status == ReadStatus::kOk; }
  bool MultiVolume() const {
    return volumes.size() > 1 || (!volumes.empty() && volumes[0].HasNextVolume());
  }
};

struct ReadOptions {
  // Follow X.ARJ, X.A01, X.A02, ... while a volume says another follows.
  bool all_volumes = false;
  // Take names with control characters as they are (extraction shows them
  // made visible) instead of refusing them as bad headers.
  bool control_names = false;
  // Read through a link at host_path (a private link to a file held open);
  // else a link there is refused as a pipe or a device is.
  bool follow_link = false;
};

// An archive, volume or list file opened for reading: never through a link
// at `path` (unless follow_link), without blocking on a pipe or device, and
// only when it is a regular file; -1 otherwise (errno EINVAL when something
// else is there). Inheritable: left open across exec, for the archiver.
int OpenArchiveFile(const std::string& path, bool inheritable = false, bool follow_link = false);

// Reads the archive at host_path (and its further volumes when asked).
ArchiveReading ReadArchive(const std::string& host_path, const ReadOptions& options = {});

// Reads one archive file held in memory (its volumes are not followed).
ArchiveReading ReadArchiveBytes(std::string_view bytes, std::string_view name = "");

// The host path of volume k (k >= 1) after the first: the last two
// characters of the extension become the number, in the case of the rest
// ("mv.arj" -> "mv.a01", "MV.ARJ" -> "MV.A01"; from 100 on, three digits).
std::string VolumeHostPath(std::string_view first_volume, size_t k);

// The complaint the real archiver prints for a reading that failed, with
// the archive's name as it should appear in it; "" for kOk and kFallback.
std::string ComplaintText(const ArchiveReading& reading, std::string_view archive_name);

// A stored time as local broken-down time: DOS date and time for
// DOS-family hosts, Unix time (unsigned 32-bit) for every other host.
std::tm StampTime(uint32_t stamp, uint8_t host_os);

// CRC-32 (the polynomial of zlib and of the ARJ format), continued from `crc`.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace molvek::arj
