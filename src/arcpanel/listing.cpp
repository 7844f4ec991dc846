#include "arcpanel/listing.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "exec/exec.h"
#include "platform/cmd/interpreter.h"
#include "dirpanel/filelist.h"
#include "platform/arj/dos_listing.h"
#include "platform/arj/switches.h"
#include "platform/console/cp437.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr std::string_view kHeaderMarker = "Filename";
constexpr std::string_view kRuleMarker = "------------ ---------- ---------- -----";
constexpr int kErrorLines = 10;

struct ErrorText {
  std::string_view found;
  std::string_view message;
};
// Tested in this order on each of the first ten lines; the last match wins.
constexpr ErrorText kErrorTexts[] = {
    {"0 file(s)", "No more files !"},
    {"is not an", "File is not an ARJ file !"},
    {"find", "No more files !"},
    {"read file or", "Cannot read file or unexpected and of file!"},
    {"no avaiable", "Out of memory !"},
    {"execute", "Out of memory !"},
    {"Out of memory", "Out of memory !"},
};

// Blanks removed, read as a whole number; anything else is 0. Totals are
// taken as 64-bit: today's archives pass 2 GB.
int64_t TotalValue(std::string_view text) {
  const std::string s = RemoveSpaces(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size() || s.size() - i > 18) return 0;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

// The listing as the reader holds it: lines numbered from 1, each cut to
// 79 characters; every line of it, however many entries it lists. The lines
// are views into the text, which the caller keeps while they are read.
void SplitListing(std::string_view text, std::vector<std::string_view>& lines) {
  lines.assign(1, std::string_view());
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 2);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool last = end == std::string_view::npos;
    std::string_view line = text.substr(at, last ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line.substr(0, kListingLineWidth));
    if (last) break;
    at = end + 1;
  }
}

// A right-aligned field of the listing holding a whole number.
std::optional<uint64_t> SizeIn(std::string_view field) {
  const std::string s = RemoveSpaces(field);
  if (s.empty() || s.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(ch - '0');
  }
  return v;
}

void FailListing(std::string_view message) {
  Archive().ListingFailed = 1;
  Files().RowLine[1] = message;
}

// A listing whose run failed, where the reader found no error text of its
// own: what is in K.L may be a part, or nothing.
void FailUnfinishedListing(std::string_view text) {
  const ArchiveState& a = Archive();
  const int status = a.ListingStatus;
  if (a.ListingFailed || status == 0) return;
  if (status == cmd::kStatusOutputNotWritten) {
    FailListing(cmd::kDiskFull);
  } else if (status >= 128) {
    FailListing("The listing of " + CurrentArchiveName() + " was cut short !");
  } else if (Files().RowCount == 0) {
    // The archiver's own word, below its banner and the archive's name.
    std::vector<std::string_view> lines;
    SplitListing(text, lines);
    for (size_t i = 4; i < lines.size(); ++i) {
      if (!RemoveSpaces(lines[i]).empty()) {
        FailListing(lines[i]);
        return;
      }
    }
    FailListing("The archiver could not list " + CurrentArchiveName() + " !");
  }
}

}  // namespace

ArchiveState& Archive() {
  static ArchiveState state;
  return state;
}

std::string EncodePassword(std::string_view field) {
  std::string s(field);
  for (char& ch : s)
    if (ch == ' ') ch = '*';
  return Copy(s, 1, kPasswordLength);
}

std::string GarbleOption(std::string_view password_option) {
  std::string word = arj::PasswordOfOption(password_option);
  size_t end = word.size();
  while (end > 0 && word[end - 1] == '*') --end;
  // A word of stars alone stays as it is.
  if (end > 0) word.resize(end);
  return arj::PasswordOption(word);
}

std::string PasswordWord() { return arj::PasswordOfOption(Archive().PasswordOption.view()); }

std::string GarbleWord() { return arj::PasswordOfOption(GarbleOption(Archive().PasswordOption.view())); }

std::string CurrentArchiveName() {
  const ArchiveState& a = Archive();
  const int level = a.ArchiveLevel > kMaxArchiveLevel ? kMaxArchiveLevel : a.ArchiveLevel;
  return a.ArchiveNameStack[static_cast<size_t>(level)].str();
}

void ListArchive(uint8_t mode) {
  const ColorScheme& c = Colors();
  const std::string name = CurrentArchiveName();
  const bool boxed = mode == listmode::Reread || mode == listmode::Loading;
  auto saved = std::make_unique<SaveBuffer>();
  if (boxed) {
    SaveRect(1, 2, 80, 25, *saved);
    OpenWindow(25, 11, 55, 13, c.DialogBackground, c.ShadowAttr, 4);
    if (mode == listmode::Reread) WriteAtAttr(12, 30, c.BlinkText, 0, "Reread " + name + "...");
    else WriteAtAttr(12, 29, c.BlinkText, 0, "Loading " + name + "...");
  }
  // A run that leaves no K.L must not let an earlier listing pass for this one.
  DeleteFiles(ListFile(kListK));
  RunCommand(Config().ArjProgram.view(),
             arj::WriteArchiverLine({.command = 'l', .archive = name, .redirection = ListFile(kListK)}));
  Archive().ListingStatus = Runs().LastStatus;
  if (boxed) RestoreRect(1, 2, 80, 25, *saved);
}

std::string SizeField(uint64_t size, size_t width) {
  // One blank always leads, so that the field never runs into the one before.
  static constexpr char kUnits[] = {'K', 'M', 'G'};
  std::string text = std::to_string(size);
  for (size_t u = 0; text.size() > width - 1 && u < sizeof kUnits; ++u) {
    const uint64_t scale = uint64_t{1} << (10 * (u + 1));
    text = std::to_string((size + scale / 2) / scale) + kUnits[u];
  }
  return std::string(width - text.size(), ' ') + text;
}

ArchiveRow BuildArchiveRow(std::string_view listing_line) {
  std::string row = Copy(" " + std::string(listing_line), 1, kListingLineWidth);
  std::string name = RemoveSpaces(Copy(row, 1, 13));
  // The listing's fields hold every digit of a 32-bit size; the row's are
  // narrower, so a size too wide for its field is shown scaled.
  const std::optional<uint64_t> original = SizeIn(Copy(row, 15, 10));
  const std::optional<uint64_t> compressed = SizeIn(Copy(row, 26, 10));
  Delete(row, 14, 2);
  Delete(row, 23, 4);
  if (original && compressed && row.size() >= 29) {
    row.replace(13, 9, SizeField(*original, 9));
    row.replace(22, 7, SizeField(*compressed, 7));
  }
  const int dot = Pos(".", name);
  std::string base = dot > 0 ? Copy(name, 1, dot - 1) : name;
  std::string ext = dot > 0 ? Copy(name, dot + 1, 3) : std::string();
  // A base of more than 8 characters (no DOS name has one) is cut so that
  // the row keeps its columns inside the panel.
  base = PadRight(Copy(base, 1, 9), 9);
  ext = PadRight(ext, 3);
  row = " " + base + ext + Copy(row, 14, 255) + " ";
  return {Copy(row, 1, kListingLineWidth), name, original.value_or(0)};
}

void ReadArchiveListingText(std::string_view text) {
  FileList& f = Files();
  ArchiveState& a = Archive();
  ArchiveSummary& s = a.Summary;

  a.ListingFailed = 0;
  a.StoredPathsRead = false;
  f.TaggedCount = 0;
  f.ClearRows();
  f.RowsLeftOut = 0;
  s.ArchiveDate = "";
  s.ArchiveTime = "";
  s.ArchiveEncrypted = "";
  s.ArchiveMultiVolume = "";

  std::vector<std::string_view> lines;
  SplitListing(text, lines);
  const int n = static_cast<int>(lines.size()) - 1;

  int first = 0, last = 0;
  int rules_after_header = 0;  // the rule under the header, then the one that closes the entries
  for (int i = 1; i <= n; ++i) {
    const std::string_view line = lines[static_cast<size_t>(i)];
    if (Pos(kHeaderMarker, line) > 0) {
      first = i + 2;
      rules_after_header = 0;
    }
    if (Pos(kRuleMarker, line) > 0) {
      last = i - 1;
      ++rules_after_header;
    }
  }
  if (n >= 1) {
    const std::string_view line4 = n >= 4 ? lines[4] : std::string_view();
    s.ArchiveDate = Copy(line4, 21, 11);
    s.ArchiveTime = Copy(line4, 32, 255);
  }

  int rows = 0;
  if (first > 0 && last > 0 && first <= last) {
    f.EnsureRows(static_cast<size_t>(std::min(last - first + 1, RowLimit())));
    int g_column = 0, v_column = 0;
    for (int i = first; i <= last && i <= n; ++i) {
      const std::string_view line = lines[static_cast<size_t>(i)];
      if (const int g = Pos("G", line); g > 0) g_column = g;
      if (const int v = Pos("V", line); v > 0) v_column = v;
      s.ArchiveEncrypted = g_column == 77 ? "Encrypted" : "Not Encrypted";
      s.ArchiveMultiVolume = v_column == 78 ? "Yes" : "No";
      if (rows >= RowLimit()) {
        ++f.RowsLeftOut;
        continue;
      }
      ++rows;
      const ArchiveRow built = BuildArchiveRow(line);
      const size_t r = static_cast<size_t>(rows);
      f.RowLine[r] = built.line;
      f.RowName[r] = built.name;
      f.RowSize[r] = static_cast<int64_t>(built.size);
      f.RowEntry[r] = static_cast<uint32_t>(r);
      f.RowTagged[r] = 0;
    }
  }

  const int totals_at = last + 2;
  const std::string_view totals =
      totals_at >= 1 && totals_at <= n ? lines[static_cast<size_t>(totals_at)] : std::string_view();
  // A count of six digits or more fills its field of five and pushes the
  // rest of the line to the right.
  const int wider = std::max(0, Pos(" files", totals) - 6);
  s.ArchiveFileCount = Copy(totals, 1, 5 + wider);
  s.ArchiveUncompressedBytes = Copy(totals, 13 + wider, 11);
  s.ArchiveCompressedBytes = Copy(totals, 25 + wider, 11);
  s.ArchiveRatio = Copy(totals, 36 + wider, 255);

  f.RowCount = rows;
  // A listing that ends inside its entry block (entries under the header's
  // rule, no rule to close them) was cut: its rows are not the archive's. A
  // run that failed says why in its own words (FailUnfinishedListing).
  if (first > 0 && first <= n && rules_after_header < 2 && a.ListingStatus == 0) {
    f.RowCount = 0;
    FailListing("The listing of " + CurrentArchiveName() + " was cut short !");
  }

  for (int i = 1; i <= n && i <= kErrorLines; ++i) {
    for (const ErrorText& e : kErrorTexts) {
      if (Pos(e.found, lines[static_cast<size_t>(i)]) > 0) FailListing(e.message);
    }
  }

  for (Str<120>* field : {&s.ArchiveDate, &s.ArchiveTime, &s.ArchiveEncrypted, &s.ArchiveMultiVolume,
                          &s.ArchiveFileCount, &s.ArchiveUncompressedBytes, &s.ArchiveCompressedBytes,
                          &s.ArchiveRatio}) {
    *field = RemoveSpaces(field->view());
  }
  s.ArchiveUncompressedBytes = FormatThousands(TotalValue(s.ArchiveUncompressedBytes.view()));
  s.ArchiveCompressedBytes = FormatThousands(TotalValue(s.ArchiveCompressedBytes.view()));

  f.CurrentPage = 1;
}

void ReadArchiveListing() {
  std::string text;
  if (dos::ReadWholeFile(ListFile(kListK), text) == 0) {
    ReadArchiveListingText(text);
    FailUnfinishedListing(text);
    return;
  }
  // No listing to read: nothing of an earlier one may pass for this archive.
  FileList& f = Files();
  ReadArchiveListingText("");
  f.RowCount = 0;
  FailListing("Cannot read the listing " + ListFile(kListK) + " !");
}

std::string StoredPathOf(std::string_view dos_name) {
  ArchiveState& a = Archive();
  if (!a.StoredPathsRead) {
    a.StoredPathsRead = true;
    a.StoredPaths.clear();
    std::string host;
    if (dos::HostPathOf(CurrentArchiveName(), host) == 0) {
      const arj::ArchiveReading r = arj::ReadArchive(host, {.all_volumes = !arj::IsLaterVolume(host)});
      if (r.status == arj::ReadStatus::kOk || r.status == arj::ReadStatus::kMissingVolume) {
        // A DOS host stored its names in code page 437: they are shown as
        // the host's text is, in UTF-8.
        std::unordered_set<std::string> from_dos;
        for (const arj::ArchiveEntry& e : r.entries)
          if (e.host_os == 0) from_dos.insert(e.path);
        const arj::ArchiveNames names = arj::AssignArchiveNames(r);
        for (size_t i = 0; i < names.paths.size(); ++i) {
          std::string path = names.paths[i];
          if (from_dos.count(path) != 0) {
            std::string utf8;
            for (char ch : path) {
              const auto b = static_cast<uint8_t>(ch);
              if (b < 0x80) utf8 += ch;
              else con::AppendUtf8(utf8, con::Cp437ToUnicode(b));
            }
            path = utf8;
          }
          a.StoredPaths.emplace(names.dos_names[i], path);
        }
      }
    }
  }
  const auto it = a.StoredPaths.find(std::string(dos_name));
  return it == a.StoredPaths.end() ? std::string() : it->second;
}

void NoteEntryYears() {
  FileList& f = Files();
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) f.RowTime[i] = 0;
  std::string host;
  if (dos::HostPathOf(CurrentArchiveName(), host) != 0) return;
  const arj::ArchiveReading r = arj::ReadArchive(host, {.all_volumes = !arj::IsLaterVolume(host)});
  if (r.status != arj::ReadStatus::kOk && r.status != arj::ReadStatus::kMissingVolume) return;
  const arj::ArchiveNames names = arj::AssignArchiveNames(r);
  std::unordered_map<std::string, uint32_t> years;
  for (const arj::ArchiveEntry& e : r.entries) {
    const auto it = names.index.find(e.path);
    if (!e.IsFile() || it == names.index.end()) continue;
    const int year = arj::StampTime(e.stamp, e.host_os).tm_year + 1900;
    years.emplace(names.dos_names[it->second], static_cast<uint32_t>(year));
  }
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    // A sort before made "README." of a name without an extension.
    std::string name = f.RowName[i].str();
    if (!name.empty() && name.back() == '.') name.pop_back();
    const auto it = years.find(name);
    if (it != years.end()) f.RowTime[i] = it->second;
  }
}

bool WriteTaggedList(bool numbers) {
  const FileList& f = Files();
  std::string text;
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    if (f.RowTagged[i] == 1) text += (numbers ? std::to_string(f.RowEntry[i]) : f.RowName[i].str()) + "\r\n";
  }
  const std::string path = ListFile(kListL);
  if (WriteListFile(path, text) == 0) return true;
  ShowErrorWindow("Cannot write the list file " + path + " !");
  return false;
}

bool SetArchiveCommandLine(std::string_view line) {
  ArchiveState& a = Archive();
  a.ArchiveCommandLine = line;
  const size_t used = line.find_last_not_of(' ') + 1;  // npos + 1 == 0 for blanks only
  if (used <= static_cast<size_t>(a.ArchiveCommandLine.Capacity())) return true;
  ShowErrorWindow("Command line longer than 120 characters !");
  return false;
}

void ShowErrorWindow(std::string_view text) {
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(1, "[ERROR MESSAGE]");
  WriteAtAttr(12, 12, Colors().PromptText, 0, Copy(text, 1, 49));
  WaitKey();
  RestoreRect(1, 2, 80, 25, *saved);
}

}  // namespace molvek
