/*
 * Reads a DOS archiver command line into parts and writes such parts back as text.
 * ParseDosCommandLine splits the text, tries each leading "-" token through ApplySwitch, and hands
 * the same tokens to PartsOf, so one call yields both the interpreted switches and the line as it
 * was written. ReadArchiverLine cuts a redirection off before that call, and WriteArchiverLine
 * joins the parts again in a fixed order. No state is kept between calls, and a refused line shows
 * only in the error text, which ReadArchiverLine turns into nullopt.
 */
#include "platform/arj/switches.h"

#include <functional>
#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace molvek::arj {

// Each path that returns false leaves s as it was. The letter and the texts after v and j match in
// either case through lrest, while a password is taken from rest and so keeps its case.
bool ApplySwitch(std::string_view sw, Switches& s) {
  if (sw.empty()) return false;
  char c = LowerAscii(sw[0]);
  std::string rest(sw.substr(1));
  std::string lrest;
  for (char ch : rest) lrest += LowerAscii(ch);
  auto digits = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  switch (c) {
    case '+': return rest.empty();
    // The assignment is also the result: the flag is stored and true returned, but only when
    // nothing follows the letter.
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
      // "360" and "100k" pass; a lone "k" fails because a digit must come before it. The size is
      // stored as typed, so DosVolumeBytes has to take both k and K.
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
      // A bare -g is accepted but stores nothing: the password stays unset, or keeps the word of
      // an earlier -g.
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

// Gives 0 for text that is not a number, such as the "a" of -va, and for an empty one. "100k"
// gives 100 * 1000 = 100000, and "5000" stays 5000.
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
  // Only a bare number is taken as a diskette: "360" becomes 360000, and "360k" already has its
  // unit, so it gives the same 360000.
  if (unit == 1 && (n == 360 || n == 720 || n == 1200 || n == 1440)) unit = 1000;
  return n * unit;
}

std::string PasswordSwitch(std::string_view word) { return "-g" + std::string(word); }

std::string PasswordOption(std::string_view word) { return word.empty() ? std::string() : " " + PasswordSwitch(word); }

std::string PasswordOfOption(std::string_view option) {
  // Blanks before the switch are skipped, those after it belong to the word: " -gabc" has at = 1
  // and gives "abc".
  const size_t at = option.find_first_not_of(' ');
  if (at == std::string_view::npos || option.substr(at, 2) != "-g") return std::string();
  return std::string(option.substr(at + 2));
}

void ArchiverLine::AddPassword(std::string_view word) {
  if (word.empty()) return;
  password = word;
  // Counted now, so switches pushed later follow the password: added after "-y" and before "-r",
  // it is written as "-y -gWORD -r".
  password_at = switches.size();
}

std::string WriteArchiverLine(const ArchiverLine& line) {
  std::string out(1, line.command);
  if (line.by_number) out += " -#";
  // Without this limit a position past the end would never be met by the loop, and the password
  // would be dropped.
  const size_t password_at = std::min(line.password_at, line.switches.size());
  // Runs one step past the last switch, since a password that follows them all has its position
  // equal to the size.
  for (size_t i = 0; i <= line.switches.size(); ++i) {
    if (i == password_at) out += PasswordOption(line.password);
    if (i < line.switches.size()) out += " " + line.switches[i];
  }
  if (line.archive) out += " " + *line.archive;
  // An empty operand adds only its blank, which is how two blanks in a row come out again.
  for (const std::string& operand : line.operands) out += " " + operand;
  if (!line.list_file.empty()) out += " !" + line.list_file;
  if (!line.redirection.empty()) out += " > " + line.redirection;
  return out;
}

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }

// The parts before the archive (k of them) into the line's -#, switches and
// password; from k on, the archive, the operands and the list file.
ArchiverLine PartsOf(char command, const std::vector<std::string>& parts, size_t k) {
  ArchiverLine line;
  line.command = command;
  size_t i = 0;
  // Only a "-#" directly after the letter sets the flag; a later one stays among the switches, so
  // that it is written back in its place.
  if (k > 0 && parts[0] == "-#") {
    line.by_number = true;
    i = 1;
  }
  for (; i < k; ++i) {
    // The first "-g" with a word becomes the password. A bare "-g", a "-G" or a second password
    // stays an ordinary switch, and so does an empty part: "i " gives one empty switch and is
    // written as "i " again.
    if (line.password.empty() && parts[i].size() > 2 && parts[i].compare(0, 2, "-g") == 0) {
      line.AddPassword(std::string_view(parts[i]).substr(2));
    } else {
      line.switches.push_back(parts[i]);
    }
  }
  if (k == parts.size()) return line;
  line.archive = parts[k];
  line.operands.assign(parts.begin() + static_cast<std::ptrdiff_t>(k) + 1, parts.end());
  // Only the last part can be the list file, and a "!" alone remains an operand.
  if (!line.operands.empty() && line.operands.back().size() > 1 && line.operands.back()[0] == '!') {
    line.list_file = line.operands.back().substr(1);
    line.operands.pop_back();
  }
  return line;
}

}  // namespace

// Check error before using the rest: after an invalid switch, command and the switches before it
// are filled, but operands and parts are not. A missing archive is no error here.
DosCommandLine ParseDosCommandLine(std::string_view text, const std::function<bool(std::string_view)>& is_file) {
  DosCommandLine line;
  size_t i = 0;
  while (i < text.size() && IsGap(text[i])) ++i;
  if (i == text.size()) {
    line.error = "No command given";
    return line;
  }
  const size_t start = i;
  while (i < text.size() && !IsGap(text[i])) ++i;
  const std::string word(text.substr(start, i - start));
  // After the command word every blank or tab ends a part: two in a row
  // leave an empty one between them.
  std::vector<std::string> parts;
  while (i < text.size()) {
    // i stands on a gap, and exactly one is stepped over. For "i " this makes from equal to the
    // text's size, which substr accepts, and adds one empty part.
    const size_t from = ++i;
    while (i < text.size() && !IsGap(text[i])) ++i;
    parts.emplace_back(text.substr(from, i - from));
  }
  // The zero byte is ruled out first because strchr would find it as the end of the letter list.
  if (word.size() != 1 || word[0] == '\0' || !std::strchr("lvexamufdnorctpswij", LowerAscii(word[0]))) {
    line.error = "Invalid command: " + word;
    return line;
  }
  line.command = LowerAscii(word[0]);
  auto next_word = [&](size_t at) {
    while (at < parts.size() && parts[at].empty()) ++at;
    return at;
  };
  // A file where the archive belongs is the archive, even when its name
  // begins with "-" (-RF.ARJ), unless it reads as a switch and the next
  // token is a file too.
  auto names_file = [&](size_t at) { return is_file && at < parts.size() && is_file(parts[at]); };
  size_t k = next_word(0);
  for (; k < parts.size() && parts[k][0] == '-'; k = next_word(k + 1)) {
    // Tried on a copy, because the token may turn out to be the archive and must then leave no
    // flag behind.
    Switches trial = line.switches;
    const bool is_switch = ApplySwitch(std::string_view(parts[k]).substr(1), trial);
    // If "-y" and the token after it are both files, "-y" is a switch; if only "-y" is a file, it
    // is the archive. Command i takes no archive, so its tokens are not tested.
    if (line.command != 'i' && names_file(k) && (!is_switch || !names_file(next_word(k + 1)))) break;
    if (!is_switch) {
      line.error = "Invalid switch: " + parts[k];
      return line;
    }
    line.switches = trial;
  }
  // Unlike parts, operands drops the empty tokens and has the archive as its first entry.
  for (size_t at = k; at < parts.size(); ++at) {
    if (!parts[at].empty()) line.operands.push_back(parts[at]);
  }
  // Passes the letter as typed, not the lower-case command, so that the line can be written back
  // unchanged.
  line.parts = PartsOf(word[0], parts, k);
  return line;
}

std::optional<ArchiverLine> ReadArchiverLine(std::string_view text,
                                             const std::function<bool(std::string_view)>& is_file) {
  std::string redirection;
  const size_t at = text.rfind(" > ");
  // Only a last " > " followed by one word without blanks counts: "l A.ARJ > OUT.TXT" splits into
  // "l A.ARJ" and "OUT.TXT". Otherwise the text goes to the parser whole.
  if (at != std::string_view::npos && at + 3 < text.size() && text.find_first_of(" \t", at + 3) == std::string_view::npos) {
    redirection = text.substr(at + 3);
    text = text.substr(0, at);
  }
  DosCommandLine read = ParseDosCommandLine(text, is_file);
  if (!read.error.empty()) return std::nullopt;
  read.parts.redirection = redirection;
  return read.parts;
}

}  // namespace molvek::arj
