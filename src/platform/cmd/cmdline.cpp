#include "platform/cmd/cmdline.h"

#include "platform/text.h"

namespace molvek::cmd {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// DOS device names are the same in any case and may carry a colon.
std::string DeviceName(std::string_view target) {
  std::string up;
  for (char c : target) up += UpperAscii(c);
  if (!up.empty() && up.back() == ':') up.pop_back();
  return up;
}

}  // namespace

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string_view CommandOfTail(std::string_view tail) {
  std::string_view s = tail;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  if (s.size() >= 2 && s[0] == '/' && UpperAscii(s[1]) == 'C') return s.substr(2);
  return tail;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

CommandLine ParseCommandLine(std::string_view command) {
  CommandLine line;
  std::string rest;  // the command with the redirections taken out
  size_t i = 0;
  while (i < command.size()) {
    char c = command[i];
    if (c != '>' && c != '<') {
      rest += c;
      ++i;
      continue;
    }
    bool append = c == '>' && i + 1 < command.size() && command[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < command.size() && IsBlank(command[i])) ++i;
    size_t start = i;
    while (i < command.size() && !IsBlank(command[i]) && command[i] != '<' &&
           command[i] != '>') {
      ++i;
    }
    std::string target(command.substr(start, i - start));
    rest += ' ';  // "a>b c" leaves "a c"
    if (target.empty()) {
      line.syntax_error = true;
      continue;
    }
    if (c == '<') {
      line.input = target;
      continue;
    }
    std::string device = DeviceName(target);
    if (device == "CON") {
      line.output.reset();
    } else if (device == "LPT1" || device == "PRN") {
      line.output = Output{Output::Kind::kPrinter, ""};
    } else if (device == "NUL") {
      line.output = Output{Output::Kind::kNull, ""};
    } else {
      line.output = Output{append ? Output::Kind::kAppend : Output::Kind::kFile, target};
    }
  }

  std::string_view text = TrimBlanks(rest);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  line.program = std::string(text.substr(0, end));
  line.argument_text = std::string(TrimBlanks(text.substr(end)));
  line.words = SplitWords(line.argument_text);
  return line;
}

}  // namespace molvek::cmd
