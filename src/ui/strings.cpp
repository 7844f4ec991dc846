#include "ui/strings.h"

#include "ui/pstring.h"

namespace molvek {

std::string SetCharAt(std::string_view s, uint8_t ch, int pos) {
  std::string r = Cut255(std::string(s));
  if (pos >= 1 && pos <= static_cast<int>(r.size())) r[static_cast<size_t>(pos - 1)] = static_cast<char>(ch);
  return r;
}

std::string InsertCharAt(std::string_view s, uint8_t ch, int pos) {
  std::string r(s);
  Insert(std::string(1, static_cast<char>(ch)), r, pos);
  return r;
}

std::string DeleteCharAt(std::string_view s, int pos) {
  std::string r(s);
  Delete(r, pos, 1);
  return r;
}

std::string AppendSpaces(int keep, std::string_view s, uint8_t n) {
  std::string r = keep == 0 ? std::string() : std::string(s);
  r.append(n, ' ');
  return Cut255(std::move(r));
}

std::string RemoveSpaces(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return Cut255(std::move(r));
}

std::string ReverseText(std::string_view s) {
  return Cut255(std::string(s.rbegin(), s.rend()));
}

std::string PlaceRightAligned(std::string_view a, std::string_view b, int w) {
  const int la = static_cast<int>(a.size());
  std::string r(b);
  Insert(a, r, w - la);
  Delete(r, static_cast<int>(r.size()) - la, la);
  return r;
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

std::string LongToText(int32_t n) { return std::to_string(n); }

int32_t TextToLong(std::string_view text) {
  const std::string s = RemoveSpaces(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t value = 0;
  size_t digits = 0;
  if (i < s.size() && s[i] == '$') {
    for (++i; i < s.size(); ++i, ++digits) {
      const char c = s[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else return 0;
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFull) return 0;
    }
  } else {
    for (; i < s.size(); ++i, ++digits) {
      const char c = s[i];
      if (c < '0' || c > '9') return 0;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > 0x7FFFFFFFull) return 0;
    }
  }
  if (digits == 0) return 0;
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

std::string PadRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string FitDosPath(std::string_view path, size_t room) {
  std::string shown(path);
  if (shown.size() <= room) return shown;
  const std::string head = shown.substr(0, 2) + "\\...";
  if (room <= head.size()) return shown.substr(shown.size() - room);
  size_t from = shown.size() - (room - head.size());
  const size_t slash = shown.find('\\', from);
  from = slash == std::string::npos ? from : slash;
  return head + shown.substr(from);
}

int LastPos(char c, std::string_view s) {
  const size_t at = s.rfind(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int CountOf(char c, std::string_view s) {
  int n = 0;
  for (char x : s) n += x == c;
  return n;
}

}  // namespace molvek
