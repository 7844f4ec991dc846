#include "platform/arj/switches.h"

#include <functional>
#include <algorithm>
#include <cstring>

namespace molvek::arj {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ApplySwitch(std::string_view sw, Switches& s) {
  if (sw.empty()) return false;
  char c = Lower(sw[0]);
  std::string rest(sw.substr(1));
  std::string lrest;
  for (char ch : rest) lrest += Lower(ch);
  auto digits = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  switch (c) {
    case '+': return rest.empty();
    case '#': return rest.empty() ? (s.by_number = true) : false;
    case 'y': return rest.empty() ? (s.yes = true) : false;
    case 'r': return rest.empty() ? (s.recurse = true) : false;
    case 'd': return rest.empty() ? (s.delete_added = true) : false;
    case 'e':
      if (rest.empty()) return s.no_paths = true;
      if (rest == "1") return s.no_base = true;
      return false;
    case 'v':
      if (rest.empty()) return s.volumes = true;
      if (lrest == "a") {
        s.volume_size = "a";
        return true;
      }
      if (digits(lrest) || (lrest.size() > 1 && lrest.back() == 'k' && digits(lrest.substr(0, lrest.size() - 1)))) {
        s.volume_size = rest;
        return true;
      }
      return false;
    case 'i':
      if (rest.empty() || (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '6')) {
        s.indicator = "i" + rest;
        return true;
      }
      return false;
    case 'm':
      if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '4') {
        s.method = "m" + rest;
        return true;
      }
      return false;
    case 'g':
      if (!rest.empty()) s.password = rest;
      return true;
    case 'j':
      if (lrest == "e" || lrest == "e1") {
        s.sfx = "j" + lrest;
        return true;
      }
      return false;
    case 'p':
      return rest.empty() || rest == "1";  // the layer matches full paths itself
    default:
      return false;
  }
}

uint64_t DosVolumeBytes(std::string_view size) {
  std::string digits(size);
  uint64_t unit = 1;
  if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) {
    digits.pop_back();
    unit = 1000;
  }
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || n > UINT64_MAX / 100) return 0;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (unit == 1 && (n == 360 || n == 720 || n == 1200 || n == 1440)) unit = 1000;
  return n * unit;
}

DosCommandLine ParseDosCommandLine(std::string_view text, const std::function<bool(std::string_view)>& is_file) {
  DosCommandLine line;
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  if (tokens.empty()) {
    line.error = "No command given";
    return line;
  }
  const std::string& word = tokens[0];
  if (word.size() != 1 || word[0] == '\0' || !std::strchr("lvexamufdnorctpswij", Lower(word[0]))) {
    line.error = "Invalid command: " + word;
    return line;
  }
  line.command = Lower(word[0]);
  // A file where the archive belongs is the archive, even when its name
  // begins with "-" (-RF.ARJ), unless it reads as a switch and the next
  // token is a file too.
  auto names_file = [&](size_t at) { return is_file && at < tokens.size() && is_file(tokens[at]); };
  size_t k = 1;
  for (; k < tokens.size() && tokens[k][0] == '-'; ++k) {
    Switches trial = line.switches;
    const bool is_switch = ApplySwitch(std::string_view(tokens[k]).substr(1), trial);
    if (line.command != 'i' && names_file(k) && (!is_switch || !names_file(k + 1))) break;
    if (!is_switch) {
      line.error = "Invalid switch: " + tokens[k];
      return line;
    }
    line.switches = trial;
  }
  line.operands.assign(tokens.begin() + static_cast<std::ptrdiff_t>(k), tokens.end());
  return line;
}

}  // namespace molvek::arj
