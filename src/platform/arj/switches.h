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

// The password switch: "-g" and the word, as the DOS archiver takes it.
std::string PasswordSwitch(std::string_view word);
// The same as the program keeps it between commands, after the switches
// before it: " -g" and the word; "" for no word.
std::string PasswordOption(std::string_view word);
// The word of such an option; "" for "" (or for no password switch).
std::string PasswordOfOption(std::string_view option);

// One command line of the DOS archiver part by part, as the program writes
// it (WriteArchiverLine) and molvek-arj reads it (ParseDosCommandLine).
// Every part follows one blank; an empty part (kBlank) is one blank more,
// which some of the program's lines carry ("x ... C:\OUT  *.*",
// "s  X.ARJ ...", "i ") and the archiver passes over.
struct ArchiverLine {
  char command = 0;                   // the letter as written
  bool by_number = false;             // "-#" right after the letter
  std::vector<std::string> switches;  // each with its "-", in order
  std::string password;               // the word of "-g"; no switch when empty
  size_t password_at = 0;             // how many of the switches come before it
  std::optional<std::string> archive;  // none only for "i"
  std::vector<std::string> operands;  // after the archive: target, names, masks
  std::string list_file;              // " !" + this after the operands, when not empty
  // " > " + this at the end, when not empty: the interpreter's redirection,
  // which molvek-arj never sees.
  std::string redirection;

  // The password switch after the switches so far; none for an empty word
  // (the word holds no blank: the program sends each as "*").
  void AddPassword(std::string_view word);
  bool operator==(const ArchiverLine&) const = default;
};
inline constexpr const char* kBlank = "";

std::string WriteArchiverLine(const ArchiverLine& line);

// One command line of the DOS archiver: the command letter, the switches
// that follow it, then the operands (archive, target, names), split at
// blanks and tabs.
struct DosCommandLine {
  char command = 0;  // lower case
  Switches switches;
  std::vector<std::string> operands;
  std::string error;  // the layer's line for a line it refuses, else empty
  // The same line part by part (a tab read as a blank): what
  // WriteArchiverLine writes again.
  ArchiverLine parts;
};

// is_file tells whether a token names an existing file, for an archive
// whose name begins with "-".
DosCommandLine ParseDosCommandLine(std::string_view text,
                                   const std::function<bool(std::string_view)>& is_file = {});

// A line as the program sends it to the interpreter, with its redirection
// (" > FILE" at the end) split off; nothing for a line molvek-arj refuses.
std::optional<ArchiverLine> ReadArchiverLine(std::string_view text,
                                             const std::function<bool(std::string_view)>& is_file = {});

}  // namespace molvek::arj
