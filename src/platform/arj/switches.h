// The switches of the DOS archiver's command lines, read into one struct.
#pragma once

#include <functional>
#include <cstdint>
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
  bool by_number = false;   // -#: the names are numbers of rows of the listing
};

// Applies one switch of the DOS archiver (the text after "-"), in either
// case; false when the layer does not know it.
bool ApplySwitch(std::string_view sw, Switches& s);

// A volume size of -vN as the DOS user asked for it, in bytes: 360, 720,
// 1200 and 1440 are diskettes of that many kilobytes, NK is N kilobytes,
// any other N is N bytes (a kilobyte is 1000 bytes, as the program's
// kilobyte volumes count it).
uint64_t DosVolumeBytes(std::string_view size);

// One command line of the DOS archiver: the command letter, the switches
// that follow it, then the operands (archive, target, names), split at
// blanks and tabs.
struct DosCommandLine {
  char command = 0;  // lower case
  Switches switches;
  std::vector<std::string> operands;
  std::string error;  // the layer's line for a line it refuses, else empty
};

// is_file tells whether a token names an existing file, for an archive
// whose name begins with "-".
DosCommandLine ParseDosCommandLine(std::string_view text,
                                   const std::function<bool(std::string_view)>& is_file = {});

}  // namespace molvek::arj
