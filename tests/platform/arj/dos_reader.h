// A test-only reader of the DOS listing, built the way the program's
// listing reader reads K.L: by fixed columns, with the same markers, the
// same column surgery and the same error texts. What it gets from
// molvek-arj's "l" is what the program will get.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::arj::testing {

struct DosReading {
  // Runs parallel to row_name: each listed row adds one entry to both, so an index means the same
  // file in either.
  std::vector<std::string> row_line;  // display texts
  std::vector<std::string> row_name;
  bool failed = false;
  std::string message;  // RowLine[1] of a failed reading
  // Returned without blanks, so "Not Encrypted" arrives as "NotEncrypted"; encrypted and
  // multi_volume stay empty when no row was read.
  std::string date, time, encrypted, multi_volume, file_count, uncompressed, compressed, ratio;
};

namespace reader_detail {

// 1-based Copy: characters from `index` on, at most `count`.
inline std::string Copy(std::string_view s, size_t index, size_t count) {
  // A count past the end is cut by substr, which lets callers pass 255 for "the rest of the line".
  if (index < 1 || index > s.size()) return "";
  return std::string(s.substr(index - 1, count));
}

inline void Delete(std::string& s, size_t index, size_t count) {
  if (index < 1 || index > s.size()) return;
  s.erase(index - 1, count);
}

inline std::string NoBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// Groups digits by threes: "1234567" gives "1,234,567", "-1234" gives "-1,234". Empty text, a lone
// sign, a non-digit or a magnitude above INT32_MAX gives "0".
inline std::string Thousands(const std::string& text) {
  int64_t v = 0;
  bool ok = !text.empty();
  size_t i = 0;
  bool negative = false;
  if (ok && (text[0] == '-' || text[0] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) ok = false;
  for (; ok && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') ok = false;
    else v = v * 10 + (text[i] - '0');
    // Tested after each digit, so the loop ends long before v could overflow 64 bits.
    if (v > INT32_MAX) ok = false;
  }
  if (!ok) v = 0;
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return (negative && v) ? "-" + out : out;
}

}  // namespace reader_detail

// Splits the text into lines, finds the table by its markers, reshapes its rows, then reads the
// totals and looks for error texts. A failed reading still returns whatever fields and rows were
// found.
inline DosReading ReadDosListing(std::string_view text) {
  using namespace reader_detail;
  DosReading r;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string line(text.substr(pos, nl - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 79) line.resize(79);
    lines.push_back(line);
    pos = nl + 1;
  }
  size_t n = lines.size();
  auto line = [&](size_t i) -> const std::string& {  // 1-based, empty beyond the end
    static const std::string kEmpty;
    return i >= 1 && i <= n ? lines[i - 1] : kEmpty;
  };
  size_t first = 0, last = 0;
  for (size_t i = 1; i <= n; ++i) {
    if (line(i).find("Filename") != std::string::npos) first = i + 2;
    if (line(i).find("------------ ---------- ---------- -----") != std::string::npos) last = i - 1;
  }
  if (n >= 1) {
    r.date = Copy(line(4), 21, 11);
    r.time = Copy(line(4), 32, 255);
  }
  // Kept across rows: one without the letter inherits the earlier column, and the flags end as the
  // last row leaves them.
  size_t g_col = 0, v_col = 0;
  if (first != 0 && last != 0) {
    for (size_t i = first; i <= last; ++i) {
      const std::string& l = line(i);
      if (size_t g = l.find('G'); g != std::string::npos) g_col = g + 1;
      if (size_t v = l.find('V'); v != std::string::npos) v_col = v + 1;
      r.encrypted = g_col == 77 ? "Encrypted" : "Not Encrypted";
      r.multi_volume = v_col == 78 ? "Yes" : "No";
      std::string row = (" " + l).substr(0, 79);
      std::string name = NoBlanks(Copy(row, 1, 13));
      Delete(row, 14, 2);
      // Counted in the already shortened row: these were columns 25 to 28 before the first Delete,
      // so the order matters.
      Delete(row, 23, 4);
      size_t dot = name.find('.');
      std::string base = dot == std::string::npos ? name : name.substr(0, dot);
      std::string ext = dot == std::string::npos ? "   " : name.substr(dot + 1, 3);
      ext.resize(3, ' ');
      if (base.size() < 9) base.resize(9, ' ');
      // One blank, nine for the base and three for the extension fill the 13 columns replaced; a
      // longer base pushes the rest right.
      row = " " + base + ext + (row.size() > 13 ? row.substr(13) : "");
      row += ' ';
      r.row_line.push_back(row);
      r.row_name.push_back(name);
    }
  }
  // Skips the closing rule below the last row.
  const std::string& totals = line(last + 2);
  r.file_count = Copy(totals, 1, 5);
  r.uncompressed = Copy(totals, 13, 11);
  r.compressed = Copy(totals, 25, 11);
  r.ratio = Copy(totals, 36, 255);
  // Later matches overwrite earlier messages.
  for (size_t i = 1; i <= std::min<size_t>(10, n); ++i) {
    const std::string& l = line(i);
    auto has = [&](const char* t) { return l.find(t) != std::string::npos; };
    if (has("0 file(s)")) r.failed = true, r.message = "No more files !";
    if (has("is not an")) r.failed = true, r.message = "File is not an ARJ file !";
    if (has("find")) r.failed = true, r.message = "No more files !";
    if (has("read file or")) r.failed = true, r.message = "Cannot read file or unexpected and of file!";
    if (has("no avaiable") || has("execute") || has("Out of memory"))
      r.failed = true, r.message = "Out of memory !";
  }
  // Must precede Thousands, which would turn a blank-padded number into "0".
  for (std::string* f : {&r.date, &r.time, &r.encrypted, &r.multi_volume, &r.file_count,
                         &r.uncompressed, &r.compressed, &r.ratio})
    *f = NoBlanks(*f);
  r.uncompressed = Thousands(r.uncompressed);
  r.compressed = Thousands(r.compressed);
  return r;
}

}  // namespace molvek::arj::testing
