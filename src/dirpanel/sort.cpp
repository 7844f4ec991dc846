#include "dirpanel/sort.h"

#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dirpanel/filelist.h"
#include "dirpanel/panel.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

// A directory row widened for the sort: the size ends in column 43 (any size's
// 19 digits in the key from column 25, right after the text), the packed date
// and time in 54 (all ten digits of a date from 2010 on in the key from 45).
constexpr size_t kWideRow = 58;
constexpr int kSizeEnd = 43;
constexpr int kTimeEnd = 54;

std::string_view KeyOf(const Str<79>& line, int column) {
  const std::string_view v = line.view();
  const size_t from = static_cast<size_t>(column - 1);
  return from >= v.size() ? std::string_view() : v.substr(from);
}

// Byte values decide; a key that is a leading part of another is smaller.
bool Less(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string PutRightAligned(std::string line, const std::string& digits, int end_column) {
  const size_t end = static_cast<size_t>(end_column);
  if (digits.size() > end) return line;
  line.replace(end - digits.size(), digits.size(), digits);
  return line;
}

template <typename T>
T NumberIn(std::string_view line, int from, int to) {
  std::string text;
  for (int c = from; c <= to && c <= static_cast<int>(line.size()); ++c) {
    if (line[static_cast<size_t>(c - 1)] != ' ') text += line[static_cast<size_t>(c - 1)];
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return T{};
  return value;
}

// The name a row's text shows: `dot_column` becomes "." and every blank goes.
std::string NameFromText(std::string_view text, int dot_column) {
  return RemoveSpaces(SetCharAt(text, '.', dot_column));
}

void ShowNotice(std::string_view text) {
  const ColorScheme& c = Colors();
  OpenWindow(25, 11, 55, 13, c.DialogBackground, c.ShadowAttr, 4);
  WriteAtAttr(12, 28, c.BlinkText, 0, text);
}

struct Row {
  Str<79> line;
  Str<13> name;
  int64_t size;
  uint32_t time;
};

void SortDirectoryRows(uint8_t code, const SaveBuffer& saved) {
  FileList& f = Files();
  const int n = f.RowCount;
  // The directory rows keep their scan order ahead of the file rows,
  // whatever DirectoryCount says; only the file rows are sorted.
  std::vector<Row> dirs, files;
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    f.RowTagged[k] = 0;
    std::string wide = PadRight(f.RowLine[k].str(), kWideRow);
    wide = PutRightAligned(wide, std::to_string(f.RowSize[k]), kSizeEnd);
    wide = PutRightAligned(wide, std::to_string(f.RowTime[k]), kTimeEnd);
    wide = SetCharAt(wide, ' ', 2);
    Row r{wide, f.RowName[k], f.RowSize[k], f.RowTime[k]};
    (IsDirectoryRow(wide) ? dirs : files).push_back(std::move(r));
  }
  size_t at = 1;
  for (auto* group : {&dirs, &files}) {
    for (const Row& r : *group) {
      f.RowLine[at] = r.line;
      f.RowName[at] = r.name;
      f.RowSize[at] = r.size;
      f.RowTime[at] = r.time;
      ++at;
    }
  }
  const int first_file = static_cast<int>(dirs.size()) + 1;
  if (first_file < n) QuickSortRows(first_file, n, SortKeyColumn(code));
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    const std::string line = f.RowLine[k].str();
    if (i >= first_file) {
      f.RowName[k] = NameFromText(std::string_view(line).substr(0, kRowTextWidth), 13);
      f.RowSize[k] = NumberIn<int64_t>(line, 25, 44);
      f.RowTime[k] = NumberIn<uint32_t>(line, 45, 58);
    }
    f.RowLine[k] = line.substr(0, kRowTextWidth);
  }
  RestoreRect(1, 2, 80, 25, saved);
  RefreshPanel();
}

void SortArchiveRows(uint8_t code) {
  FileList& f = Files();
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    f.RowLine[i] = SetCharAt(f.RowLine[i].view(), ' ', 1);
    f.RowTagged[i] = 0;
  }
  if (f.RowCount > 1) QuickSortRows(1, f.RowCount, SortKeyColumn(code));
  for (size_t i = 1; i <= static_cast<size_t>(f.RowCount); ++i) {
    f.RowName[i] = NameFromText(f.RowLine[i].view().substr(0, std::min<size_t>(13, f.RowLine[i].view().size())), 10);
  }
}

}  // namespace

int SortKeyColumn(uint8_t code) {
  static constexpr int kColumns[] = {0, 1, 12, 25, 45, 1, 11, 14, 37, 31};
  return code >= 1 && code <= 9 ? kColumns[code] : 0;
}

namespace {

// An archive row's size field may show a scaled size, so the archive's size
// key is RowSize in as many digits as any size has, then the text behind the
// field: the order the text gives whenever every size fits its field.
constexpr int kArchiveSizeField = 9;

std::string SizeKey(int row, int column) {
  const FileList& f = Files();
  const size_t k = static_cast<size_t>(row);
  std::string digits = std::to_string(f.RowSize[k]);
  return std::string(20 - digits.size(), ' ') + digits +
         std::string(KeyOf(f.RowLine[k], column + kArchiveSizeField));
}

// An archive row's date shows a two-digit year, so the date key is the
// year with its century (RowTime), then the text from the date on.
std::string DateKey(int row, int column) {
  const FileList& f = Files();
  const size_t k = static_cast<size_t>(row);
  std::string digits = std::to_string(f.RowTime[k]);
  return std::string(10 - std::min<size_t>(10, digits.size()), ' ') + digits +
         std::string(KeyOf(f.RowLine[k], column));
}

}  // namespace

void QuickSortRows(int lo, int hi, int column) {
  FileList& f = Files();
  const bool by_size = column == SortKeyColumn(sortcode::ArcSize);
  const bool by_date = column == SortKeyColumn(sortcode::ArcDate);
  auto key = [&](int i) {
    if (by_size) return SizeKey(i, column);
    if (by_date) return DateKey(i, column);
    return std::string(KeyOf(f.RowLine[static_cast<size_t>(i)], column));
  };
  int i = lo, j = hi;
  const std::string p = key((lo + hi) / 2);
  do {
    while (Less(key(i), p)) ++i;
    while (Less(p, key(j))) --j;
    if (i <= j) {
      std::swap(f.RowLine[static_cast<size_t>(i)], f.RowLine[static_cast<size_t>(j)]);
      std::swap(f.RowSize[static_cast<size_t>(i)], f.RowSize[static_cast<size_t>(j)]);
      std::swap(f.RowTime[static_cast<size_t>(i)], f.RowTime[static_cast<size_t>(j)]);
      std::swap(f.RowEntry[static_cast<size_t>(i)], f.RowEntry[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) QuickSortRows(lo, j, column);
  if (i < hi) QuickSortRows(i, hi, column);
}

void SortRows(uint8_t code) {
  FileList& f = Files();
  if (SortKeyColumn(code) == 0) return;
  f.TaggedCount = 0;
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  // Storing the order takes an archiver run, so that notice comes whatever
  // the number of rows.
  if (f.SortMode == sortmode::IntoArchive) ShowNotice(" Sorting into ARJ file...");
  else if (f.RowCount > 100) ShowNotice("   Sorting files...");
  if (code <= sortcode::DirDate) {
    SortDirectoryRows(code, *saved);
  } else {
    SortArchiveRows(code);
  }
}

uint8_t ReadSortKey(std::string_view accepted) {
  for (;;) {
    KeyCode k = ReadKeyCodeRaw();
    if (k >= 0x100) continue;
    if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
    if (k == key::Esc) return static_cast<uint8_t>(k);
    if (k != 0 && accepted.find(static_cast<char>(k)) != std::string_view::npos) return static_cast<uint8_t>(k);
  }
}

void SortDirectoryPanel() {
  FileList& f = Files();
  const ColorScheme& c = Colors();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  f.SortMode = sortmode::Rows;
  MessageBox(1, "[Sort by FileName,Extension,Size,DateTime]");
  WriteAtAttr(12, 12, c.PromptText, 0, "Enter N,E,S,D :");
  const uint8_t k = ReadSortKey("NESD");
  RestoreRect(1, 2, 80, 25, *saved);
  switch (k) {
    case 'N': SortRows(sortcode::DirName); break;
    case 'E': SortRows(sortcode::DirExtension); break;
    case 'S': SortRows(sortcode::DirSize); break;
    case 'D': SortRows(sortcode::DirDate); break;
    default: break;
  }
  f.SortMode = sortmode::None;
}

}  // namespace molvek
