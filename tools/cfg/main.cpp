// molvek-cfg: writes MOLVEK.CFG, the configuration MOLVEK reads at start-up,
// into a directory. Every slot has an option; what is not given gets a
// default that works on this system.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/dos/dos.h"
#include "program/config.h"

namespace {

using molvek::kConfigSlots;
using molvek::kConfigSlotText;
namespace slot = molvek::cfgslot;

struct Option {
  const char* name;
  int slot;
  const char* meaning;
};

constexpr Option kOptions[] = {
    {"arj", slot::kArj, "the archiver (default molvek-arj)"},
    {"viewer", slot::kViewer, "the viewer (default the program of $PAGER, else less)"},
    {"editor", slot::kEditor, "the editor (default the program of $EDITOR, else nano, else vi)"},
    {"virus-check", slot::kVirusCheck, "the virus checker (default clamscan when installed, else none)"},
    {"slot4", 4, "slot 4, which MOLVEK does not read (default empty)"},
    {"slot5", 5, "slot 5, which MOLVEK does not read (default empty)"},
    {"convert", slot::kConvert, "the converter of other archive formats (default molvek-convert)"},
    {"program-dir", slot::kProgramDirectory,
     "the DOS directory holding MOLVEK.HLP (default the directory of the help file that lies beside this "
     "program, as a DOS path in the drive map of MOLVEK_DRIVES)"},
    {"method", slot::kCompressionMethod, "the ARJ compression method, 0 to 4 (default 1)"},
    {"slot9", slot::kSpare, "slot 9, one character that MOLVEK reads but does not use (default empty)"},
};

void Usage(std::ostream& out) {
  out << "usage: molvek-cfg [--SETTING=VALUE]... [DIRECTORY]\n"
         "Writes DIRECTORY/MOLVEK.CFG; without a directory, MOLVEK.CFG in your own\n"
         "configuration directory ($XDG_CONFIG_HOME/molvek, else ~/.config/molvek),\n"
         "made when missing. MOLVEK looks there first, then in its start directory\n"
         "(asking before it uses a file there), along PATH and beside itself.\n"
         "Settings (a value may not contain blanks, at most 80 characters):\n";
  for (const Option& o : kOptions) out << "  --" << o.name << "=VALUE  " << o.meaning << "\n";
  out << "  --help-dir=HOSTDIR  the host directory that holds MOLVEK.HLP, written as its DOS path\n"
         "                      (instead of --program-dir)\n";
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// True when the program would be found: a path that exists, or a bare name
// in a directory of PATH.
bool ProgramInstalled(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutableFile(program);
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    if (IsExecutableFile(dir + "/" + program)) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The program of a command in an environment variable ("less -R" gives
// "less"), when it is installed.
std::optional<std::string> ProgramOfVariable(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return std::nullopt;
  std::string_view v = value;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  const std::string program(v.substr(0, v.find_first_of(" \t")));
  if (program.empty() || program.size() > static_cast<size_t>(kConfigSlotText) || !ProgramInstalled(program)) {
    return std::nullopt;
  }
  return program;
}

std::string FirstInstalled(std::initializer_list<const char*> programs) {
  for (const char* p : programs) {
    if (ProgramInstalled(p)) return p;
  }
  return *programs.begin();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The DOS path of the directory that holds the help file: the one given
// with --help-dir, else the target directory when the file lies there, else
// the directory of this program, where the build puts it.
std::string DefaultProgramDirectory(const std::string& target_dir, const std::string& help_dir,
                                    std::string& note) {
  std::string host = molvek::dos::ExecutableDirectory();
  if (FileExists(target_dir + "/MOLVEK.HLP")) host = target_dir;
  if (!help_dir.empty()) host = molvek::dos::NormalHostPath(help_dir);
  if (host.empty()) return "";
  const std::string dos_path = molvek::dos::DosPathOf(host);
  if (!dos_path.empty() && dos_path.size() <= static_cast<size_t>(kConfigSlotText) &&
      dos_path.find(' ') == std::string::npos) {
    return dos_path;
  }
  note = "molvek-cfg: no drive of the drive map holds " + host +
         "; the program directory stays empty and MOLVEK looks for MOLVEK.HLP beside itself";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::optional<std::string>> given(kConfigSlots);
  std::string target_dir;
  std::string help_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(std::cout);
      return 0;
    }
    // An installation writes the configuration before the help file is where
    // it will be used (a package is built in a staging directory).
    if (arg.substr(0, 11) == "--help-dir=") {
      help_dir = std::string(arg.substr(11));
      continue;
    }
    if (arg.substr(0, 2) == "--") {
      const size_t eq = arg.find('=');
      const std::string_view name = arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2);
      const Option* option = nullptr;
      for (const Option& o : kOptions) {
        if (name == o.name) option = &o;
      }
      if (!option || eq == std::string_view::npos) {
        std::cerr << "molvek-cfg: unknown option " << arg << "\n";
        Usage(std::cerr);
        return 2;
      }
      const std::string value(arg.substr(eq + 1));
      if (value.find_first_of(" \t") != std::string::npos) {
        std::cerr << "molvek-cfg: the value of --" << option->name << " has a blank in it (\"" << value
                  << "\"); MOLVEK removes every blank from its settings, so give a value without blanks\n";
        return 2;
      }
      const size_t limit = (option->slot == slot::kCompressionMethod || option->slot == slot::kSpare)
                               ? 1
                               : static_cast<size_t>(kConfigSlotText);
      if (value.size() > limit) {
        std::cerr << "molvek-cfg: the value of --" << option->name << " is longer than " << limit
                  << (limit == 1 ? " character\n" : " characters\n");
        return 2;
      }
      if (option->slot == slot::kCompressionMethod && !value.empty() && (value[0] < '0' || value[0] > '4')) {
        std::cerr << "molvek-cfg: the compression method is a digit from 0 to 4\n";
        return 2;
      }
      given[static_cast<size_t>(option->slot)] = value;
      continue;
    }
    if (!target_dir.empty()) {
      std::cerr << "molvek-cfg: one directory only\n";
      return 2;
    }
    target_dir = std::string(arg);
  }
  if (target_dir.empty()) {
    target_dir = molvek::UserConfigDirectory();
    if (target_dir.empty()) {
      std::cerr << "molvek-cfg: neither XDG_CONFIG_HOME nor HOME names a directory; give the directory to write into\n";
      Usage(std::cerr);
      return 2;
    }
    // Its parent (~/.config) for everyone's programs, the directory itself the user's alone.
    const size_t slash = target_dir.rfind('/');
    if (slash != std::string::npos && slash > 0) mkdir(target_dir.substr(0, slash).c_str(), 0755);
    mkdir(target_dir.c_str(), 0700);
  }
  struct stat st {};
  if (stat(target_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::cerr << "molvek-cfg: " << target_dir << " is not a directory\n";
    return 1;
  }
  // Absolute before the DOS layer moves the working directory.
  target_dir = molvek::dos::NormalHostPath(target_dir);

  molvek::dos::DriveMap map;
  if (const std::string error = molvek::dos::DriveMapFromEnvironment(map); !error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  molvek::dos::InitializeWith(map, target_dir);

  std::array<std::string, kConfigSlots> slots;
  std::string note;
  for (int n = 0; n < kConfigSlots; ++n) {
    if (given[static_cast<size_t>(n)]) {
      slots[static_cast<size_t>(n)] = *given[static_cast<size_t>(n)];
      continue;
    }
    std::string& s = slots[static_cast<size_t>(n)];
    switch (n) {
      case slot::kArj: s = "molvek-arj"; break;
      case slot::kViewer: s = ProgramOfVariable("PAGER").value_or(FirstInstalled({"less", "more"})); break;
      case slot::kEditor: s = ProgramOfVariable("EDITOR").value_or(FirstInstalled({"nano", "vi"})); break;
      case slot::kVirusCheck: s = ProgramInstalled("clamscan") ? "clamscan" : ""; break;
      case slot::kConvert: s = "molvek-convert"; break;
      case slot::kProgramDirectory: s = DefaultProgramDirectory(target_dir, help_dir, note); break;
      case slot::kCompressionMethod: s = "1"; break;
      default: break;
    }
  }

  const molvek::ConfigRecord record = molvek::MakeConfigRecord(slots);
  const std::string file = target_dir + "/" + std::string(molvek::kConfigFileName);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  out.close();
  if (!out) {
    std::cerr << "molvek-cfg: can not write " << file << "\n";
    return 1;
  }
  if (!note.empty()) std::cerr << note << "\n";
  std::cout << "molvek-cfg: wrote " << file << "\n";
  return 0;
}
