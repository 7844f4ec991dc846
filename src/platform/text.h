// The small text helpers every layer of the platform shares. ASCII only:
// DOS names and the archiver's words are ASCII, and no locale is asked.
#pragma once

#include <string>
#include <string_view>

namespace molvek {

inline bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// A "*" or "?" in it: a DOS mask rather than a name.
inline bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Blanks and tabs taken off both ends (the words of a command line).
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Blanks, tabs and line ends taken off both ends (a line of text read back).
inline std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

}  // namespace molvek
