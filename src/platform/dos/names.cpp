#include "platform/dos/names.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <thread>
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

// The base and the last extension of a host name as an alias takes them:
// leading dots dropped.
void AliasParts(std::string_view name, std::string_view& base_part, std::string_view& ext_part) {
  size_t start = name.find_first_not_of('.');
  std::string_view s = start == std::string_view::npos ? std::string_view() : name.substr(start);
  base_part = s;
  ext_part = {};
  size_t dot = s.rfind('.');
  if (dot != std::string_view::npos) {
    base_part = s.substr(0, dot);
    ext_part = s.substr(dot + 1);
  }
}

// The group of a DOS name that has the form of a narrow alias (one to four
// characters, "~", three digits or capitals, an extension of up to three):
// those characters and the extension, packed into one number.
std::optional<uint64_t> NarrowGroupOfForm(std::string_view form) {
  const size_t dot = form.find('.');
  const std::string_view base = form.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : form.substr(dot + 1);
  if (base.size() < 5 || base.size() > 8 || base[base.size() - 4] != '~' || ext.size() > 3) return std::nullopt;
  for (size_t k = base.size() - 3; k < base.size(); ++k) {
    const char c = base[k];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
  }
  // No character of a DOS name is 0: the padding tells the lengths apart.
  uint64_t key = base.size() - 4;
  for (size_t k = 0; k < base.size() - 4; ++k) key |= uint64_t{static_cast<unsigned char>(base[k])} << (8 * (k + 1));
  for (size_t k = 0; k < ext.size(); ++k) key |= uint64_t{static_cast<unsigned char>(ext[k])} << (8 * (k + 5));
  return key;
}

// f(0) .. f(n - 1), on a few threads when n is large (the aliases of a
// directory of tens of thousands of names). Each f(k) touches only its own
// result; the hash seam of the tests is called on one thread only.
void InParallel(size_t n, const std::function<void(size_t)>& f) {
  constexpr size_t kParallelFrom = 20000;
  const unsigned workers = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  if (n < kParallelFrom || workers < 2 || HashOverride()) {
    for (size_t k = 0; k < n; ++k) f(k);
    return;
  }
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      for (size_t k = w; k < n; k += workers) f(k);
    });
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace

std::string AliasOf(std::string_view name, unsigned variant) {
  std::string_view base_part, ext_part;
  AliasParts(name, base_part, ext_part);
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
  InParallel(need_alias.size(), [&](size_t k) { alias[need_alias[k]] = AliasOf(host_names[need_alias[k]]); });
  for (size_t i : need_alias) {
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
  // The forms taken of each narrow group (the four characters and the
  // extension around "~" and three of the hash): once all 46,656 of a group
  // are taken, none of its narrow variants can be free, and a name of it
  // goes straight to the wide ones. The choice is the same; a crowded
  // directory just does not try seven taken forms a name.
  std::unordered_map<uint64_t, uint32_t> taken_in;
  auto count_form = [&](std::string_view form) {
    if (std::optional<uint64_t> g = NarrowGroupOfForm(form)) ++taken_in[*g];
  };
  for (const auto& [form, i] : plain) count_form(form);
  for (const auto& [form, i] : owner) {
    if (!plain.count(form)) count_form(form);
  }
  // Its first alias, a narrow one, names its group; a full group stays full.
  auto group_full = [&](size_t i) {
    const auto full = taken_in.find(NarrowGroupOfForm(alias[i]).value_or(0));
    return full != taken_in.end() && full->second >= kHashSpace;
  };
  // The first wide form of each name of a group full already, made ahead.
  std::vector<std::string> wide(moved.size());
  if (!taken_in.empty()) {
    std::vector<uint8_t> full_at_start(moved.size());
    for (size_t k = 0; k < moved.size(); ++k) full_at_start[k] = group_full(moved[k]);
    InParallel(moved.size(), [&](size_t k) {
      if (full_at_start[k]) wide[k] = AliasOf(host_names[moved[k]], kNarrowVariants);
    });
  }
  std::unordered_set<std::string> variants;
  for (size_t k = 0; k < moved.size(); ++k) {
    const size_t i = moved[k];
    const unsigned first = group_full(i) ? kNarrowVariants : 1;
    for (unsigned v = first;; ++v) {
      std::string cand = v == kNarrowVariants && !wide[k].empty() ? std::move(wide[k]) : AliasOf(host_names[i], v);
      if (plain.count(cand) || owner.count(cand) || !variants.insert(cand).second) continue;
      if (v < kNarrowVariants) count_form(cand);
      out[i] = std::move(cand);
      break;
    }
  }
  return out;
}

}  // namespace molvek::dos
