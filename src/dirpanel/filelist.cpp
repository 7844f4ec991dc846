/*
 * Keeps the one table of panel rows and builds the fixed-width texts they show. Callers get the
 * table from Files(), call EnsureRows before writing past the stored rows, and ClearRows to start
 * over. The six columns are resized together, so one index is valid in all of them. Neither call
 * changes the counters, such as RowCount.
 */
#include "dirpanel/filelist.h"

#include "ui/strings.h"

namespace molvek {

FileList& Files() {
  static FileList files;
  return files;
}

namespace {
int32_t row_limit_for_testing = 0;
}  // namespace

int32_t RowLimit() { return row_limit_for_testing > 0 ? row_limit_for_testing : kRowLimit; }
void SetRowLimitForTesting(int32_t limit) { row_limit_for_testing = limit; }

void FileList::ClearRows() {
  // Fresh columns: a large table gives its memory back.
  const size_t n = static_cast<size_t>(kMinRows) + 1;
  RowLine.Reset(n);
  RowName.Reset(n);
  RowTagged.Reset(n);
  RowSize.Reset(n);
  RowTime.Reset(n);
  RowEntry.Reset(n);
}

void FileList::EnsureRows(size_t n) {
  // RowLine stands for all six columns here; a column resized on its own would break this test.
  if (n + 1 <= RowLine.size()) return;
  RowLine.Grow(n + 1);
  RowName.Grow(n + 1);
  RowTagged.Grow(n + 1);
  RowSize.Grow(n + 1);
  RowTime.Grow(n + 1);
  RowEntry.Grow(n + 1);
}

namespace {
std::string PadTo(std::string_view s, size_t width) {
  std::string r(s);
  if (r.size() < width) r.append(width - r.size(), ' ');
  return r;
}
}  // namespace

std::string DirectoryRowText(std::string_view name) {
  const int pad = 20 - static_cast<int>(name.size());
  return "  <" + std::string(name) + ">" + std::string(static_cast<size_t>(pad > 0 ? pad : 0), ' ');
}

// The base ends at the first dot: "README.TXT" gives README plus two blanks, then TXT, 24
// characters in all. A base over 8 is not cut.
std::string FileRowText(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1, 3);
  return "  " + PadTo(base, 8) + "   " + PadTo(ext, 3) + std::string(8, ' ');
}

std::string FormatThousands(int64_t n) {
  const bool negative = n < 0;
  // Negating as unsigned keeps the lowest int64_t value from overflowing.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = ReverseText(std::to_string(magnitude));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 3 == 0) out += ',';
    out += digits[i];
  }
  return (negative ? "-" : "") + ReverseText(out);
}

std::string FormatThousandsIn(int64_t n, size_t width) {
  static constexpr char kUnits[] = {'K', 'M', 'G', 'T'};
  std::string text = FormatThousands(n);
  for (size_t u = 0; text.size() > width && n > 0 && u < sizeof kUnits; ++u) {
    const uint64_t scale = uint64_t{1} << (10 * (u + 1));
    // Each pass scales n itself, so rounding does not add up: 1536 in width 4 gives (1536 + 512) /
    // 1024, "2K".
    text = FormatThousands(static_cast<int64_t>((static_cast<uint64_t>(n) + scale / 2) / scale)) + kUnits[u];
  }
  return text;
}

}  // namespace molvek
