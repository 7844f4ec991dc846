// The switches of the DOS archiver's command lines, read into one struct.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molvek::arj {

struct Switches {
  bool yes = false;
  bool recurse = false;
  bool no_paths = false;  // -e
  bool no_base = false;   // -e1
  bool delete_added = false;
  bool volumes = false;     // -v
  std::string volume_size;  // "a" for -va, else the digits (and K) of -vN
  std::string indicator;    // "i", "i1", ...
  std::string method;       // "m1"
  std::optional<std::string> password;
  std::string sfx;          // "je" or "je1"
};

// Applies one switch of the DOS archiver (the text after "-"), in either
// case; false when the layer does not know it.
bool ApplySwitch(std::string_view sw, Switches& s);

// One command line of the DOS archiver: the command letter, the switches
// that follow it, then the operands (archive, target, names), split at
// blanks and tabs.
struct DosCommandLine {
  char command = 0;  // lower case
  Switches switches;
  std::vector<std::string> operands;
  std::string error;  // the layer's line for a line it refuses, else empty
};

DosCommandLine ParseDosCommandLine(std::string_view text);

}  // namespace molvek::arj
