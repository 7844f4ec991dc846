#include "platform/dos/names.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace molvek::dos {

namespace {

bool IsValidChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

// Blanks and dots vanish from an alias, as they did on DOS volumes; every
// other character an 8.3 name cannot hold becomes "_".
std::string CleanPart(std::string_view part) {
  std::string out;
  for (unsigned char c : part) {
    if (c == ' ' || c == '.') continue;
    if (IsValidChar(c)) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    } else {
      out += '_';
    }
  }
  return out;
}

// next_try remembers, per prefix and extension, the number below which every
// alias is taken already; it keeps a directory of thousands of similar long
// names from being quadratic.
std::string MakeAlias(std::string_view name, const std::set<std::string>& taken,
                      std::map<std::string, unsigned>& next_try) {
  size_t start = name.find_first_not_of('.');
  std::string_view s = start == std::string_view::npos ? std::string_view() : name.substr(start);
  std::string_view base_part = s, ext_part;
  size_t dot = s.rfind('.');
  if (dot != std::string_view::npos) {
    base_part = s.substr(0, dot);
    ext_part = s.substr(dot + 1);
  }
  std::string base = CleanPart(base_part);
  std::string ext = CleanPart(ext_part).substr(0, 3);
  if (base.empty()) base = "_";
  if (base.size() > 6) base.resize(6);
  unsigned& hint = next_try[base + '/' + ext];
  for (unsigned n = hint > 0 ? hint : 1;; ++n) {
    std::string digits = std::to_string(n);
    size_t keep = digits.size() < 7 ? std::min<size_t>(6, 7 - digits.size()) : 0;
    std::string cand = base.substr(0, keep) + "~" + digits;
    if (!ext.empty()) cand += "." + ext;
    if (!taken.count(cand)) {
      hint = n + 1;
      return cand;
    }
  }
}

}  // namespace

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsValid83(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return IsValidChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

bool IsDeviceName(std::string_view name) {
  std::string base = UpperAscii(name.substr(0, name.find('.')));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* d : kDevices) {
    if (base == d) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> out(host_names.size());
  std::vector<bool> done(host_names.size(), false);
  std::set<std::string> taken;
  std::map<std::string, unsigned> next_try;
  for (size_t i : order) {
    const std::string& h = host_names[i];
    if (h == "." || h == "..") {
      out[i] = h;
      done[i] = true;
      continue;
    }
    if (!IsValid83(h) || IsDeviceName(h)) continue;
    std::string up = UpperAscii(h);
    if (taken.insert(up).second) {
      out[i] = up;
      done[i] = true;
    }
  }
  for (size_t i : order) {
    if (done[i]) continue;
    out[i] = MakeAlias(host_names[i], taken, next_try);
    taken.insert(out[i]);
  }
  return out;
}

}  // namespace molvek::dos
