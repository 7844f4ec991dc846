#include "platform/dos/names.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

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
std::string CleanPart(std::string_view part, size_t keep) {
  std::string out;
  for (unsigned char c : part) {
    if (out.size() == keep) break;
    if (c == ' ' || c == '.') continue;
    if (IsValidChar(c)) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    } else {
      out += '_';
    }
  }
  return out;
}

constexpr uint32_t kHashSpace = 36 * 36 * 36;
// The variants that keep four characters of the name before "~".
constexpr unsigned kNarrowVariants = 8;

std::function<uint32_t(std::string_view, unsigned)>& HashOverride() {
  static std::function<uint32_t(std::string_view, unsigned)> f;
  return f;
}

// FNV-1a over the bytes, finished with a 64-bit mixer so that names that
// differ in one late character still spread over the whole space.
uint32_t AliasHash(std::string_view name, unsigned variant) {
  if (const auto& f = HashOverride()) {
    uint32_t h = f(name, variant);
    // A seam that collides on every variant still has to end: past a few
    // tries the variant walks the space itself.
    return variant > 64 ? h + variant : h;
  }
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= 0x9E3779B97F4A7C15ull * (variant + 1);
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return static_cast<uint32_t>(h % kHashSpace);
}

}  // namespace

std::string AliasOf(std::string_view name, unsigned variant) {
  size_t start = name.find_first_not_of('.');
  std::string_view s = start == std::string_view::npos ? std::string_view() : name.substr(start);
  std::string_view base_part = s, ext_part;
  size_t dot = s.rfind('.');
  if (dot != std::string_view::npos) {
    base_part = s.substr(0, dot);
    ext_part = s.substr(dot + 1);
  }
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  if (variant < kNarrowVariants) {
    out = CleanPart(base_part, 4);
    if (out.empty()) out = "_";
    uint32_t h = AliasHash(name, variant) % kHashSpace;
    out += '~';
    out += kDigits[h / (36 * 36)];
    out += kDigits[h / 36 % 36];
    out += kDigits[h % 36];
  } else {
    // Past a few tries the three characters are crowded (a directory holds
    // more names of one start and extension than they can tell apart):
    // one leading character and six of the hash.
    out = CleanPart(base_part, 1);
    if (out.empty()) out = "_";
    uint64_t h = uint64_t{AliasHash(name, variant) % kHashSpace} * kHashSpace +
                 AliasHash(name, variant ^ 0x80000000u) % kHashSpace;
    out += '~';
    char six[6];
    for (int k = 5; k >= 0; --k, h /= 36) six[k] = kDigits[h % 36];
    out.append(six, 6);
  }
  std::string ext = CleanPart(ext_part, 3);
  if (!ext.empty()) out += "." + ext;
  return out;
}

std::string DosNameOf(std::string_view host_name) {
  if (host_name == "." || host_name == "..") return std::string(host_name);
  if (IsValid83(host_name) && !IsDeviceName(host_name)) return UpperAscii(host_name);
  return AliasOf(host_name);
}

void SetAliasHashForTesting(std::function<uint32_t(std::string_view, unsigned)> hash) {
  HashOverride() = std::move(hash);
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
  const size_t n = host_names.size();
  std::vector<std::string> out(n);
  // Ties between equal host names (possible in an archive listing) go to
  // the earlier one, so the order is total.
  auto before = [&](size_t a, size_t b) {
    int c = host_names[a].compare(host_names[b]);
    return c != 0 ? c < 0 : a < b;
  };

  // Plain names first: of case twins the first in byte order keeps it.
  std::unordered_map<std::string_view, size_t> plain;  // into out
  std::vector<size_t> need_alias;
  for (size_t i = 0; i < n; ++i) {
    const std::string& h = host_names[i];
    if (h == "." || h == "..") {
      out[i] = h;
    } else if (IsValid83(h) && !IsDeviceName(h)) {
      out[i] = UpperAscii(h);
    } else {
      need_alias.push_back(i);
    }
  }
  std::vector<size_t> moved;
  for (size_t i = 0; i < n; ++i) {
    if (out[i].empty() || out[i] == "." || out[i] == "..") continue;
    auto [it, inserted] = plain.emplace(out[i], i);
    if (inserted) continue;
    const size_t loser = before(i, it->second) ? it->second : i;
    if (loser != i) it = plain.emplace_hint(plain.erase(it), out[i], i);
    need_alias.push_back(loser);
  }
  for (size_t i : need_alias) out[i].clear();

  // Then the aliases: of names whose aliases collide the first in byte
  // order keeps it, and none takes the form of a plain name.
  std::vector<std::string> alias(n);
  std::unordered_map<std::string_view, size_t> owner;  // into alias
  owner.reserve(need_alias.size());
  for (size_t i : need_alias) {
    alias[i] = AliasOf(host_names[i]);
    auto [it, inserted] = owner.emplace(alias[i], i);
    if (inserted) continue;
    if (before(i, it->second)) {
      moved.push_back(it->second);
      it->second = i;
    } else {
      moved.push_back(i);
    }
  }
  for (auto& [form, i] : owner) {
    if (plain.count(form)) {
      moved.push_back(i);
    } else {
      out[i] = alias[i];
    }
  }
  if (moved.empty()) return out;
  std::sort(moved.begin(), moved.end(), before);
  std::unordered_set<std::string> variants;
  for (size_t i : moved) {
    for (unsigned v = 1;; ++v) {
      std::string cand = AliasOf(host_names[i], v);
      if (plain.count(cand) || owner.count(cand) || !variants.insert(cand).second) continue;
      out[i] = std::move(cand);
      break;
    }
  }
  return out;
}

}  // namespace molvek::dos
