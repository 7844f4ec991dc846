// The state every subsystem reads and the one orderly way out: the program
// state, the configuration settings, how the process ends, and Shutdown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/pstring.h"

namespace molvek {

// Set at start-up, read by every subsystem.
struct ProgramState {
  uint8_t StartDrive = 2;  // 0 = A
  Str<80> StartDirectory;  // with drive, as DOS reports it
  Str<80> CurrentDirectory;
  // Whole DOS current directories: they are set from CurrentDirectory.
  Str<80> ExtractPath;
  Str<80> CopyTargetPath;
  Str<3> WorkRoot;  // "C:\"
  Str<5> ArchiveExtension = ".ARJ";
  uint16_t SavedCursorShape = 0x0B0C;
  Str<53> PanelResult;
  // The directory new archives go to, entered in the compress dialog; a
  // drive root is kept as letter and colon. Empty at start-up.
  Str<53> CompressedFilesPath;
};

// What MOLVEK.CFG holds, cleaned of blanks; loaded once, never written back.
struct Configuration {
  Str<80> ArjProgram;         // slot 0
  Str<80> ViewerProgram;      // slot 1
  Str<80> EditorProgram;      // slot 2
  Str<80> VirusCheckProgram;  // slot 3
  Str<80> ConvertProgram;     // slot 6
  Str<80> ProgramDirectory;   // slot 7: where MOLVEK.HLP lies
  Str<1> CompressionMethod;   // slot 8: the digit after " -m"
  Str<1> SpareOption;         // slot 9: read, used by nothing
  Str<80> ShellProgram = "COMMAND.COM";
};

ProgramState& Program();
Configuration& Config();

// How the process ends. Every end of the program (Shutdown, a start-up
// failure) goes through EndProcess, which throws ProgramExit. The main
// program catches it, gives the terminal back, prints what the program wrote
// to standard output and exits with the code; a component test catches it to
// look at what the run left behind. Code between must let it pass (never a
// catch (...) that does not rethrow).
struct ProgramExit {
  int code;
};
struct ProgramHooks {
  // What the program wrote to standard output (the start-up failures, the
  // final line of Shutdown), printed on the user's screen once the terminal
  // is given back.
  std::string output;
  // Draws the desktop (title row, background, the fixed boxes, row 25's
  // name) for a panel that draws its whole screen again.
  void (*draw_desktop)() = nullptr;
};
ProgramHooks& Hooks();
// Appends a line and its line break to Hooks().output.
void WriteStandardOutputLine(std::string_view line);
[[noreturn]] void EndProcess(int code);

// Removes T$$ and the list files, optionally goes back to the start drive and
// directory, clears the screen, gives the cursor back, writes finalLine when
// given, ends with exit code 1.
[[noreturn]] void Shutdown(bool restoreStartDirectory, std::string_view finalLine = "");

}  // namespace molvek
