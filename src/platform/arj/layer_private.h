// The layer behind RunDosCommandLine, shared by the files that hold its
// command families: layer.cpp (names, the listing, l v t j i and the
// dispatch), layer_extract.cpp (e x p), layer_add.cpp (a m u f and the
// self-extractor), layer_entries.cpp (d n o r c s w), and the string and
// host-file helpers of layer_files.cpp. Private to src/platform/arj.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arj/listing.h"
#include "platform/arj/reader.h"
#include "platform/arj/runner.h"
#include "platform/arj/switches.h"
#include "platform/arj/visible.h"
#include "platform/hostfiles.h"
#include "platform/text.h"
#include "platform/writeall.h"

namespace molvek::arj {

inline constexpr uint64_t kFourGiB = 4294967296ull;

// Text.
inline bool Contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }
std::vector<std::string> SplitBlanks(std::string_view s);
// A stored path that would leave the target directory.
bool LeavesTarget(std::string_view path);

// Host files.
struct FileState {
  bool exists = false;
  ino_t ino = 0;
  int64_t mtime_ns = 0;
  int64_t size = 0;
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path);  // of the path itself, a link not followed
std::string RealPathOf(const std::string& p);  // "" when it does not resolve
// The root of a drive lent over a directory deeper than the host names
// whole (dos::SubstDirectory) that the descriptor stands for, else "".
std::string DirectoryOnLentDrive(int fd);
inline constexpr std::string_view kLentRoot = "/proc/self/fd/";
std::string Parent(const std::string& host);
// A dot name, or the hidden bit in the DOS attributes the DOS layer stores.
bool HiddenOnHost(const std::string& dir, const std::string& name);
void RemoveTree(const std::string& path);
bool MakeDirs(const std::string& path);
// A copy made as a new file: never over a name that exists, never through a link.
bool CopyFile(const std::string& from, const std::string& to, mode_t mode);
// A new file in the directory open on dir_fd, named stem and a random
// ending (in `name`), made with O_EXCL and never through a link; its
// descriptor, or -1.
int CreateNewFile(int dir_fd, const std::string& stem, mode_t mode, std::string& name);
// `name` in that directory replaced at once by a copy of `from` with the
// mode given (less the umask): the copy is written as a new file beside it and renamed over
// it, so a link planted at any name is replaced, never written through.
bool ReplaceWithCopy(int dir_fd, const std::string& name, const std::string& from, mode_t mode);

// The archive opened once, for a check and the runs that follow it: the
// real archiver reads the same open files (through links in a private
// directory to /proc/self/fd/N, named as the volumes are), so no file put
// in its place between the check and a run is ever read.
struct HeldArchive {
  std::vector<int> fds;   // every volume, inherited by the archiver's runs
  std::string dir;        // the private directory of the links: the runs' working directory
  std::string argument;   // the first volume's name in `dir`, as the archiver is given it
  ArchiveReading reading; // every entry, names with control characters included
  HeldArchive() = default;
  HeldArchive(const HeldArchive&) = delete;
  HeldArchive& operator=(const HeldArchive&) = delete;
  ~HeldArchive();
};

// Extraction's state, passed from step to step, and its items (layer_extract.cpp).
struct ExtractItem;
struct ExtractJob;
struct ExtractPlacing;
// Addition's state, passed from step to step (layer_add.cpp).
struct AddJob;

struct AddFile {
  std::string host;  // absolute host path
  std::string shown; // for messages
};

class Layer {
 public:
  int Run(std::string_view text);

 private:
  // Output of the layer's own lines.
  // Its names come from archives: their control characters are shown as text.
  void Say(const std::string& line) const { WriteAll(print_mode_ ? 2 : 1, VisibleText(line) + "\n"); }

  std::string PrivateDir();
  // The archive copied (mode 0600) into a fresh private directory `dir` as
  // `copy`, with the original's status in st; 0, or the exit status (5 no
  // directory, 6 unreadable, said).
  int CopyOfArchive(std::string& dir, std::string& copy, struct stat& st);
  std::string NewPrivateFile(const std::string& stem);

  // Names and paths.
  std::optional<std::string> ResolveToken(std::string_view token, bool must_exist,
                                          const std::string* from = nullptr) const;
  std::string ArjName(const std::string& host, const std::string& run_dir) const;

  // The archive.
  bool ResolveArchive(bool must_exist);
  // "Can't find NAME", or the refusal of a pipe, device, directory or link
  // found in the archive's place.
  std::string MissingArchiveText() const;
  bool archive_not_file_ = false;
  // False when nothing can be listed; the exit status is then load_exit_.
  bool LoadListing();
  int load_exit_ = 8;
  int ListingErrorExit();
  bool ReadListFile(std::string_view ref, std::vector<std::string>& lines);
  bool SelectEntries(size_t first_name, bool keep_order, std::vector<size_t>& selected);
  // -#: the tokens are numbers of rows of the listing (rows_asked_), each
  // row one entry, also where rows share a stored path.
  bool SelectRows(size_t first_name, std::vector<size_t>& selected);
  std::vector<size_t> rows_asked_;

  std::vector<std::string> BaseArgs(char command) const;
  bool AppendNames(std::vector<std::string>& args, const std::vector<std::string>& paths);
  RunResult Spawn(RunSpec spec);
  int Report(const RunResult& r);

  // Commands.
  int List();
  int Verbose();
  int WholeArchive(char command);
  int OpenAndSelect(bool keep_order, std::vector<size_t>& selected);
  int Extract(bool with_paths);
  int ExtractInto(const std::vector<size_t>& selected, const std::string& target, bool with_paths,
                  bool force_yes, bool note_origins);
  // Its steps over the state that passes between them, each -1 to go on or
  // the exit code to end with, and their parts.
  int CheckEntries(ExtractJob& job, const std::vector<size_t>& selected);
  std::set<std::string> WantedByNumber(ExtractJob& job);
  void ChooseEntries(ExtractJob& job, const std::set<std::string>& wanted, bool all_files);
  void Refuse(ExtractJob& job, const std::string& reason, const std::string& path);
  int StageEntries(ExtractJob& job);
  int OpenStaging(ExtractJob& job);
  void StageRun(ExtractJob& job, char command, const std::string& into, const std::vector<ExtractItem*>& these,
                bool names);
  void EndBySignal(ExtractJob& job, int sig);
  int PlaceEntries(ExtractJob& job);
  void PlaceEntry(ExtractPlacing& pl, ExtractItem* it);
  bool AskToReplace(ExtractPlacing& pl, const ExtractItem* it, int from_dir, const std::string& from_last,
                    const struct stat& st, const struct stat& old, const std::string& dest);
  int OpenDirsFor(ExtractPlacing& pl, const std::vector<std::string>& parts, size_t n, const ExtractItem* it);
  void Fail(ExtractPlacing& pl, const std::string& reason, const ExtractItem* it);
  int Print();
  bool HoldArchive(HeldArchive& held);
  // Before garbled entries are read: the password tried on the smallest
  // garbled file, padded as given and then as the plain word. -1 when the
  // run may go on (the password that passed in sw_), else the exit code.
  int SettlePassword(const HeldArchive& held, const std::vector<const ArchiveEntry*>& garbled);
  // The same for the whole archive, opened for the purpose (t, s).
  int SettlePasswordForArchive();
  // A question of the archiver's, asked here: 'y', 'n', 'q', or 0 when no
  // answer can come (end of input, a redirected run, a signal).
  char Ask(const std::string& question);
  int EntryCommand(char command, bool keep_order, bool always_list);
  int Test();
  int Add();
  // Its steps over the state that passes between them (-1 to go on, or the
  // exit code to end with).
  int OpenForAdd(AddJob& job);
  int GatherAddFiles(AddJob& job);
  void SortAddFiles(AddJob& job);
  std::vector<std::string> AddSwitches(bool keep_paths) const;
  void PutBack(AddJob& job);
  int SelfExtractor();
  int JoinArchives();
  int Integrity();

  std::string WorkTempDir() const;
  bool ResolveAddToken(const std::string& token, const std::string& base, std::vector<AddFile>& out);
  void CollectPattern(const std::string& dir, const std::string& pattern, bool recurse,
                      std::vector<AddFile>& out);

  char command_ = 0;
  Switches sw_;
  std::vector<std::string> rest_;  // tokens after the archive
  std::string archive_token_;
  std::string archive_host_;
  std::string archive_dos_;
  std::string cwd_;
  std::string target_;  // host target directory, when the command has one
  size_t first_name_ = 0;
  bool stdout_is_file_ = false;
  bool print_mode_ = false;
  std::string private_dir_;
  bool yes_to_all_ = false;  // "a" answered to a question
  bool stop_reported_ = false;  // the signal that stopped a run was named
  int private_files_ = 0;

  // The archive as its headers say, read by the layer itself; where they
  // hold what the reader has no meaning for (or damage, whose report is the
  // real archiver's), the real archiver's listing instead.
  bool from_reader_ = false;
  ArchiveReading reading_;
  // The layer's verdict on the archive either way (error and complaints);
  // volumes only when the real archiver listed it.
  RealListing listing_;      // first volume
  std::optional<RealListing> other_volumes_;  // every volume, when there are more than one
  // Every volume (the first alone when single).
  const RealListing& AllVolumes() const { return other_volumes_ ? *other_volumes_ : listing_; }
  bool MultiVolume() const { return from_reader_ ? reading_.MultiVolume() : AllVolumes().MultiVolume(); }
  bool ListFromTheRealArchiver();
  ArchiveNames names_;
  // The whole size of a stored file, over the pieces of every volume.
  uint64_t FullSize(const std::string& path) const {
    uint64_t n = 0;
    if (from_reader_) {
      for (const auto& e : reading_.entries) n += e.path == path ? e.original : 0;
      return n;
    }
    for (const auto& v : AllVolumes().volumes)
      for (const auto& e : v.entries) n += e.path == path ? e.original : 0;
    return n;
  }

 public:
  ~Layer() {
    if (!private_dir_.empty()) RemoveTree(private_dir_);
  }
};

}  // namespace molvek::arj
