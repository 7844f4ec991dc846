// The interpreter's reading of a command line: "/C", the program word, the
// argument text and the redirections. Nothing here is ever handed to a
// shell: the words are data, whatever characters they hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::cmd {

struct Output {
  enum class Kind {
    kFile,     // > target
    kAppend,   // >> target
    kPrinter,  // > LPT1 or > PRN (any case, with or without a colon)
    kNull,     // > NUL
  };
  Kind kind = Kind::kFile;
  std::string target;  // as written; empty for the devices
  friend bool operator==(const Output&, const Output&) = default;
};

struct CommandLine {
  std::string program;        // the first word
  std::string argument_text;  // what follows it, redirections taken out, outer blanks trimmed
  std::vector<std::string> words;  // argument_text split at blanks and tabs
  std::optional<Output> output;
  std::optional<std::string> input;  // < source
  bool syntax_error = false;         // a redirection without a target
};

// The command after the interpreter's own switch: "/C prog args" gives
// "prog args" (also "/c", also with no blank after the switch). A tail
// without the switch is taken whole as the command.
std::string_view CommandOfTail(std::string_view tail);

// Splits a command at blanks and tabs and takes out "<", ">" and ">>" with
// their targets; the last of several output redirections wins. A target ends
// at a blank, a tab or the next "<" or ">". Every other character, quotes
// and ";", "&", "|", "$", "`" included, is plain data.
CommandLine ParseCommandLine(std::string_view command);

// Splits at blanks and tabs; no quoting of any kind.
std::vector<std::string> SplitWords(std::string_view text);

// "COPY", "copy", "Copy" all name the same internal command.
bool SameWordIgnoringCase(std::string_view a, std::string_view b);

}  // namespace molvek::cmd
